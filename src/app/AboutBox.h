#pragma once
// The About box: the product, its version and the layout of the PRG file that
// Save PRG writes.

#include <QDialog>
#include <functional>

#include "engine/CharacterRom.h"

class QPushButton;

namespace glyphmill {

// The eight lines of the format description, three of them empty.
extern const char* const kFormatDescription;

class AboutBox : public QDialog {
  Q_OBJECT

 public:
  // Shows the program's icon, drawn from `rom`.
  explicit AboutBox(const CharacterRom& rom, QWidget* parent = nullptr);
  void Done();

  // "Reset settings": shown only when the main window remembers settings.
  std::function<void()> onResetSettings;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPushButton* reset_;
};

}  // namespace glyphmill
