#pragma once
// The main window: the three pictures, the command buttons and option groups,
// the colour list with its counts and the $D021 choice, and the state the
// commands share. Each handler reads the controls, calls the engine and shows
// the result; which commands are available follows the work flow
// Load -> Process -> Convert -> Save.

#include <QWidget>
#include <memory>
#include <vector>

#include "core/BestMatch.h"
#include "core/C64petsciiimage.h"

class QCheckBox;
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
class AboutBox;
class LoadDialog;
class PaletteDialog;

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(DialogService& dialogs, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The other three windows, created after this one.
  void SetWindows(AboutBox* about, LoadDialog* load, PaletteDialog* palette);

  Palette MainPalette() const;
  const QStringList& ColourNames() const { return colourNames_; }
  const C64PetsciiImage& Model() const { return *model_; }
  const std::vector<QPixmap>& Swatches() const { return swatches_; }

  void FillColourList();
  void ShowFirstTime();
  void ReleaseModel();
  void LoadPicture();  // Load
  void ProcessPicture();  // Process
  void ConvertPicture();  // Convert
  void SavePrg();  // Save PRG
  void SaveBmp();  // Save BMP
  void ExportCArray();  // Export
  void EditPalette();  // Palette
  void SaveAs();
  void CharsetChosen();
  void DitheringChosen();
  void BrightnessChosen();
  void CopyWorkPicture();
  void CopyOutputPicture();
  void ShowAbout();
  void BestMatchToggled();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void BuildBestMatchGroup();
  BestMatchOptions BestMatchChoices() const;
  void RebuildSwatches();

  DialogService& dialogs_;
  std::unique_ptr<C64PetsciiImage> model_;
  QClipboard* clipboard_ = nullptr;
  int savedBrightness_ = 1;
  std::vector<TColor> palette_;
  QStringList colourNames_;
  bool shown_ = false;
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
  QMenu* workMenu_;
  QMenu* outputMenu_;
  std::vector<QPixmap> swatches_;
};

}  // namespace glyphmill
