// The main window's commands and the option widgets' changes: each command
// runs when the one before it has finished, and the long work of Process and
// Convert runs off the GUI thread.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <variant>

#include "app/AboutBox.h"
#include "app/Dialogs.h"
#include "app/DroppedFile.h"
#include "app/GlyphsDialog.h"
#include "app/LoadDialog.h"
#include "app/MainWindow.h"
#include "app/PaletteDialog.h"
#include "app/PictureView.h"
#include "app/RadioGroup.h"
#include "app/SaveFormats.h"
#include "app/Settings.h"
#include "app/WorkProgress.h"
#include "conversion/Conversion.h"
#include "conversion/Messages.h"

namespace glyphmill {
namespace {

const FileDialogSetup kOpenPicture{
    .title = "Load input picture:",
    .filter = "BMP (*.bmp)|*.bmp|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|GIF (*.gif)|*.gif|All files|*.*",
    .defaultSuffix = "",
    .folderKey = "loadPicture"};
// The format the open dialog's filter names, in the order it lists them.
FormatHint HintOfFilter(int filter) {
  constexpr FormatHint kFilters[] = {FormatHint::Bmp, FormatHint::Jpeg, FormatHint::Gif};
  return filter >= 0 && filter < 3 ? kFilters[filter] : FormatHint::Any;
}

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

// The formats of the three classic save buttons, which the window's own
// dialogs ask for.
// "Can't save picture!" or "Can't export picture!" as the format is a
// picture or a document (or "Can't load selected picture!" for a clip whose
// file has gone), and why.
QString FailureText(const Failure& failure) {
  return Text(failure.message) + "\n" + QString::fromStdString(failure.error.Text());
}

const OutputFormat& ClassicFormat(std::string_view id) {
  return *OutputFormatNamed(id);
}

}  // namespace

void MainWindow::Submit(Command command) {
  commands_.push_back(std::move(command));
  RunNext();
}

void MainWindow::SubmitNow(std::function<void()> command) {
  Submit([command = std::move(command)](const Finish& finish) {
    command();
    finish();
  });
}

void MainWindow::RunNext() {
  if (commandRunning_ || commands_.empty()) {
    return;
  }
  Command command = std::move(commands_.front());
  commands_.pop_front();
  commandRunning_ = true;
  command([this] {
    commandRunning_ = false;
    // The next one on a fresh turn of the event loop, not inside this one.
    QTimer::singleShot(0, this, [this] { RunNext(); });
  });
}

bool MainWindow::Idle() const {
  return !commandRunning_ && commands_.empty() && !worker_->Busy() && !livePreview_->Busy();
}

void MainWindow::LoadPicture() {
  const auto file = dialogs_.OpenFile(this, kOpenPicture);
  if (file) {
    OpenInLoadDialog(file->path, HintOfFilter(file->filterIndex));
  }
}

void MainWindow::LoadDroppedPicture(const QString& path) {
  SubmitNow([this, path] { OpenInLoadDialog(path, FormatHint::Any); });  // as Load with "All files"
}

void MainWindow::LoadPictureNamed(const QString& path) {
  SubmitNow([this, path] { OpenInLoadDialog(path, FormatHint::Any); });
}

void MainWindow::OpenInLoadDialog(const QString& path, FormatHint hint) {
  loadDialog_->SetFile(path, hint);
  loadDialog_->SetConversion(ConversionFor(
      State(), State().options.bestMatch ? ConversionMode::Best : ConversionMode::Classic));
  if (State().live) {
    loadDialog_->SetLive(LiveConversion{
        ProcessOptionsFor(State()),
        ConversionFor(State(),
                      State().options.bestMatch ? ConversionMode::Best : ConversionMode::Classic)});
  } else {
    loadDialog_->SetLive(std::nullopt);
  }
  if (loadDialog_->exec() != QDialog::Accepted) {
    return;
  }
  RememberChoices();  // the load dialog's scaling choices
  model_->Load(loadDialog_->Preview(), loadDialog_->Clip(), loadDialog_->ShownFile());
  WantLive(true);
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
    LoadDroppedPicture(path);
  });
}

// Process: the input picture reduced to the palette (classic) or matched
// (best), off the GUI thread; the counts and the preselected background
// come with it. The set and the best-match choices stay available while it
// runs: a result they have made out of date is dropped, and Process runs
// again for what the window shows.
void MainWindow::ProcessPicture(const Finish& finish) {
  model_->Change(WindowModel::kFlow, [](WindowState& state) { state.running = Running::Process; });
  const ConversionOptions options = ProcessOptionsFor(State());
  const Picture input = State().input;
  worker_->Run<ProcessResult>(
      // The best match's screen is made again by Convert.
      [input, options, screen = State().screen]() mutable {
        return ProcessStep(input, options, screen);
      },
      [this, options, finish](ProcessResult& result) {
        if (ProcessOptionsFor(State()) != options) {
          ProcessPicture(finish);
          return;
        }
        model_->Change(WindowModel::kWork | WindowModel::kCounts, [&](WindowState& state) {
          state.work = std::move(result.work);
          state.counts = result.counts;
          state.background = result.background;
          state.processed = true;
          state.processedBest = options.mode == ConversionMode::Best;
          state.running = Running::Nothing;
        });
        finish();
      });
}

// Convert: the screen of the work picture over the background the D021
// group shows, in the selected set, off the GUI thread.
void MainWindow::ConvertPicture(const Finish& finish) {
  model_->Change(WindowModel::kFlow, [](WindowState& state) { state.running = Running::Convert; });
  const ConversionOptions options = ConversionFor(
      State(), State().processedBest ? ConversionMode::Best : ConversionMode::Classic);
  const Picture work = State().work;
  const ColourIndex background = State().background.value_or(ColourIndex(0));
  C64PetsciiImage screen = State().screen;
  struct Converted {
    C64PetsciiImage screen;
    Picture output;
  };
  worker_->Run<Converted>(
      [work, options, background, screen]() mutable {
        Picture output = ConvertStep(work, options, background, screen);
        return Converted{screen, std::move(output)};
      },
      [this, finish, set = options.charset](Converted& converted) {
        model_->Change(WindowModel::kOutput, [&](WindowState& state) {
          state.screen = converted.screen;
          state.output = converted.output;
          state.converted = true;
          state.exportable = set == CharacterSet::Upper;
          state.running = Running::Nothing;
        });
        finish();
      });
}

void MainWindow::SaveScreenIn(const OutputFormat& format, const QString& path,
                              SaveSettings settings) {
  settings.name = QFileInfo(path).completeBaseName().toStdString();
  settings.pictureName = model_->PictureName();
  // Written off the window's thread (the disk may take its time to flush),
  // from a copy of the screen and pictures as they are now.
  auto conversion = std::make_shared<const Conversion>(model_->Screen());
  Submit([this, conversion, settings, chosen = &format,
          target = QFile::encodeName(path).toStdString()](const Finish& finish) {
    worker_->Run<Outcome<void>>(
        [conversion, settings, chosen, target] {
          return SaveConversion(*conversion, *chosen, target, settings);
        },
        [this, finish](Outcome<void>& written) {
          if (!written) {
            dialogs_.ShowError(this, "Save error:", FailureText(written.Failure()));
          }
          finish();
        });
  });
}

void MainWindow::SaveClipIn(const OutputFormat& format, const QString& path,
                            SaveSettings settings) {
  settings.name = QFileInfo(path).completeBaseName().toStdString();
  settings.pictureName = model_->PictureName();
  const ClipRequest request = model_->ClipToConvert();
  Submit([this, request, chosen = &format, target = QFile::encodeName(path).toStdString(),
          settings](const Finish& finish) {
    auto progress = std::make_shared<WorkProgress>();
    workInHand_ = progress;
    auto* dialog = ShowProgress(progress, "Converting the clip's frames...");
    worker_->Run<Outcome<void>>(
        [request, chosen, target, settings, progress, rom = State().screen.Rom()] {
          return SaveClipFile(request, *chosen, target, settings, rom, progress.get());
        },
        [this, finish, dialog](Outcome<void>& written) {
          workInHand_.reset();
          dialog->close();
          dialog->deleteLater();
          if (!written && written.Failure().error.Kind() != ErrorKind::Cancelled) {
            dialogs_.ShowError(this, "Save error:", FailureText(written.Failure()));
          }
          finish();
        });
  });
}

// A window-modal progress dialog for long work: it shows itself once the
// work has taken half a second, follows the work's reports and cancels it
// with its button (or Escape).
QProgressDialog* MainWindow::ShowProgress(const std::shared_ptr<WorkProgress>& progress,
                                          const QString& what) {
  auto* dialog = new QProgressDialog(what, "Cancel", 0, 0, this);
  dialog->setObjectName("ProgressDialog");
  dialog->setWindowTitle("Glyphmill");
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setMinimumDuration(500);
  dialog->setAutoReset(false);
  dialog->setAutoClose(false);
  connect(dialog, &QProgressDialog::canceled, dialog, [progress] { progress->Cancel(); });
  auto* poll = new QTimer(dialog);
  connect(poll, &QTimer::timeout, dialog, [dialog, progress] {
    if (progress->Cancelled()) {
      dialog->setLabelText("Cancelling...");
      return;
    }
    const int total = progress->Total();
    if (total > 0) {
      dialog->setMaximum(total);
      dialog->setValue(std::min(progress->Done(), total));
    }
  });
  poll->start(100);
  dialog->setValue(0);
  return dialog;
}

void MainWindow::SavePrg() {
  if (const auto file = dialogs_.SaveFile(this, kSavePrg)) {
    SaveScreenIn(ClassicFormat("prg"), file->path, {});
  }
}

void MainWindow::SaveBmp() {
  if (const auto file = dialogs_.SaveFile(this, kSaveBmp)) {
    SaveScreenIn(ClassicFormat("bmp"), file->path, {});
  }
}

void MainWindow::ExportCArray() {
  if (const auto file = dialogs_.SaveFile(this, kExport)) {
    SaveScreenIn(ClassicFormat("export"), file->path, {});
  }
}

// Every choice of every format the screen can be saved as; the filter
// chosen last is offered first next time.
void MainWindow::SaveAs() {
  // The files of the upper set only as Export offers one of them.
  const std::vector<SaveAsEntry> entries = model_->SaveAsChoices();
  FileDialogSetup setup{.title = "Save output picture as:",
                        .filter = SaveAsFilter(entries),
                        .defaultSuffix = "",
                        .folderKey = "saveAs"};
  for (const SaveAsEntry& entry : entries) {
    setup.filterSuffixes << entry.suffixes.first();
  }
  setup.selectedFilter = std::clamp(saveAsFilter_, 0, static_cast<int>(entries.size()) - 1);
  const auto file = dialogs_.SaveFile(this, setup);
  if (!file) {
    return;
  }
  saveAsFilter_ = file->filterIndex;
  const SaveAsEntry& entry = EntryForName(file->path, entries, file->filterIndex);
  if (entry.choice->wholeClip) {
    SaveClipIn(*entry.format, file->path, SettingsOf(entry, {}));
  } else {
    SaveScreenIn(*entry.format, file->path, SettingsOf(entry, {}));
  }
}

void MainWindow::EditPalette() {
  if (paletteDialog_->exec() == QDialog::Accepted) {
    model_->Change(WindowModel::kPalette,
                   [this](WindowState& state) { state.palette = paletteDialog_->DialogPalette(); });
    if (settings_ != nullptr) {
      settings_->SetPalette(State().palette);
    }
    WantLive(true);
  } else {
    paletteDialog_->SetDialogPalette(State().palette);
  }
}

void MainWindow::CopyWorkPicture() {
  clipboard_->setImage(ToQImage(State().work));
}

void MainWindow::CopyOutputPicture() {
  clipboard_->setImage(ToQImage(State().output));
}

void MainWindow::ShowAbout() {
  aboutBox_->exec();
}

void MainWindow::DitheringChosen() {
  if (applying_) {
    return;
  }
  const Dithering dithering =
      ditheringGroup_->ItemIndex() == 0 ? Dithering::StevensonArce : Dithering::None;
  model_->Change(WindowModel::kOptions,
                 [dithering](WindowState& state) { ChooseDithering(state.options, dithering); });
  RememberChoices();
  WantLive(true);
}

void MainWindow::BrightnessChosen() {
  if (applying_) {
    return;
  }
  const Brightness brightness =
      brightnessGroup_->ItemIndex() == 0 ? Brightness::Reduced : Brightness::Normal;
  model_->Change(WindowModel::kOptions,
                 [brightness](WindowState& state) { ChooseBrightness(state.options, brightness); });
  RememberChoices();
  WantLive(true);
}

// The set takes effect on the screen at once: a save records it, a render
// draws the stored codes with it; the codes are matched again only by the
// next Convert.
void MainWindow::CharsetChosen() {
  if (applying_) {
    return;
  }
  const CharacterSet set =
      charsetGroup_->ItemIndex() == 0 ? CharacterSet::Upper : CharacterSet::Lower;
  model_->Change(WindowModel::kFlow, [set](WindowState& state) {
    state.options.charset = set;
    state.screen.SetCharset(set);
  });
  RememberChoices();
  // The classic Process does not depend on the set; the best match does.
  WantLive(State().options.bestMatch);
}

void MainWindow::BackgroundChosen() {
  if (applying_ || backgroundGroup_->ItemIndex() < 0) {
    return;
  }
  const ColourIndex background(backgroundGroup_->ItemIndex());
  model_->Change(WindowModel::kFlow,
                 [background](WindowState& state) { state.background = background; });
  WantLive(false);
}

// The glyphs best match may use; the next Process (or Live at once) uses them.
void MainWindow::ChooseGlyphs() {
  glyphsDialog_->SetChoice(State().options.charset, State().options.glyphs);
  if (glyphsDialog_->exec() != QDialog::Accepted ||
      glyphsDialog_->Glyphs() == State().options.glyphs) {
    return;
  }
  model_->Change(WindowModel::kFlow,
                 [this](WindowState& state) { state.options.glyphs = glyphsDialog_->Glyphs(); });
  RememberChoices();
  WantLive(true);
}

// The classic Dithering and Brightness groups have no say in the best match.
void MainWindow::BestMatchChosen() {
  if (applying_) {
    return;
  }
  const bool best = bestMatch_->isChecked();
  model_->Change(WindowModel::kFlow,
                 [best](WindowState& state) { state.options.bestMatch = best; });
  RememberChoices();
  WantLive(true);
}

void MainWindow::LiveChosen() {
  if (applying_) {
    return;
  }
  const bool live = live_->isChecked();
  model_->Change(WindowModel::kFlow, [live](WindowState& state) { state.live = live; });
  RememberChoices();
  if (State().live) {
    WantLive(true);
  } else {
    livePreview_->Forget();
  }
}

// Live asks for the screen of the state as it is when the thread is free:
// Process's options of the moment, or only Convert's when nothing Process
// depends on has changed since the last Process shown.
void MainWindow::WantLive(bool reprocess) {
  if (!State().live || !State().loaded) {
    return;
  }
  liveReprocess_ = liveReprocess_ || reprocess;
  // The newest choice decides the background: Process preselects one after
  // a change it depends on, until the user chooses another.
  liveBackgroundChosen_ = !reprocess;
  livePreview_->Want([this] { return LiveJobNow(); });
}

LiveJob MainWindow::LiveJobNow() const {
  LiveJob job(State().screen.Rom());
  job.input = State().input;
  const bool reprocess = liveReprocess_ || !State().processed;
  if (reprocess) {
    job.process = ProcessOptionsFor(State());
  }
  const bool best = reprocess ? State().options.bestMatch : State().processedBest;
  job.convert = ConversionFor(State(), best ? ConversionMode::Best : ConversionMode::Classic);
  job.work = State().work;
  if (!reprocess || liveBackgroundChosen_) {
    job.background = State().background.value_or(ColourIndex(0));
  }
  return job;
}

// What Process and Convert would have shown, one after the other.
void MainWindow::ShowLive(LiveResult& result) {
  liveReprocess_ = liveReprocess_ && !result.processed;
  const unsigned processed = result.processed ? WindowModel::kWork | WindowModel::kCounts : 0;
  model_->Change(processed | WindowModel::kOutput, [&result](WindowState& state) {
    if (result.processed) {
      state.work = std::move(result.work);
      state.counts = result.counts;
      state.background = result.background;
      state.processed = true;
      state.processedBest = result.best;
    }
    state.screen = result.screen;
    state.output = std::move(result.output);
    state.converted = true;
    state.exportable = state.screen.Set() == CharacterSet::Upper;
  });
}

}  // namespace glyphmill
