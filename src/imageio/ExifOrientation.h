#pragma once
// The orientation a photo's EXIF data asks for (tag 0x0112 in IFD0 of a
// JPEG's APP1 "Exif" segment), read from the bytes. QtGui's reader honours
// the tag only when it is stored as a SHORT; cameras and editors also store
// it as a LONG or an SLONG, and those photos must come out upright too.
// Plain byte parsing, no Qt.

#include <cstdint>
#include <optional>
#include <span>

namespace glyphmill {

// The orientation 1-8 (1 upright, 6 turn 90 degrees clockwise, ...) stored
// as SHORT, LONG or SLONG in either byte order; nullopt when the JPEG has
// none or an unusable one.
std::optional<int> JpegExifOrientation(std::span<const std::uint8_t> jpeg);

// The orientation QtGui's JPEG reader finds in the data of a JPEG's APP1
// segments, one after the other as it gathers them: 1-8, 0 when the first
// IFDs hold none, -1 when the data is not what it expects (its stream reads
// past the end as zeros). The program's own JPEG reader turns its photos by
// this first, as QtGui's does, so that both give the same pictures.
int QtExifOrientation(std::span<const std::uint8_t> exif);

}  // namespace glyphmill
