#pragma once
// The load dialog: decodes the chosen file, lets the user place it in the
// 320 x 200 load preview by size mode, typed offsets, arrows or dragging, and
// hands the preview to the main window on "Done". Decoding and drawing the
// preview run off the GUI thread; a preview drawn for placement that has
// changed meanwhile is dropped, and "Done" waits for the one in hand.
// While the main window is Live, the dialog grows a second picture beside
// the placed one: the PETSCII screen of each placement, converted as the
// picture is moved. The placed picture stays under the mouse as fast as it
// moves; the screen follows as fast as it is converted.

#include <QDialog>
#include <memory>
#include <optional>

#include "app/LivePreview.h"
#include "engine/Placement.h"
#include "imageio/ImageDecoder.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;

namespace glyphmill {

class DialogService;
class PictureView;
class UpDown;
class Worker;

class LoadDialog : public QDialog {
  Q_OBJECT

 public:
  LoadDialog(DialogService& dialogs, QWidget* parent = nullptr);

  // Set by the main window before each showing.
  void SetFile(const QString& fileName, FormatHint hint);
  const Picture& Preview() const;

  // "Keep aspect ratio" and "Smooth scaling", remembered between runs.
  bool KeepAspect() const;
  bool SmoothScaling() const;
  void SetScalingChoices(bool keepAspect, bool smooth);

  // Set by the main window before each showing: the options of its Live
  // conversion, or nothing when Live is off.
  void SetLive(std::optional<LiveConversion> live);
  // The PETSCII screen of the placement, while Live.
  const Picture& LiveOutput() const;

  // Decoding or drawing in hand, or a live conversion.
  bool Busy() const;

  // Loads the file on every showing.
  void LoadFile();
  void RedrawPreview();
  void SizeChosen();
  void KeepAspectToggled();
  void XOffsetKey(int key);
  void YOffsetKey(int key);
  void XOffsetLeft();
  void YOffsetLeft();
  void XOffsetStepped();
  void YOffsetStepped();
  void PreviewDragged(Qt::MouseButtons buttons, int x, int y);

 public slots:
  // "Done" takes the preview once the one in hand is drawn; a close drops
  // what is in hand.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildPreview();
  void BuildButtons();
  void BuildOffsetControls();
  void BuildScalingControls();
  void BuildSizeGroup();
  void BuildLiveView();
  FitMode Mode() const;
  Offsets CurrentOffsets() const;
  // Enter or leaving the field: the typed number, brought into range, or the
  // offset in use when the text is not a whole number.
  void ConfirmOffset(QLineEdit* edit, UpDown* upDown);
  void Loaded(Result<DecodedPicture>& decoded);
  void ShowLoaded(const DecodedPicture& decoded);
  void ShowPlacementControls();
  // Draws the preview wanted last, once the worker is free.
  void DrawWantedPreview();
  void FinishWhenDrawn();
  void WantLiveScreen();
  // Decoding or drawing in hand, which "Done" waits for.
  bool Placing() const;

  DialogService& dialogs_;
  int lastX_ = 0;
  int lastY_ = 0;
  // Shared with the drawing in hand, which reads it off the GUI thread.
  std::shared_ptr<const SourcePicture> decoded_;
  Worker* worker_;
  // Each showing's work: results of an earlier one are dropped.
  int showing_ = 0;
  bool loading_ = false;
  bool telling_ = false;  // a box about the load is open
  bool drawing_ = false;
  bool previewWanted_ = false;
  std::optional<int> doneWhenDrawn_;
  QString fileName_;
  FormatHint formatHint_ = FormatHint::Any;

  std::optional<LiveConversion> live_;
  LivePreview* livePreview_;

  PictureView* preview_;
  PictureView* liveView_;
  QLabel* liveLabel_;
  QLabel* widthLabel_;
  QLabel* heightLabel_;
  QLineEdit* xOffset_;
  QLineEdit* yOffset_;
  UpDown* xStep_;
  UpDown* yStep_;
  QGroupBox* sizeGroup_;
  QRadioButton* original_;
  QRadioButton* stretch_;
  QCheckBox* keepAspect_;
  QCheckBox* smooth_;
};

}  // namespace glyphmill
