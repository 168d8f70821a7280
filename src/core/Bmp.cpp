/*
 * Encodes a picture as an uncompressed bitmap by filling a zeroed buffer of the final size, header
 * first and pixels after it.
 */
#include "core/Bmp.h"

#include "core/SafeFile.h"

namespace glyphmill {
namespace {

// Writes into existing bytes and does not grow the vector, so offset + size must lie within it.
// The value 54 in four bytes becomes 36 00 00 00 in hexadecimal.
void PutLittleEndian(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value,
                     int size) {
  for (int i = 0; i < size; ++i) {
    bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp(const Picture& picture) {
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
  // Counts down because a positive height means that the bottom row is stored first. Rows need no
  // padding: 320 pixels of four bytes make 1280, already a multiple of four.
  for (int y = kScreenHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      PutLittleEndian(bytes, offset, picture.At(x, y), 4);  // blue, green, red, fourth byte
      offset += 4;
    }
  }
  return bytes;
}

bool SaveBmp(const std::filesystem::path& target, const Picture& picture, std::string* reason) {
  return WriteFileAtomically(target, EncodeBmp(picture), reason);
}

}  // namespace glyphmill
