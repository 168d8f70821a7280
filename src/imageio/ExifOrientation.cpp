/*
 * Walks a JPEG's segments up to the first scan or end marker and hands the first Exif payload to a
 * small TIFF reader, which searches one directory for the orientation tag. Each offset and length
 * from the file is tested against the bytes present before it is followed. Whatever does not add
 * up ends the search with nullopt, so callers cannot tell a damaged tag from an absent one.
 */
#include "imageio/ExifOrientation.h"

#include <cstring>

namespace glyphmill {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
constexpr std::uint16_t kSignedLong = 9;

// The TIFF structure inside the segment, in its own byte order.
class Tiff {
 public:
  explicit Tiff(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool Valid() const {
    // The size test must come first, as the byte order and the 42 are read without checks of their
    // own.
    return bytes_.size() >= 8 && (Big() || (bytes_[0] == 'I' && bytes_[1] == 'I')) && U16(2) == 42;
  }
  bool Fits(std::size_t at, std::size_t length) const {
    // Subtracting after the first test avoids at + length, which could wrap round for a huge
    // offset.
    return at <= bytes_.size() && length <= bytes_.size() - at;
  }
  // Reads unchecked: callers call Fits first for every offset taken from the file.
  std::uint32_t U16(std::size_t at) const {
    return Big() ? (std::uint32_t{bytes_[at]} << 8) | bytes_[at + 1]
                 : bytes_[at] | (std::uint32_t{bytes_[at + 1]} << 8);
  }
  std::uint32_t U32(std::size_t at) const {
    return Big() ? (U16(at) << 16) | U16(at + 2) : U16(at) | (U16(at + 2) << 16);
  }

 private:
  bool Big() const { return bytes_[0] == 'M' && bytes_[1] == 'M'; }
  std::span<const std::uint8_t> bytes_;
};

std::optional<int> OrientationInIfd0(std::span<const std::uint8_t> segment) {
  const Tiff tiff(segment);
  if (!tiff.Valid()) {
    return std::nullopt;
  }
  const std::size_t ifd = tiff.U32(4);
  if (!tiff.Fits(ifd, 2)) {
    return std::nullopt;
  }
  const std::size_t entries = tiff.U16(ifd);
  for (std::size_t i = 0; i < entries; ++i) {
    // A two-byte count precedes the 12-byte entries: with the directory at 8, entry 1 starts at
    // 22. Inside an entry the tag is at 0, the type at 2, the count at 4 and the value at 8.
    const std::size_t entry = ifd + 2 + 12 * i;
    if (!tiff.Fits(entry, 12)) {
      return std::nullopt;
    }
    if (tiff.U16(entry) != kOrientationTag) {
      continue;
    }
    const std::uint32_t type = tiff.U16(entry + 2);
    if (tiff.U32(entry + 4) != 1) {
      return std::nullopt;  // one value, or it is not an orientation
    }
    std::int64_t value = 0;
    // A SHORT fills only the first two bytes of the value field. Big-endian 00 06 00 00 is 6 here,
    // but would be 393216 if read as four bytes.
    if (type == kShort) {
      value = tiff.U16(entry + 8);
    } else if (type == kLong) {
      value = tiff.U32(entry + 8);
    } else if (type == kSignedLong) {
      value = static_cast<std::int32_t>(tiff.U32(entry + 8));
    } else {
      return std::nullopt;
    }
    if (value < 1 || value > 8) {
      return std::nullopt;
    }
    return static_cast<int>(value);
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> JpegExifOrientation(std::span<const std::uint8_t> jpeg) {
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) {
    return std::nullopt;
  }
  // The segments before the first scan; the Exif data comes first in them.
  std::size_t pos = 2;
  while (pos + 4 <= jpeg.size()) {
    if (jpeg[pos] != 0xFF) {
      return std::nullopt;
    }
    const std::uint8_t marker = jpeg[pos + 1];
    if (marker == 0xFF) {
      ++pos;  // a fill byte
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) {
      return std::nullopt;
    }
    const std::size_t length = (std::size_t{jpeg[pos + 2]} << 8) | jpeg[pos + 3];
    // The length counts its own two bytes, so less than 2 would make length - 2 below wrap round.
    // A length of 34 means 32 bytes of data and a step of 36 to the next marker.
    if (length < 2 || pos + 2 + length > jpeg.size()) {
      return std::nullopt;
    }
    const std::span<const std::uint8_t> data = jpeg.subspan(pos + 4, length - 2);
    if (marker == 0xE1 && data.size() >= 6 && std::memcmp(data.data(), "Exif\0\0", 6) == 0) {
      return OrientationInIfd0(data.subspan(6));
    }
    pos += 2 + length;
  }
  return std::nullopt;
}

}  // namespace glyphmill
