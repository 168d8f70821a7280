#pragma once
// The 64-byte palette file: for each colour 0-15 its red, green and blue byte
// and a zero byte, which is ignored when reading.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "base/Error.h"
#include "engine/Colour.h"

namespace glyphmill {

inline constexpr std::size_t kPaletteFileSize = 64;

std::array<std::uint8_t, kPaletteFileSize> EncodePaletteFile(const Palette& palette);

// Reads the colours from the first 64 bytes; nullopt when there are fewer, as
// such a file does not define all 16 colours.
std::optional<Palette> DecodePaletteFile(std::span<const std::uint8_t> bytes);

Result<void> SavePaletteFile(const std::filesystem::path& target, const Palette& palette);
// The palette of a file; "cannot open" or "damaged or truncated" (fewer
// than 64 bytes) when there is none.
Result<Palette> LoadPaletteFile(const std::filesystem::path& source);

}  // namespace glyphmill
