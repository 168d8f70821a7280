#pragma once
// The smooth placement: each preview pixel is the average of every source
// pixel it covers, weighted by how much of it it covers, in linear light, so
// a large photo keeps its detail without the aliasing of nearest pixels.

#include "engine/Placement.h"

namespace glyphmill {

// As Redraw, but "200 * 320" (stretched or keeping the aspect ratio) averages
// the covered area instead of taking the nearest pixel. "Original" is not
// scaled and draws as Redraw does. Transparency composes over what lies
// under the picture, in linear light too.
Picture RedrawSmooth(const SourcePicture* source, FitMode mode, const Offsets& offsets);

// The same area average into an arbitrary rectangle of the preview.
void DrawAveraged(const SourcePicture& source, const PlacementRect& rect, Picture& target);

}  // namespace glyphmill
