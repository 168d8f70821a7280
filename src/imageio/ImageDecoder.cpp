/*
 * Turns a picture's bytes, or a file's, into a decoded picture by looking at how the bytes begin.
 * A file is read whole and handed on as bytes; these are widened if need be and checked for
 * structure, and then one reader is chosen. The program's own PNG and JPEG readers may decline a
 * picture, which then goes on to QtGui's readers, while a HEIF photo has a path of its own.
 * Failures come back as results, and running out of memory on the way is turned into one too.
 */
#include "imageio/ImageDecoder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>

#include "imageio/BmpV3Header.h"
#include "imageio/OptionalLibraries.h"
#include "imageio/OwnReaders.h"
#include "imageio/PictureStructure.h"
#include "imageio/QtReaders.h"
#include "io/ReadFile.h"

namespace glyphmill {
namespace {

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view start) {
  return bytes.size() >= start.size() && std::memcmp(bytes.data(), start.data(), start.size()) == 0;
}

// An ISO media file whose brand libheif takes for a photo. Without the
// library, any ISO media file is taken for one, and its reading says what
// is missing.
bool LooksLikeHeif(std::span<const std::uint8_t> bytes) {
  // The box size, the "ftyp" mark and the main brand take 4 bytes each, so 12 is the least that
  // can be judged; testing the length first keeps the comparison inside the bytes.
  if (bytes.size() < 12 || std::memcmp(bytes.data() + 4, "ftyp", 4) != 0) {
    return false;
  }
  const Result<const HeifLibrary*> heif = Heif();
  // A failed load counts as a match, so that Read asks for the library again and returns that
  // failure. Otherwise at most the first 64 bytes are judged, and any answer but a plain no is a
  // match.
  return !heif || (*heif)->check_filetype(bytes.data(), static_cast<int>(std::min<std::size_t>(
                                                            bytes.size(), 64))) != heif_filetype_no;
}

// The picture from the reader its bytes call for: libheif for a HEIF photo,
// the program's own for the PNG and JPEG files it takes, QtGui's readers for
// everything else.
Result<DecodedPicture> Read(std::span<const std::uint8_t> bytes, FormatHint hint,
                            const DecodeOptions& options, const std::string& name) {
  if (LooksLikeHeif(bytes)) {
    const Result<const HeifLibrary*> heif = Heif();
    if (!heif) {
      return heif.Failure();
    }
    const Result<const QtReaders*> readers = LoadQtReaders();
    if (!readers) {
      return readers.Failure();
    }
    return (*readers)->readHeif(**heif, bytes, options.autoOrient);
  }
  OwnReading own;
  if (StartsWith(bytes, "\x89PNG\r\n\x1a\n")) {
    own = ReadPng(bytes);
  } else if (StartsWith(bytes, "\xff\xd8\xff")) {
    own = ReadJpeg(bytes, options);
  }
  // Empty when the bytes are neither PNG nor JPEG or when the reader declined, as ReadJpeg does
  // for a file with a colour profile. An error is a value too, so it is returned here without
  // trying QtGui.
  if (own) {
    return std::move(*own);
  }
  const Result<const QtReaders*> readers = LoadQtReaders();
  if (!readers) {
    return readers.Failure();
  }
  return (*readers)->readPicture(bytes, hint, options, name);
}

}  // namespace

Result<DecodedPicture> DecodePictureBytes(std::span<const std::uint8_t> file, FormatHint hint,
                                          const DecodeOptions& options, const std::string& name) {
  try {
    // The bytes as they are, with no copy (a Photoshop BMP is widened).
    const std::optional<std::vector<std::uint8_t>> widened = WidenBmpV3Header(file);
    // A view only: the widened copy has to live until Read returns.
    const std::span<const std::uint8_t> bytes =
        widened ? std::span<const std::uint8_t>(*widened) : file;
    if (bytes.empty()) {
      return Error(ErrorKind::NotAPicture, "the file is empty");
    }
    const StructureVerdict structure = CheckStructure(bytes);
    if (!structure.Fine()) {
      return *structure.refusal;
    }
    Result<DecodedPicture> decoded = Read(bytes, hint, options, name);
    if (!decoded) {
      return decoded.Failure();
    }
    if (!structure.warning.empty()) {
      // Put first, ahead of the reader's own warnings.
      decoded->warnings.insert(decoded->warnings.begin(), structure.warning);
    }
    return decoded;
  } catch (const std::bad_alloc&) {
    return TooLargeError("out of memory");
  }
}

Result<DecodedPicture> DecodePictureFile(const std::filesystem::path& path, FormatHint hint,
                                         const DecodeOptions& options) {
  const Result<std::vector<std::uint8_t>> bytes =
      ReadWholeFile(path, static_cast<std::size_t>(kMaxInputBytes));
  if (!bytes) {
    return bytes.Failure();
  }
  return DecodePictureBytes(*bytes, hint, options, path.filename().string());
}

bool HasPictureExtension(const std::string& fileName) {
  // TGA goes by five names, as the decoder knows it.
  static const char* const kExtensions[] = {"bmp", "dib", "jpg",  "jpeg", "jpe",  "jfif", "gif",
                                            "png", "tif", "tiff", "webp", "ico",  "tga",  "tpic",
                                            "icb", "vda", "vst",  "heic", "heif", "avif", "pbm",
                                            "pgm", "ppm", "xbm",  "xpm"};
  // The table is in small letters, as is what ExtensionOf returns, so "Photo.JPG" is found as
  // "jpg".
  return std::ranges::find(kExtensions, ExtensionOf(fileName)) != std::end(kExtensions);
}

std::string ExtensionOf(const std::string& fileName) {
  const auto dot = fileName.rfind('.');
  // The last dot counts: "a.tar.gz" gives "gz", ".png" gives nothing, and so does "photo.".
  if (dot == std::string::npos || dot == 0) {
    return {};
  }
  std::string extension = fileName.substr(dot + 1);
  // Taken as unsigned char because tolower is undefined for negative values, which bytes beyond
  // ASCII can be.
  std::ranges::transform(extension, extension.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

std::vector<std::string> ReadableFormats() {
  std::vector<std::string> formats;
  if (const Result<const QtReaders*> readers = LoadQtReaders()) {
    formats = (*readers)->readableFormats();
  }
  for (const char* more : {"heic", "avif", "tga"}) {
    // Without QtGui's readers the list starts empty and holds just these three; with them, a
    // format already listed isn't repeated.
    if (std::ranges::find(formats, more) == formats.end()) {
      formats.emplace_back(more);
    }
  }
  return formats;
}

}  // namespace glyphmill
