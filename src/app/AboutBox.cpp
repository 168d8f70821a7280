/*
 * Builds a fixed-size dialog in the constructor: two raised panels of labels above a row of two
 * buttons, all placed by pixel coordinates. The reset button runs a callback that can only be set
 * once the box exists, so its visibility is decided at each show and not during construction.
 * Close ends the dialog as accepted.
 */
#include "app/AboutBox.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "app/FixedLayout.h"
#include "app/ProgramIcon.h"

namespace glyphmill {

const char* const kFormatDescription =
    "Load address : $3C00\n\n"
    "$D021 : $3FE8\n"
    "$D018 : $3FE9\n\n"
    "Color RAM : $3C00 - $3FE7\n\n"
    "Video RAM : $4000 - $43E7";

AboutBox::AboutBox(const CharacterRom& rom, QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle("About");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                 Qt::WindowTitleHint);
  setFixedSize(240, 262);
  setFont(PixelFont(11));

  // Labels inside a panel are placed relative to that panel: the version label at (84, 36), in a
  // panel at (8, 6), lies at (92, 42) in the dialog.
  auto* upper = Place(new QFrame(this), 8, 6, 224, 88);
  upper->setFrameStyle(QFrame::Panel | QFrame::Raised);
  auto* icon = Place(new QLabel(upper), 6, 4, 65, 61);
  icon->setObjectName("ProgramIcon");
  icon->setPixmap(ProgramPixmap(rom, 64));
  icon->setScaledContents(true);
  auto* product = Place(new QLabel("Glyphmill", upper), 84, 10, 132, 22);
  product->setObjectName("ProductName");
  product->setFont(PixelFont(16, true));
  auto* version = Place(new QLabel("Version: 1.0", upper), 84, 36, 132, 18);
  version->setObjectName("Version");
  version->setFont(PixelFont(13));
  auto* credit = Place(new QLabel("Pictures to PETSCII for the C64", upper), 8, 67, 208, 18);
  credit->setObjectName("Copyright");
  credit->setFont(PixelFont(13));

  auto* lower = Place(new QFrame(this), 8, 98, 224, 128);
  lower->setFrameStyle(QFrame::Panel | QFrame::Raised);
  auto* title = Place(new QLabel("Format Description:", lower), 5, 3, 214, 16);
  title->setObjectName("Label2");
  title->setFont(PixelFont(13, false, true));
  auto* description = Place(new QLabel(kFormatDescription, lower), 5, 21, 214, 103);
  description->setObjectName("Label1");
  description->setWordWrap(true);
  description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  description->setFont(PixelFont(11));

  reset_ = Place(new QPushButton("Reset settings...", this), 8, 230, 112, 26);
  reset_->setObjectName("ResetSettings");
  reset_->setToolTip("Forget the remembered folders, options, palette, zoom and window position");
  // A dialog's push button is auto-default unless told otherwise, and would take Enter while it
  // has the focus. With this off, Enter goes to Close.
  reset_->setAutoDefault(false);
  connect(reset_, &QPushButton::clicked, this, [this] {
    // Calling an empty std::function throws, hence the test.
    if (onResetSettings) {
      onResetSettings();
    }
  });
  auto* close = Place(new QPushButton("Close", this), 156, 230, 76, 26);
  close->setObjectName("OKButton");
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &AboutBox::Done);
}

void AboutBox::showEvent(QShowEvent* event) {
  // A callback assigned while the box is open brings the button up only at the next show.
  reset_->setVisible(static_cast<bool>(onResetSettings));
  QDialog::showEvent(event);
}

void AboutBox::Done() {
  accept();
}

}  // namespace glyphmill
