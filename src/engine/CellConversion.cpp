/*
 * Turns a picture into screen cells, each independent of the others: Convert cuts out 64 pixels,
 * counts the palette colours among them, picks a foreground, snaps every pixel to one of two
 * colours and gives the resulting bitmap to the model, which finds the glyph. Only exact palette
 * colours are counted, but the other pixels still snap to the nearer colour. The model's character
 * set has to be selected beforehand, since Convert leaves it as it is.
 */
#include "engine/CellConversion.h"

#include <cstdlib>

namespace glyphmill {
namespace {

int ChannelDistance(TColor a, TColor b) {
  return std::abs(Red(a) - Red(b)) + std::abs(Green(a) - Green(b)) + std::abs(Blue(a) - Blue(b));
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

namespace {

// The highest-numbered palette entry of each palette value, found by hashing
// the pixel: a dithered cell changes colour from pixel to pixel, and a
// search down the palette would mispredict at nearly every pixel.
class EntryTable {
 public:
  explicit EntryTable(const Palette& palette) {
    entries_.fill(-1);
    for (int k = 0; k < kColourCount; ++k) {
      std::size_t slot = Slot(palette[k]);
      // A slot taken by another colour passes the search on to the next, wrapping from 63 to 0.
      // For an absent colour Find stops only at an empty slot, so the palette must hold fewer than
      // 64 distinct values.
      while (entries_[slot] >= 0 && keys_[slot] != palette[k]) {
        slot = (slot + 1) % kSlots;
      }
      keys_[slot] = palette[k];
      entries_[slot] = static_cast<std::int8_t>(k);  // a later equal entry wins
    }
  }

  // The entry equal to the pixel in all 32 bits, or -1.
  int Find(TColor pixel) const {
    std::size_t slot = Slot(pixel);
    while (entries_[slot] >= 0 && keys_[slot] != pixel) {
      slot = (slot + 1) % kSlots;
    }
    return entries_[slot];
  }

 private:
  static constexpr std::size_t kSlots = 64;
  // The top six bits of the 32-bit product give 0 to 63, so the shift and kSlots must change
  // together.
  static std::size_t Slot(TColor colour) { return (colour.value * 0x9E3779B1u) >> 26; }

  std::array<TColor, kSlots> keys_{};
  std::array<std::int8_t, kSlots> entries_{};
};

ColourCounts CountWith(const Cell& cell, const EntryTable& table) {
  ColourCounts counts{};
  for (const TColor pixel : cell) {
    const int entry = table.Find(pixel);
    if (entry >= 0) {
      ++counts[entry];
    }
  }
  return counts;
}

}  // namespace

ColourCounts CountCellColours(const Cell& cell, const Palette& palette) {
  return CountWith(cell, EntryTable(palette));
}

ColourIndex ChooseForeground(const ColourCounts& counts, ColourIndex background) {
  int foreground = 0;
  int best = 0;
  // Counting down with a strict comparison favours the higher number: with 20 pixels each of
  // colours 5 and 9 over background 0, 9 sets best to 20 and 5 cannot exceed it.
  for (int k = kColourCount - 1; k >= 0; --k) {
    if (k != background && counts[k] > best) {
      best = counts[k];
      foreground = k;
    }
  }
  return ColourIndex(foreground);
}

void MapCellColours(const ColourPair& pair, Cell& cell) {
  for (TColor& pixel : cell) {
    const int toBackground = ChannelDistance(pixel, pair.background);
    const int toForeground = ChannelDistance(pixel, pair.foreground);
    pixel = toForeground < toBackground ? pair.foreground : pair.background;
  }
}

CellBitmap MakeCellBitmap(const Cell& cell, TColor foreground) {
  CellBitmap bitmap{};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // When foreground and background are the same colour, every bit is set; the cell then looks
      // the same whichever glyph is drawn.
      if (cell[y * 8 + x] == foreground) {
        bitmap[y] |= static_cast<std::uint8_t>(1u << (7 - x));
      }
    }
  }
  return bitmap;
}

void Convert(const Picture& work, const Palette& palette, ColourIndex background,
             C64PetsciiImage& model) {
  model.Clear();
  model.SetBackground(background);
  const EntryTable entries(palette);
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      Cell cell = ExtractCell(work, column, row);
      const ColourIndex foreground = ChooseForeground(CountWith(cell, entries), background);
      MapCellColours({palette[background], palette[foreground]}, cell);
      model.SetCell(foreground, MakeCellBitmap(cell, palette[foreground]),
                    row * kScreenColumns + column);
    }
  }
}

}  // namespace glyphmill
