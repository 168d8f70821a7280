#pragma once
// The main window's state in one place: the pictures, the screen, the counts
// and the background that the commands have made, the palette and the
// options, and how far the work flow has come. The widgets show it; which
// commands are available follows from it alone, by the one rule of the
// work flow Load -> Process -> Convert -> Save.

#include <algorithm>
#include <array>
#include <optional>

#include "engine/C64petsciiimage.h"
#include "engine/Pipeline.h"
#include "engine/Presets.h"

namespace glyphmill {

struct WindowOptions {
  Dithering dithering = Dithering::None;  // None or Stevenson-Arce
  // What the Brightness group shows, and the user's own choice, which comes
  // back when Stevenson-Arce (which forces Reduced) is left.
  Brightness brightness = Brightness::Normal;
  Brightness savedBrightness = Brightness::Normal;
  CharacterSet charset = CharacterSet::Upper;
  bool bestMatch = false;
  Metric metric = Metric::Structure;
  bool floydSteinberg = false;
  GlyphMask glyphs = AllGlyphs();  // best match: the glyphs a cell may take
  bool refine = false;             // best match, Structure, no Floyd-St.: across cells
};

// The Colour error box's choices, in the order it lists them (and the
// settings file numbers them).
inline constexpr std::array kMetricChoices{Metric::Oklab, Metric::Rgb, Metric::Perceptual,
                                           Metric::Structure};
// The metric's place in that list.
inline int MetricPosition(Metric metric) {
  return static_cast<int>(std::find(kMetricChoices.begin(), kMetricChoices.end(), metric) -
                          kMetricChoices.begin());
}

// The command whose work is in hand.
enum class Running { Nothing, Process, Convert };

struct WindowState {
  explicit WindowState(const CharacterRom& rom) : screen(rom) {}

  Picture input;
  Picture work;
  Picture output;
  C64PetsciiImage screen;
  std::optional<ColourCounts> counts;     // after a Process
  std::optional<ColourIndex> background;  // the D021 group's choice
  Palette palette = kVicePreset;
  WindowOptions options;

  // How far the work flow has come; none goes back.
  bool loaded = false;     // a picture was loaded
  bool processed = false;  // Process has run
  bool converted = false;  // Convert has run
  // The last Convert was made with the upper set: its screen can be exported.
  bool exportable = false;
  // The last Process was a best match, and so is the next Convert.
  bool processedBest = false;
  Running running = Running::Nothing;
  // Live: every change converts again at once, off the GUI thread.
  bool live = false;
};

// Which controls take a click. The moments the work flow switches them:
// - at start only Load, Palette, Dithering, Brightness and CBM Charset;
// - Load enables Process;
// - Process disables Dithering, Brightness and Palette while it runs, and
//   at its end enables the D021 group, Convert, Dithering, Palette,
//   Brightness unless Dithering is "Stev. Arce", and the work picture's menu;
// - Convert disables the D021 group, CBM Charset, Palette and Process while
//   it runs, and at its end enables Save PRG, Save BMP, Palette, Process,
//   the D021 group, CBM Charset and the output picture's menu, and Export
//   if the screen was converted with the upper set (disables it otherwise);
// - "Stev. Arce" disables Brightness; "None" enables it;
// - the best match sets Dithering and Brightness aside.
struct Availability {
  bool process = false;
  bool convert = false;
  bool exportSource = false;
  bool savePrg = false;
  bool saveBmp = false;
  bool saveAs = false;
  bool background = false;
  bool palette = false;
  bool dithering = false;
  bool brightness = false;
  bool charset = false;
  bool refine = false;  // the Refine box: it applies to the metric and dithering chosen
  bool workMenu = false;
  bool outputMenu = false;

  friend bool operator==(const Availability&, const Availability&) = default;
};

Availability AvailabilityOf(const WindowState& state);

// The conversion the options describe, for Process and Convert.
ConversionOptions ConversionFor(const WindowState& state, ConversionMode mode);
// What the next Process depends on: the classic one or the best match, as
// the Best match box says, with only the options that Process uses (the
// character set only matters to the best match).
ConversionOptions ProcessOptionsFor(const WindowState& state);

// "Stev. Arce" forces the Brightness group to "Reduced", keeping the user's
// own choice for "None" to bring back.
void ChooseDithering(WindowOptions& options, Dithering dithering);
void ChooseBrightness(WindowOptions& options, Brightness brightness);

}  // namespace glyphmill
