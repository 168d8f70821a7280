#pragma once
// The About box: the product, its version and the layout of the PRG file that
// Save PRG writes.

#include <QDialog>

namespace glyphmill {

// The eight lines of the format description, three of them empty.
extern const char* const kFormatDescription;

class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* parent = nullptr);
  void OKButtonClick();
};

}  // namespace glyphmill
