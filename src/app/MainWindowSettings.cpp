// The main window's remembered settings: applied at start and after a reset,
// written whenever a choice changes and when the window closes.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <algorithm>

#include "app/LoadDialog.h"
#include "app/MainWindow.h"
#include "app/PaletteDialog.h"
#include "app/RadioGroup.h"
#include "app/Settings.h"
#include "core/Presets.h"

namespace glyphmill {

// The remembered choices on the controls, each through the handler a click
// would run, so that the classic rules (Stev. Arce forces Reduced, the best
// match sets the classic groups aside) hold as they do for a user.
void MainWindow::ApplyChoices() {
  const WindowChoices choices = settings_ != nullptr ? settings_->Choices() : WindowChoices{};
  applying_ = true;
  brightnessGroup_->SetItemIndex(choices.brightness);
  savedBrightness_ = choices.brightness;
  ditheringGroup_->SetItemIndex(choices.dithering);
  DitheringChosen();
  // Under Stev. Arce the group now shows the forced Reduced (the change of
  // the group may already have run DitheringChosen once); the user's own
  // choice is the one to come back without it.
  savedBrightness_ = choices.brightness;
  BrightnessChosen();
  charsetGroup_->SetItemIndex(choices.charset);
  CharsetChosen();
  metric_->setCurrentIndex(choices.metric);
  floydSteinberg_->setChecked(choices.floydSteinberg);
  bestMatch_->setChecked(choices.bestMatch);
  BestMatchToggled();
  if (loadDialog_ != nullptr) {
    loadDialog_->SetScalingChoices(choices.keepAspect, choices.smoothScaling);
  }
  SetZoom(choices.zoom);
  const Palette palette =
      settings_ != nullptr ? settings_->SavedPalette().value_or(kVicePreset) : kVicePreset;
  if (paletteDialog_ != nullptr) {
    paletteDialog_->dialogPalette = palette;
  }
  if (shown_) {
    std::copy(palette.begin(), palette.end(), palette_.begin());
    RebuildSwatches();
  }
  applying_ = false;
}

void MainWindow::RememberChoices() {
  if (settings_ == nullptr || applying_) {
    return;
  }
  WindowChoices choices;
  choices.dithering = ditheringGroup_->ItemIndex();
  // Under Stev. Arce the group shows the forced Reduced; the user's own
  // choice is the one that comes back without it.
  choices.brightness = choices.dithering == 0 ? savedBrightness_ : brightnessGroup_->ItemIndex();
  choices.charset = charsetGroup_->ItemIndex();
  choices.bestMatch = bestMatch_->isChecked();
  choices.metric = metric_->currentIndex();
  choices.floydSteinberg = floydSteinberg_->isChecked();
  if (loadDialog_ != nullptr) {
    choices.keepAspect = loadDialog_->KeepAspect();
    choices.smoothScaling = loadDialog_->SmoothScaling();
  }
  choices.zoom = zoom_;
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
