/*
 * Cuts the reduced picture into 8 x 8 cells and leaves each with the shared background and one
 * foreground. Convert takes the cells row by row: the colour counts pick the foreground, the
 * pixels are forced to that pair, and the resulting bitmap goes to the model, which finds the
 * character. Cells hold palette-order colours, so pixels compare directly with palette entries.
 */
#include "core/CellConversion.h"

#include <cstdlib>

namespace glyphmill {
namespace {

int ChannelDistance(TColor a, TColor b) {
  return std::abs(Channel(a, 1) - Channel(b, 1)) + std::abs(Channel(a, 2) - Channel(b, 2)) +
         std::abs(Channel(a, 3) - Channel(b, 3));
}

}  // namespace

Cell ExtractCell(const Picture& work, int column, int row) {
  Cell cell{};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      cell[y * 8 + x] = SwapRedBlue(work.At(8 * column + x, 8 * row + y));
    }
  }
  return cell;
}

// Only exact palette matches count. If two entries hold the same colour, the higher number gets
// the pixel, since the search runs down from 15.
ColourCounts CountCellColours(const Cell& cell, const Palette& palette) {
  ColourCounts counts{};
  for (const TColor pixel : cell) {
    for (int k = kColourCount - 1; k >= 0; --k) {
      if (palette[k] == pixel) {
        ++counts[k];
        break;
      }
    }
  }
  return counts;
}

// Ties go to the higher number: 30 pixels each of colours 2 and 5 give 5. A cell with nothing but
// background yields 0.
int ChooseForeground(const ColourCounts& counts, int background) {
  int foreground = 0;
  int best = 0;
  for (int k = kColourCount - 1; k >= 0; --k) {
    if (k != background && counts[k] > best) {
      best = counts[k];
      foreground = k;
    }
  }
  return foreground;
}

void MapCellColours(const ColourPair& pair, Cell& cell) {
  for (TColor& pixel : cell) {
    const int toBackground = ChannelDistance(pixel, pair.background);
    const int toForeground = ChannelDistance(pixel, pair.foreground);
    // A pixel equally far from both colours becomes background.
    pixel = toForeground < toBackground ? pair.foreground : pair.background;
  }
}

CellBitmap MakeCellBitmap(const Cell& cell, TColor foreground) {
  CellBitmap bitmap{};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      if (cell[y * 8 + x] == foreground) {
        bitmap[y] |= static_cast<std::uint8_t>(1u << (7 - x));
      }
    }
  }
  return bitmap;
}

void Convert(const Picture& work, const Palette& palette, int background, C64PetsciiImage& model) {
  model.Clear();
  model.SetBackground(static_cast<std::uint8_t>(background));
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      Cell cell = ExtractCell(work, column, row);
      const int foreground = ChooseForeground(CountCellColours(cell, palette), background);
      MapCellColours({palette[background], palette[foreground]}, cell);
      model.SetCell(static_cast<std::uint8_t>(foreground),
                    MakeCellBitmap(cell, palette[foreground]), row * kScreenColumns + column);
    }
  }
}

}  // namespace glyphmill
