/*
 * Converts the palette to and from a file of four bytes per colour: red, green, blue and a fourth
 * that is written as zero and ignored on reading. Colour 1, for example, occupies bytes 4 to 7.
 * Loading reads no more than the palette's size, so longer files are accepted and their tail is
 * ignored.
 */
#include "core/PaletteFile.h"

#include "core/SafeFile.h"

namespace glyphmill {

std::array<std::uint8_t, kPaletteFileSize> EncodePaletteFile(const Palette& palette) {
  std::array<std::uint8_t, kPaletteFileSize> bytes{};
  for (int i = 0; i < kColourCount; ++i) {
    for (int channel = 1; channel <= 3; ++channel) {
      bytes[4 * i + channel - 1] = static_cast<std::uint8_t>(Channel(palette[i], channel));
    }
  }
  return bytes;
}

std::optional<Palette> DecodePaletteFile(std::span<const std::uint8_t> bytes) {
  // A short file is refused whole, so no caller gets a partly filled palette.
  if (bytes.size() < kPaletteFileSize) {
    return std::nullopt;
  }
  Palette palette{};
  for (int i = 0; i < kColourCount; ++i) {
    palette[i] = MakeColor(bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2]);
  }
  return palette;
}

bool SavePaletteFile(const std::filesystem::path& target, const Palette& palette,
                     std::string* reason) {
  return WriteFileAtomically(target, EncodePaletteFile(palette), reason);
}

std::optional<Palette> LoadPaletteFile(const std::filesystem::path& source) {
  const auto bytes = ReadFilePrefix(source, kPaletteFileSize);
  if (!bytes) {
    return std::nullopt;
  }
  return DecodePaletteFile(*bytes);
}

}  // namespace glyphmill
