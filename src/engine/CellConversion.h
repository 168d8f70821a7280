#pragma once
// Convert: turns the work picture into the PETSCII screen, one foreground
// colour and one character per 8 x 8 cell over the chosen background.

#include <array>
#include <cstdint>

#include "engine/C64petsciiimage.h"
#include "engine/ColourReduction.h"

namespace glyphmill {

// The 64 pixels of one cell as palette colours, row by row.
using Cell = std::array<TColor, 64>;

Cell ExtractCell(const Picture& work, int column, int row);

// For each pixel the highest-numbered palette entry equal to it in all 32
// bits; a pixel equal to none is not counted.
ColourCounts CountCellColours(const Cell& cell, const Palette& palette);

// The most frequent colour other than the background, the higher number on
// equal counts, and 0 when the cell holds no other palette colour.
ColourIndex ChooseForeground(const ColourCounts& counts, ColourIndex background);

struct ColourPair {
  TColor background;
  TColor foreground;
};

// Replaces each pixel by the nearer of the two colours by the sum of absolute
// channel differences; ties go to the background.
void MapCellColours(const ColourPair& pair, Cell& cell);

// Sets the bit of every pixel equal to the foreground colour.
CellBitmap MakeCellBitmap(const Cell& cell, TColor foreground);

// Clears the model and fills all 1000 cells from the work picture.
void Convert(const Picture& work, const Palette& palette, ColourIndex background,
             C64PetsciiImage& model);

}  // namespace glyphmill
