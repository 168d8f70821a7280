#pragma once
// The About box: the product, its version and the layout of the PRG file that
// Save PRG writes.

#include <QDialog>

namespace glyphmill {

// The eight lines of the format description, three of them empty.
extern const char* const kFormatDescription;

class AboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit AboutBox(QWidget* parent = nullptr);
  void Done();
};

}  // namespace glyphmill
