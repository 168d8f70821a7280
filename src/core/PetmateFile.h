#pragma once
// The Petmate workspace (.petmate): the JSON document Petmate, the PETSCII
// editor, saves and opens, with this screen as its one 40 x 25 screen.
// Version 2 of the format: {"version": 2, "screens": [0], "framebufs":
// [{"width", "height", "backgroundColor", "borderColor", "charset"
// ("upper" or "lower"), "name", "framebuf": rows of {"code", "color"}}],
// "customFonts": {}}.

#include <filesystem>
#include <string>

#include "core/C64petsciiimage.h"

namespace glyphmill {

std::string BuildPetmate(const C64PetsciiImage& model, int border, const std::string& name);
bool SavePetmate(const std::filesystem::path& target, const C64PetsciiImage& model, int border,
                 std::string* reason = nullptr);

}  // namespace glyphmill
