/*
 * Copies a BMP whose info header is 56 bytes long into a new buffer, puts 52 more header bytes
 * behind that header, and writes again the file size, pixel offset and header length.
 */
#include "imageio/BmpV3Header.h"

#include <algorithm>

namespace glyphmill {

std::optional<std::vector<std::uint8_t>> WidenBmpV3Header(std::span<const std::uint8_t> bytes) {
  const auto little32 = [&bytes](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
      v = (v << 8) | bytes[at + static_cast<std::size_t>(i)];
    }
    return v;
  };
  constexpr std::size_t kOldEnd = 14 + 56;
  if (bytes.size() < kOldEnd || bytes[0] != 'B' || bytes[1] != 'M' || little32(14) != 56) {
    return std::nullopt;
  }
  const std::uint32_t offset = little32(10);
  // The pixels must start behind the old header and no later than the file's end, because the
  // offset is moved along with them below.
  if (offset < kOldEnd || offset > bytes.size()) {
    return std::nullopt;
  }
  constexpr std::size_t kAdded = 108 - 56;  // colour space type, end points, gammas
  std::vector<std::uint8_t> wide(bytes.begin(), bytes.begin() + kOldEnd);
  const std::uint8_t space[4] = {'B', 'G', 'R', 's'};  // 'sRGB', stored little-endian
  wide.insert(wide.end(), space, space + 4);
  // With sRGB as the colour space the end points and gammas are not used, so zeros fill them.
  wide.resize(kOldEnd + kAdded, 0);
  wide.insert(wide.end(), bytes.begin() + kOldEnd, bytes.end());
  const auto put32 = [&wide](std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) {
      wide[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
    }
  };
  put32(2, static_cast<std::uint32_t>(wide.size()));
  // Pixels that started at 70 now start at 122.
  put32(10, offset + static_cast<std::uint32_t>(kAdded));
  put32(14, 108);
  return wide;
}

}  // namespace glyphmill
