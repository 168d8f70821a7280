#include "app/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <variant>

#include "app/AboutBox.h"
#include "app/Dialogs.h"
#include "app/DroppedFile.h"
#include "app/Fonts.h"
#include "app/LoadDialog.h"
#include "app/PaletteDialog.h"
#include "app/PictureView.h"
#include "app/ProgramIcon.h"
#include "app/RadioGroup.h"
#include "app/SaveFormats.h"
#include "app/Settings.h"
#include "core/Bmp.h"
#include "core/ColourReduction.h"
#include "core/Presets.h"

namespace glyphmill {
namespace {

const FileDialogSetup kOpenPicture{
    .title = "Load input picture:",
    .filter = "BMP (*.bmp)|*.bmp|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|GIF (*.gif)|*.gif|All files|*.*",
    .defaultSuffix = "",
    .folderKey = "loadPicture"};
const FileDialogSetup kSavePrg{.title = "Save C64 picture:",
                               .filter = "C64 PRG|*.prg;*.bin|All files|*.*",
                               .defaultSuffix = "prg",
                               .folderKey = "savePrg"};
const FileDialogSetup kSaveBmp{.title = "Save output pictures as bitmap:",
                               .filter = "BMP (*.bmp)|*.bmp|All files|*.*",
                               .defaultSuffix = "bmp",
                               .folderKey = "saveBmp"};
const FileDialogSetup kExport{.title = "Export PETSCII image:",
                              .filter = "PETSCII images (*.c)|*.c|All files|*.*",
                              .defaultSuffix = "c",
                              .folderKey = "export"};

constexpr int kRowHeight = 14;  // the colour list, the counts and the D021 items line up
// The classic 688 pixels and a column for the best-match choice.
constexpr int kWindowWidth = 792;

QColor ToQColor(TColor colour) {
  return QColor(Channel(colour, 1), Channel(colour, 2), Channel(colour, 3));
}

// A label with the bottom-line bevel that underlines the picture captions,
// in the width left before the buttons beside it. The captions are 16 pixels
// high; a face wider than the one the layout was made for steps down a size
// or two rather than run under a button.
struct Caption {
  QLabel* label;
  QFrame* bevel;
};

Caption PictureCaption(const QString& text, QWidget* parent, int x, int y, int width) {
  auto* label = Place(new QLabel(text, parent), x, y, width, 22);
  QFont font = PixelFont(16);
  while (QFontMetrics(font).horizontalAdvance(text) > width && font.pixelSize() > 12) {
    font.setPixelSize(font.pixelSize() - 1);
  }
  label->setFont(font);
  auto* bevel = Place(new QFrame(parent), x, y + 23, std::min(width, 120), 2);
  bevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  return {label, bevel};
}

// The desktop's key for a standard command, or the usual one where the
// desktop names none.
QKeySequence StandardKeys(QKeySequence::StandardKey standard, QKeyCombination usual) {
  const QKeySequence keys(standard);
  return keys.isEmpty() ? QKeySequence(usual) : keys;
}

QPushButton* CommandButton(const char* name, const QString& caption, const QString& hint,
                           QWidget* parent, int x, int y, int width) {
  auto* button = Place(new QPushButton(caption, parent), x, y, width, 25);
  button->setObjectName(name);
  button->setToolTip(hint);
  button->setFont(PixelFont(13));
  return button;
}

}  // namespace

MainWindow::MainWindow(DialogService& dialogs, Settings* settings, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), settings_(settings) {
  setObjectName("Form1");
  setWindowTitle("Glyphmill converter");
  setWindowIcon(ProgramIcon());
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  classicSize_ = QSize(kWindowWidth, 526);
  setFixedSize(classicSize_);
  setFont(PixelFont(11));
  setAcceptDrops(true);
  BuildControls();
  BuildZoomBox();
  BuildShortcuts();
  FillColourList();
  NameForScreenReaders();
}

MainWindow::~MainWindow() {
  RememberPosition();
  ReleaseModel();
}

void MainWindow::Keep(QWidget* widget, Across across, Down down) {
  kept_.push_back({widget, widget->geometry(), across, down});
}

void MainWindow::BuildControls() {
  const auto caption = [this](const QString& text, const char* name, int x, int y, int width,
                              Across across, Down down) {
    const Caption made = PictureCaption(text, this, x, y, width);
    made.label->setObjectName(name);
    Keep(made.label, across, down);
    Keep(made.bevel, across, down);
  };
  inputView_ = new PictureView(this);
  inputView_->setObjectName("Image1");
  inputView_->move(8, 8);
  Keep(inputView_, Across::Left1, Down::Top);
  caption("Input Picture", "Label1", 8, 214, 150, Across::Left1, Down::Below1);
  loadButton_ = CommandButton("Button1", "Load", "Load input picture", this, 250, 214, 80);
  Keep(loadButton_, Across::Right1, Down::Below1);

  workView_ = new PictureView(this);
  workView_->setObjectName("Image2");
  workView_->move(8, 248);
  Keep(workView_, Across::Left1, Down::Below1);
  caption("Work Picture", "Label2", 8, 454, 150, Across::Left1, Down::Below2);
  paletteButton_ = CommandButton("Button7", "Palette", "Edit C64 palette", this, 166, 454, 80);
  processButton_ = CommandButton("Button2", "Process", "Process input picture", this, 250, 454, 80);
  Keep(paletteButton_, Across::Right1, Down::Below2);
  Keep(processButton_, Across::Right1, Down::Below2);

  outputView_ = new PictureView(this);
  outputView_->setObjectName("Image3");
  outputView_->move(358, 8);
  Keep(outputView_, Across::Left3, Down::Top);
  caption("Output Picture", "Label3", 358, 214, 116, Across::Left3, Down::Below1);
  convertButton_ =
      CommandButton("Button3", "Convert", "Convert to C64 charset", this, 478, 214, 64);
  exportButton_ =
      CommandButton("Button6", "Export", "Export to Orlo's PETSCII", this, 546, 214, 62);
  savePrgButton_ =
      CommandButton("Button4", "Save PRG", "Save output picture in C64 format", this, 612, 214, 68);
  saveBmpButton_ =
      CommandButton("Button5", "Save BMP", "Save output picture as Win bmp", this, 612, 242, 68);
  saveAsButton_ =
      CommandButton("SaveAsButton", "Save as...",
                    "Save output picture as a runnable PRG, PNG, Petmate, SEQ or assembler "
                    "source",
                    this, 684, 242, 100);
  for (QPushButton* command :
       {convertButton_, exportButton_, savePrgButton_, saveBmpButton_, saveAsButton_}) {
    Keep(command, Across::Right3, Down::Below1);
  }
  for (QPushButton* disabled : {processButton_, convertButton_, exportButton_, savePrgButton_,
                                saveBmpButton_, saveAsButton_}) {
    disabled->setEnabled(false);
  }

  workMenu_ = new QMenu(this);
  workMenu_->setObjectName("PopupMenu1");
  QAction* copyWork = workMenu_->addAction("Copy bmp to clipboard");
  copyWork->setObjectName("Copybmptoclipboard1");
  workView_->SetPopupMenu(workMenu_);
  outputMenu_ = new QMenu(this);
  outputMenu_->setObjectName("PopupMenu2");
  QAction* copyOutput = outputMenu_->addAction("Copy bmp to clipboard");
  copyOutput->setObjectName("MenuItem1");
  outputView_->SetPopupMenu(outputMenu_);

  // The pixel-count panel: colour list, counts and D021 items side by side,
  // row i of each standing for colour i.
  auto* panel = Place(new QFrame(this), 358, 246, 216, 274);
  panel->setObjectName("Panel1");
  Keep(panel, Across::Left3, Down::Below1);
  panel->setFrameStyle(QFrame::Box | QFrame::Plain);
  auto* label4 = Place(new QLabel("Pixel count", panel), 6, 2, 140, 22);
  label4->setObjectName("Label4");
  label4->setFont(PixelFont(16));
  constexpr int kRowsTop = 40;
  const auto rowList = [panel](const char* name, int x, int width) {
    auto* list = Place(new QListWidget(panel), x, kRowsTop, width, 16 * kRowHeight + 2);
    list->setObjectName(name);
    list->setFrameShape(QFrame::NoFrame);
    list->setUniformItemSizes(true);
    list->setSpacing(0);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setToolTip("Count of colors in work picture");
    list->setFont(PixelFont(11));
    return list;
  };
  colourList_ = rowList("ListView1", 4, 110);
  colourList_->setIconSize(QSize(13, 13));
  colourList_->setSelectionMode(QAbstractItemView::NoSelection);
  colourList_->setFocusPolicy(Qt::NoFocus);
  countList_ = rowList("ListBox1", 116, 54);
  countList_->setSelectionMode(QAbstractItemView::SingleSelection);
  QPalette face = countList_->palette();
  face.setColor(QPalette::Base, face.color(QPalette::Button));
  countList_->setPalette(face);

  QStringList blanks;
  for (int i = 0; i < kColourCount; ++i) {
    blanks << QString();
  }
  backgroundGroup_ = Place(new RadioGroup("D021", blanks, kRowsTop - 22, kRowHeight, panel), 172,
                           22, 40, 16 * kRowHeight + 26);
  backgroundGroup_->setObjectName("RadioGroup1");
  backgroundGroup_->setToolTip("Background color $D021");
  backgroundGroup_->setFont(PixelFont(11));
  backgroundGroup_->setEnabled(false);
  for (int i = 0; i < kColourCount; ++i) {
    backgroundGroup_->Item(i)->setFixedHeight(kRowHeight);
  }

  aboutButton_ = Place(new QToolButton(this), 584, 272, 96, 26);
  aboutButton_->setObjectName("SpeedButton1");
  aboutButton_->setToolTip("About...");
  aboutButton_->setAutoRaise(true);
  aboutButton_->setIcon(ProgramIcon());
  aboutButton_->setText("About");
  aboutButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  Keep(aboutButton_, Across::Right3, Down::Below1);

  const auto optionGroup = [this](const char* name, const QString& caption,
                                  const QStringList& items, int y) {
    auto* group = Place(new RadioGroup(caption, items, 22, 22, this), 584, y, 96, 70);
    group->setObjectName(name);
    group->setFont(PixelFont(13));
    Keep(group, Across::Right3, Down::Below1);
    return group;
  };
  ditheringGroup_ = optionGroup("RadioGroup4", "Dithering", {"Stev. Arce", "None"}, 302);
  brightnessGroup_ = optionGroup("RadioGroup6", "Brightness", {"Reduced", "Normal"}, 376);
  charsetGroup_ = optionGroup("RadioGroup2", "CBM Charset", {"Upper", "Lower"}, 450);
  ditheringGroup_->SetItemIndex(1);
  brightnessGroup_->SetItemIndex(1);
  brightnessGroup_->setToolTip("R = G = B = 1");
  charsetGroup_->SetItemIndex(0);
  BuildBestMatchGroup();

  const auto command = [this](QAbstractButton* button, void (MainWindow::*handler)()) {
    connect(button, &QAbstractButton::clicked, this,
            [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
  };
  command(loadButton_, &MainWindow::LoadPicture);
  command(processButton_, &MainWindow::ProcessPicture);
  command(convertButton_, &MainWindow::ConvertPicture);
  command(savePrgButton_, &MainWindow::SavePrg);
  command(saveBmpButton_, &MainWindow::SaveBmp);
  command(exportButton_, &MainWindow::ExportCArray);
  command(saveAsButton_, &MainWindow::SaveAs);
  command(paletteButton_, &MainWindow::EditPalette);
  command(aboutButton_, &MainWindow::ShowAbout);
  connect(copyWork, &QAction::triggered, this, &MainWindow::CopyWorkPicture);
  connect(copyOutput, &QAction::triggered, this, &MainWindow::CopyOutputPicture);
  charsetGroup_->onClick = [this] { CharsetChosen(); };
  ditheringGroup_->onClick = [this] { DitheringChosen(); };
  brightnessGroup_->onClick = [this] { BrightnessChosen(); };
}

// Beside the Dithering group: the best match, off at start, with its
// metric and its own dithering.
void MainWindow::BuildBestMatchGroup() {
  bestMatch_ = Place(new QGroupBox("Best match", this), 688, 302, 96, 144);
  bestMatch_->setObjectName("BestMatchGroup");
  Keep(bestMatch_, Across::Right3, Down::Below1);
  bestMatch_->setFont(PixelFont(13));
  bestMatch_->setCheckable(true);
  bestMatch_->setChecked(false);
  bestMatch_->setToolTip(
      "For every cell the colour and character that look closest to the picture;\n"
      "takes effect at the next Process");
  auto* metricLabel = Place(new QLabel("Colour error", bestMatch_), 8, 22, 84, 18);
  metricLabel->setFont(PixelFont(11));
  metric_ = Place(new QComboBox(bestMatch_), 8, 40, 82, 24);
  metric_->setObjectName("MetricBox");
  metric_->addItems({"Oklab", "RGB", "Perceptual"});
  metric_->setFont(PixelFont(11));
  metric_->setToolTip(
      "Oklab: as different as colours look\nRGB: the plain component differences\n"
      "Perceptual: Oklab seen from a distance; textures stand for shades");
  floydSteinberg_ = Place(new QCheckBox("Floyd-St.", bestMatch_), 8, 72, 84, 20);
  floydSteinberg_->setObjectName("FloydSteinberg");
  floydSteinberg_->setFont(PixelFont(11));
  floydSteinberg_->setToolTip("Floyd-Steinberg dithering: each cell's error goes on to the next");
  connect(bestMatch_, &QGroupBox::toggled, this, &MainWindow::BestMatchToggled);
  connect(metric_, &QComboBox::currentIndexChanged, this, &MainWindow::RememberChoices);
  connect(floydSteinberg_, &QCheckBox::toggled, this, &MainWindow::RememberChoices);
}

// Below the best match: how large the three pictures are shown.
void MainWindow::BuildZoomBox() {
  auto* label = Place(new QLabel("Zoom", this), 690, 456, 38, 24);
  label->setFont(PixelFont(13));
  zoomBox_ = Place(new QComboBox(this), 730, 456, 54, 24);
  zoomBox_->setObjectName("ZoomBox");
  zoomBox_->addItems({"1x", "2x", "3x"});
  zoomBox_->setFont(PixelFont(11));
  label->setBuddy(zoomBox_);
  Keep(label, Across::Right3, Down::Below1);
  Keep(zoomBox_, Across::Right3, Down::Below1);
  // Every way the box's choice changes counts: a click, the keys, and a
  // screen reader's "select", which sets the index without a click.
  connect(zoomBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0 && index + 1 != zoom_) {
      SetZoom(index + 1);
    }
  });
}

// Each command's standard key where there is one, shown in its hint; a key
// does what a click does, and nothing while the command is unavailable.
void MainWindow::BuildShortcuts() {
  AddShortcut(loadButton_, StandardKeys(QKeySequence::Open, Qt::CTRL | Qt::Key_O));
  AddShortcut(processButton_, QKeySequence(Qt::CTRL | Qt::Key_P));
  AddShortcut(convertButton_, QKeySequence(Qt::CTRL | Qt::Key_R));
  AddShortcut(savePrgButton_, StandardKeys(QKeySequence::Save, Qt::CTRL | Qt::Key_S));
  AddShortcut(saveBmpButton_, QKeySequence(Qt::CTRL | Qt::Key_B));
  AddShortcut(saveAsButton_, StandardKeys(QKeySequence::SaveAs, Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  AddShortcut(exportButton_, QKeySequence(Qt::CTRL | Qt::Key_E));
  AddShortcut(paletteButton_, QKeySequence(Qt::CTRL | Qt::Key_L));
  AddShortcut(aboutButton_, StandardKeys(QKeySequence::HelpContents, Qt::Key_F1));
  auto* quit = new QShortcut(StandardKeys(QKeySequence::Quit, Qt::CTRL | Qt::Key_Q), this);
  connect(quit, &QShortcut::activated, this, &QWidget::close);
  QStringList zoomKeys;
  for (int zoom = 1; zoom <= 3; ++zoom) {
    const QKeySequence keys(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + zoom));
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, [this, zoom] { SetZoom(zoom); });
    zoomKeys << keys.toString(QKeySequence::NativeText);
  }
  zoomBox_->setToolTip("Picture size: 1x, 2x or 3x (" + zoomKeys.join(", ") + ")");
}

void MainWindow::AddShortcut(QAbstractButton* button, const QKeySequence& keys) {
  auto* shortcut = new QShortcut(keys, this);
  connect(shortcut, &QShortcut::activated, button, [button] {
    if (button->isEnabled()) {
      button->click();
    }
  });
  button->setToolTip(button->toolTip() + " (" + keys.toString(QKeySequence::NativeText) + ")");
}

// Names a screen reader speaks for the controls whose text does not say
// what they are (pictures, lists, the unlabelled D021 items).
void MainWindow::NameForScreenReaders() {
  inputView_->setAccessibleName("Input picture");
  workView_->setAccessibleName("Work picture");
  outputView_->setAccessibleName("Output picture");
  colourList_->setAccessibleName("Colours");
  countList_->setAccessibleName("Pixel count of each colour");
  backgroundGroup_->setAccessibleName("Background colour $D021");
  for (int i = 0; i < kColourCount; ++i) {
    backgroundGroup_->Item(i)->setAccessibleName(
        QStringLiteral("Background %1 %2").arg(i).arg(colourNames_.value(i)));
  }
  metric_->setAccessibleName("Colour error");
  zoomBox_->setAccessibleName("Zoom");
  aboutButton_->setAccessibleName("About");
  for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
    if (button->accessibleName().isEmpty()) {
      button->setAccessibleName(button->text().remove('&'));
    }
  }
  for (RadioGroup* group : findChildren<RadioGroup*>()) {
    if (group->accessibleName().isEmpty()) {
      group->setAccessibleName(group->title());
    }
  }
}

// The classic Dithering and Brightness groups have no say in the best match.
void MainWindow::BestMatchToggled() {
  const bool classic = !bestMatch_->isChecked();
  ditheringGroup_->setEnabled(classic);
  brightnessGroup_->setEnabled(classic && ditheringGroup_->ItemIndex() == 1);
  RememberChoices();
}

// The conversion the controls describe, for Process and Convert.
ConversionOptions MainWindow::ChosenOptions(ConversionMode mode) const {
  ConversionOptions options;
  options.mode = mode;
  options.palette = MainPalette();
  options.upperCharset = charsetGroup_->ItemIndex() == 0;
  if (mode == ConversionMode::Best) {
    options.metric = static_cast<Metric>(metric_->currentIndex());
    options.dithering = floydSteinberg_->isChecked() ? Dithering::FloydSteinberg : Dithering::None;
  } else {
    options.brightness =
        brightnessGroup_->ItemIndex() == 0 ? Brightness::Reduced : Brightness::Normal;
    options.dithering =
        ditheringGroup_->ItemIndex() == 0 ? Dithering::StevensonArce : Dithering::None;
  }
  return options;
}

void MainWindow::SetWindows(AboutBox* about, LoadDialog* load, PaletteDialog* palette) {
  aboutBox_ = about;
  loadDialog_ = load;
  paletteDialog_ = palette;
  if (aboutBox_ != nullptr && settings_ != nullptr) {
    aboutBox_->onResetSettings = [this] {
      if (dialogs_.Ask(aboutBox_, "Reset settings:",
                       "Forget the remembered folders, options, palette, zoom and window "
                       "position?")) {
        ResetSettings();
      }
    };
  }
  if (settings_ != nullptr) {
    // Placed first, so that the zoom is measured against the screen the
    // window comes up on.
    const auto position = settings_->WindowPosition();
    if (position && QGuiApplication::screenAt(*position + QPoint(20, 20)) != nullptr) {
      move(*position);
    }
    ApplyChoices();
  }
}

void MainWindow::FillColourList() {
  for (const std::string_view name : kColourNames) {
    colourNames_ << QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
  }
  model_ = std::make_unique<C64PetsciiImage>();
  clipboard_ = QApplication::clipboard();
  for (int i = 0; i < kColourCount; ++i) {
    auto* row = new QListWidgetItem(
        QStringLiteral(" %1 : %2").arg(QString::number(i, 16).toUpper(), colourNames_[i]),
        colourList_);
    row->setSizeHint(QSize(colourList_->width(), kRowHeight));
  }
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!shown_) {
    shown_ = true;
    ShowFirstTime();
  }
}

void MainWindow::ShowFirstTime() {
  inputView_->SetPicture(Picture());
  workView_->SetPicture(Picture());
  outputView_->SetPicture(Picture());
  if (ditheringGroup_->ItemIndex() != 0) {  // under Stev. Arce it is kept already
    savedBrightness_ = brightnessGroup_->ItemIndex();
  }
  palette_.clear();
  for (int r = 0; r < kColourCount; ++r) {
    if (paletteDialog_ != nullptr) {
      paletteDialog_->Grid()->item(r, 0)->setText(
          QStringLiteral("%1 : %2").arg(QString::number(r, 16).toUpper(), colourNames_[r]));
    }
    palette_.push_back(paletteDialog_ != nullptr ? paletteDialog_->dialogPalette[r]
                                                 : kVicePreset[r]);
  }
  RebuildSwatches();
}

void MainWindow::ReleaseModel() {
  model_.reset();
  clipboard_ = nullptr;
}

Palette MainWindow::MainPalette() const {
  Palette palette{};
  std::copy_n(palette_.begin(), std::min<std::size_t>(palette_.size(), kColourCount),
              palette.begin());
  return palette;
}

void MainWindow::RebuildSwatches() {
  swatches_.clear();
  QPixmap scratch(13, 13);
  scratch.fill(Qt::white);
  for (int i = 0; i < kColourCount; ++i) {
    {
      QPainter painter(&scratch);
      painter.fillRect(QRect(2, 2, 9, 9), ToQColor(palette_[static_cast<std::size_t>(i)]));
    }
    swatches_.push_back(scratch.copy());
    colourList_->item(i)->setIcon(QIcon(swatches_.back()));
  }
  colourList_->viewport()->update();
}

void MainWindow::LoadPicture() {
  const auto file = dialogs_.OpenFile(this, kOpenPicture);
  if (file) {
    OpenInLoadDialog(file->path, static_cast<FormatHint>(std::clamp(file->filterIndex, 0, 3)));
  }
}

void MainWindow::LoadDroppedPicture(const QString& path) {
  OpenInLoadDialog(path, FormatHint::Any);  // as Load with "All files"
}

void MainWindow::LoadPictureNamed(const QString& path) {
  RunCommand([this, path] { OpenInLoadDialog(path, FormatHint::Any); });
}

void MainWindow::OpenInLoadDialog(const QString& path, FormatHint hint) {
  loadDialog_->SetFile(path, hint);
  if (loadDialog_->exec() != QDialog::Accepted) {
    return;
  }
  RememberChoices();  // the load dialog's scaling choices
  inputView_->SetPicture(loadDialog_->Preview());
  processButton_->setEnabled(true);
}

// One command at a time: Process lets the window's events run once while it
// works, and a click that comes in then (Convert, say) must not run on the
// half-made state.
void MainWindow::RunCommand(const std::function<void()>& command) {
  if (busy_) {
    return;
  }
  const QScopedValueRollback running(busy_, true);
  command();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Anything may be dropped; what is not one picture file is refused with
  // the reason when it lands.
  event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  event->acceptProposedAction();
  const auto dropped = DroppedFile(*event->mimeData(), "picture file");
  // The drop is finished first: the dialogs open once the drag is over.
  QTimer::singleShot(0, this, [this, dropped] {
    if (const auto* refusal = std::get_if<DropRefusal>(&dropped)) {
      dialogs_.ShowWarning(this, "Drop refused:", refusal->text);
      return;
    }
    const QString path = std::get<QString>(dropped);
    if (!HasPictureExtension(QFile::encodeName(QFileInfo(path).fileName()).toStdString())) {
      dialogs_.ShowWarning(this, "Drop refused:",
                           "'" + QFileInfo(path).fileName() +
                               "' is not a picture (BMP, JPEG, GIF, PNG, TIFF, WebP, HEIC, ...).");
      return;
    }
    RunCommand([this, path] { LoadDroppedPicture(path); });
  });
}

void MainWindow::closeEvent(QCloseEvent* event) {
  RememberPosition();
  QWidget::closeEvent(event);
}

void MainWindow::EditPalette() {
  if (paletteDialog_->exec() == QDialog::Accepted) {
    std::copy(paletteDialog_->dialogPalette.begin(), paletteDialog_->dialogPalette.end(),
              palette_.begin());
    RebuildSwatches();
    if (settings_ != nullptr) {
      settings_->SetPalette(MainPalette());
    }
  } else {
    std::copy(palette_.begin(), palette_.end(), paletteDialog_->dialogPalette.begin());
  }
}

void MainWindow::DitheringChosen() {
  if (ditheringGroup_->ItemIndex() == 0) {
    savedBrightness_ = brightnessGroup_->ItemIndex();
    brightnessGroup_->SetItemIndex(0);
    brightnessGroup_->setEnabled(false);
  } else {
    brightnessGroup_->SetItemIndex(savedBrightness_);
    brightnessGroup_->setEnabled(true);
  }
  RememberChoices();
}

void MainWindow::BrightnessChosen() {
  brightnessGroup_->setToolTip(
      brightnessGroup_->ItemIndex() == 0 ? "R = 0.299\nG = 0.587\nB = 0.114" : "R = G = B = 1");
  RememberChoices();
}

void MainWindow::CharsetChosen() {
  model_->SetCharset(charsetGroup_->ItemIndex() == 0);
  RememberChoices();
}

void MainWindow::ProcessPicture() {
  ditheringGroup_->setEnabled(false);
  brightnessGroup_->setEnabled(false);
  paletteButton_->setEnabled(false);
  processedBest_ = bestMatch_->isChecked();
  // Best: the best screen itself decides the counts and the background; the
  // picture it matches is the work picture that Convert matches again.
  const ProcessResult result =
      ProcessStep(inputView_->GetPicture(),
                  ChosenOptions(processedBest_ ? ConversionMode::Best : ConversionMode::Classic));

  workView_->SetPicture(result.work);
  workView_->repaint();
  QCoreApplication::processEvents();  // let the new work picture show before the rest

  countList_->clear();
  for (int i = 0; i < kColourCount; ++i) {
    const std::int32_t count = result.counts[static_cast<std::size_t>(i)];
    auto* row = new QListWidgetItem(QString::number(count), countList_);
    row->setSizeHint(QSize(countList_->width(), kRowHeight));
    row->setData(Qt::AccessibleTextRole,
                 QStringLiteral("%1: %2 pixels").arg(colourNames_[i]).arg(count));
  }
  backgroundGroup_->SetItemIndex(result.background);

  backgroundGroup_->setEnabled(true);
  convertButton_->setEnabled(true);
  ditheringGroup_->setEnabled(!bestMatch_->isChecked());
  paletteButton_->setEnabled(true);
  brightnessGroup_->setEnabled(!bestMatch_->isChecked() && ditheringGroup_->ItemIndex() == 1);
  workView_->SetAutoPopup(true);
}

void MainWindow::ConvertPicture() {
  backgroundGroup_->setEnabled(false);
  charsetGroup_->setEnabled(false);
  paletteButton_->setEnabled(false);
  processButton_->setEnabled(false);

  outputView_->SetPicture(
      ConvertStep(workView_->GetPicture(),
                  ChosenOptions(processedBest_ ? ConversionMode::Best : ConversionMode::Classic),
                  backgroundGroup_->ItemIndex(), *model_));

  savePrgButton_->setEnabled(true);
  saveBmpButton_->setEnabled(true);
  saveAsButton_->setEnabled(true);
  paletteButton_->setEnabled(true);
  processButton_->setEnabled(true);
  backgroundGroup_->setEnabled(true);
  charsetGroup_->setEnabled(true);
  outputView_->SetAutoPopup(true);
  exportButton_->setEnabled(charsetGroup_->ItemIndex() == 0);
}

void MainWindow::SavePrg() {
  const auto file = dialogs_.SaveFile(this, kSavePrg);
  if (file && !model_->SavePrg(file->path.toStdString())) {
    dialogs_.ShowError(this, "Save error:", "Can't save picture!");
  }
}

void MainWindow::SaveBmp() {
  const auto file = dialogs_.SaveFile(this, kSaveBmp);
  if (file && !glyphmill::SaveBmp(file->path.toStdString(), outputView_->GetPicture())) {
    dialogs_.ShowError(this, "Save error:", "Can't save picture!");
  }
}

void MainWindow::ExportCArray() {
  const auto file = dialogs_.SaveFile(this, kExport);
  if (file && !model_->ExportPetscii(file->path.toStdString())) {
    dialogs_.ShowError(this, "Save error:", "Can't export picture!");
  }
}

// Every format the screen can be saved in, for either character set; the
// filter chosen last is offered first next time.
void MainWindow::SaveAs() {
  const std::vector<SaveFormatEntry> formats = SaveFormatsFor(model_->CharsetOffset() == 0);
  FileDialogSetup setup{.title = "Save output picture as:",
                        .filter = SaveFormatFilter(formats),
                        .defaultSuffix = "",
                        .folderKey = "saveAs"};
  for (const SaveFormatEntry& entry : formats) {
    setup.filterSuffixes << entry.suffixes.first();
  }
  setup.selectedFilter = std::clamp(saveAsFilter_, 0, static_cast<int>(formats.size()) - 1);
  const auto file = dialogs_.SaveFile(this, setup);
  if (!file) {
    return;
  }
  saveAsFilter_ = file->filterIndex;
  const SaveFormat format = FormatForName(file->path, formats, file->filterIndex);
  std::string reason;
  if (!SaveScreenAs(format, file->path.toStdString(), *model_, outputView_->GetPicture(),
                    &reason)) {
    const QString message = SavesPicture(format) ? "Can't save picture!" : "Can't export picture!";
    dialogs_.ShowError(this, "Save error:",
                       reason.empty() ? message : message + "\n" + QString::fromStdString(reason));
  }
}

void MainWindow::CopyWorkPicture() {
  clipboard_->setImage(ToQImage(workView_->GetPicture()));
}

void MainWindow::CopyOutputPicture() {
  clipboard_->setImage(ToQImage(outputView_->GetPicture()));
}

void MainWindow::ShowAbout() {
  aboutBox_->exec();
}

}  // namespace glyphmill
