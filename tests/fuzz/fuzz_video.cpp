// libFuzzer target over the video reader: the bytes as a file (the FFmpeg
// libraries open videos by name), read as the command line and the window
// read a clip, the first few frames. Seeded with small files of every
// container the program takes (tests/fuzz/video-seeds).

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "imageio/VideoDecoder.h"

namespace {

// One file for every run of this process, in the temporary folder.
const std::filesystem::path& InputFile() {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("glyphmill-fuzz-video-" + std::to_string(getpid()));
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace glyphmill;
  std::FILE* out = std::fopen(InputFile().c_str(), "wb");
  if (out == nullptr) {
    return 0;
  }
  std::fwrite(data, 1, size, out);
  std::fclose(out);
  ClipReading reading;
  reading.maxFrames = 4;
  const auto read = DecodeVideoFile(InputFile(), reading, true, [](DecodedFrame) {});
  static_cast<void>(read);
  return 0;
}
