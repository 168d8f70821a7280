/*
 * Converts a palette to and from a fixed block of four bytes per colour, and wraps both directions
 * with file access. Loading passes a read failure on unchanged and reports a short file as
 * damaged.
 */
#include "formats/PaletteFile.h"

#include "io/ReadFile.h"
#include "io/SafeFile.h"

namespace glyphmill {

std::array<std::uint8_t, kPaletteFileSize> EncodePaletteFile(const Palette& palette) {
  std::array<std::uint8_t, kPaletteFileSize> bytes{};
  for (int i = 0; i < kColourCount; ++i) {
    // Colour 15 fills bytes 60 to 62; the fourth byte of each group keeps the zero from the
    // initialiser.
    bytes[4 * i] = static_cast<std::uint8_t>(Red(palette[i]));
    bytes[4 * i + 1] = static_cast<std::uint8_t>(Green(palette[i]));
    bytes[4 * i + 2] = static_cast<std::uint8_t>(Blue(palette[i]));
  }
  return bytes;
}

std::optional<Palette> DecodePaletteFile(std::span<const std::uint8_t> bytes) {
  // Guards the fixed indexes below, which reach byte 62.
  if (bytes.size() < kPaletteFileSize) {
    return std::nullopt;
  }
  Palette palette{};
  for (int i = 0; i < kColourCount; ++i) {
    palette[i] = MakeColor(bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2]);
  }
  return palette;
}

Result<void> SavePaletteFile(const std::filesystem::path& target, const Palette& palette) {
  return WriteFileSafely(target, EncodePaletteFile(palette));
}

Result<Palette> LoadPaletteFile(const std::filesystem::path& source) {
  const auto bytes = ReadFileStart(source, kPaletteFileSize);
  if (!bytes) {
    return bytes.Failure();
  }
  const auto palette = DecodePaletteFile(*bytes);
  if (!palette) {
    return Error(ErrorKind::DamagedOrTruncated, "fewer than 64 bytes");
  }
  return *palette;
}

}  // namespace glyphmill
