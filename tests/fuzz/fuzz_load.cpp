// libFuzzer target over everything that reads outside bytes: the structure
// checks, the header colours, the palette file, and the whole load path from
// bytes to a decoded and placed picture, and an animation's frames.

#include <sched.h>

#include <cstdint>

#include "engine/SmoothScaling.h"
#include "formats/PaletteFile.h"
#include "imageio/AnimationDecoder.h"
#include "imageio/FileColours.h"
#include "imageio/ImageDecoder.h"
#include "imageio/PictureStructure.h"

// The process keeps to the first core it may run on, so the engine works
// on one thread. The coverage counters the fuzzer adds are shared by every
// thread: with a dozen threads counting on the same lines, averaging a
// large animation frame took twenty times as long as on one thread (29 s
// against 1.4 s for a 221-byte GIF that declares a 25,208 x 621 screen,
// now among the inputs the fuzzer starts from), and whether a run hit the
// time limit depended on how many cores it found.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    for (int core = 0; core < CPU_SETSIZE; ++core) {
      if (CPU_ISSET(core, &allowed)) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        sched_setaffinity(0, sizeof one, &one);
        break;
      }
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace glyphmill;
  const std::span<const std::uint8_t> bytes(data, size);
  CheckStructure(bytes);
  RecordedFillColour(bytes);
  DecodePaletteFile(bytes);
  // The name lets the TGA reader have its turn too.
  const Result<DecodedPicture> decoded =
      DecodePictureBytes(bytes, FormatHint::Any, {}, "input.tga");
  if (decoded) {
    const SourcePicture& source = decoded->picture;
    // What follows placement takes a 320 x 200 picture whatever the file
    // held, and is tested on its own. Averaging costs the same work for
    // every pixel whatever the bytes said, so past 16 megapixels it would
    // only spend the fuzzer's time (an accepted 100-megapixel picture takes
    // seconds under the coverage instrumentation).
    if (std::int64_t{source.width} * source.height <= 16'000'000) {
      RedrawSmooth(&source, FitMode::KeepAspect, {});
    }
    Redraw(&source, FitMode::Original, {7, -3});
  }
  // The frames of an animated GIF or WebP, a few of them.
  ClipReading reading;
  reading.maxFrames = 4;
  const auto frames =
      DecodeAnimationBytes(bytes, FormatHint::Any, {}, reading, [](DecodedFrame frame) {
        if (std::int64_t{frame.picture.width} * frame.picture.height <= 16'000'000) {
          RedrawSmooth(&frame.picture, FitMode::Stretch, {});
        }
      });
  static_cast<void>(frames);
  return 0;
}
