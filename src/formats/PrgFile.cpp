/*
 * Lays a screen out as a C64 file of fixed size and offers that layout as an output format. The
 * entry's encode copies EncodePrg's array into a vector, and looksWhole accepts a file by its
 * exact size and load address alone.
 */
#include "formats/PrgFile.h"

#include "formats/Signatures.h"
#include "formats/OutputFormat.h"

namespace glyphmill {

// A byte for address A sits at offset A - $3C00 + 2, the 2 being the load address: $4000 gives
// 1024 + 2 = 1026.
std::array<std::uint8_t, kPrgSize> EncodePrg(const C64PetsciiImage& screen) {
  // Zero-filled first, because nothing below writes offsets 1004 to 1025.
  std::array<std::uint8_t, kPrgSize> bytes{};
  bytes[0] = 0x00;  // load address $3C00, low byte first
  bytes[1] = 0x3C;
  bytes[1002] = screen.Background().value;  // $D021
  bytes[1003] = D018Value(screen.Set());    // $D018
  for (int i = 0; i < kScreenCells; ++i) {
    bytes[2 + static_cast<std::size_t>(i)] = screen.Colour(i).value;
    bytes[1026 + static_cast<std::size_t>(i)] = screen.Code(i).value;
  }
  return bytes;
}

const OutputFormat& DataPrgFormat() {
  static const OutputFormat format{
      .id = "prg",
      .title = "PRG of the screen's data",
      .valueName = "FILE",
      .help = "C64 program file of the screen's data, loads at $3C00",
      .picture = true,
      .choices = {{.rank = 1,
                   .description = "C64 screen data at $3C00",
                   .extensions = {"prg", "bin"}}},
      .batchSuffix = [](const SaveSettings&) { return std::string(".prg"); },
      .encode = [](const SavedScreen& saved, const SaveSettings&) -> Result<Bytes> {
        const auto prg = EncodePrg(saved.screen);
        return std::vector<std::uint8_t>(prg.begin(), prg.end());
      },
      .looksWhole =
          [](std::span<const std::uint8_t> bytes) {
            // "<" is 0x3C, so these two bytes are the load address.
            return bytes.size() == kPrgSize && StartsWith(bytes, std::string_view("\0<", 2));
          },
  };
  return format;
}

}  // namespace glyphmill
