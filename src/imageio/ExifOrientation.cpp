/*
 * Reads the orientation tag in two independent ways. One walks a JPEG's segments to the first Exif
 * one and looks through its first IFD, checking bounds before it reads. The other takes Exif data
 * already gathered and follows a chain of IFDs through a stream that gives 0 for missing bytes and
 * remembers that it ran out. Both accept values 1-8, but the first reports failure as nullopt, the
 * second as -1 or 0.
 */
#include "imageio/ExifOrientation.h"

#include <algorithm>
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

  // The size is tested first because Big() and U16() index the bytes unchecked; nothing else may
  // be read before this has returned true.
  bool Valid() const {
    return bytes_.size() >= 8 && (Big() || (bytes_[0] == 'I' && bytes_[1] == 'I')) && U16(2) == 42;
  }
  // Written as a subtraction so that a huge offset from the file cannot wrap the sum around and
  // pass.
  bool Fits(std::size_t at, std::size_t length) const {
    return at <= bytes_.size() && length <= bytes_.size() - at;
  }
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
    // An IFD is a two-byte count and then 12-byte entries: tag at 0, type at 2, count at 4, value
    // at 8. In an IFD at 8, entry 2 starts at 8 + 2 + 24 = 34.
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
    // A SHORT fills the first two of the four value bytes in either byte order. Read as a LONG, a
    // big-endian 6 would come out as 0x00060000 and fail the range check.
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

// The data read as QtGui's data stream reads it: values in the byte order
// set, a value the data does not hold all of read as 0, and from then on
// the stream is past its end.
class QtStream {
 public:
  explicit QtStream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  void SetLittleEndian() { little_ = true; }
  bool Ok() const { return ok_; }
  std::size_t Position() const { return pos_; }
  void Seek(std::size_t pos) { pos_ = pos; }

  // A short read still uses up the bytes that are left, and ok_ stays false from then on, even
  // after a Seek.
  std::uint32_t Read(int size) {
    const std::size_t want = static_cast<std::size_t>(size);
    const std::size_t got = std::min(want, bytes_.size() - std::min(pos_, bytes_.size()));
    const std::span<const std::uint8_t> value = bytes_.subspan(std::min(pos_, bytes_.size()), got);
    pos_ += got;
    if (got != want) {
      ok_ = false;
      return 0;
    }
    std::uint32_t result = 0;
    for (std::size_t i = 0; i < want; ++i) {
      const std::uint8_t byte = little_ ? value[want - 1 - i] : value[i];
      result = (result << 8) | byte;
    }
    return result;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  bool little_ = false;
  bool ok_ = true;
};

}  // namespace

int QtExifOrientation(std::span<const std::uint8_t> exif) {
  constexpr int kMostIfds = 10;
  // Offsets in the data count from behind these six bytes, stream positions from their start, so
  // the two differ by 6 wherever they meet.
  constexpr std::int64_t kHeader = 6;  // "Exif\0\0"
  if (exif.size() < 6 || std::memcmp(exif.data(), "Exif\0\0", 6) != 0) {
    return -1;
  }
  QtStream stream(exif);
  stream.Seek(6);
  const std::uint32_t order = stream.Read(2);
  if (order == 0x4949) {
    stream.SetLittleEndian();
  } else if (order != 0x4D4D) {
    return -1;
  }
  if (stream.Read(2) != 0x2A) {
    return -1;
  }
  std::uint32_t offset = stream.Read(4);
  const auto size = static_cast<std::int64_t>(exif.size());
  for (int n = 0; n < kMostIfds; ++n) {
    // After the header the position is 14, so an IFD at offset 8 gives 8 - (14 - 6) = 0 and no
    // seek. A negative skip is refused, so the chain can only run forwards.
    const std::int64_t skip =
        std::int64_t{offset} - (static_cast<std::int64_t>(stream.Position()) - kHeader);
    if (skip < 0 || std::int64_t{offset} + kHeader >= size) {
      return -1;  // backwards, or beyond the data
    }
    if (skip != 0) {
      stream.Seek(static_cast<std::size_t>(offset + kHeader));
    }
    // The stream's state is tested for each entry, so a large count in cut-off data ends soon
    // after the bytes do.
    for (std::uint32_t entries = stream.Read(2); entries > 0 && stream.Ok(); --entries) {
      const std::uint32_t tag = stream.Read(2);
      const std::uint32_t type = stream.Read(2);
      const std::uint32_t components = stream.Read(4);
      // The value is taken as two bytes and the other two are passed over, which suits a SHORT,
      // the one type accepted below.
      const std::uint32_t value = stream.Read(2);
      stream.Read(2);
      if (tag == kOrientationTag) {
        if (components != 1 || type != kShort || value < 1 || value > 8) {
          return -1;
        }
        return static_cast<int>(value);
      }
    }
    offset = stream.Read(4);
    // This comes before the test for 0, because a read past the end also gives 0 and would pass
    // for a proper end of the chain.
    if (!stream.Ok()) {
      return -1;
    }
    if (offset == 0) {
      return 0;
    }
  }
  return -1;
}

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
    // The length counts its own two bytes but not the marker. For a segment at 2 with length 16,
    // the data is the 14 bytes from 6 and the next marker is at 20.
    const std::size_t length = (std::size_t{jpeg[pos + 2]} << 8) | jpeg[pos + 3];
    if (length < 2 || pos + 2 + length > jpeg.size()) {
      return std::nullopt;
    }
    const std::span<const std::uint8_t> data = jpeg.subspan(pos + 4, length - 2);
    if (marker == 0xE1 && data.size() >= 6 && std::memcmp(data.data(), "Exif\0\0", 6) == 0) {
      // The first Exif segment decides, even when it holds no usable orientation; an APP1 segment
      // with other data is passed over.
      return OrientationInIfd0(data.subspan(6));
    }
    pos += 2 + length;
  }
  return std::nullopt;
}

}  // namespace glyphmill
