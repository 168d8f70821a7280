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
// A file of several frames (an animated GIF or WebP, a video) shows its
// first frame, and once its frames are counted, a "Frame n of N" box that
// picks the frame placed and handed over; every frame is placed alike. A
// count that takes a while shows the frames counted so far, with "Stop" to
// take those.

#include <QDialog>
#include <atomic>
#include <memory>
#include <optional>

#include "app/LivePreview.h"
#include "conversion/Messages.h"
#include "engine/Pipeline.h"
#include "engine/Placement.h"
#include "imageio/AnimationDecoder.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QGroupBox;
class QSpinBox;
class QTimer;

namespace glyphmill {

class ClipFrames;

class DialogService;
class PictureView;
class UpDown;
class Worker;
class WorkPool;

// A file of several frames as "Done" hands it over: the frame placed, and
// how every frame of it is placed.
struct LoadedClip {
  QString fileName;
  FormatHint hint = FormatHint::Any;
  int frames = 0;  // at most kMaxClipFrames are counted
  int frame = 0;   // the one handed over, from 0
  FitMode fit = FitMode::Stretch;
  Scaling scaling = Scaling::Nearest;
  Offsets offsets;
};

class LoadDialog : public QDialog {
  Q_OBJECT

 public:
  LoadDialog(DialogService& dialogs, WorkPool& work, const CharacterRom& rom,
             QWidget* parent = nullptr);
  // Stops a count of frames in hand, so that closing does not wait for it.
  ~LoadDialog() override;

  // Set by the main window before each showing.
  void SetFile(const QString& fileName, FormatHint hint);
  const Picture& Preview() const;
  // The file the preview was placed from.
  const QString& ShownFile() const { return shownFile_; }
  // The frames of the file handed over, when it has more than one.
  std::optional<LoadedClip> Clip() const;

  // "Keep aspect ratio" and "Smooth scaling", remembered between runs.
  bool KeepAspect() const;
  bool SmoothScaling() const;
  void SetScalingChoices(bool keepAspect, bool smooth);

  // Set by the main window before each showing: the options of its Live
  // conversion, or nothing when Live is off.
  void SetLive(std::optional<LiveConversion> live);
  // Set by the main window before each showing: the conversion its Convert
  // will make, which "Align" lines the picture up for.
  void SetConversion(const ConversionOptions& options);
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
  void FrameChosen(int number);
  // "Align": in "Original", the offset of 0 to 7 pixels each way from the
  // one shown whose screen comes closest to the picture.
  void AlignToCells();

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
  void BuildFrameControls();
  FitMode Mode() const;
  Offsets CurrentOffsets() const;
  // Enter or leaving the field: the typed number, brought into range, or the
  // offset in use when the text is not a whole number.
  void ConfirmOffset(QLineEdit* edit, UpDown* upDown);
  // "Can't load selected picture!" with the file's name and the reason.
  QString LoadErrorText(const Failure& failure) const;
  void Loaded(Outcome<DecodedPicture>& decoded);
  void ShowLoaded(const DecodedPicture& decoded);
  // Counting the frames of a file that may have several, off the thread of
  // the placement work; the frame box shows once there are more than one.
  void CountFrames();
  void Counted(Result<AnimationSummary>& summary);
  void ShowFrameControls();
  // The frames counted so far, shown once the count has taken a while.
  void ShowCountProgress();
  void HideCountProgress();
  void StopCounting();
  // Reads the frame wanted last, once the worker is free.
  void FetchWantedFrame();
  void Fetched(int frame, Result<DecodedPicture>& decoded);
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
  // The frames of the file shown, kept between steps of the Frame box (used
  // on the worker's thread only, one piece of work at a time).
  std::shared_ptr<ClipFrames> clipFrames_;
  CharacterRom rom_;  // the glyphs of Live's screens
  Worker* worker_;
  Worker* counter_;
  // Set to stop the count in hand (shared with the work counting).
  std::shared_ptr<std::atomic<bool>> stopCounting_ = std::make_shared<std::atomic<bool>>(false);
  // The frames the count in hand has passed (shared with it).
  std::shared_ptr<std::atomic<int>> counted_ = std::make_shared<std::atomic<int>>(0);
  QTimer* countShown_;
  int countTicks_ = 0;  // of countShown_ since the count began
  // Each showing's work: results of an earlier one are dropped.
  int showing_ = 0;
  // The work of this showing in hand or wanted, which "Done" waits for; a
  // new file or the dialog's end drops all of it at once.
  struct InHand {
    bool loading = false;
    bool drawing = false;
    bool previewWanted = false;
    bool counting = false;
    bool aligning = false;
    std::optional<int> frameWanted;
    std::optional<int> doneWhenDrawn;  // "Done" was pressed meanwhile

    bool Any() const {
      return loading || drawing || previewWanted || counting || aligning || frameWanted.has_value();
    }
  };
  InHand inHand_;
  bool boxOpen_ = false;  // a box about the load is open
  int frames_ = 1;        // counted
  int frame_ = 0;         // shown
  QString fileName_;
  FormatHint formatHint_ = FormatHint::Any;
  // The file shown: a file that fails to load leaves the one before.
  QString shownFile_;
  FormatHint shownHint_ = FormatHint::Any;

  std::optional<LiveConversion> live_;
  ConversionOptions conversion_;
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
  QPushButton* align_;
  QCheckBox* keepAspect_;
  QCheckBox* smooth_;
  QLabel* frameLabel_;
  QSpinBox* frameBox_;
  QLabel* framesLabel_;
  QProgressBar* countBar_;
  QPushButton* stopCount_;
};

}  // namespace glyphmill
