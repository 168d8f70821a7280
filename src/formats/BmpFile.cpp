/*
 * Encodes a picture as an uncompressed bitmap of fixed size and offers that encoding as three
 * output formats. The formats share EncodeBmp and the check LooksLikeOurBmp, and differ in which
 * picture of the saved screen they take: the output, the work picture or the input. Since the size
 * never varies, the whole buffer is allocated first and the fields are written into it by offset.
 */
#include "formats/BmpFile.h"

#include "formats/Signatures.h"
#include "formats/OutputFormat.h"

namespace glyphmill {
namespace {

// Writes the low `size` bytes of the value, lowest first: 256054 (0x3E836) in four bytes becomes
// 36 E8 03 00. The vector must already reach past offset + size, as nothing is appended, and size
// may be at most 4, the width of the value.
void PutLittleEndian(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value,
                     int size) {
  for (int i = 0; i < size; ++i) {
    bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// The exact size is what tells a cut-off file from a whole one; the header fields and pixels are
// not looked at.
bool LooksLikeOurBmp(std::span<const std::uint8_t> bytes) {
  return bytes.size() == kBmpFileSize && StartsWith(bytes, "BM");
}

// Gives the lambdas below a std::string to return instead of a bare character pointer.
std::string Suffix(const char* suffix) {
  return suffix;
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp(const Picture& picture) {
  // The 14-byte file header and the 40-byte info header; pixels follow at once, as there is no
  // colour table.
  constexpr std::uint32_t kPixelOffset = 54;
  constexpr std::uint32_t kImageSize = 4 * kScreenPixels;
  std::vector<std::uint8_t> bytes(kBmpFileSize, 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  PutLittleEndian(bytes, 2, kBmpFileSize, 4);
  PutLittleEndian(bytes, 10, kPixelOffset, 4);
  PutLittleEndian(bytes, 14, 40, 4);  // info header size
  PutLittleEndian(bytes, 18, kScreenWidth, 4);
  PutLittleEndian(bytes, 22, kScreenHeight, 4);  // positive: bottom row first
  PutLittleEndian(bytes, 26, 1, 2);              // planes
  PutLittleEndian(bytes, 28, 32, 2);             // bits per pixel
  PutLittleEndian(bytes, 34, kImageSize, 4);
  // Compression, resolution and colour counts stay 0.

  std::size_t offset = kPixelOffset;
  // Rows run from the bottom up to agree with the positive height above. No padding is needed,
  // since four-byte pixels already make each row a multiple of four.
  for (int y = kScreenHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // Blue, green, red, then the pixel's fourth byte.
      PutLittleEndian(bytes, offset, picture.At(x, y).value, 4);
      offset += 4;
    }
  }
  return bytes;
}

const OutputFormat& BmpFormat() {
  static const OutputFormat format{
      .id = "bmp",
      .title = "BMP",
      .valueName = "FILE",
      .help = "the converted screen as a 320 x 200 BMP",
      .picture = true,
      .choices = {{.rank = 5, .description = "BMP picture", .extensions = {"bmp"}}},
      .batchSuffix = [](const SaveSettings&) { return Suffix(".bmp"); },
      .encode = [](const SavedScreen& saved, const SaveSettings&) -> Result<Bytes> {
        return EncodeBmp(saved.output);
      },
      .looksWhole = LooksLikeOurBmp,
  };
  return format;
}

// Unlike BmpFormat it sets no choices, and its longer suffix keeps its batch files apart from the
// ".bmp" ones.
const OutputFormat& WorkBmpFormat() {
  static const OutputFormat format{
      .id = "work-bmp",
      .title = "BMP of the work picture",
      .valueName = "FILE",
      .help =
          "the picture after colour reduction (classic) or the placed full-colour picture that "
          "was matched (best), as BMP",
      .picture = true,
      .batchSuffix = [](const SaveSettings&) { return Suffix(".work.bmp"); },
      .encode = [](const SavedScreen& saved, const SaveSettings&) -> Result<Bytes> {
        return EncodeBmp(saved.work);
      },
      .looksWhole = LooksLikeOurBmp,
  };
  return format;
}

const OutputFormat& InputBmpFormat() {
  static const OutputFormat format{
      .id = "input-bmp",
      .title = "BMP of the input picture",
      .valueName = "FILE",
      .help = "the placed 320 x 200 input picture, as BMP",
      .picture = true,
      .batchSuffix = [](const SaveSettings&) { return Suffix(".input.bmp"); },
      .encode = [](const SavedScreen& saved, const SaveSettings&) -> Result<Bytes> {
        return EncodeBmp(saved.input);
      },
      .looksWhole = LooksLikeOurBmp,
  };
  return format;
}

}  // namespace glyphmill
