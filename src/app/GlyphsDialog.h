#pragma once
// "Glyphs...": which glyphs best match may put on the screen, as toggles on
// the 256 glyphs of the set in use, with "All", "Graphics only" (no letters,
// digits or punctuation) and "Invert". OK takes the choice; Cancel keeps the
// one before.

#include <QDialog>

#include "engine/Charset.h"
#include "engine/GlyphChoice.h"

class QLabel;

namespace glyphmill {

class GlyphGrid;

class GlyphsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit GlyphsDialog(const CharacterRom& rom, QWidget* parent = nullptr);

  // Set before each showing.
  void SetChoice(CharacterSet set, const GlyphMask& glyphs);
  const GlyphMask& Glyphs() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowCount();

  CharacterSet set_ = CharacterSet::Upper;
  GlyphGrid* grid_;
  QLabel* count_;
};

}  // namespace glyphmill
