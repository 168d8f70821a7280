/*
 * Runs the main window, which takes a picture through three steps: Load puts the dialog's preview
 * into image1_, Process turns it into the work picture in image2_ with colour counts and a
 * background, and Convert fills model_ from that and shows the rendering in image3_. Each step
 * enables the buttons for the next, and the save handlers write from model_, image3_ or both.
 * mainPalette_ feeds both Process and Convert, while processedBest_ carries the chosen method from
 * the one to the other. SetWindows has to be called before the window is shown, because FormShow
 * takes the starting palette from form3_.
 */
#include "app/Main.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>

#include "app/ABOUT.h"
#include "app/Dialogs.h"
#include "app/Fonts.h"
#include "app/LoadForm.h"
#include "app/Palette.h"
#include "app/PictureView.h"
#include "app/ProgramIcon.h"
#include "app/RadioGroup.h"
#include "app/SaveFormats.h"
#include "core/BestMatch.h"
#include "core/Bmp.h"
#include "core/CellConversion.h"
#include "core/ColourReduction.h"
#include "core/Presets.h"

namespace glyphmill {
namespace {

// Button1Click casts the index of the chosen filter, held to 0 to 3, to FormatHint, so the order
// of these four filters decides which hint each one gives.
const FileDialogSetup kOpenPicture{
    "Load input picture:",
    "BMP (*.bmp)|*.bmp|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|GIF (*.gif)|*.gif|All files|*.*", ""};
const FileDialogSetup kSavePrg{"Save C64 picture:", "C64 PRG|*.prg;*.bin|All files|*.*", "prg"};
const FileDialogSetup kSaveBmp{"Save output pictures as bitmap:", "BMP (*.bmp)|*.bmp|All files|*.*",
                               "bmp"};
const FileDialogSetup kExport{"Export PETSCII image:", "PETSCII images (*.c)|*.c|All files|*.*",
                              "c"};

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
QLabel* PictureCaption(const QString& text, QWidget* parent, int x, int y, int width) {
  auto* label = Place(new QLabel(text, parent), x, y, width, 22);
  QFont font = PixelFont(16);
  // Tries 16 down to 12 pixels and stops at 12 even if the text is still too wide, so the loop
  // ends for any caption.
  while (QFontMetrics(font).horizontalAdvance(text) > width && font.pixelSize() > 12) {
    font.setPixelSize(font.pixelSize() - 1);
  }
  label->setFont(font);
  auto* bevel = Place(new QFrame(parent), x, y + 23, std::min(width, 120), 2);
  bevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  return label;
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

TForm1::TForm1(DialogService& dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs) {
  setObjectName("Form1");
  setWindowTitle("Glyphmill converter");
  setWindowIcon(ProgramIcon());
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(kWindowWidth, 526);
  setFont(PixelFont(11));
  BuildControls();
  FormCreate();
}

TForm1::~TForm1() {
  FormDestroy();
}

void TForm1::BuildControls() {
  image1_ = new PictureView(this);
  image1_->setObjectName("Image1");
  image1_->move(8, 8);
  PictureCaption("Input Picture", this, 8, 214, 150)->setObjectName("Label1");
  button1_ = CommandButton("Button1", "Load", "Load input picture", this, 250, 214, 80);

  image2_ = new PictureView(this);
  image2_->setObjectName("Image2");
  image2_->move(8, 248);
  PictureCaption("Work Picture", this, 8, 454, 150)->setObjectName("Label2");
  button7_ = CommandButton("Button7", "Palette", "Edit C64 palette", this, 166, 454, 80);
  button2_ = CommandButton("Button2", "Process", "Process input picture", this, 250, 454, 80);

  image3_ = new PictureView(this);
  image3_->setObjectName("Image3");
  image3_->move(358, 8);
  PictureCaption("Output Picture", this, 358, 214, 116)->setObjectName("Label3");
  button3_ = CommandButton("Button3", "Convert", "Convert to C64 charset", this, 478, 214, 64);
  button6_ = CommandButton("Button6", "Export", "Export to Orlo's PETSCII", this, 546, 214, 62);
  button4_ =
      CommandButton("Button4", "Save PRG", "Save output picture in C64 format", this, 612, 214, 68);
  button5_ =
      CommandButton("Button5", "Save BMP", "Save output picture as Win bmp", this, 612, 242, 68);
  saveAs_ = CommandButton("SaveAsButton", "Save as...",
                          "Save output picture as a runnable PRG, PNG, Petmate, SEQ or assembler "
                          "source",
                          this, 684, 242, 100);
  // Nothing to work on yet: Button1Click enables Process, Button2Click enables Convert, and
  // Button3Click enables saving and export.
  for (QPushButton* disabled : {button2_, button3_, button6_, button4_, button5_, saveAs_}) {
    disabled->setEnabled(false);
  }

  popupMenu1_ = new QMenu(this);
  popupMenu1_->setObjectName("PopupMenu1");
  QAction* copyWork = popupMenu1_->addAction("Copy bmp to clipboard");
  copyWork->setObjectName("Copybmptoclipboard1");
  // The menu is attached at once; Button2Click turns on the automatic popup after filling the
  // picture, and Button3Click does so for image3_.
  image2_->SetPopupMenu(popupMenu1_);
  popupMenu2_ = new QMenu(this);
  popupMenu2_->setObjectName("PopupMenu2");
  QAction* copyOutput = popupMenu2_->addAction("Copy bmp to clipboard");
  copyOutput->setObjectName("MenuItem1");
  image3_->SetPopupMenu(popupMenu2_);

  // The pixel-count panel: colour list, counts and D021 items side by side,
  // row i of each standing for colour i.
  auto* panel = Place(new QFrame(this), 358, 246, 216, 274);
  panel->setObjectName("Panel1");
  panel->setFrameStyle(QFrame::Box | QFrame::Plain);
  auto* label4 = Place(new QLabel("Pixel count", panel), 6, 2, 140, 22);
  label4->setObjectName("Label4");
  label4->setFont(PixelFont(16));
  constexpr int kRowsTop = 40;
  const auto rowList = [panel](const char* name, int x, int width) {
    // Sixteen rows of 14 and 2 spare pixels make 226, so the whole list fits without the scroll
    // bars that are switched off below.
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
  listView1_ = rowList("ListView1", 4, 110);
  listView1_->setIconSize(QSize(13, 13));
  listView1_->setSelectionMode(QAbstractItemView::NoSelection);
  listView1_->setFocusPolicy(Qt::NoFocus);
  listBox1_ = rowList("ListBox1", 116, 54);
  listBox1_->setSelectionMode(QAbstractItemView::SingleSelection);
  QPalette face = listBox1_->palette();
  face.setColor(QPalette::Base, face.color(QPalette::Button));
  listBox1_->setPalette(face);

  QStringList blanks;
  for (int i = 0; i < kColourCount; ++i) {
    blanks << QString();
  }
  // The group starts at 22 in the panel and its items at 40 - 22 = 18 inside it, which puts the
  // first item at 40, level with the first row of both lists.
  radioGroup1_ = Place(new RadioGroup("D021", blanks, kRowsTop - 22, kRowHeight, panel), 172, 22,
                       40, 16 * kRowHeight + 26);
  radioGroup1_->setObjectName("RadioGroup1");
  radioGroup1_->setToolTip("Background color $D021");
  radioGroup1_->setFont(PixelFont(11));
  radioGroup1_->setEnabled(false);
  for (int i = 0; i < kColourCount; ++i) {
    radioGroup1_->Item(i)->setFixedHeight(kRowHeight);
  }

  speedButton1_ = Place(new QToolButton(this), 584, 272, 96, 26);
  speedButton1_->setObjectName("SpeedButton1");
  speedButton1_->setToolTip("About...");
  speedButton1_->setAutoRaise(true);
  speedButton1_->setIcon(ProgramIcon());
  speedButton1_->setText("About");
  speedButton1_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

  const auto optionGroup = [this](const char* name, const QString& caption,
                                  const QStringList& items, int y) {
    auto* group = Place(new RadioGroup(caption, items, 22, 22, this), 584, y, 96, 70);
    group->setObjectName(name);
    group->setFont(PixelFont(13));
    return group;
  };
  radioGroup4_ = optionGroup("RadioGroup4", "Dithering", {"Stev. Arce", "None"}, 302);
  radioGroup6_ = optionGroup("RadioGroup6", "Brightness", {"Reduced", "Normal"}, 376);
  radioGroup2_ = optionGroup("RadioGroup2", "CBM Charset", {"Upper", "Lower"}, 450);
  // These first choices are made before the onClick handlers are attached below, since
  // RadioGroup2Click uses model_, which FormCreate makes later.
  radioGroup4_->SetItemIndex(1);
  radioGroup6_->SetItemIndex(1);
  radioGroup6_->setToolTip("R = G = B = 1");
  radioGroup2_->SetItemIndex(0);
  BuildBestMatchGroup();

  connect(button1_, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(button2_, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(button3_, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(button4_, &QPushButton::clicked, this, &TForm1::Button4Click);
  connect(button5_, &QPushButton::clicked, this, &TForm1::Button5Click);
  connect(button6_, &QPushButton::clicked, this, &TForm1::Button6Click);
  connect(saveAs_, &QPushButton::clicked, this, &TForm1::SaveAsClick);
  connect(button7_, &QPushButton::clicked, this, &TForm1::Button7Click);
  connect(speedButton1_, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
  connect(copyWork, &QAction::triggered, this, &TForm1::Copybmptoclipboard1Click);
  connect(copyOutput, &QAction::triggered, this, &TForm1::MenuItem1Click);
  radioGroup2_->onClick = [this] { RadioGroup2Click(); };
  radioGroup4_->onClick = [this] { RadioGroup4Click(); };
  radioGroup6_->onClick = [this] { RadioGroup6Click(); };
}

// Beside the Dithering group: the best match, off at start, with its
// metric and its own dithering.
void TForm1::BuildBestMatchGroup() {
  bestMatch_ = Place(new QGroupBox("Best match", this), 688, 302, 96, 144);
  bestMatch_->setObjectName("BestMatchGroup");
  bestMatch_->setFont(PixelFont(13));
  bestMatch_->setCheckable(true);
  // A checkable group box disables its contents while unchecked, so the metric and its dithering
  // are out of reach at start. The box is unchecked before the signal is connected, so
  // BestMatchClick does not run here.
  bestMatch_->setChecked(false);
  bestMatch_->setToolTip(
      "For every cell the colour and character that look closest to the picture;\n"
      "takes effect at the next Process");
  auto* metricLabel = Place(new QLabel("Colour error", bestMatch_), 8, 22, 84, 18);
  metricLabel->setFont(PixelFont(11));
  metric_ = Place(new QComboBox(bestMatch_), 8, 40, 82, 24);
  metric_->setObjectName("MetricBox");
  // BestMatchChoices casts the index to Metric, so this order has to follow that enumeration.
  metric_->addItems({"Oklab", "RGB", "Perceptual"});
  metric_->setFont(PixelFont(11));
  metric_->setToolTip(
      "Oklab: as different as colours look\nRGB: the plain component differences\n"
      "Perceptual: Oklab seen from a distance; textures stand for shades");
  floydSteinberg_ = Place(new QCheckBox("Floyd-St.", bestMatch_), 8, 72, 84, 20);
  floydSteinberg_->setObjectName("FloydSteinberg");
  floydSteinberg_->setFont(PixelFont(11));
  floydSteinberg_->setToolTip("Floyd-Steinberg dithering: each cell's error goes on to the next");
  connect(bestMatch_, &QGroupBox::toggled, this, &TForm1::BestMatchClick);
}

// The classic Dithering and Brightness groups have no say in the best match.
void TForm1::BestMatchClick() {
  const bool classic = !bestMatch_->isChecked();
  radioGroup4_->setEnabled(classic);
  // Brightness also needs Dithering at None, index 1; with index 0 RadioGroup4Click has locked it
  // to Reduced.
  radioGroup6_->setEnabled(classic && radioGroup4_->ItemIndex() == 1);
}

BestMatchOptions TForm1::BestMatchChoices() const {
  BestMatchOptions options;
  // The background is left at its default here; Button3Click sets it, while Button2Click does not
  // and takes the background from the result.
  options.metric = static_cast<Metric>(metric_->currentIndex());
  options.dither = floydSteinberg_->isChecked();
  return options;
}

// The pointers are kept without ownership, so the windows have to outlive their use here. The
// click handlers use them without a null test; FormShow alone allows for a missing form3_.
void TForm1::SetWindows(TAboutBox* about, TForm2* load, TForm3* palette) {
  aboutBox_ = about;
  form2_ = load;
  form3_ = palette;
}

void TForm1::FormCreate() {
  for (const std::string_view name : kColourNames) {
    colourNames_ << QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
  }
  model_ = std::make_unique<C64PetsciiImage>();
  clipboard_ = QApplication::clipboard();
  for (int i = 0; i < kColourCount; ++i) {
    auto* row = new QListWidgetItem(
        QStringLiteral(" %1 : %2").arg(QString::number(i, 16).toUpper(), colourNames_[i]),
        listView1_);
    row->setSizeHint(QSize(listView1_->width(), kRowHeight));
  }
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window can get further show events, for instance when it is restored; FormShow must not run
  // again then, since it would blank the pictures and reload the palette.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TForm1::FormShow() {
  image1_->SetPicture(Picture());
  image2_->SetPicture(Picture());
  image3_->SetPicture(Picture());
  savedBrightness_ = radioGroup6_->ItemIndex();
  mainPalette_.clear();
  for (int r = 0; r < kColourCount; ++r) {
    if (form3_ != nullptr) {
      form3_->Grid()->item(r, 0)->setText(
          QStringLiteral("%1 : %2").arg(QString::number(r, 16).toUpper(), colourNames_[r]));
    }
    // Without a palette window the colours come from kVicePreset. All the entries are in place
    // before RebuildSwatches, which reads them by index.
    mainPalette_.push_back(form3_ != nullptr ? form3_->dialogPalette[r] : kVicePreset[r]);
  }
  RebuildSwatches();
}

void TForm1::FormDestroy() {
  model_.reset();
  clipboard_ = nullptr;
}

Palette TForm1::MainPalette() const {
  // Starts zeroed and copies at most kColourCount entries, so a mainPalette_ not yet filled by
  // FormShow gives zeros and not a read past its end.
  Palette palette{};
  std::copy_n(mainPalette_.begin(), std::min<std::size_t>(mainPalette_.size(), kColourCount),
              palette.begin());
  return palette;
}

void TForm1::RebuildSwatches() {
  imageList1_.clear();
  QPixmap scratch(13, 13);
  scratch.fill(Qt::white);
  for (int i = 0; i < kColourCount; ++i) {
    {
      // The inner block ends the painter before the pixmap is copied. The square leaves a white
      // edge of 2 on each side: 2 + 9 + 2 = 13.
      QPainter painter(&scratch);
      painter.fillRect(QRect(2, 2, 9, 9), ToQColor(mainPalette_[static_cast<std::size_t>(i)]));
    }
    imageList1_.push_back(scratch.copy());
    listView1_->item(i)->setIcon(QIcon(imageList1_.back()));
  }
  listView1_->viewport()->update();
}

void TForm1::Button1Click() {
  const auto file = dialogs_.OpenFile(this, kOpenPicture);
  if (!file) {
    return;
  }
  // SetFile comes before exec, because showing the dialog is what decodes the file. After a
  // cancel, image1_ and the Process button stay as they were.
  form2_->SetFile(file->path, static_cast<FormatHint>(std::clamp(file->filterIndex, 0, 3)));
  if (form2_->exec() != QDialog::Accepted) {
    return;
  }
  image1_->SetPicture(form2_->Preview());
  button2_->setEnabled(true);
}

void TForm1::Button7Click() {
  // Both branches leave the two palettes equal: accepting takes over the dialog's colours,
  // cancelling puts the old ones back so that the next opening does not start from discarded
  // edits. mainPalette_ must already hold its entries, because copy writes over them and adds
  // none. Pictures made earlier are not recoloured.
  if (form3_->exec() == QDialog::Accepted) {
    std::copy(form3_->dialogPalette.begin(), form3_->dialogPalette.end(), mainPalette_.begin());
    RebuildSwatches();
  } else {
    std::copy(mainPalette_.begin(), mainPalette_.end(), form3_->dialogPalette.begin());
  }
}

void TForm1::RadioGroup4Click() {
  if (radioGroup4_->ItemIndex() == 0) {
    // Dithering forces Reduced and remembers the earlier choice: with Normal selected, 1 is saved,
    // 0 is set and locked, and returning to None brings 1 back.
    savedBrightness_ = radioGroup6_->ItemIndex();
    radioGroup6_->SetItemIndex(0);
    radioGroup6_->setEnabled(false);
  } else {
    radioGroup6_->SetItemIndex(savedBrightness_);
    radioGroup6_->setEnabled(true);
  }
}

void TForm1::RadioGroup6Click() {
  radioGroup6_->setToolTip(radioGroup6_->ItemIndex() == 0 ? "R = 0.299\nG = 0.587\nB = 0.114"
                                                          : "R = G = B = 1");
}

void TForm1::RadioGroup2Click() {
  // Index 0, Upper, is passed as true; Button2Click maps it in the same way for its scratch model.
  model_->SetCharset(radioGroup2_->ItemIndex() == 0);
}

void TForm1::Button2Click() {
  // processEvents below can deliver clicks while this handler is still running, so these options
  // and the palette are locked until it is done.
  radioGroup4_->setEnabled(false);
  radioGroup6_->setEnabled(false);
  button7_->setEnabled(false);
  // Convert has to follow the method used here, even if the box is toggled in between.
  processedBest_ = bestMatch_->isChecked();
  ProcessResult result;
  if (processedBest_) {
    // The best screen itself decides the counts and the background; the
    // picture it matches is the work picture that Convert matches again.
    C64PetsciiImage scratch;
    // A scratch model in the chosen character set keeps the trial result out of model_, which may
    // still hold an earlier conversion.
    scratch.SetCharset(radioGroup2_->ItemIndex() == 0);
    const BestMatchResult best =
        BestMatch(image1_->GetPicture(), MainPalette(), BestMatchChoices(), scratch);
    result.work = image1_->GetPicture();
    result.counts = best.counts;
    result.background = best.background;
  } else {
    const Brightness brightness =
        radioGroup6_->ItemIndex() == 0 ? Brightness::Reduced : Brightness::Normal;
    const Dithering dithering =
        radioGroup4_->ItemIndex() == 0 ? Dithering::StevensonArce : Dithering::None;
    result = Process(image1_->GetPicture(), MainPalette(), brightness, dithering);
  }

  image2_->SetPicture(result.work);
  image2_->repaint();
  QCoreApplication::processEvents();  // let the new work picture show before the rest

  listBox1_->clear();
  for (const std::int32_t count : result.counts) {
    auto* row = new QListWidgetItem(QString::number(count), listBox1_);
    row->setSizeHint(QSize(listBox1_->width(), kRowHeight));
  }
  // A best match has already settled its background; otherwise it is chosen from the counts. Item
  // i is colour i, so the index serves as the colour.
  radioGroup1_->SetItemIndex(processedBest_ ? result.background : ChooseBackground(result.counts));

  radioGroup1_->setEnabled(true);
  button3_->setEnabled(true);
  // Reads the box itself and not processedBest_, since it may have been toggled during
  // processEvents; the rule is that of BestMatchClick.
  radioGroup4_->setEnabled(!bestMatch_->isChecked());
  button7_->setEnabled(true);
  radioGroup6_->setEnabled(!bestMatch_->isChecked() && radioGroup4_->ItemIndex() == 1);
  image2_->SetAutoPopup(true);
}

void TForm1::Button3Click() {
  radioGroup1_->setEnabled(false);
  radioGroup2_->setEnabled(false);
  button7_->setEnabled(false);
  button2_->setEnabled(false);

  const Palette palette = MainPalette();
  if (processedBest_) {
    BestMatchOptions options = BestMatchChoices();
    // The background is fixed to the selected D021 item, which the user may have changed since
    // Process, in place of the one the first match found.
    options.background = radioGroup1_->ItemIndex();
    BestMatch(image2_->GetPicture(), palette, options, *model_);
  } else {
    Convert(image2_->GetPicture(), palette, radioGroup1_->ItemIndex(), *model_);
  }
  Picture output;
  // Render reads the screen that the branch above left in model_, so it has to come after it;
  // image3_ then holds the picture that Save BMP writes.
  model_->Render(output, palette);
  image3_->SetPicture(output);

  button4_->setEnabled(true);
  button5_->setEnabled(true);
  saveAs_->setEnabled(true);
  button7_->setEnabled(true);
  button2_->setEnabled(true);
  radioGroup1_->setEnabled(true);
  radioGroup2_->setEnabled(true);
  image3_->SetAutoPopup(true);
  // Export is open for the Upper set alone, index 0.
  button6_->setEnabled(radioGroup2_->ItemIndex() == 0);
}

void TForm1::Button4Click() {
  const auto file = dialogs_.SaveFile(this, kSavePrg);
  // A cancelled dialog gives an empty optional, and && then skips the save, so no error box
  // appears. The same holds for the two handlers below.
  if (file && !model_->SavePrg(file->path.toStdString())) {
    dialogs_.ShowError(this, "Save error:", "Can't save picture!");
  }
}

void TForm1::Button5Click() {
  const auto file = dialogs_.SaveFile(this, kSaveBmp);
  // Writes the rendered picture and not model_, so the colours are those of the palette at the
  // last Convert.
  if (file && !SaveBmp(file->path.toStdString(), image3_->GetPicture())) {
    dialogs_.ShowError(this, "Save error:", "Can't save picture!");
  }
}

void TForm1::Button6Click() {
  const auto file = dialogs_.SaveFile(this, kExport);
  if (file && !model_->ExportPetscii(file->path.toStdString())) {
    dialogs_.ShowError(this, "Save error:", "Can't export picture!");
  }
}

// Every format the screen can be saved in, for either character set; the
// filter chosen last is offered first next time.
void TForm1::SaveAsClick() {
  // This one list supplies the filters, the suffixes and the final choice of format, so its order
  // has to stay the same through the whole handler.
  const std::vector<SaveFormatEntry> formats = SaveFormatsFor(model_->CharsetOffset() == 0);
  FileDialogSetup setup{"Save output picture as:", SaveFormatFilter(formats), "", {}, 0};
  for (const SaveFormatEntry& entry : formats) {
    setup.filterSuffixes << entry.suffixes.first();
  }
  // The list may differ with the character set, so a remembered index can be too high: 5 with four
  // formats becomes 3. At least one format is needed, or the upper limit would be -1.
  setup.selectedFilter = std::clamp(saveAsFilter_, 0, static_cast<int>(formats.size()) - 1);
  const auto file = dialogs_.SaveFile(this, setup);
  if (!file) {
    return;
  }
  // Kept before saving, so a failed save still remembers the filter; a cancelled dialog has
  // returned above and changes nothing.
  saveAsFilter_ = file->filterIndex;
  const SaveFormat format = FormatForName(file->path, formats, file->filterIndex);
  std::string reason;
  if (!SaveScreenAs(format, file->path.toStdString(), *model_, image3_->GetPicture(), &reason)) {
    const QString message = SavesPicture(format) ? "Can't save picture!" : "Can't export picture!";
    dialogs_.ShowError(this, "Save error:",
                       reason.empty() ? message : message + "\n" + QString::fromStdString(reason));
  }
}

void TForm1::Copybmptoclipboard1Click() {
  clipboard_->setImage(ToQImage(image2_->GetPicture()));
}

void TForm1::MenuItem1Click() {
  // image3_ is filled by Convert, so palette edits made since then are not in the copy.
  clipboard_->setImage(ToQImage(image3_->GetPicture()));
}

void TForm1::SpeedButton1Click() {
  aboutBox_->exec();
}

}  // namespace glyphmill
