/*
 * Builds the converter's main window and keeps its controls in step with one shared state held by
 * model_. A user action goes either to a command handler or to model_->Change, and the model's
 * Changed signal then brings FollowModel, which redraws the parts named in its bit mask and works
 * out afresh which controls are available. While the state is written into the controls, applying_
 * is set, so that the signals this causes are not taken for choices of the user. The constructor
 * builds the controls before it connects or fills them; SetWindows then supplies the other windows
 * and the remembered settings, and the first show event loads the palette and the blank pictures.
 */
#include "app/MainWindow.h"

#include "app/WorkProgress.h"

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
#include <algorithm>
#include <variant>

#include "app/AboutBox.h"
#include "app/Dialogs.h"
#include "app/DroppedFile.h"
#include "app/FixedLayout.h"
#include "app/GlyphsDialog.h"
#include "app/LoadDialog.h"
#include "app/PaletteDialog.h"
#include "app/PictureView.h"
#include "app/ProgramIcon.h"
#include "app/RadioGroup.h"
#include "app/SaveFormats.h"
#include "app/Settings.h"
#include "engine/ColourReduction.h"
#include "engine/Presets.h"

namespace glyphmill {
namespace {

constexpr int kRowHeight = 14;  // the colour list, the counts and the D021 items line up
// The classic 688 pixels and a column for the best-match choice.
constexpr int kWindowWidth = 792;

QColor ToQColor(TColor colour) {
  return QColor(Red(colour), Green(colour), Blue(colour));
}

// A label with the bottom-line bevel that underlines the picture captions,
// in the width left before the buttons beside it. The captions are 16 pixels
// high; a face wider than the one the layout was made for steps down a size
// or two rather than run under a button.
struct Caption {
  QLabel* label;
  QFrame* bevel;
};

// Both widgets become children of parent, which deletes them; the returned struct only points at
// them so that the caller can name them and register their places.
Caption PictureCaption(const QString& text, QWidget* parent, int x, int y, int width) {
  auto* label = Place(new QLabel(text, parent), x, y, width, 22);
  QFont font = PixelFont(16);
  // Goes down one pixel at a time and stops at 12 even if the text is still too wide, so a very
  // wide face is cut off rather than made unreadable.
  while (QFontMetrics(font).horizontalAdvance(text) > width && font.pixelSize() > 12) {
    font.setPixelSize(font.pixelSize() - 1);
  }
  label->setFont(font);
  // The label covers y to y + 21, so the line at y + 23 leaves one clear pixel row under it. A 150
  // pixel caption gets a 120 pixel line, the 116 pixel one a line of its full width.
  auto* bevel = Place(new QFrame(parent), x, y + 23, std::min(width, 120), 2);
  bevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  return {label, bevel};
}

// The desktop's key for a standard command, or the usual one where the
// desktop names none.
QKeySequence StandardKeys(QKeySequence::StandardKey standard, QKeyCombination usual) {
  // Qt gives an empty sequence when the platform has no binding for the standard command; without
  // the fallback the command would have no key there and its hint would end in empty brackets.
  const QKeySequence keys(standard);
  return keys.isEmpty() ? QKeySequence(usual) : keys;
}

// The hint set here is the bare text. AddShortcut later appends the key to it, so the button must
// have its hint before the shortcut is added.
QPushButton* CommandButton(const char* name, const QString& caption, const QString& hint,
                           QWidget* parent, int x, int y, int width) {
  auto* button = Place(new QPushButton(caption, parent), x, y, width, 25);
  button->setObjectName(name);
  button->setToolTip(hint);
  button->setFont(PixelFont(13));
  return button;
}

}  // namespace

MainWindow::MainWindow(DialogService& dialogs, WorkPool& work, const CharacterRom& rom,
                       Settings* settings, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      settings_(settings),
      model_(new WindowModel(rom, this)),
      worker_(new Worker(work, this)),
      livePreview_(new LivePreview(work, this)) {
  setObjectName("Form1");
  setWindowTitle("Glyphmill converter");
  setWindowIcon(ProgramIcon(rom));
  // There is no maximise hint among the flags, because the layout is placed by fixed coordinates
  // and the window has a fixed size.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  classicSize_ = QSize(kWindowWidth, 526);
  setFixedSize(classicSize_);
  setFont(PixelFont(11));
  setAcceptDrops(true);
  clipboard_ = QApplication::clipboard();
  // The length is passed along because a string_view need not end in a zero byte. The names must
  // be in place before FillColourList and NameForScreenReaders, which look them up by colour
  // number.
  for (const std::string_view name : kColourNames) {
    colourNames_ << QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
  }
  // The order matters from here on. The shortcuts extend hints of buttons and of the zoom box that
  // must exist by then, ConnectCommands dereferences the controls, and the naming for screen
  // readers searches the finished tree of children. A new control belongs among the Build calls,
  // before BuildShortcuts.
  BuildPictures();
  BuildCommandButtons();
  BuildPictureMenus();
  BuildColourPanel();
  BuildOptionGroups();
  BuildBestMatchGroup();
  BuildZoomBox();
  BuildLiveBox();
  BuildShortcuts();
  ConnectCommands();
  FillColourList();
  NameForScreenReaders();
  connect(model_, &WindowModel::Changed, this, &MainWindow::FollowModel);
  // Nothing has announced a change yet, so the starting options and availability are shown by
  // direct calls. Without them the controls would keep their Qt defaults until the first change.
  ShowOptions();
  ShowAvailability();
}

// Covers a window that is destroyed without having been closed; after an ordinary close this call
// simply runs a second time.
MainWindow::~MainWindow() {
  RememberPosition();
}

// Records the geometry as it stands at the call, so a control must be in its final unzoomed place
// first. Only direct children of the window are registered; what sits inside the colour panel or a
// group box moves with its container.
void MainWindow::Keep(QWidget* widget, Across across, Down down) {
  kept_.push_back({widget, widget->geometry(), across, down});
}

// The three pictures, each with its caption under it.
void MainWindow::BuildPictures() {
  // Only the position is set, as the size is the view's own. Keep comes after the move, or it
  // would record the wrong corner.
  const auto view = [this](const char* name, int x, int y, Across across, Down down) {
    auto* picture = new PictureView(this);
    picture->setObjectName(name);
    picture->move(x, y);
    Keep(picture, across, down);
    return picture;
  };
  const auto caption = [this](const QString& text, const char* name, int x, int y, int width,
                              Across across, Down down) {
    const Caption made = PictureCaption(text, this, x, y, width);
    made.label->setObjectName(name);
    Keep(made.label, across, down);
    Keep(made.bevel, across, down);
  };
  // The Down value tells how many pictures lie above a control in its column: the input picture
  // has none, its caption at 214 has one, and the work picture's caption at 454 has two. The
  // Across value likewise ties a control to the left or the output column. A control moved to
  // another place needs both values checked.
  inputView_ = view("Image1", 8, 8, Across::Left1, Down::Top);
  caption("Input Picture", "Label1", 8, 214, 150, Across::Left1, Down::Below1);
  workView_ = view("Image2", 8, 248, Across::Left1, Down::Below1);
  caption("Work Picture", "Label2", 8, 454, 150, Across::Left1, Down::Below2);
  outputView_ = view("Image3", 358, 8, Across::Left3, Down::Top);
  caption("Output Picture", "Label3", 358, 214, 116, Across::Left3, Down::Below1);
}

// The command buttons beside the pictures they work on, and the About button.
void MainWindow::BuildCommandButtons() {
  loadButton_ = CommandButton("Button1", "Load", "Load input picture", this, 250, 214, 80);
  Keep(loadButton_, Across::Right1, Down::Below1);
  paletteButton_ = CommandButton("Button7", "Palette", "Edit C64 palette", this, 166, 454, 80);
  processButton_ = CommandButton("Button2", "Process", "Process input picture", this, 250, 454, 80);
  Keep(paletteButton_, Across::Right1, Down::Below2);
  Keep(processButton_, Across::Right1, Down::Below2);
  // The buttons under the output picture stand 4 pixels apart: Convert ends at 478 + 64 = 542 and
  // Export starts at 546. Widening one means shifting those to its right, and the row at 242
  // already ends at 784, 8 pixels short of the window's edge.
  convertButton_ =
      CommandButton("Button3", "Convert", "Convert to C64 charset", this, 478, 214, 64);
  exportButton_ =
      CommandButton("Button6", "Export", "Export to Orlo's PETSCII", this, 546, 214, 62);
  savePrgButton_ =
      CommandButton("Button4", "Save PRG", "Save output picture in C64 format", this, 612, 214, 68);
  saveBmpButton_ =
      CommandButton("Button5", "Save BMP", "Save output picture as Win bmp", this, 612, 242, 68);
  saveAsButton_ = CommandButton("SaveAsButton", "Save as...", SaveAsHint(), this, 684, 242, 100);
  for (QPushButton* command :
       {convertButton_, exportButton_, savePrgButton_, saveBmpButton_, saveAsButton_}) {
    Keep(command, Across::Right3, Down::Below1);
  }
  aboutButton_ = Place(new QToolButton(this), 584, 272, 96, 26);
  aboutButton_->setObjectName("SpeedButton1");
  aboutButton_->setToolTip("About...");
  aboutButton_->setAutoRaise(true);
  aboutButton_->setIcon(ProgramIcon(State().screen.Rom()));
  aboutButton_->setText("About");
  aboutButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  Keep(aboutButton_, Across::Right3, Down::Below1);
}

// The work and output pictures' one-item menus, which copy the picture.
void MainWindow::BuildPictureMenus() {
  workMenu_ = new QMenu(this);
  workMenu_->setObjectName("PopupMenu1");
  copyWork_ = workMenu_->addAction("Copy bmp to clipboard");
  copyWork_->setObjectName("Copybmptoclipboard1");
  // The view is given the menu once; whether it opens is switched later by ShowAvailability
  // through SetAutoPopup. The input picture has no menu.
  workView_->SetPopupMenu(workMenu_);
  outputMenu_ = new QMenu(this);
  outputMenu_->setObjectName("PopupMenu2");
  copyOutput_ = outputMenu_->addAction("Copy bmp to clipboard");
  copyOutput_->setObjectName("MenuItem1");
  outputView_->SetPopupMenu(outputMenu_);
}

// The pixel-count panel: colour list, counts and D021 items side by side,
// row i of each standing for colour i.
void MainWindow::BuildColourPanel() {
  // Everything below is a child of the panel, so its coordinates count from the panel's corner and
  // not from the window's.
  auto* panel = Place(new QFrame(this), 358, 246, 216, 274);
  panel->setObjectName("Panel1");
  Keep(panel, Across::Left3, Down::Below1);
  panel->setFrameStyle(QFrame::Box | QFrame::Plain);
  auto* label4 = Place(new QLabel("Pixel count", panel), 6, 2, 140, 22);
  label4->setObjectName("Label4");
  label4->setFont(PixelFont(16));
  constexpr int kRowsTop = 40;
  const auto rowList = [panel](const char* name, int x, int width) {
    // Sixteen rows of 14 pixels make 224, and 2 more are spare. Both scroll bars are off, so a row
    // that did not fit could not be reached with them.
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
  // The count list takes the button colour as its background, so it blends into the panel instead
  // of looking like a field to type in. The palette is a copy and must be set back to take effect.
  QPalette face = countList_->palette();
  face.setColor(QPalette::Base, face.color(QPalette::Button));
  countList_->setPalette(face);

  // The items carry no text because the colour list beside them already names each row;
  // NameForScreenReaders gives them spoken names instead.
  QStringList blanks;
  for (int i = 0; i < kColourCount; ++i) {
    blanks << QString();
  }
  // The group starts 22 pixels down the panel, so its first item is asked for at 40 - 22 = 18
  // within the group. That puts it at 40 in the panel, level with the first row of both lists.
  // Changing the group's y means changing this offset with it.
  backgroundGroup_ = Place(new RadioGroup("D021", blanks, kRowsTop - 22, kRowHeight, panel), 172,
                           22, 40, 16 * kRowHeight + 26);
  backgroundGroup_->setObjectName("RadioGroup1");
  backgroundGroup_->setToolTip("Background color $D021");
  backgroundGroup_->setFont(PixelFont(11));
  // Left to their natural height the radio buttons could be taller than a list row, and the
  // difference would add up down the sixteen rows.
  for (int i = 0; i < kColourCount; ++i) {
    backgroundGroup_->Item(i)->setFixedHeight(kRowHeight);
  }
}

// Dithering, Brightness and the character set, each a group of two.
void MainWindow::BuildOptionGroups() {
  // Each group is 70 high and they start 74 apart, which leaves gaps of 4; the last ends at 450 +
  // 70 = 520, level with the colour panel's lower edge at 246 + 274.
  const auto optionGroup = [this](const char* name, const QString& caption,
                                  const QStringList& items, int y) {
    auto* group = Place(new RadioGroup(caption, items, 22, 22, this), 584, y, 96, 70);
    group->setObjectName(name);
    group->setFont(PixelFont(13));
    Keep(group, Across::Right3, Down::Below1);
    return group;
  };
  // The order of the items is fixed by ShowOptions, which picks index 0 for Stevenson-Arce,
  // Reduced and Upper and index 1 otherwise. Swapping two captions here alone would make the group
  // show the opposite of the state.
  ditheringGroup_ = optionGroup("RadioGroup4", "Dithering", {"Stev. Arce", "None"}, 302);
  brightnessGroup_ = optionGroup("RadioGroup6", "Brightness", {"Reduced", "Normal"}, 376);
  charsetGroup_ = optionGroup("RadioGroup2", "CBM Charset", {"Upper", "Lower"}, 450);
}

// Beside the Dithering group: the best match, off at start, with its
// metric and its own dithering.
void MainWindow::BuildBestMatchGroup() {
  bestMatch_ = Place(new QGroupBox("Best match", this), 688, 302, 96, 144);
  bestMatch_->setObjectName("BestMatchGroup");
  Keep(bestMatch_, Across::Right3, Down::Below1);
  bestMatch_->setFont(PixelFont(13));
  // Qt checks a group box when it is made checkable, so the box follows the state only once
  // ShowOptions has run at the end of the constructor. Unchecking it also disables the controls
  // inside.
  bestMatch_->setCheckable(true);
  bestMatch_->setToolTip(
      "For every cell the colour and character that look closest to the picture;\n"
      "takes effect at the next Process");
  auto* metricLabel = Place(new QLabel("Colour error", bestMatch_), 8, 22, 84, 18);
  metricLabel->setFont(PixelFont(11));
  metric_ = Place(new QComboBox(bestMatch_), 8, 40, 82, 24);
  metric_->setObjectName("MetricBox");
  // The position of each name is its index into kMetricChoices, and MetricPosition is used for the
  // way back. A metric added or moved here must be added or moved there too.
  metric_->addItems({"Oklab", "RGB", "Perceptual", "Structure"});
  metric_->setFont(PixelFont(11));
  metric_->setToolTip(
      "Oklab: as different as colours look\nRGB: the plain component differences\n"
      "Perceptual: Oklab seen from a distance; textures stand for shades\n"
      "Structure: Oklab, keeping edges, eyes and outlines");
  floydSteinberg_ = Place(new QCheckBox("Floyd-St.", bestMatch_), 8, 66, 84, 20);
  floydSteinberg_->setObjectName("FloydSteinberg");
  floydSteinberg_->setFont(PixelFont(11));
  floydSteinberg_->setToolTip("Floyd-Steinberg dithering: each cell's error goes on to the next");
  refine_ = Place(new QCheckBox("Refine", bestMatch_), 8, 86, 84, 20);
  refine_->setObjectName("Refine");
  refine_->setFont(PixelFont(11));
  refine_->setToolTip(
      "Choose each cell again with its neighbours in view: strokes join across the cells,\n"
      "colours mixed as the eye mixes them (Structure, without Floyd-St.; slower)");
  glyphsButton_ = Place(new QPushButton("Glyphs...", bestMatch_), 8, 110, 82, 26);
  glyphsButton_->setObjectName("GlyphsButton");
  glyphsButton_->setFont(PixelFont(11));
  glyphsButton_->setToolTip("Choose the glyphs best match may use");
  // Made once, as a child of the window, from the character ROM the model's screen uses, so the
  // model must exist before this group is built.
  glyphsDialog_ = new GlyphsDialog(State().screen.Rom(), this);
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
    // Index 0 stands for 1x, so the zoom is the index plus one. A negative index means no choice,
    // and a zoom already in force is skipped, so setting the box to match the current zoom does
    // not start another change.
    if (index >= 0 && index + 1 != zoom_) {
      SetZoom(index + 1);
    }
  });
}

// Below the zoom: Live, which converts again at every change.
void MainWindow::BuildLiveBox() {
  live_ = Place(new QCheckBox("Live", this), 690, 490, 94, 22);
  live_->setObjectName("Live");
  live_->setFont(PixelFont(13));
  live_->setToolTip(
      "Convert again at every change: the placement, the options, the background,\n"
      "the set and the palette");
  Keep(live_, Across::Right3, Down::Below1);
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
  // Quitting has no button to click, so the key closes the window directly; that still passes
  // through closeEvent, which records the position and cancels running work.
  auto* quit = new QShortcut(StandardKeys(QKeySequence::Quit, Qt::CTRL | Qt::Key_Q), this);
  connect(quit, &QShortcut::activated, this, &QWidget::close);
  QStringList zoomKeys;
  for (int zoom = 1; zoom <= 3; ++zoom) {
    // The digit keys have consecutive codes in Qt, so Key_0 + 2 is Key_2 and Ctrl+2 selects 2x.
    // The zoom is captured by value below because the loop variable is gone by the time a key is
    // pressed.
    const QKeySequence keys(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + zoom));
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, [this, zoom] { SetZoom(zoom); });
    zoomKeys << keys.toString(QKeySequence::NativeText);
  }
  zoomBox_->setToolTip("Picture size: 1x, 2x or 3x (" + zoomKeys.join(", ") + ")");
}

// Goes through click(), so the key reaches whatever is connected to the button and needs no second
// connection. Two shortcuts with the same keys in this window would be ambiguous to Qt and neither
// would be activated, so new keys must be unused. Call it once for a button, as each call appends
// to the hint.
void MainWindow::AddShortcut(QAbstractButton* button, const QKeySequence& keys) {
  auto* shortcut = new QShortcut(keys, this);
  connect(shortcut, &QShortcut::activated, button, [button] {
    if (button->isEnabled()) {
      button->click();
    }
  });
  button->setToolTip(button->toolTip() + " (" + keys.toString(QKeySequence::NativeText) + ")");
}

// The buttons submit their commands; the option widgets change the state.
void MainWindow::ConnectCommands() {
  // Wraps a handler without arguments so that a click hands it to SubmitNow instead of calling it
  // directly. Both lambdas copy the member pointer, since they outlive this call.
  const auto now = [this](QAbstractButton* button, void (MainWindow::*handler)()) {
    connect(button, &QAbstractButton::clicked, this,
            [this, handler] { SubmitNow([this, handler] { (this->*handler)(); }); });
  };
  now(loadButton_, &MainWindow::LoadPicture);
  now(savePrgButton_, &MainWindow::SavePrg);
  now(saveBmpButton_, &MainWindow::SaveBmp);
  now(exportButton_, &MainWindow::ExportCArray);
  now(saveAsButton_, &MainWindow::SaveAs);
  now(glyphsButton_, &MainWindow::ChooseGlyphs);
  now(paletteButton_, &MainWindow::EditPalette);
  now(aboutButton_, &MainWindow::ShowAbout);
  // Process and Convert go through Submit instead, because their handlers take a Finish callback,
  // which the commands above do not. A handler that needs one has to be connected this way.
  connect(processButton_, &QAbstractButton::clicked, this,
          [this] { Submit([this](const Finish& finish) { ProcessPicture(finish); }); });
  connect(convertButton_, &QAbstractButton::clicked, this,
          [this] { Submit([this](const Finish& finish) { ConvertPicture(finish); }); });
  connect(copyWork_, &QAction::triggered, this, &MainWindow::CopyWorkPicture);
  connect(copyOutput_, &QAction::triggered, this, &MainWindow::CopyOutputPicture);
  charsetGroup_->onClick = [this] { CharsetChosen(); };
  ditheringGroup_->onClick = [this] { DitheringChosen(); };
  brightnessGroup_->onClick = [this] { BrightnessChosen(); };
  backgroundGroup_->onClick = [this] { BackgroundChosen(); };
  connect(bestMatch_, &QGroupBox::toggled, this, &MainWindow::BestMatchChosen);
  // A best-match option the user changed: remembered, the controls that
  // depend on it follow, and Live converts again.
  const auto bestMatchOption = [this](auto change) {
    // Builds one slot for controls of different kinds: value is an int from the metric box and a
    // bool from the check boxes, and change says which option it goes to. The applying_ test stops
    // ShowOptions from writing the state back, saving it and starting a live conversion merely by
    // displaying it.
    return [this, change](auto value) {
      if (!applying_) {
        // The inner lambda holds value by reference, so it is only valid while this call lasts.
        // The change reaches FollowModel, which refreshes availability whatever the mask, and so
        // Refine follows the metric and the dithering.
        model_->Change(WindowModel::kFlow,
                       [&](WindowState& state) { change(state.options, value); });
        RememberChoices();
        WantLive(true);
      }
    };
  };
  connect(metric_, &QComboBox::currentIndexChanged, this,
          bestMatchOption([](WindowOptions& options, int index) {
            // The box reports -1 when nothing is selected; converted to an unsigned index that
            // would be far beyond the table, so the metric is left as it was.
            if (index >= 0) {
              options.metric = kMetricChoices[static_cast<std::size_t>(index)];
            }
          }));
  connect(floydSteinberg_, &QCheckBox::toggled, this,
          bestMatchOption([](WindowOptions& options, bool on) { options.floydSteinberg = on; }));
  connect(refine_, &QCheckBox::toggled, this,
          bestMatchOption([](WindowOptions& options, bool on) { options.refine = on; }));
  connect(live_, &QCheckBox::toggled, this, &MainWindow::LiveChosen);
  livePreview_->onResult = [this](LiveResult& result) { ShowLive(result); };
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
  // The search goes through all levels of children, so buttons inside groups are reached too.
  // Names given above are kept, which is why those come first. The text is a copy, so removing the
  // & that marks a mnemonic does not alter the caption.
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

void MainWindow::FillColourList() {
  for (int i = 0; i < kColourCount; ++i) {
    // Passing the list to the item appends it and hands over ownership. The number is shown as one
    // hexadecimal digit, so colour 10 reads " A : " and its name. RebuildSwatches later fetches
    // these rows by index to set their icons, so they must all exist before the palette is first
    // announced.
    auto* row = new QListWidgetItem(
        QStringLiteral(" %1 : %2").arg(QString::number(i, 16).toUpper(), colourNames_[i]),
        colourList_);
    row->setSizeHint(QSize(colourList_->width(), kRowHeight));
  }
}

// Call this before the window is first shown, since ShowFirstTime takes the palette from the
// dialog stored here. A null About box or null settings only means that no reset is offered, and
// without settings the window keeps its default place and options.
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
    // Tests a point 20 pixels inside the saved corner, so a window slightly off the edge is still
    // accepted: (-8, -8) is tested at (12, 12). A position saved on a screen that is no longer
    // attached matches no screen, and the window system then chooses the place.
    if (position && QGuiApplication::screenAt(*position + QPoint(20, 20)) != nullptr) {
      move(*position);
    }
    ApplyChoices();
  }
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events come again after the window has been hidden or minimised; running the first-time
  // step again would put the dialog's palette over the current one. The flag is set before the
  // call so that a nested show event cannot repeat it.
  if (!shown_) {
    shown_ = true;
    ShowFirstTime();
  }
}

// The blank pictures, the palette dialog's row labels, the main palette
// from the dialog palette, and the swatches.
void MainWindow::ShowFirstTime() {
  for (int r = 0; r < kColourCount; ++r) {
    if (paletteDialog_ != nullptr) {
      // Column 0 of the grid must already hold an item in every row, because item() returns null
      // for an empty cell.
      paletteDialog_->Grid()->item(r, 0)->setText(
          QStringLiteral("%1 : %2").arg(QString::number(r, 16).toUpper(), colourNames_[r]));
    }
  }
  const Palette palette = paletteDialog_ != nullptr ? paletteDialog_->DialogPalette() : kVicePreset;
  // Only the palette is altered, but the three pictures are named as touched as well, so that
  // FollowModel hands the views their first, still blank, pictures. The palette bit makes it build
  // the swatches.
  model_->Change(
      WindowModel::kInput | WindowModel::kWork | WindowModel::kOutput | WindowModel::kPalette,
      [&palette](WindowState& state) { state.palette = palette; });
}

// Redraws only what the mask names: a change marked kInput and kPalette sets the input picture and
// the swatches and leaves the counts alone. A change that leaves out a bit therefore leaves a
// stale display. Availability depends on the state as a whole, so it is refreshed every time.
void MainWindow::FollowModel(unsigned touched) {
  const WindowState& state = State();
  if ((touched & WindowModel::kInput) != 0) {
    inputView_->SetPicture(state.input);
  }
  if ((touched & WindowModel::kWork) != 0) {
    workView_->SetPicture(state.work);
  }
  if ((touched & WindowModel::kOutput) != 0) {
    outputView_->SetPicture(state.output);
  }
  if ((touched & WindowModel::kCounts) != 0) {
    ShowCounts();
  }
  if ((touched & WindowModel::kOptions) != 0) {
    ShowOptions();
  }
  if ((touched & WindowModel::kPalette) != 0) {
    RebuildSwatches();
  }
  ShowAvailability();
}

void MainWindow::RebuildSwatches() {
  swatches_.clear();
  QPixmap scratch(13, 13);
  scratch.fill(Qt::white);
  for (int i = 0; i < kColourCount; ++i) {
    {
      // The inner block ends the painter before the pixmap is copied. The 9 pixel square starts at
      // 2 and so leaves a white border of 2 on each side of the 13; as it covers the previous
      // colour completely, one scratch pixmap serves all the colours.
      QPainter painter(&scratch);
      painter.fillRect(QRect(2, 2, 9, 9), ToQColor(State().palette[static_cast<std::size_t>(i)]));
    }
    swatches_.push_back(scratch.copy());
    colourList_->item(i)->setIcon(QIcon(swatches_.back()));
  }
  colourList_->viewport()->update();
}

// Every control's availability from the state, by the one rule of the work
// flow (WindowState.h).
void MainWindow::ShowAvailability() {
  const Availability on = AvailabilityOf(State());
  processButton_->setEnabled(on.process);
  convertButton_->setEnabled(on.convert);
  exportButton_->setEnabled(on.exportSource);
  savePrgButton_->setEnabled(on.savePrg);
  saveBmpButton_->setEnabled(on.saveBmp);
  saveAsButton_->setEnabled(on.saveAs);
  backgroundGroup_->setEnabled(on.background);
  paletteButton_->setEnabled(on.palette);
  ditheringGroup_->setEnabled(on.dithering);
  brightnessGroup_->setEnabled(on.brightness);
  charsetGroup_->setEnabled(on.charset);
  // Refine has a rule of its own and is set here; the other controls of the best-match group are
  // enabled and disabled by the group's own check box.
  refine_->setEnabled(on.refine);
  workView_->SetAutoPopup(on.workMenu);
  outputView_->SetAutoPopup(on.outputMenu);
}

// The option groups and the best-match controls show the options; the
// Brightness group's hint follows its choice.
void MainWindow::ShowOptions() {
  // Setting a check box or a combo box from code emits the same signals as a click, and applying_
  // tells the slots to ignore them. The rollback restores the earlier value on leaving, not plain
  // false, so a call made while the flag is already set does not clear it too soon.
  const QScopedValueRollback showing(applying_, true);
  const WindowOptions& options = State().options;
  ditheringGroup_->SetItemIndex(options.dithering == Dithering::StevensonArce ? 0 : 1);
  brightnessGroup_->SetItemIndex(options.brightness == Brightness::Reduced ? 0 : 1);
  brightnessGroup_->setToolTip(options.brightness == Brightness::Reduced
                                   ? "R = 0.299\nG = 0.587\nB = 0.114"
                                   : "R = G = B = 1");
  charsetGroup_->SetItemIndex(options.charset == CharacterSet::Upper ? 0 : 1);
  bestMatch_->setChecked(options.bestMatch);
  metric_->setCurrentIndex(MetricPosition(options.metric));
  floydSteinberg_->setChecked(options.floydSteinberg);
  refine_->setChecked(options.refine);
  live_->setChecked(State().live);
}

// The count list and the D021 choice after a Process.
void MainWindow::ShowCounts() {
  const QScopedValueRollback showing(applying_, true);
  countList_->clear();
  // Without counts the list simply stays empty, so figures from an earlier picture do not linger.
  if (State().counts) {
    for (int i = 0; i < kColourCount; ++i) {
      const std::int32_t count = (*State().counts)[static_cast<std::size_t>(i)];
      auto* row = new QListWidgetItem(QString::number(count), countList_);
      row->setSizeHint(QSize(countList_->width(), kRowHeight));
      // The row shows a bare number whose colour is clear only from its position, so the spoken
      // text adds the colour's name.
      row->setData(Qt::AccessibleTextRole,
                   QStringLiteral("%1: %2 pixels").arg(colourNames_[i]).arg(count));
    }
  }
  // With no background in the state the index is -1, which stands for no item at all.
  backgroundGroup_->SetItemIndex(State().background ? static_cast<int>(*State().background) : -1);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  RememberPosition();
  // Work that can stop does, rather than keep the closing program waiting.
  if (workInHand_) {
    // This only asks the work to stop and does not wait for it here; the close then goes on
    // through the base class.
    workInHand_->Cancel();
  }
  QWidget::closeEvent(event);
}

}  // namespace glyphmill
