#pragma once
// Which glyphs the best match may put on the screen: artists often keep
// letters and digits out of a picture (they read as text, not as shape), or
// keep to a house set of blocks and lines. The space (code 32) is always
// allowed, so every cell has a choice.

#include <optional>
#include <string>
#include <string_view>

#include "base/Error.h"
#include "engine/Charset.h"

namespace glyphmill {

// Whether a mask leaves a search anything but blank cells: a glyph other
// than the space (32) and the shifted space (96), both without a pixel.
inline bool LeavesAGlyph(GlyphMask mask) {
  return mask.reset(kSpaceCode).reset(96).any();
}

// The glyphs of the set that are not text: every code but the letters
// (1-26; in the lower set also the capitals 65-90), the digits and the
// punctuation (0, 27-31 and 33-63), and the reverse of each of those
// (the code plus 128).
GlyphMask GraphicsGlyphs(CharacterSet set);

// Screen codes and ranges, "0-63,96" (spaces and line ends also separate
// them; a '#' starts a comment to the end of its line), or why the text is
// not such a list.
Result<GlyphMask> ParseCodeList(std::string_view text);

// The mask as such a list, ranges joined: "0-31,33-63".
std::string CodeListOf(const GlyphMask& mask);

}  // namespace glyphmill
