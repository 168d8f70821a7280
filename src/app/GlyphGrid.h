#pragma once
// The 256 glyphs of a character set as a 16 x 16 grid of toggles, drawn from
// the ROM: an allowed glyph dark on light, one left out faint on grey. One
// stop for the keyboard: the arrows move the cursor, Space (or a click)
// turns the glyph under it on or off. The space (code 32) stays on.

#include <QWidget>

#include "engine/Charset.h"
#include "engine/GlyphChoice.h"

namespace glyphmill {

class GlyphGrid : public QWidget {
  Q_OBJECT

 public:
  // Draws the glyphs of `rom`.
  explicit GlyphGrid(const CharacterRom& rom, QWidget* parent = nullptr);

  void SetCharacterSet(CharacterSet set);
  const GlyphMask& Glyphs() const { return glyphs_; }
  void SetGlyphs(const GlyphMask& glyphs);
  int Current() const { return current_; }

  QSize sizeHint() const override;

 signals:
  void Changed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Toggle(int code);
  void MoveTo(int code);
  QRect CellRect(int code) const;

  CharacterRom rom_;
  CharacterSet set_ = CharacterSet::Upper;
  GlyphMask glyphs_ = AllGlyphs();
  int current_ = 0;
};

}  // namespace glyphmill
