#pragma once
// The Petmate workspace (.petmate): the JSON document Petmate, the PETSCII
// editor, saves and opens, with this screen as its one 40 x 25 screen.
// Version 2 of the format: {"version": 2, "screens": [0], "framebufs":
// [{"width", "height", "backgroundColor", "borderColor", "charset"
// ("upper" or "lower"), "name", "framebuf": rows of {"code", "color"}}],
// "customFonts": {}}.

#include <span>
#include <string>

#include "engine/C64petsciiimage.h"

namespace glyphmill {

std::string BuildPetmate(const C64PetsciiImage& screen, int border, const std::string& name);

// A clip's frames as the workspace's screens, in order, named NAME_1,
// NAME_2, ...
std::string BuildPetmateClip(std::span<const C64PetsciiImage> screens, int border,
                             const std::string& name);

}  // namespace glyphmill
