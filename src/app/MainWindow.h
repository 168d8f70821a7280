#pragma once
// The main window: the three pictures, the command buttons and option groups,
// the colour list with its counts and the $D021 choice. Its state lives in
// one WindowState; the widgets show it, the option widgets change it, and
// the commands (Load -> Process -> Convert -> Save) run one after another,
// their long work off the GUI thread, so the window stays responsive and a
// click that comes meanwhile waits for its turn.

#include <QWidget>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "app/LivePreview.h"
#include "app/LoadDialog.h"
#include "app/WindowModel.h"
#include "app/WindowState.h"
#include "app/Worker.h"
#include "formats/OutputFormat.h"
#include "imageio/ImageDecoder.h"

class QAbstractButton;
class QCheckBox;
class QKeySequence;
class QClipboard;
class QComboBox;
class QGroupBox;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QProgressDialog;
class QPushButton;
class QToolButton;

namespace glyphmill {

class DialogService;
class PictureView;
class RadioGroup;
class Settings;
class AboutBox;
class LoadDialog;
class PaletteDialog;
class WorkProgress;
class GlyphsDialog;

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // With settings, the window starts with the choices of the last run and
  // remembers every change.
  MainWindow(DialogService& dialogs, WorkPool& work, const CharacterRom& rom,
             Settings* settings = nullptr, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The other three windows, created after this one; the remembered
  // settings are applied to all of them here.
  void SetWindows(AboutBox* about, LoadDialog* load, PaletteDialog* palette);

  // The three pictures at 1x (the classic size), 2x or 3x, the window
  // growing to hold them; a zoom whose window would not fit the screen is
  // not offered, and asking for it gives the largest that fits.
  void SetZoom(int zoom);
  int Zoom() const { return zoom_; }
  // Every remembered setting back to its first-start value, now and at the
  // next start.
  void ResetSettings();

  const WindowState& State() const { return model_->State(); }
  Palette MainPalette() const { return State().palette; }
  const C64PetsciiImage& Model() const { return State().screen; }
  const std::vector<QPixmap>& Swatches() const { return swatches_; }

  // A picture file dropped on the window: the load dialog with it.
  void LoadDroppedPicture(const QString& path);
  // A picture named on the command line: the load dialog with it, as Load
  // with "All files" (a file that cannot be read gets the load dialog's box).
  void LoadPictureNamed(const QString& path);

  // Nothing in hand: no command running or waiting, no work.
  bool Idle() const;
  bool Busy() const { return !Idle(); }
  // For tests: the work of Process and Convert takes this much longer.
  void SetWorkDelayForTests(std::chrono::milliseconds delay) { worker_->SetDelayForTests(delay); }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // A command runs when the one before it has finished; it calls `finish`
  // when it has (at once, or when its work is back).
  using Finish = std::function<void()>;
  using Command = std::function<void(const Finish& finish)>;
  void Submit(Command command);
  // A command that is done when it returns.
  void SubmitNow(std::function<void()> command);
  void RunNext();

  // The commands.
  void LoadPicture();
  void OpenInLoadDialog(const QString& path, FormatHint hint);
  void ProcessPicture(const Finish& finish);
  void ConvertPicture(const Finish& finish);
  void SavePrg();
  void SaveBmp();
  void ExportCArray();
  void SaveAs();
  void SaveScreenIn(const OutputFormat& format, const QString& path, SaveSettings settings);
  // Every frame of the animation loaded, off the GUI thread.
  void SaveClipIn(const OutputFormat& format, const QString& path, SaveSettings settings);
  QProgressDialog* ShowProgress(const std::shared_ptr<WorkProgress>& progress, const QString& what);
  void ChooseGlyphs();
  void EditPalette();
  void CopyWorkPicture();
  void CopyOutputPicture();
  void ShowAbout();

  // The option widgets change the state.
  void DitheringChosen();
  void BrightnessChosen();
  void CharsetChosen();
  void BackgroundChosen();
  void BestMatchChosen();
  void LiveChosen();

  // Live: a change asks for a new screen; `reprocess` when Process depends
  // on it, else only Convert runs again. The result is shown as the two
  // commands would show theirs.
  void WantLive(bool reprocess);
  LiveJob LiveJobNow() const;
  void ShowLive(LiveResult& result);

  // The widgets show the state: they follow each change of the model.
  void FollowModel(unsigned touched);
  void ShowAvailability();
  void ShowOptions();
  void ShowCounts();
  void ShowFirstTime();
  void RebuildSwatches();

  // Where a control goes when the pictures grow: across, with the left or
  // right edge of the input or the output picture column; down, with the top
  // of the window, or below the first or the second row of pictures.
  enum class Across { Left1, Right1, Left3, Right3 };
  enum class Down { Top, Below1, Below2 };
  struct Kept {
    QWidget* widget;
    QRect classic;
    Across across;
    Down down;
  };
  void Keep(QWidget* widget, Across across, Down down);
  static QRect PlaceAt(const Kept& kept, int zoom);
  QSize SizeAt(int zoom) const;
  int LargestFittingZoom() const;
  void KeepOnScreen(QSize frame);

  // One builder per panel.
  void BuildPictures();
  void BuildCommandButtons();
  void BuildPictureMenus();
  void BuildColourPanel();
  void BuildOptionGroups();
  void BuildBestMatchGroup();
  void BuildZoomBox();
  void BuildLiveBox();
  void BuildShortcuts();
  void AddShortcut(QAbstractButton* button, const QKeySequence& keys);
  void ConnectCommands();
  void NameForScreenReaders();
  void FillColourList();

  void ApplyChoices();
  void RememberChoices();
  void RememberPosition();

  DialogService& dialogs_;
  Settings* settings_;
  WindowModel* model_;
  // The long work in hand that can be cancelled (a clip's save); closing the
  // window cancels it.
  std::shared_ptr<WorkProgress> workInHand_;
  Worker* worker_;
  LivePreview* livePreview_;
  bool liveReprocess_ = false;         // a wish since the last live Process shown needs one
  bool liveBackgroundChosen_ = false;  // a D021 choice since the last change Process depends on
  std::deque<Command> commands_;
  bool commandRunning_ = false;

  std::vector<Kept> kept_;
  QSize classicSize_;
  int zoom_ = 1;
  bool applying_ = false;           // settings are being put on the controls
  bool positionForgotten_ = false;  // reset: the desktop places the window next time
  QClipboard* clipboard_ = nullptr;
  QStringList colourNames_;
  bool shown_ = false;
  int saveAsFilter_ = 0;  // the choice made last in "Save as..."

  AboutBox* aboutBox_ = nullptr;
  LoadDialog* loadDialog_ = nullptr;
  PaletteDialog* paletteDialog_ = nullptr;

  PictureView* inputView_ = nullptr;
  PictureView* workView_ = nullptr;
  PictureView* outputView_ = nullptr;
  QPushButton* loadButton_ = nullptr;
  QPushButton* processButton_ = nullptr;
  QPushButton* convertButton_ = nullptr;
  QPushButton* savePrgButton_ = nullptr;
  QPushButton* saveBmpButton_ = nullptr;
  QPushButton* exportButton_ = nullptr;
  QPushButton* paletteButton_ = nullptr;
  QPushButton* saveAsButton_ = nullptr;
  RadioGroup* backgroundGroup_ = nullptr;
  RadioGroup* charsetGroup_ = nullptr;
  RadioGroup* ditheringGroup_ = nullptr;
  RadioGroup* brightnessGroup_ = nullptr;
  QListWidget* colourList_ = nullptr;
  QListWidget* countList_ = nullptr;
  QToolButton* aboutButton_ = nullptr;
  QGroupBox* bestMatch_ = nullptr;
  QComboBox* metric_ = nullptr;
  QCheckBox* floydSteinberg_ = nullptr;
  QCheckBox* refine_ = nullptr;
  QPushButton* glyphsButton_ = nullptr;
  GlyphsDialog* glyphsDialog_ = nullptr;
  QComboBox* zoomBox_ = nullptr;
  QCheckBox* live_ = nullptr;
  QMenu* workMenu_ = nullptr;
  QMenu* outputMenu_ = nullptr;
  QAction* copyWork_ = nullptr;
  QAction* copyOutput_ = nullptr;
  std::vector<QPixmap> swatches_;
};

}  // namespace glyphmill
