#pragma once
// What one file was converted to, and saving it: the command line converts
// each picture it is given this way, and the window saves its screen and its
// clips through the same steps. A conversion is a still picture's screen or
// a clip's screens with their delays; its files of one screen show the
// first screen, the picture it was made from and the placed input.

#include <filesystem>
#include <string>
#include <vector>

#include "conversion/ClipConversion.h"
#include "conversion/Messages.h"
#include "engine/Pipeline.h"
#include "formats/OutputFormat.h"

namespace glyphmill {

struct Conversion {
  std::vector<C64PetsciiImage> screens;  // one for a still picture
  std::vector<int> delaysMs;             // a clip's frames', empty for a still picture
  Palette palette;                       // the screens are drawn in
  ColourIndex background{};
  // A still picture's as Process counts them (classic: the work picture's),
  // a clip's first screen's.
  ColourCounts counts{};
  Picture output;                     // the first screen drawn
  Picture work;                       // the picture it was made from
  Picture input;                      // the placed picture
  std::vector<std::string> warnings;  // about the file (a video cut short, ...)

  int Frames() const { return static_cast<int>(screens.size()); }
  bool IsClip() const { return !delaysMs.empty(); }
  SavedClip Clip() const { return SavedClip{screens, palette, delaysMs}; }
};

// A still picture's conversion, as the window's Process and Convert make it.
Conversion ConvertPicture(const SourcePicture& picture, const ConversionOptions& options,
                          const CharacterRom& rom);

// The file converted: as a still picture (a video's frame at
// request.reading.start standing for it), or when `asClip`, as a clip of
// its frames (a file of one frame, with request.oneFrameAsStill, as the
// still picture it is). A clip fails when the file holds more frames than
// were asked for and request.refuseMore, and when it is longer than a file
// of one of request.formats holds (saying how many frames fit, and how to
// ask for them when request.fewerFramesOption names the way).
Outcome<Conversion> ConvertFile(const ClipRequest& request, bool asClip, const CharacterRom& rom,
                                Progress* progress = nullptr);

// The format's bytes for the conversion, written safely to `target`.
Outcome<void> SaveConversion(const Conversion& conversion, const OutputFormat& format,
                             const std::filesystem::path& target, const SaveSettings& settings,
                             Flush flush = Flush::Now);

// The conversion's part of a file of `format` at `target` that holds a
// whole batch.
Outcome<BatchEntry> BatchEntryOf(const Conversion& conversion, const OutputFormat& format,
                                 const std::filesystem::path& target, const SaveSettings& settings);

// The clip converted and written as one file of `format` at `target`:
// nothing is written when its file cannot be read ("Can't load selected
// picture!"), when it is longer than a file of `format` holds (with how
// many frames would fit), or when `progress` cancels it (Failure::error
// "cancelled").
Outcome<void> SaveClipFile(const ClipRequest& request, const OutputFormat& format,
                           const std::filesystem::path& target, const SaveSettings& settings,
                           const CharacterRom& rom, Progress* progress = nullptr);

}  // namespace glyphmill
