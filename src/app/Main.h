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
class TAboutBox;
class TForm2;
class TForm3;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(DialogService& dialogs, QWidget* parent = nullptr);
  ~TForm1() override;

  // The other three windows, created after this one.
  void SetWindows(TAboutBox* about, TForm2* load, TForm3* palette);

  Palette MainPalette() const;
  const QStringList& ColourNames() const { return colourNames_; }
  const C64PetsciiImage& Model() const { return *model_; }
  const std::vector<QPixmap>& Swatches() const { return imageList1_; }

  void FormCreate();
  void FormShow();
  void FormDestroy();
  void Button1Click();  // Load
  void Button2Click();  // Process
  void Button3Click();  // Convert
  void Button4Click();  // Save PRG
  void Button5Click();  // Save BMP
  void Button6Click();  // Export
  void Button7Click();  // Palette
  void SaveAsClick();
  void RadioGroup2Click();
  void RadioGroup4Click();
  void RadioGroup6Click();
  void Copybmptoclipboard1Click();
  void MenuItem1Click();
  void SpeedButton1Click();
  void BestMatchClick();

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
  std::vector<TColor> mainPalette_;
  QStringList colourNames_;
  bool shown_ = false;
  // Whether the last Process ran the best match; Convert follows it.
  bool processedBest_ = false;
  int saveAsFilter_ = 0;  // the format chosen last in "Save as..."

  TAboutBox* aboutBox_ = nullptr;
  TForm2* form2_ = nullptr;
  TForm3* form3_ = nullptr;

  PictureView* image1_;
  PictureView* image2_;
  PictureView* image3_;
  QPushButton* button1_;
  QPushButton* button2_;
  QPushButton* button3_;
  QPushButton* button4_;
  QPushButton* button5_;
  QPushButton* button6_;
  QPushButton* button7_;
  QPushButton* saveAs_;
  RadioGroup* radioGroup1_;
  RadioGroup* radioGroup2_;
  RadioGroup* radioGroup4_;
  RadioGroup* radioGroup6_;
  QListWidget* listView1_;
  QListWidget* listBox1_;
  QToolButton* speedButton1_;
  QGroupBox* bestMatch_;
  QComboBox* metric_;
  QCheckBox* floydSteinberg_;
  QMenu* popupMenu1_;
  QMenu* popupMenu2_;
  std::vector<QPixmap> imageList1_;
};

}  // namespace glyphmill
