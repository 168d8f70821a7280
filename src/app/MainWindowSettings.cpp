// The main window's remembered settings: applied at start and after a reset,
// written whenever a choice changes and when the window closes.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QScopedValueRollback>

#include "app/LoadDialog.h"
#include "app/MainWindow.h"
#include "app/PaletteDialog.h"
#include "app/RadioGroup.h"
#include "app/Settings.h"
#include "engine/Presets.h"

namespace glyphmill {

// The remembered choices become the window's options, by the same rules a
// click follows (Stev. Arce forces Reduced and keeps the user's own choice
// for None to bring back), and the controls show them.
void MainWindow::ApplyChoices() {
  const WindowChoices choices = settings_ != nullptr ? settings_->Choices() : WindowChoices{};
  const QScopedValueRollback applying(applying_, true);
  model_->Change(WindowModel::kOptions, [&choices](WindowState& state) {
    WindowOptions& options = state.options;
    options.dithering = Dithering::None;
    options.brightness = choices.brightness;
    options.savedBrightness = choices.brightness;
    ChooseDithering(options, choices.dithering);
    options.charset = choices.charset;
    state.screen.SetCharset(choices.charset);
    options.bestMatch = choices.bestMatch;
    options.metric = choices.metric;
    options.floydSteinberg = choices.floydSteinberg;
    options.refine = choices.refine;
    options.glyphs = choices.glyphs;
    state.live = choices.live;
  });
  if (!State().live) {
    livePreview_->Forget();
  }
  if (loadDialog_ != nullptr) {
    loadDialog_->SetScalingChoices(choices.keepAspect, choices.smoothScaling);
  }
  SetZoom(choices.zoom);
  const Palette palette =
      settings_ != nullptr ? settings_->SavedPalette().value_or(kVicePreset) : kVicePreset;
  if (paletteDialog_ != nullptr) {
    paletteDialog_->SetDialogPalette(palette);
  }
  if (shown_) {
    model_->Change(WindowModel::kPalette,
                   [&palette](WindowState& state) { state.palette = palette; });
  }
}

void MainWindow::RememberChoices() {
  if (settings_ == nullptr || applying_) {
    return;
  }
  const WindowOptions& options = State().options;
  WindowChoices choices;
  choices.dithering = options.dithering;
  // Under Stev. Arce the group shows the forced Reduced; the user's own
  // choice is the one that comes back without it.
  choices.brightness =
      options.dithering == Dithering::StevensonArce ? options.savedBrightness : options.brightness;
  choices.charset = options.charset;
  choices.bestMatch = options.bestMatch;
  choices.metric = options.metric;
  choices.floydSteinberg = options.floydSteinberg;
  choices.refine = options.refine;
  choices.glyphs = options.glyphs;
  if (loadDialog_ != nullptr) {
    choices.keepAspect = loadDialog_->KeepAspect();
    choices.smoothScaling = loadDialog_->SmoothScaling();
  }
  choices.zoom = zoom_;
  choices.live = State().live;
  settings_->SetChoices(choices);
}

void MainWindow::RememberPosition() {
  if (settings_ != nullptr && shown_ && !positionForgotten_) {
    settings_->SetWindowPosition(pos());
  }
}

void MainWindow::ResetSettings() {
  if (settings_ == nullptr) {
    return;
  }
  settings_->Reset();
  ApplyChoices();
  positionForgotten_ = true;  // placed by the desktop again at the next start
}

}  // namespace glyphmill
