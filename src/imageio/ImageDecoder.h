#pragma once
// Decodes picture files into the engine's plain source picture, together with
// the colour that fills what the picture does not cover. The file is read
// once; its structure is checked before it is decoded; what it cannot be is
// said in words a user can act on. PNG and JPEG files whose colours need no
// conversion are read here with libpng and libjpeg; every other picture by
// QtGui's readers, which are loaded when the first such picture comes
// (QtReaders.h), so that a program converting photos never loads QtGui.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/Error.h"
#include "engine/Placement.h"

namespace glyphmill {

// The format a picture is tried as first (the one the open dialog's filter
// or the command line's --format names); any other is tried after it.
enum class FormatHint { Bmp, Jpeg, Gif, Any };

// The reader refuses pictures that would need more memory than this.
inline constexpr int kDecodeAllocationLimitMb = 512;

// Files larger than this are not read at all.
inline constexpr std::int64_t kMaxInputBytes = std::int64_t{256} * 1024 * 1024;

// The most pixels a decoded picture may have: 512 MB of 32-bit pixels.
inline constexpr std::int64_t kMaxPixels = std::int64_t{512} * 1024 * 1024 / 4;

// A picture's width and height in pixels.
struct PictureSize {
  int width = 0;
  int height = 0;

  PictureSize() = default;
  PictureSize(int w, int h) : width(w), height(h) {}
  PictureSize Transposed() const { return {height, width}; }
  bool Empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

struct DecodeOptions {
  // The size the picture will be averaged down to: a JPEG at least twice
  // that size both ways is then decoded smaller by the decoder's own DCT
  // scaling (never below that size), several times faster for photos. The
  // picture keeps its full size as its original size.
  std::optional<PictureSize> atLeast;
  // Turn the picture as its file says (EXIF, HEIF transformations).
  bool autoOrient = true;
};

// A decoded picture, with what the user should know about it in the
// command line's words ("progressive JPEG lacks its last scans; ...").
struct DecodedPicture {
  SourcePicture picture;
  std::vector<std::string> warnings;
};

// The hinted format is tried first, then the format is recognised from the
// content. `name` (may be empty) helps to recognise formats without a
// signature, such as TGA. What it cannot be is said as an Error: not a
// picture, damaged or truncated, too large, unsupported variant.
Result<DecodedPicture> DecodePictureBytes(std::span<const std::uint8_t> bytes, FormatHint hint,
                                          const DecodeOptions& options,
                                          const std::string& name = {});

// Reads the file once (standard input for "-"), then decodes it: cannot
// open, and the errors above. The path's bytes are used as they are,
// whatever their encoding.
Result<DecodedPicture> DecodePictureFile(const std::filesystem::path& path, FormatHint hint,
                                         const DecodeOptions& options = {});

// The size to ask the JPEG decoder for so that its DCT scaling by 1/8, 1/4
// or 1/2 gives exactly that size, the smallest that covers `target` both
// ways; nullopt when none fits (the picture is decoded at full size).
std::optional<PictureSize> ReducedJpegSize(PictureSize full, PictureSize target);

// Whether a picture of this size is beyond what the program reads, and the
// error that says so.
bool TooLarge(PictureSize size);
Error TooLargeError(std::string detail);
// "W x H pixels".
std::string SizeText(PictureSize size);

// Every format the installed image plugins read, for "All files".
std::vector<std::string> ReadableFormats();

// Whether a file's name says it is a picture the program reads (bmp, jpg,
// png, heic, tga, ...): how a folder's pictures and a dropped file are told
// from the other files.
bool HasPictureExtension(const std::string& fileName);
// A file name's extension in small letters, without its dot ("" for none,
// or for a hidden file's name alone).
std::string ExtensionOf(const std::string& fileName);

}  // namespace glyphmill
