#include "imageio/PictureStructure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/Placement.h"
#include "imageio/ImageDecoder.h"

namespace glyphmill {
namespace {

StructureVerdict Refused(ErrorKind kind, std::string detail) {
  return {Error(kind, std::move(detail))};
}

StructureVerdict Truncated(std::string detail) {
  return Refused(ErrorKind::DamagedOrTruncated, std::move(detail));
}

StructureVerdict Damaged(std::string detail) {
  return Refused(ErrorKind::DamagedOrTruncated, std::move(detail));
}

std::uint32_t Big16(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 8) | b[at + 1];
}

std::uint32_t Big32(std::span<const std::uint8_t> b, std::size_t at) {
  return (Big16(b, at) << 16) | Big16(b, at + 2);
}

std::uint32_t Little16(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | (std::uint32_t{b[at + 1]} << 8);
}

std::uint32_t Little32(std::span<const std::uint8_t> b, std::size_t at) {
  return Little16(b, at) | (Little16(b, at + 2) << 16);
}

bool StartsWith(std::span<const std::uint8_t> bytes, const char* magic, std::size_t length) {
  return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
}

bool TooLarge(std::uint64_t width, std::uint64_t height) {
  return width > kMaxPictureWidth || height > kMaxPictureHeight;
}

StructureVerdict TooLargeVerdict(std::uint64_t width, std::uint64_t height) {
  return Refused(ErrorKind::TooLarge,
                 std::to_string(width) + " x " + std::to_string(height) + " pixels");
}

bool IsStartOfFrame(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Data sub-blocks from `pos` up to their empty terminator; the position after
// it, or 0 when the data ends first.
std::size_t SkipSubBlocks(std::span<const std::uint8_t> bytes, std::size_t pos) {
  while (pos < bytes.size()) {
    const std::size_t length = bytes[pos];
    if (length == 0) {
      return pos + 1;
    }
    pos += length + 1;
  }
  return 0;
}

// A JPEG's frame as its header (SOF) declares it, and how far its scans
// bring each coefficient of each component: in a progressive frame a first
// scan of a band codes it down to bit Al, each refinement one bit further;
// the picture is whole when every coefficient of every component reaches
// bit 0.
class JpegFrame {
 public:
  // The frame header's data: precision, height, width, then the components.
  void Declare(std::uint8_t marker, std::span<const std::uint8_t> data) {
    progressive_ = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
    arithmetic_ = marker >= 0xC9;
    components_.clear();
    if (data.size() < 6) {
      return;
    }
    height_ = Big16(data, 1);
    width_ = Big16(data, 3);
    const std::size_t count = data[5];
    for (std::size_t i = 0; i < count && 6 + 3 * i + 2 < data.size(); ++i) {
      const std::uint8_t sampling = data[7 + 3 * i];
      components_.push_back({data[6 + 3 * i], sampling >> 4, sampling & 15, {}});
      components_.back().bit.fill(kNotCoded);
    }
  }
  // A scan header's data: its components, then Ss, Se and Ah/Al.
  void Scan(std::span<const std::uint8_t> data) {
    if (data.empty()) {
      return;
    }
    const std::size_t count = data[0];
    if (data.size() < 1 + 2 * count + 3) {
      return;
    }
    const std::size_t first = data[1 + 2 * count];
    const std::size_t last = std::min<std::size_t>(data[2 + 2 * count], 63);
    const int low = data[3 + 2 * count] & 0x0F;
    for (std::size_t i = 0; i < count; ++i) {
      for (Component& component : components_) {
        if (component.id != data[1 + 2 * i]) {
          continue;
        }
        for (std::size_t k = first; k <= last; ++k) {
          component.bit[k] = std::min<int>(component.bit[k], low);
        }
      }
    }
  }
  bool Blurred() const {
    if (!progressive_) {
      return false;
    }
    for (const Component& component : components_) {
      for (const int bit : component.bit) {
        if (bit != 0) {
          return true;
        }
      }
    }
    return false;
  }
  // The least data that can hold the frame's picture: Huffman coding spends
  // at least one bit on every 8 x 8 block of every component (its DC
  // difference). Arithmetic coding has no such floor.
  std::uint64_t MinimumBytes() const {
    if (arithmetic_ || components_.empty()) {
      return 0;
    }
    int widest = 1;
    int tallest = 1;
    for (const Component& component : components_) {
      widest = std::max(widest, component.across);
      tallest = std::max(tallest, component.down);
    }
    std::uint64_t blocks = 0;
    for (const Component& component : components_) {
      const std::uint64_t columns =
          (width_ * static_cast<std::uint64_t>(component.across) + widest - 1) / widest;
      const std::uint64_t rows =
          (height_ * static_cast<std::uint64_t>(component.down) + tallest - 1) / tallest;
      blocks += (columns + 7) / 8 * ((rows + 7) / 8);
    }
    return blocks / 8;
  }
  std::uint64_t Width() const { return width_; }
  std::uint64_t Height() const { return height_; }

 private:
  static constexpr int kNotCoded = 99;
  struct Component {
    std::uint8_t id;
    int across;
    int down;
    std::array<int, 64> bit;
  };
  bool progressive_ = false;
  bool arithmetic_ = false;
  std::uint64_t width_ = 0;
  std::uint64_t height_ = 0;
  std::vector<Component> components_;
};

// The LZW data of a GIF picture: the sum of its sub-blocks' lengths.
std::uint64_t LzwBytes(std::span<const std::uint8_t> bytes, std::size_t pos) {
  std::uint64_t total = 0;
  while (pos < bytes.size() && bytes[pos] != 0) {
    total += bytes[pos];
    pos += bytes[pos] + 1u;
  }
  return total;
}

// The least LZW data that can give `pixels` pixels: each code stands for a
// string at most one longer than the code before it (the table grows by one
// string at a time) and never longer than the table's 4096 entries, and
// takes at least the minimum code size plus one bits.
std::uint64_t MinimumLzwBytes(std::uint64_t pixels, std::uint8_t minimumCodeSize) {
  constexpr std::uint64_t kLongest = 4096;
  std::uint64_t codes = 0;
  if (pixels <= kLongest * (kLongest + 1) / 2) {
    // The smallest c with c (c + 1) / 2 >= pixels.
    codes = static_cast<std::uint64_t>((std::sqrt(8.0 * static_cast<double>(pixels) + 1) - 1) / 2);
    while (codes * (codes + 1) / 2 < pixels) {
      ++codes;
    }
    while (codes > 0 && (codes - 1) * codes / 2 >= pixels) {
      --codes;
    }
  } else {
    codes = kLongest + (pixels - kLongest * (kLongest + 1) / 2 + kLongest - 1) / kLongest;
  }
  const std::uint64_t bits = std::min<std::uint64_t>(minimumCodeSize, 11) + 1;
  return codes * bits / 8;
}

}  // namespace

StructureVerdict CheckJpeg(std::span<const std::uint8_t> bytes) {
  std::size_t pos = 2;  // after the start marker
  std::uint64_t pixels = 0;
  JpegFrame frame;
  // The segments before the first scan, each with its length.
  for (;;) {
    while (pos < bytes.size() && bytes[pos] == 0xFF && pos + 1 < bytes.size() &&
           bytes[pos + 1] == 0xFF) {
      ++pos;  // fill bytes
    }
    if (pos + 1 >= bytes.size()) {
      return Truncated("the JPEG data ends in its header");
    }
    if (bytes[pos] != 0xFF) {
      return Damaged("the JPEG header is damaged");
    }
    const std::uint8_t marker = bytes[pos + 1];
    pos += 2;
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      continue;  // markers without a length
    }
    if (marker == 0xD9) {
      return Damaged("the JPEG file holds no picture data");
    }
    if (pos + 2 > bytes.size()) {
      return Truncated("the JPEG data ends in its header");
    }
    const std::size_t length = Big16(bytes, pos);
    if (length < 2 || pos + length > bytes.size()) {
      return Truncated("the JPEG data ends in its header");
    }
    if (IsStartOfFrame(marker) && length >= 7) {
      const std::uint64_t height = Big16(bytes, pos + 3);
      const std::uint64_t width = Big16(bytes, pos + 5);
      if (TooLarge(width, height)) {
        return TooLargeVerdict(width, height);
      }
      pixels = width * height;
      frame.Declare(marker, bytes.subspan(pos + 2, length - 2));
    }
    if (marker == 0xDA) {
      frame.Scan(bytes.subspan(pos + 2, length - 2));
    }
    pos += length;
    if (marker == 0xDA) {
      break;  // the first scan's data follows
    }
  }
  // The entropy-coded data and the segments between progressive scans, up
  // to the end marker.
  std::uint64_t scans = 1;
  while (pos + 1 < bytes.size()) {
    if (bytes[pos] != 0xFF) {
      ++pos;
      continue;
    }
    const std::uint8_t marker = bytes[pos + 1];
    if (marker == 0x00 || marker == 0xFF || (marker >= 0xD0 && marker <= 0xD7)) {
      pos += marker == 0xFF ? 1 : 2;  // stuffed byte, fill byte or restart marker
      continue;
    }
    if (marker == 0xD9) {
      // A header that claims far more pixels than the file holds data for
      // (a few hundred bytes claiming 11000 x 11000) would make the decoder
      // allocate and paint all of them.
      if (bytes.size() < frame.MinimumBytes()) {
        return Truncated("the JPEG data cannot fill its " + std::to_string(frame.Width()) + " x " +
                         std::to_string(frame.Height()) + " pixels");
      }
      return frame.Blurred() ? StructureVerdict{std::nullopt, kBlurredJpegWarning}
                             : StructureVerdict{};
    }
    pos += 2;
    if (pos + 2 > bytes.size()) {
      break;
    }
    const std::size_t length = Big16(bytes, pos);
    if (length < 2) {
      return Damaged("the JPEG data is damaged");
    }
    if (marker == 0xDA) {
      if (pos + length <= bytes.size()) {
        frame.Scan(bytes.subspan(pos + 2, length - 2));
      }
      ++scans;
      if (static_cast<double>(scans) * static_cast<double>(pixels) > kMaxJpegPixelScans) {
        return Refused(ErrorKind::TooLarge, "more than " + std::to_string(scans - 1) +
                                                " scans over " + std::to_string(pixels) +
                                                " pixels");
      }
    }
    pos += length;
  }
  return Truncated("the JPEG data ends before its end marker");
}

StructureVerdict CheckGif(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 13) {
    return Truncated("the GIF data ends in its header");
  }
  std::size_t pos = 13;
  if (bytes[10] & 0x80) {
    pos += 3u * (2u << (bytes[10] & 0x07));  // the global colour table
  }
  while (pos < bytes.size()) {
    const std::uint8_t block = bytes[pos];
    if (block == 0x21) {  // an extension
      if (pos + 2 > bytes.size()) {
        break;
      }
      pos = SkipSubBlocks(bytes, pos + 2);
      if (pos == 0) {
        break;
      }
    } else if (block == 0x2C) {  // the first image: its data must be whole
      if (pos + 10 > bytes.size()) {
        break;
      }
      // An image of no pixels still makes the decoder paint its whole
      // canvas, which a frame placed far out stretches to a hundred
      // megapixels of background from a file of seventy bytes.
      if (Little16(bytes, pos + 5) == 0 || Little16(bytes, pos + 7) == 0) {
        return Damaged("the GIF picture has no pixels");
      }
      const std::uint64_t width = Little16(bytes, pos + 5);
      const std::uint64_t height = Little16(bytes, pos + 7);
      const std::uint8_t flags = bytes[pos + 9];
      pos += 10;
      if (flags & 0x80) {
        pos += 3u * (2u << (flags & 0x07));  // its own colour table
      }
      if (pos + 1 > bytes.size() || SkipSubBlocks(bytes, pos + 1) == 0) {
        break;
      }
      // The decoder paints the whole logical screen: a tiny picture on a
      // screen of a hundred megapixels is a bomb, not a picture.
      const std::uint64_t screen = std::uint64_t{Little16(bytes, 6)} * Little16(bytes, 8);
      if (screen > kGifScreenPixelsAlone && screen / 64 > width * height) {
        return Refused(ErrorKind::TooLarge,
                       "a GIF screen of " + std::to_string(Little16(bytes, 6)) + " x " +
                           std::to_string(Little16(bytes, 8)) + " pixels for a " +
                           std::to_string(width) + " x " + std::to_string(height) + " picture");
      }
      if (LzwBytes(bytes, pos + 1) < MinimumLzwBytes(width * height, bytes[pos])) {
        return Truncated("the GIF data cannot fill its first picture of " + std::to_string(width) +
                         " x " + std::to_string(height) + " pixels");
      }
      return {};
    } else if (block == 0x3B) {
      return Damaged("the GIF file holds no picture");
    } else {
      return Damaged("the GIF data is damaged");
    }
  }
  return Truncated("the GIF data ends before its first picture does");
}

StructureVerdict CheckPng(std::span<const std::uint8_t> bytes) {
  std::size_t pos = 8;
  bool data = false;
  while (pos + 8 <= bytes.size()) {
    const std::uint64_t length = Big32(bytes, pos);
    if (pos + 12 + length > bytes.size()) {
      break;
    }
    const bool end = std::memcmp(bytes.data() + pos + 4, "IEND", 4) == 0;
    data = data || std::memcmp(bytes.data() + pos + 4, "IDAT", 4) == 0;
    pos += 12 + length;
    if (end) {
      return data ? StructureVerdict{} : Damaged("no PNG picture data");
    }
  }
  return Truncated("the PNG data ends before its end chunk");
}

StructureVerdict CheckBmp(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 34) {
    return Truncated("the BMP data ends in its header");
  }
  const std::uint32_t offset = Little32(bytes, 10);
  const std::uint32_t header = Little32(bytes, 14);
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t bits = 0;
  std::uint32_t compression = 0;
  if (header == 12) {
    // OS/2 1.x: 16-bit sizes, no compression.
    width = static_cast<std::int32_t>(Little16(bytes, 18));
    height = static_cast<std::int32_t>(Little16(bytes, 20));
    bits = Little16(bytes, 24);
  } else if (header >= 16) {
    // Windows (40 bytes and up) and OS/2 2.x (16 to 64 bytes, which may end
    // before the compression field: none then).
    width = static_cast<std::int32_t>(Little32(bytes, 18));
    height = static_cast<std::int32_t>(Little32(bytes, 22));
    bits = Little16(bytes, 28);
    compression = header >= 20 ? Little32(bytes, 30) : 0;
    if (header < 40 && compression > 2) {
      return {};  // OS/2's Huffman and 24-bit run lengths: left to the decoder
    }
  } else {
    return Damaged("the BMP header is damaged");
  }
  const std::uint64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
  if (width > 0 && TooLarge(static_cast<std::uint64_t>(width), rows)) {
    return TooLargeVerdict(static_cast<std::uint64_t>(width), rows);
  }
  if (compression == 4 || compression == 5) {
    return Refused(ErrorKind::UnsupportedVariant, "a BMP holding JPEG or PNG data");
  }
  if (width <= 0 || height == 0 || offset > bytes.size()) {
    return Truncated("the BMP data ends before its pixels");
  }
  if (compression == 0 || compression == 3 || compression == 6) {  // rows of pixels
    const std::uint64_t stride =
        (std::uint64_t{static_cast<std::uint32_t>(width)} * bits + 31) / 32 * 4;
    if (offset + stride * rows > bytes.size()) {
      return Truncated("the BMP data ends before its last row");
    }
    return {};
  }
  if (compression == 1 || compression == 2) {  // RLE8, RLE4: up to the end of the bitmap
    std::size_t pos = offset;
    while (pos + 2 <= bytes.size()) {
      const std::uint8_t count = bytes[pos];
      const std::uint8_t value = bytes[pos + 1];
      pos += 2;
      if (count > 0) {
        continue;  // a run
      }
      if (value == 1) {
        return {};  // the end of the bitmap
      }
      if (value == 2) {
        pos += 2;  // a move
      } else if (value > 2) {
        const std::size_t literal = compression == 1 ? value : (value + 1u) / 2;
        pos += literal + (literal & 1);  // pixels stored as they are, padded to words
      }
    }
    return Truncated("the BMP data ends before its end marker");
  }
  return {};
}

StructureVerdict CheckTga(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 18) {
    return Truncated("the TGA data ends in its header");
  }
  const std::uint8_t mapType = bytes[1];
  const std::uint8_t type = bytes[2];
  const std::uint64_t mapBytes = mapType == 1 ? Little16(bytes, 5) * ((bytes[7] + 7u) / 8) : 0;
  const std::uint64_t width = Little16(bytes, 12);
  const std::uint64_t height = Little16(bytes, 14);
  const std::uint64_t depth = (bytes[16] + 7u) / 8;
  std::uint64_t pos = 18 + bytes[0] + mapBytes;
  const std::uint64_t pixels = width * height;
  if (type >= 1 && type <= 3) {
    return pos + pixels * depth <= bytes.size() ? StructureVerdict{}
                                                : Truncated("the TGA data ends before its pixels");
  }
  if (type >= 9 && type <= 11) {
    // Run-length packets, each of up to 128 pixels, up to the last pixel.
    for (std::uint64_t done = 0; done < pixels;) {
      if (pos >= bytes.size()) {
        return Truncated("the TGA data ends before its pixels");
      }
      const std::uint8_t header = bytes[pos++];
      const std::uint64_t count = (header & 0x7Fu) + 1;
      pos += header & 0x80 ? depth : count * depth;
      done += count;
    }
    if (pos > bytes.size()) {
      return Truncated("the TGA data ends before its pixels");
    }
  }
  return {};
}

// An extended WebP's canvas, which every frame is laid on, is its size:
// checked as any picture's before the reader allocates it.
StructureVerdict CheckWebp(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 30 || std::memcmp(bytes.data() + 12, "VP8X", 4) != 0) {
    return {};
  }
  // Three bytes each: the height's are the header's last.
  const auto little24 = [&bytes](std::size_t at) {
    return Little16(bytes, at) | (std::uint64_t{bytes[at + 2]} << 16);
  };
  const std::uint64_t width = 1 + little24(24);
  const std::uint64_t height = 1 + little24(27);
  if (TooLarge(width, height) || width * height > static_cast<std::uint64_t>(kMaxPixels)) {
    return TooLargeVerdict(width, height);
  }
  return {};
}

StructureVerdict CheckStructure(std::span<const std::uint8_t> bytes) {
  if (StartsWith(bytes, "\xFF\xD8\xFF", 3)) {
    return CheckJpeg(bytes);
  }
  if (StartsWith(bytes, "GIF87a", 6) || StartsWith(bytes, "GIF89a", 6)) {
    return CheckGif(bytes);
  }
  if (StartsWith(bytes, "\x89PNG\r\n\x1a\n", 8)) {
    return CheckPng(bytes);
  }
  if (StartsWith(bytes, "BM", 2)) {
    return CheckBmp(bytes);
  }
  if (StartsWith(bytes, "RIFF", 4) && bytes.size() >= 12 &&
      std::memcmp(bytes.data() + 8, "WEBP", 4) == 0) {
    return CheckWebp(bytes);
  }
  return {};
}

std::optional<Error> JpegEndedEarly(const std::vector<std::string>& messages) {
  for (const std::string& message : messages) {
    if (message.find("premature end of data segment") != std::string::npos ||
        message.find("Premature end of JPEG file") != std::string::npos) {
      return Error(ErrorKind::DamagedOrTruncated, "the JPEG data ends early (" + message + ")");
    }
  }
  return std::nullopt;
}

}  // namespace glyphmill
