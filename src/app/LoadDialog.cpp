#include "app/LoadDialog.h"

#include "imageio/ClipFrames.h"

#include "conversion/Messages.h"
#include "conversion/PictureConversion.h"

#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>

#include "app/Dialogs.h"
#include "app/FixedLayout.h"
#include "app/PictureView.h"
#include "app/UpDown.h"
#include "app/Worker.h"
#include "engine/Alignment.h"
#include "engine/Clip.h"
#include "engine/Integer.h"
#include "engine/SmoothScaling.h"

namespace glyphmill {
LoadDialog::LoadDialog(DialogService& dialogs, WorkPool& work, const CharacterRom& rom,
                       QWidget* parent)
    : QDialog(parent),
      dialogs_(dialogs),
      rom_(rom),
      worker_(new Worker(work, this)),
      counter_(new Worker(work, this)),
      countShown_(new QTimer(this)),
      livePreview_(new LivePreview(work, this)) {
  setObjectName("Form2");
  setWindowTitle("Load input picture:");
  setWindowFlags(Qt::Tool | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  setFixedSize(337, 354);
  setFont(PixelFont(11));
  BuildPreview();
  BuildFrameControls();
  BuildButtons();
  BuildOffsetControls();
  BuildScalingControls();
  BuildSizeGroup();
  BuildLiveView();
}

// The preview, which the picture is dragged on in "Original", and the
// picture's size under it.
void LoadDialog::BuildPreview() {
  preview_ = new PictureView(this);
  preview_->setObjectName("Image1");
  preview_->setAccessibleName("Placed picture");
  preview_->move(7, 7);
  preview_->setCursor(Qt::PointingHandCursor);
  preview_->setMouseTracking(true);
  preview_->onMouseMove = [this](QMouseEvent* event, int x, int y) {
    PreviewDragged(event->buttons(), x, y);
  };

  auto* frame = Place(new QFrame(this), 7, 214, 150, 78);
  frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* label1 = Place(new QLabel("Input Picture", frame), 8, 4, 136, 22);
  label1->setObjectName("Label1");
  label1->setFont(PixelFont(16, false, true));
  widthLabel_ = Place(new QLabel("Width:", frame), 8, 30, 136, 18);
  widthLabel_->setObjectName("Label3");
  heightLabel_ = Place(new QLabel("Height:", frame), 8, 52, 136, 18);
  heightLabel_->setObjectName("Label4");
  for (QLabel* label : {widthLabel_, heightLabel_}) {
    label->setFont(PixelFont(13));
  }
}

// Under the picture's size, for a file of several frames only.
void LoadDialog::BuildFrameControls() {
  frameLabel_ = Place(new QLabel("&Frame", this), 9, 295, 40, 22);
  frameBox_ = Place(new QSpinBox(this), 49, 294, 60, 24);
  frameBox_->setObjectName("FrameBox");
  frameBox_->setAccessibleName("Frame");
  frameBox_->setToolTip("The frame of the animation to convert");
  // A typed number is taken on Enter or on leaving the box, not digit by digit.
  frameBox_->setKeyboardTracking(false);
  frameLabel_->setBuddy(frameBox_);
  framesLabel_ = Place(new QLabel(this), 113, 295, 50, 22);
  framesLabel_->setObjectName("FramesLabel");
  for (QWidget* widget : {static_cast<QWidget*>(frameLabel_), static_cast<QWidget*>(frameBox_),
                          static_cast<QWidget*>(framesLabel_)}) {
    widget->setFont(PixelFont(13));
    widget->hide();
  }
  connect(frameBox_, &QSpinBox::valueChanged, this, &LoadDialog::FrameChosen);

  // In the same place while a long animation's frames are counted ("Done"
  // waits for the count): how far it has come, and a way to take the frames
  // counted so far.
  countBar_ = Place(new QProgressBar(this), 9, 295, 100, 22);
  countBar_->setObjectName("CountBar");
  countBar_->setAccessibleName("Frames counted");
  countBar_->setRange(0, kMaxClipFrames);
  countBar_->setFormat("%v frames");
  stopCount_ = Place(new QPushButton("Stop", this), 113, 294, 50, 24);
  stopCount_->setObjectName("StopCount");
  stopCount_->setToolTip("Use the frames counted so far");
  stopCount_->setAutoDefault(false);
  for (QWidget* widget : {static_cast<QWidget*>(countBar_), static_cast<QWidget*>(stopCount_)}) {
    widget->setFont(PixelFont(13));
    widget->hide();
  }
  connect(stopCount_, &QPushButton::clicked, this, &LoadDialog::StopCounting);
  countShown_->setInterval(100);
  connect(countShown_, &QTimer::timeout, this, &LoadDialog::ShowCountProgress);
}

void LoadDialog::BuildButtons() {
  auto* done = Place(new QPushButton("Done", this), 7, 320, 72, 26);
  done->setObjectName("Button2");
  done->setToolTip("Confirm input picture");
  auto* cancel = Place(new QPushButton("Cancel", this), 85, 320, 72, 26);
  cancel->setObjectName("Button1");
  cancel->setToolTip("Cancel load");
  for (QPushButton* button : {done, cancel}) {
    button->setFont(PixelFont(13));
    button->setAutoDefault(false);
  }
  connect(done, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The offsets of "Original": typed, or stepped by the arrows beside them.
void LoadDialog::BuildOffsetControls() {
  auto* label2 = Place(new QLabel("Offset:", this), 166, 216, 50, 22);
  label2->setObjectName("Label2");
  label2->setFont(PixelFont(13));
  xOffset_ = Place(new QLineEdit("0", this), 216, 216, 44, 22);
  xOffset_->setObjectName("Edit1");
  xOffset_->setToolTip("offset X");
  xStep_ = Place(new UpDown(Qt::Horizontal, xOffset_, this), 260, 216, 26, 22);
  xStep_->setObjectName("UpDown1");
  yOffset_ = Place(new QLineEdit("0", this), 288, 216, 44, 22);
  yOffset_->setObjectName("Edit2");
  yOffset_->setToolTip("offset Y");
  yStep_ = Place(new UpDown(Qt::Vertical, yOffset_, this), 318, 216, 14, 22);
  yStep_->setObjectName("UpDown2");
  yOffset_->resize(30, 22);
  for (QLineEdit* edit : {xOffset_, yOffset_}) {
    edit->setFont(PixelFont(13));
    edit->setEnabled(false);
    edit->installEventFilter(this);
  }
  xStep_->SetRange(0, 100);
  yStep_->SetRange(0, 100);
  xStep_->setEnabled(false);
  yStep_->setEnabled(false);
  connect(xStep_, &UpDown::Clicked, this, &LoadDialog::XOffsetStepped);
  connect(yStep_, &UpDown::Clicked, this, &LoadDialog::YOffsetStepped);
  xOffset_->setAccessibleName("Offset X");
  yOffset_->setAccessibleName("Offset Y");
  xStep_->setAccessibleName("Move the offset X");
  yStep_->setAccessibleName("Move the offset Y");
}

void LoadDialog::BuildScalingControls() {
  keepAspect_ = Place(new QCheckBox("Keep aspect ratio", this), 166, 244, 166, 20);
  keepAspect_->setObjectName("CheckBox1");
  keepAspect_->setFont(PixelFont(13));
  connect(keepAspect_, &QCheckBox::clicked, this, &LoadDialog::KeepAspectToggled);

  // Averages every source pixel a preview pixel covers, in linear light,
  // instead of taking the nearest one; "200 * 320" only.
  smooth_ = Place(new QCheckBox("Smooth scaling", this), 166, 266, 166, 20);
  smooth_->setObjectName("SmoothScaling");
  smooth_->setFont(PixelFont(13));
  smooth_->setToolTip("Average the pixels each preview pixel covers (best for photos)");
  connect(smooth_, &QCheckBox::clicked, this, &LoadDialog::RedrawPreview);
}

void LoadDialog::BuildSizeGroup() {
  sizeGroup_ = Place(new QGroupBox("Image size", this), 166, 288, 166, 60);
  sizeGroup_->setObjectName("RadioGroup5");
  sizeGroup_->setFont(PixelFont(13));
  original_ = Place(new QRadioButton("Original", sizeGroup_), 10, 18, 150, 18);
  original_->setObjectName("RadioGroup5Item0");
  stretch_ = Place(new QRadioButton("200 * 320", sizeGroup_), 10, 37, 150, 18);
  stretch_->setObjectName("RadioGroup5Item1");
  stretch_->setChecked(true);
  // Beside "Original", which it places.
  align_ = Place(new QPushButton("Align", sizeGroup_), 96, 15, 62, 22);
  align_->setObjectName("AlignButton");
  align_->setAccessibleName("Align to the cells");
  align_->setToolTip("Move the picture by up to 7 pixels so that its lines meet the cells");
  align_->setAutoDefault(false);
  align_->setEnabled(false);
  connect(align_, &QPushButton::clicked, this, &LoadDialog::AlignToCells);
  for (QRadioButton* item : {original_, stretch_}) {
    connect(item, &QRadioButton::toggled, this, [this](bool on) {
      if (on) {
        SizeChosen();
      }
    });
  }
}

// Beside the placed picture, shown only while Live.
void LoadDialog::BuildLiveView() {
  liveView_ = new PictureView(this);
  liveView_->setObjectName("LiveOutput");
  liveView_->setAccessibleName("Output picture, live");
  liveView_->move(337, 7);
  liveLabel_ = Place(new QLabel("Output Picture", this), 345, 218, 150, 22);
  liveLabel_->setObjectName("LiveLabel");
  liveLabel_->setFont(PixelFont(16, false, true));
  liveView_->hide();
  liveLabel_->hide();
  livePreview_->onResult = [this](LiveResult& result) { liveView_->SetPicture(result.output); };
}

void LoadDialog::SetLive(std::optional<LiveConversion> live) {
  live_ = std::move(live);
  liveView_->setVisible(live_.has_value());
  liveLabel_->setVisible(live_.has_value());
  liveView_->SetPicture(Picture());
  setFixedSize(live_ ? 664 : 337, 354);
}

const Picture& LoadDialog::LiveOutput() const {
  return liveView_->GetPicture();
}

void LoadDialog::SetConversion(const ConversionOptions& options) {
  conversion_ = options;
}

void LoadDialog::AlignToCells() {
  if (!decoded_ || inHand_.aligning) {
    return;
  }
  inHand_.aligning = true;
  ShowPlacementControls();
  ConversionOptions options = conversion_;
  options.offsets = CurrentOffsets();
  // Each of the 64 trials is a whole conversion: Refine would make it a
  // long wait for a few more pixels' worth.
  options.refine = false;
  const int showing = showing_;
  worker_->Run<Offsets>(
      [source = decoded_, options, rom = rom_] { return BestAlignment(*source, options, rom); },
      [this, showing](Offsets& offsets) {
        if (showing != showing_) {
          return;
        }
        inHand_.aligning = false;
        xStep_->SetPosition(offsets.x);
        yStep_->SetPosition(offsets.y);
        RedrawPreview();
      });
}

void LoadDialog::SetFile(const QString& fileName, FormatHint hint) {
  fileName_ = fileName;
  formatHint_ = hint;
}

const Picture& LoadDialog::Preview() const {
  return preview_->GetPicture();
}

bool LoadDialog::KeepAspect() const {
  return keepAspect_->isChecked();
}

bool LoadDialog::SmoothScaling() const {
  return smooth_->isChecked();
}

void LoadDialog::SetScalingChoices(bool keepAspect, bool smooth) {
  keepAspect_->setChecked(keepAspect);
  smooth_->setChecked(smooth);
  RedrawPreview();
}

void LoadDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  LoadFile();
}

bool LoadDialog::Busy() const {
  return Placing() || livePreview_->Busy();
}

bool LoadDialog::Placing() const {
  return inHand_.Any() || boxOpen_;
}

std::optional<LoadedClip> LoadDialog::Clip() const {
  if (frames_ < 2) {
    return std::nullopt;
  }
  return LoadedClip{shownFile_,      shownHint_,
                    frames_,         frame_,
                    Mode(),          smooth_->isChecked() ? Scaling::Smooth : Scaling::Nearest,
                    CurrentOffsets()};
}

void LoadDialog::LoadFile() {
  // Whatever an earlier showing, or a change while the dialog was hidden
  // (Reset settings redraws the preview), still has in hand belongs to it:
  // its results are dropped, so none of it may be waited for.
  const int showing = ++showing_;
  inHand_ = {};
  stopCounting_->store(true);
  HideCountProgress();
  inHand_.loading = true;
  const std::string path = QFile::encodeName(fileName_).toStdString();
  const FormatHint hint = formatHint_;
  // The frames of this file, for the Frame box once it is shown; read on
  // the worker only.
  auto frames = std::make_shared<ClipFrames>(path, hint);
  worker_->Run<Outcome<DecodedPicture>>(
      [path, hint, frames]() -> Outcome<DecodedPicture> {
        if (path.empty()) {
          return LoadFailed(path, Error(ErrorKind::CannotOpen, "no file was chosen"));
        }
        if (!IsVideoFile(path)) {
          PictureRequest request;
          request.file = path;
          request.hint = hint;
          return LoadPicture(request);
        }
        // A video's first frame stands for it, read by the frames kept for
        // the Frame box.
        Result<DecodedPicture> first = frames->Frame(0);
        if (!first) {
          return LoadFailed(path, first.Failure());
        }
        return std::move(*first);
      },
      [this, showing, frames](Outcome<DecodedPicture>& decoded) {
        if (showing == showing_) {
          if (decoded) {
            clipFrames_ = frames;
          }
          Loaded(decoded);
        }
      });
}

QString LoadDialog::LoadErrorText(const Failure& failure) const {
  // The file's name, as the command line names it: a picture opened from a
  // file manager or a command line is not one the user just chose.
  const QString name = QFileInfo(fileName_).fileName();
  return Text(failure.message) + "\n" + (name.isEmpty() ? QString() : name + ": ") +
         QString::fromStdString(failure.error.Text());
}

void LoadDialog::Loaded(Outcome<DecodedPicture>& decoded) {
  inHand_.loading = false;
  // The boxes say what went wrong or what is odd; "Done" waits for them.
  boxOpen_ = true;
  if (!decoded) {
    // Everything keeps what it showed before.
    dialogs_.ShowError(this, "Load error:", LoadErrorText(decoded.Failure()));
  } else {
    ShowLoaded(*decoded);
    CountFrames();
    // The picture is there; what is odd about it is said, and the work goes on.
    for (const std::string& warning : decoded->warnings) {
      QString text = QString::fromStdString(warning);
      text[0] = text[0].toUpper();
      dialogs_.ShowWarning(this, "Load warning:", text + ".");
    }
  }
  boxOpen_ = false;
  FinishWhenDrawn();
}

void LoadDialog::ShowLoaded(const DecodedPicture& decoded) {
  decoded_ = std::make_shared<const SourcePicture>(decoded.picture);
  xStep_->SetRange(0, decoded_->width - kScreenWidth);
  xStep_->SetPosition(0);
  yStep_->SetRange(0, decoded_->height - kScreenHeight);
  yStep_->SetPosition(0);
  const QSignalBlocker quiet(stretch_);
  stretch_->setChecked(true);
  RedrawPreview();
  widthLabel_->setText(QStringLiteral("Width: %1").arg(decoded_->width));
  heightLabel_->setText(QStringLiteral("Height: %1").arg(decoded_->height));
}

LoadDialog::~LoadDialog() {
  stopCounting_->store(true);
}

void LoadDialog::ShowCountProgress() {
  // A count that ends within a third of a second shows nothing.
  if (++countTicks_ < 3) {
    return;
  }
  countBar_->setValue(std::min(counted_->load(), kMaxClipFrames));
  if (!countBar_->isVisible()) {
    countBar_->show();
    stopCount_->show();
  }
}

void LoadDialog::HideCountProgress() {
  countShown_->stop();
  countBar_->hide();
  stopCount_->hide();
}

void LoadDialog::StopCounting() {
  // The reading stops at its next frame and hands over those it has.
  stopCounting_->store(true);
}

void LoadDialog::CountFrames() {
  shownFile_ = fileName_;
  shownHint_ = formatHint_;
  frames_ = 1;
  frame_ = 0;
  ShowFrameControls();
  inHand_.counting = true;
  const int showing = showing_;
  // A count still going for another file, or when the dialog goes, stops.
  stopCounting_->store(true);
  stopCounting_ = std::make_shared<std::atomic<bool>>(false);
  counted_ = std::make_shared<std::atomic<int>>(0);
  countTicks_ = 0;
  countShown_->start();
  counter_->Run<Result<AnimationSummary>>(
      [path = QFile::encodeName(fileName_).toStdString(), hint = formatHint_, stop = stopCounting_,
       counted = counted_]() -> Result<AnimationSummary> {
        if (!MayBeAnimated(path)) {
          return AnimationSummary{1, false, {}};
        }
        ClipReading reading = ClipReading::FirstFrames(kMaxClipFrames);
        // What the file's header tells, where it does, without decoding.
        if (const std::optional<int> ahead = FramesAhead(path, reading)) {
          return AnimationSummary{std::min(*ahead, kMaxClipFrames), *ahead > kMaxClipFrames, {}};
        }
        reading.stop = stop.get();
        return DecodeAnimationFile(path, hint, {}, reading, [&counted](const DecodedFrame&) {
          counted->fetch_add(1, std::memory_order_relaxed);
        });
      },
      [this, showing](Result<AnimationSummary>& summary) {
        if (showing == showing_) {
          Counted(summary);
        }
      });
}

void LoadDialog::Counted(Result<AnimationSummary>& summary) {
  inHand_.counting = false;
  HideCountProgress();
  // A clip whose later frames cannot be read is taken as its first frame.
  frames_ = summary ? std::max(1, summary->frames) : 1;
  ShowFrameControls();
  if (summary && summary->more) {
    boxOpen_ = true;
    dialogs_.ShowWarning(this, "Load warning:",
                         QStringLiteral("The animation has more than %1 frames: the first %1 "
                                        "are used.")
                             .arg(kMaxClipFrames));
    boxOpen_ = false;
  }
  FinishWhenDrawn();
}

void LoadDialog::ShowFrameControls() {
  const QSignalBlocker quiet(frameBox_);
  frameBox_->setRange(1, frames_);
  frameBox_->setValue(frame_ + 1);
  framesLabel_->setText(QStringLiteral("of %1").arg(frames_));
  for (QWidget* widget : {static_cast<QWidget*>(frameLabel_), static_cast<QWidget*>(frameBox_),
                          static_cast<QWidget*>(framesLabel_)}) {
    widget->setVisible(frames_ > 1);
  }
}

void LoadDialog::FrameChosen(int number) {
  inHand_.frameWanted = number - 1;
  FetchWantedFrame();
}

// One frame is read at a time, the one wanted last; the placement stays.
void LoadDialog::FetchWantedFrame() {
  if (inHand_.loading || !inHand_.frameWanted) {
    return;
  }
  const int frame = *inHand_.frameWanted;
  inHand_.frameWanted.reset();
  inHand_.loading = true;
  const int showing = showing_;
  worker_->Run<Result<DecodedPicture>>(
      [frames = clipFrames_, frame] { return frames->Frame(frame); },
      [this, showing, frame](Result<DecodedPicture>& decoded) {
        if (showing == showing_) {
          Fetched(frame, decoded);
        }
      });
}

void LoadDialog::Fetched(int frame, Result<DecodedPicture>& decoded) {
  inHand_.loading = false;
  if (decoded) {
    decoded_ = std::make_shared<const SourcePicture>(std::move(decoded->picture));
    frame_ = frame;
    inHand_.previewWanted = true;
  } else if (!inHand_.frameWanted) {
    // The frame shown stays, and the box says so again.
    boxOpen_ = true;
    dialogs_.ShowError(this, "Load error:",
                       LoadErrorText(LoadFailed(shownFile_.toStdString(), decoded.Failure())));
    boxOpen_ = false;
    ShowFrameControls();
  }
  FetchWantedFrame();
  DrawWantedPreview();
  FinishWhenDrawn();
}

void LoadDialog::done(int result) {
  if (result == QDialog::Accepted && Placing()) {
    inHand_.doneWhenDrawn = result;
    return;
  }
  // What is still in hand belongs to this showing; its results are dropped,
  // and a count nobody will see is stopped.
  ++showing_;
  inHand_ = {};
  stopCounting_->store(true);
  HideCountProgress();
  livePreview_->Forget();
  QDialog::done(result);
}

void LoadDialog::FinishWhenDrawn() {
  if (inHand_.doneWhenDrawn && !Placing()) {
    done(*inHand_.doneWhenDrawn);
  }
}

FitMode LoadDialog::Mode() const {
  if (original_->isChecked()) {
    return FitMode::Original;
  }
  return keepAspect_->isChecked() ? FitMode::KeepAspect : FitMode::Stretch;
}

Offsets LoadDialog::CurrentOffsets() const {
  return {static_cast<std::int16_t>(xStep_->Position()),
          static_cast<std::int16_t>(yStep_->Position())};
}

void LoadDialog::RedrawPreview() {
  ShowPlacementControls();
  inHand_.previewWanted = true;
  DrawWantedPreview();
}

void LoadDialog::ShowPlacementControls() {
  const bool original = original_->isChecked();
  keepAspect_->setEnabled(!original);
  smooth_->setEnabled(!original);
  align_->setEnabled(original && !inHand_.aligning);
  for (QWidget* offsetControl : {static_cast<QWidget*>(xOffset_), static_cast<QWidget*>(yOffset_),
                                 static_cast<QWidget*>(xStep_), static_cast<QWidget*>(yStep_)}) {
    offsetControl->setEnabled(original);
  }
}

// One preview is drawn at a time, for the placement wanted last; one that
// a newer placement has overtaken while it was drawn is dropped.
void LoadDialog::DrawWantedPreview() {
  if (inHand_.loading || inHand_.drawing || !inHand_.previewWanted) {
    return;
  }
  inHand_.previewWanted = false;
  inHand_.drawing = true;
  const int showing = showing_;
  worker_->Run<Picture>(
      [source = decoded_, mode = Mode(), offsets = CurrentOffsets(),
       smooth = smooth_->isChecked()] {
        return smooth ? RedrawSmooth(source.get(), mode, offsets)
                      : glyphmill::Redraw(source.get(), mode, offsets);
      },
      [this, showing](Picture& preview) {
        if (showing != showing_) {
          return;
        }
        inHand_.drawing = false;
        if (!inHand_.previewWanted) {
          preview_->SetPicture(preview);
          WantLiveScreen();
        }
        DrawWantedPreview();
        FinishWhenDrawn();
      });
}

// The screen of the placement just drawn, when Live; "Done" need not wait
// for it, as the main window converts the picture it takes again.
void LoadDialog::WantLiveScreen() {
  if (!live_) {
    return;
  }
  livePreview_->Want([placed = preview_->GetPicture(), live = *live_, rom = rom_] {
    LiveJob job(rom);
    job.input = placed;
    job.process = live.process;
    job.convert = live.convert;
    // While the picture is dragged, the screen follows at the speed of the
    // cells alone; Refine (several times slower) comes once it is placed,
    // in the main window.
    job.process->refine = false;
    job.convert.refine = false;
    return job;
  });
}

void LoadDialog::SizeChosen() {
  RedrawPreview();
}
void LoadDialog::KeepAspectToggled() {
  RedrawPreview();
}

void LoadDialog::ConfirmOffset(QLineEdit* edit, UpDown* upDown) {
  const auto typed = ParseInteger(edit->text().toStdString());
  upDown->SetPosition(typed ? *typed : upDown->Position());
  RedrawPreview();
}

void LoadDialog::XOffsetKey(int key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    ConfirmOffset(xOffset_, xStep_);
  }
}

void LoadDialog::YOffsetKey(int key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    ConfirmOffset(yOffset_, yStep_);
  }
}

void LoadDialog::XOffsetLeft() {
  ConfirmOffset(xOffset_, xStep_);
}
void LoadDialog::YOffsetLeft() {
  ConfirmOffset(yOffset_, yStep_);
}

void LoadDialog::XOffsetStepped() {
  RedrawPreview();
}
void LoadDialog::YOffsetStepped() {
  RedrawPreview();
}

void LoadDialog::PreviewDragged(Qt::MouseButtons buttons, int x, int y) {
  if ((buttons & Qt::LeftButton) && original_->isChecked()) {
    const Offsets moved =
        DragOffsets(CurrentOffsets(), lastX_, lastY_, x, y, {xStep_->Low(), xStep_->High()},
                    {yStep_->Low(), yStep_->High()});
    xStep_->SetPosition(moved.x);
    yStep_->SetPosition(moved.y);
    RedrawPreview();
  }
  lastX_ = x;
  lastY_ = y;
}

bool LoadDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == xOffset_ || watched == yOffset_) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      watched == xOffset_ ? XOffsetKey(key) : YOffsetKey(key);
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        return true;  // Enter confirms the offset; it does not close the dialog
      }
    } else if (event->type() == QEvent::FocusOut) {
      watched == xOffset_ ? XOffsetLeft() : YOffsetLeft();
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace glyphmill
