#pragma once
// The main window: the three pictures, the command buttons and option groups,
// the colour list with its counts and the $D021 choice, and the state the
// commands share. Each handler reads the controls, calls the engine and shows
// the result; which commands are available follows the work flow
// Load -> Process -> Convert -> Save.

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "core/C64petsciiimage.h"
#include "core/Pipeline.h"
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

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // With settings, the window starts with the choices of the last run and
  // remembers every change.
  explicit MainWindow(DialogService& dialogs, Settings* settings = nullptr,
                      QWidget* parent = nullptr);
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

  Palette MainPalette() const;
  const QStringList& ColourNames() const { return colourNames_; }
  const C64PetsciiImage& Model() const { return *model_; }
  const std::vector<QPixmap>& Swatches() const { return swatches_; }

  void FillColourList();
  void ShowFirstTime();
  void ReleaseModel();
  void LoadPicture();  // Load
  // A picture file dropped on the window: the load dialog with it.
  void LoadDroppedPicture(const QString& path);
  // A picture named on the command line: the load dialog with it, as Load
  // with "All files" (a file that cannot be read gets the load dialog's box).
  void LoadPictureNamed(const QString& path);
  void ProcessPicture();  // Process
  void ConvertPicture();  // Convert
  void SavePrg();         // Save PRG
  void SaveBmp();         // Save BMP
  void ExportCArray();    // Export
  void EditPalette();     // Palette
  void SaveAs();
  void CharsetChosen();
  void DitheringChosen();
  void BrightnessChosen();
  void CopyWorkPicture();
  void CopyOutputPicture();
  void ShowAbout();
  void BestMatchToggled();
  // Runs a command unless another one is running (its events may run in
  // the middle of it); a command that comes then is dropped.
  void RunCommand(const std::function<void()>& command);
  bool Busy() const { return busy_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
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
  void BuildControls();
  void BuildZoomBox();
  void BuildShortcuts();
  void AddShortcut(QAbstractButton* button, const QKeySequence& keys);
  void NameForScreenReaders();
  void OpenInLoadDialog(const QString& path, FormatHint hint);
  void ApplyChoices();
  void RememberChoices();
  void RememberPosition();
  void BuildBestMatchGroup();
  ConversionOptions ChosenOptions(ConversionMode mode) const;
  void RebuildSwatches();

  DialogService& dialogs_;
  Settings* settings_;
  std::vector<Kept> kept_;
  QSize classicSize_;
  int zoom_ = 1;
  bool applying_ = false;           // settings are being put on the controls
  bool positionForgotten_ = false;  // reset: the desktop places the window next time
  std::unique_ptr<C64PetsciiImage> model_;
  QClipboard* clipboard_ = nullptr;
  int savedBrightness_ = 1;
  std::vector<TColor> palette_;
  QStringList colourNames_;
  bool shown_ = false;
  bool busy_ = false;  // a command is running
  // Whether the last Process ran the best match; Convert follows it.
  bool processedBest_ = false;
  int saveAsFilter_ = 0;  // the format chosen last in "Save as..."

  AboutBox* aboutBox_ = nullptr;
  LoadDialog* loadDialog_ = nullptr;
  PaletteDialog* paletteDialog_ = nullptr;

  PictureView* inputView_;
  PictureView* workView_;
  PictureView* outputView_;
  QPushButton* loadButton_;
  QPushButton* processButton_;
  QPushButton* convertButton_;
  QPushButton* savePrgButton_;
  QPushButton* saveBmpButton_;
  QPushButton* exportButton_;
  QPushButton* paletteButton_;
  QPushButton* saveAsButton_;
  RadioGroup* backgroundGroup_;
  RadioGroup* charsetGroup_;
  RadioGroup* ditheringGroup_;
  RadioGroup* brightnessGroup_;
  QListWidget* colourList_;
  QListWidget* countList_;
  QToolButton* aboutButton_;
  QGroupBox* bestMatch_;
  QComboBox* metric_;
  QCheckBox* floydSteinberg_;
  QComboBox* zoomBox_;
  QMenu* workMenu_;
  QMenu* outputMenu_;
  std::vector<QPixmap> swatches_;
};

}  // namespace glyphmill
