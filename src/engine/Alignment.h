#pragma once
// Where a picture placed at its own size ("Original") lines up best with the
// character cells: a line or an edge that falls across a cell costs a
// glyph's worth of detail, one moved a few pixels onto the cell's border
// costs none. The eight offsets a cell wide and high from the one given are
// each converted, and the one whose screen comes closest to the picture it
// was made from is kept.

#include "engine/Pipeline.h"

namespace glyphmill {

// Tries `options.offsets` plus 0 to 7 pixels each way (towards the
// picture's far side; towards its near side for a side smaller than the
// screen), brought into range, with the conversion `options` describes.
// The screen of least summed squared RGB difference from its placed picture
// wins; of equals, the first in row order (the smaller y, then x).
Offsets BestAlignment(const SourcePicture& source, const ConversionOptions& options,
                      const CharacterRom& rom);

}  // namespace glyphmill
