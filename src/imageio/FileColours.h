#pragma once
// Colours that a picture file records in its own header but that QtGui's
// reader does not report: it decodes a GIF to ARGB32 without its colour
// table, so neither the transparent index's colour nor the background colour
// can be asked for, and it ignores a PNG's bKGD chunk.

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace glyphmill {

// The fill colour the file asks for, as pixel form 0x00RRGGBB: for a palette
// picture with a transparent index, that index's colour; otherwise the
// background colour it records; nullopt when it records neither.
std::optional<std::uint32_t> RecordedFillColour(const QByteArray& file);

}  // namespace glyphmill
