#pragma once
// Decodes picture files with QtGui's image reader into the engine's plain
// source picture, together with the colour that fills what the picture does
// not cover.

#include <QSize>
#include <QString>
#include <optional>

#include "core/Placement.h"

namespace glyphmill {

// The filter position of the open dialog: 0 BMP, 1 JPEG, 2 GIF, 3 any format.
enum class FormatHint { Bmp = 0, Jpeg = 1, Gif = 2, Any = 3 };

// The reader refuses pictures that would need more memory than this.
inline constexpr int kDecodeAllocationLimitMb = 512;

// The hinted format is tried first, then the format is recognised from the
// content. nullopt when the file cannot be opened or decoded, or is larger
// than the offsets or the allocation limit allow.
//
// `atLeast`, when given, is the size the picture will be averaged down to:
// a JPEG at least twice that size both ways is then decoded smaller by the
// decoder's own DCT scaling (never below that size), which is several times
// faster for photos. The picture keeps its full size as its original size.
std::optional<SourcePicture> DecodePicture(const QString& path, FormatHint hint,
                                           std::optional<QSize> atLeast = std::nullopt);

// The size to ask the JPEG decoder for so that its M/8 DCT scaling gives
// exactly that size, at least twice `target` both ways; nullopt when no
// reduction fits (the picture is decoded at full size).
std::optional<QSize> ReducedJpegSize(QSize full, QSize target);

// Every format the installed image plugins read, for "All files".
QStringList ReadableFormats();

}  // namespace glyphmill
