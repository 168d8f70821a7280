#pragma once
// A clip converted from its file a frame at a time: each frame is decoded,
// placed and converted before the next is read, so that memory does not
// grow with the frames (a thousand 1080p frames hold a frame's pixels and a
// thousand screens of 2 KB). A clip whose background is to be chosen is read
// twice, once to choose it and once to convert it; a file that cannot be
// read twice (standard input, a pipe) is read once and its bytes kept.
//
// When the clip is for files that hold only so many frames (the C64's
// memory), the conversion stops as soon as the frames so far no longer fit,
// and says how many fit.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/Clip.h"
#include "engine/Progress.h"
#include "formats/OutputFormat.h"
#include "imageio/AnimationDecoder.h"

namespace glyphmill {

struct ClipRequest {
  std::filesystem::path file;
  FormatHint hint = FormatHint::Any;
  DecodeOptions decoding;
  // Which frames: at most reading.maxFrames, at the times asked for.
  ClipReading reading = ClipReading::FirstFrames(kMaxClipFrames);
  // Stop, converting nothing, when the file holds more frames than
  // reading.maxFrames (instead of converting the first of them).
  bool refuseMore = false;
  // The placement and the conversion, with the background (nullopt: chosen
  // over all frames).
  ConversionOptions options;
  double coherence = kDefaultCoherence;
  // The files the clip is for: those that hold only so many frames are
  // checked as the frames come.
  std::vector<const OutputFormat*> formats;
  // A file of one frame is no clip: it is handed back as the still picture
  // it is (ClipConversion::still), to be converted as one.
  bool oneFrameAsStill = false;
  // Placed at the picture's own size, the offset of 0 to 7 pixels each way
  // from options.offsets whose screen comes closest to the picture (a
  // clip's first frame), for every frame.
  bool align = false;
  // How the user asks for the first frames only (the command line's
  // "--max-frames"), named with how many fit when a clip is too long; empty
  // where there is none to name.
  std::string fewerFramesOption;
  // The reading that chooses the background keeps the placed frames (256 KB
  // each) while they take no more than this, so that a short clip is decoded
  // once; a longer one is read again to be converted.
  std::size_t keptFramesBytes = std::size_t{64} << 20;
};

// A clip longer than a file of `format` can hold.
struct ClipTooLong {
  const OutputFormat* format = nullptr;
  int fit = 0;     // its first frames that fit
  int frames = 0;  // the frames of the clip
};

struct ClipConversion {
  ConvertedClip clip;
  std::vector<int> delaysMs;
  std::vector<std::string> warnings;  // about the file (a video cut short, ...)
  // The file holds more frames than were asked for (with refuseMore,
  // nothing was converted).
  bool more = false;
  std::optional<ClipTooLong> tooLong;  // nothing converted then either
  // With oneFrameAsStill, the one frame of a file that holds no more.
  std::optional<SourcePicture> still;

  int Frames() const { return static_cast<int>(clip.screens.size()); }
};

// The frames matched with the glyphs of `rom`. Errors: the file's (cannot
// open, damaged, ...), "cancelled" when `progress` asked for it, and a file
// without frames.
Result<ClipConversion> ConvertClipFile(const ClipRequest& request, const CharacterRom& rom,
                                       Progress* progress = nullptr);

}  // namespace glyphmill
