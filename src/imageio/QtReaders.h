#pragma once
// QtGui's picture readers, behind the one door the rest of the program
// uses: a module of the program's own (glyphmill-qt-readers.so, built from
// src/imageio/qt) that links QtGui and is opened when the first picture
// that needs it comes. A run that converts only PNG and JPEG photos, the
// most common case by far, then starts without QtGui and the forty
// libraries behind it.
//
// The module is built with this program, from the same headers: the values
// crossing the door are the program's own types.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "imageio/AnimationDecoder.h"
#include "imageio/ImageDecoder.h"

namespace glyphmill {

struct HeifLibrary;

struct QtReaders {
  // A picture read by QtGui's readers (the hinted format first, then the
  // one its bytes announce, then any), else as a BMP or TGA variant they
  // refuse, converted to sRGB: what DecodePictureBytes gives once the
  // file's structure is checked. The warnings are the readers' own.
  Result<DecodedPicture> (*readPicture)(std::span<const std::uint8_t> bytes, FormatHint hint,
                                        const DecodeOptions& options, const std::string& name);
  // A HEIF or AVIF photo read by libheif (opened by the caller), its colour
  // profile applied.
  Result<DecodedPicture> (*readHeif)(const HeifLibrary& heif, std::span<const std::uint8_t> bytes,
                                     bool autoOrient);
  // An animated GIF or WebP (`format` "gif" or "webp") a frame at a time;
  // nullopt when it holds one picture only.
  Result<std::optional<AnimationSummary>> (*readAnimation)(
      std::span<const std::uint8_t> bytes, const char* format, const ClipReading& reading,
      const std::function<void(DecodedFrame)>& take);
  // The frames an animation holds, counted from their headers; 0 when the
  // reader cannot tell.
  int (*countFrames)(const std::filesystem::path& file, const char* format);
  // Every format the installed image plugins read.
  std::vector<std::string> (*readableFormats)();
};

// The readers, the module opened on first use; the error says what is
// missing when it cannot be opened.
Result<const QtReaders*> LoadQtReaders();

}  // namespace glyphmill

// The module's one entry point.
extern "C" const glyphmill::QtReaders* glyphmill_qt_readers();
