/*
 * Works out from the window's state which controls are enabled and which options a conversion runs
 * with, and keeps the brightness choice in step with the dithering. The first two jobs only read
 * the state; the Choose functions edit the options they are given. Refining is limited by the same
 * rule in AvailabilityOf and ConversionFor, so a tick left in a disabled box has no effect.
 */
#include "app/WindowState.h"

namespace glyphmill {

Availability AvailabilityOf(const WindowState& state) {
  const bool processing = state.running == Running::Process;
  const bool converting = state.running == Running::Convert;
  const bool classic = !state.options.bestMatch;
  Availability on;
  // Process stays available during its own run; only a running Convert turns it off.
  on.process = state.loaded && !converting;
  on.convert = state.processed;
  on.exportSource = state.converted && state.exportable;
  on.savePrg = state.converted;
  on.saveBmp = state.converted;
  on.saveAs = state.converted;
  on.background = state.processed && !converting;
  on.palette = state.running == Running::Nothing;
  on.dithering = !processing && classic;
  on.brightness = !processing && classic && state.options.dithering == Dithering::None;
  on.charset = !converting;
  on.refine = state.options.metric == Metric::Structure && !state.options.floydSteinberg;
  on.workMenu = state.processed;
  on.outputMenu = state.converted;
  return on;
}

ConversionOptions ConversionFor(const WindowState& state, ConversionMode mode) {
  ConversionOptions options;
  options.mode = mode;
  options.palette = state.palette;
  options.charset = state.options.charset;
  if (mode == ConversionMode::Best) {
    options.metric = state.options.metric;
    options.glyphs = state.options.glyphs;
    options.dithering = state.options.floydSteinberg ? Dithering::FloydSteinberg : Dithering::None;
    // This reads the metric and dithering just set above, so it has to come after them.
    options.refine = state.options.refine && options.metric == Metric::Structure &&
                     options.dithering == Dithering::None;
  } else {
    options.brightness = state.options.brightness;
    options.dithering = state.options.dithering;
  }
  return options;
}

ConversionOptions ProcessOptionsFor(const WindowState& state) {
  if (state.options.bestMatch) {
    return ConversionFor(state, ConversionMode::Best);
  }
  ConversionOptions options = ConversionFor(state, ConversionMode::Classic);
  // The classic Process gets the default character set, so states that differ only in that choice
  // give equal options here.
  options.charset = ConversionOptions{}.charset;
  return options;
}

void ChooseDithering(WindowOptions& options, Dithering dithering) {
  // The second test keeps a repeated choice from saving the forced Reduced as the user's own. From
  // Normal, Stevenson-Arce saves Normal and shows Reduced; choosing it again changes nothing, and
  // None brings Normal back.
  if (dithering == Dithering::StevensonArce && options.dithering != Dithering::StevensonArce) {
    options.savedBrightness = options.brightness;
    options.brightness = Brightness::Reduced;
  } else if (dithering == Dithering::None) {
    options.brightness = options.savedBrightness;
  }
  options.dithering = dithering;
}

void ChooseBrightness(WindowOptions& options, Brightness brightness) {
  options.brightness = brightness;
  // Under Stevenson-Arce the saved choice is left alone, so the value shown then does not replace
  // the one None restores.
  if (options.dithering != Dithering::StevensonArce) {
    options.savedBrightness = brightness;
  }
}

}  // namespace glyphmill
