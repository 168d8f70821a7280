/*
 * Holds one screen of 40 x 25 cells, each a colour and a screen code, with one background and one
 * of two character sets for them all. Cells are filled either from a bitmap, matched to the
 * nearest glyph, or with a code already chosen. Rendering and the exports read the same arrays.
 * Select the character set before matching: codes are stored without it, so a later change shows
 * them with other glyphs.
 */
#include "core/C64petsciiimage.h"

#include <bit>

#include "core/SafeFile.h"

namespace glyphmill {
namespace {

// Row k lands in bits 8k to 8k + 7, so a whole cell compares with a glyph in one XOR and each row
// keeps a byte of its own.
std::uint64_t PackRows(const std::uint8_t* rows) {
  std::uint64_t mask = 0;
  for (int k = 0; k < 8; ++k) {
    mask |= static_cast<std::uint64_t>(rows[k]) << (8 * k);
  }
  return mask;
}

// True when at least one of the eight bytes is zero, that is when at least one
// pixel row of the two compared bitmaps is identical.
constexpr bool HasZeroByte(std::uint64_t x) {
  // Subtracting 1 turns a zero byte into $FF, setting its high bit, and ~x discards bytes whose
  // high bit was set already. A borrow can mark a $01 byte by mistake, but only above a byte that
  // is zero, so the yes or no answer stays right.
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  return ((x - kOnes) & ~x & kHighs) != 0;
}

}  // namespace

C64PetsciiImage::C64PetsciiImage() : C64PetsciiImage(C64charset()) {}

C64PetsciiImage::C64PetsciiImage(const CharsetRom& rom)
    : charset_(std::make_unique<CharsetRom>(rom)) {
  Clear();
  // Packed once here so that FindCharacter needs no access to the ROM bytes. The masks cover both
  // sets, which is why changing the set only moves an offset.
  for (std::size_t glyph = 0; glyph < glyphMasks_.size(); ++glyph) {
    glyphMasks_[glyph] = PackRows(charset_->data() + 8 * glyph);
  }
}

// The background and the selected character set are left as they are.
void C64PetsciiImage::Clear() {
  colours_.fill(0);
  screenCodes_.fill(0);
}

void C64PetsciiImage::SetBackground(std::uint8_t colour) {
  background_ = colour;
}

void C64PetsciiImage::SetCharset(bool upper) {
  charsetOffset_ = upper ? 0 : 256;
}

// Compares the cell with all 256 glyphs of the selected set and counts differing pixels. If codes
// 5 and 9 both differ in 6 pixels and no other glyph is closer, 9 wins when it shares a whole row
// with the cell, otherwise 5 stays. Thus the order of the loop matters to the result.
std::uint8_t C64PetsciiImage::FindCharacter(const CellBitmap& bitmap) const {
  const std::uint64_t cell = PackRows(bitmap.data());
  const std::uint64_t* glyphs = glyphMasks_.data() + charsetOffset_;
  // 64 is the largest possible distance, so code 32 remains only when every glyph differs from the
  // cell in all its pixels.
  int bestDistance = 64;
  int bestCode = 32;
  for (int code = 0; code < 256; ++code) {
    const std::uint64_t difference = cell ^ glyphs[code];
    const int distance = std::popcount(difference);
    // A smaller distance takes the lead; an equal one (also right after
    // taking the lead) keeps it only with at least one identical row.
    const bool closer = distance < bestDistance;
    const bool tieWithIdenticalRow = distance == bestDistance && HasZeroByte(difference);
    bestCode = closer || tieWithIdenticalRow ? code : bestCode;
    bestDistance = closer ? distance : bestDistance;
  }
  return static_cast<std::uint8_t>(bestCode);
}

void C64PetsciiImage::SetCell(std::uint8_t colour, const CellBitmap& bitmap, int index) {
  colours_[index] = colour;
  screenCodes_[index] = FindCharacter(bitmap);
}

// Stores the code as given, for callers that have already chosen the glyph; SetCell searches for
// one.
void C64PetsciiImage::PutCell(std::uint8_t colour, std::uint8_t code, int index) {
  colours_[index] = colour;
  screenCodes_[index] = code;
}

CellBitmap C64PetsciiImage::Glyph(int code) const {
  CellBitmap rows{};
  // Each glyph takes eight bytes, so code 1 of the second set starts at (1 + 256) * 8 = 2056.
  const std::size_t start = static_cast<std::size_t>(code + charsetOffset_) * 8;
  for (int k = 0; k < 8; ++k) {
    rows[k] = (*charset_)[start + k];
  }
  return rows;
}

void C64PetsciiImage::Render(Picture& target, Palette palette) const {
  const Pixel background = SwapRedBlue(palette[background_]);
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const int index = row * kScreenColumns + column;
      const Pixel foreground = SwapRedBlue(palette[colours_[index]]);
      const CellBitmap glyph = Glyph(screenCodes_[index]);
      for (int k = 0; k < 8; ++k) {
        for (int l = 0; l < 8; ++l) {
          // Bit 7 is the leftmost pixel, so l = 0 shifts by seven.
          const bool set = (glyph[k] >> (7 - l)) & 1;
          target.Set(8 * column + l, 8 * row + k, set ? foreground : background);
        }
      }
    }
  }
}

// Returns a reference to the member buffer, which the next call overwrites. File byte n loads at
// $3C00 + n - 2, so the colours start at $3C00, the background is at $3FE8 and the screen codes
// start at $4000. The bytes between 1003 and 1026 stay zero.
const std::array<std::uint8_t, kPrgSize>& C64PetsciiImage::BuildPrg() {
  prgBuffer_.fill(0);
  prgBuffer_[0] = 0x00;  // load address $3C00, low byte first
  prgBuffer_[1] = 0x3C;
  prgBuffer_[1002] = background_;                                                 // $D021
  prgBuffer_[1003] = static_cast<std::uint8_t>(20 + 2 * (charsetOffset_ / 256));  // $D018
  for (int i = 0; i < kScreenCells; ++i) {
    prgBuffer_[2 + i] = colours_[i];
    prgBuffer_[1026 + i] = screenCodes_[i];
  }
  return prgBuffer_;
}

bool C64PetsciiImage::SavePrg(const std::filesystem::path& target, std::string* reason) {
  return WriteFileAtomically(target, BuildPrg(), reason);
}

// Lists 2002 numbers: the background twice, then the screen codes, then the colours, the reverse
// of the block order in BuildPrg.
std::string C64PetsciiImage::PetsciiSource() const {
  constexpr const char* kLineEnd = "\r\n";
  std::string text = "unsigned char img[]={";
  text += kLineEnd;
  text += std::to_string(background_) + "," + std::to_string(background_) + ",";
  const auto writeBlock = [&](const std::array<std::uint8_t, kScreenCells>& values, bool last) {
    for (int i = 0; i < kScreenCells; ++i) {
      if (i % kScreenColumns == 0) {
        text += kLineEnd;
      }
      text += std::to_string(values[i]);
      // Only the very last number of the second block goes without a comma; the first block keeps
      // its own, as the colours follow it.
      if (!(last && i == kScreenCells - 1)) {
        text += ',';
      }
    }
  };
  writeBlock(screenCodes_, false);
  writeBlock(colours_, true);
  text += kLineEnd;
  text += "};";
  return text;
}

bool C64PetsciiImage::ExportPetscii(const std::filesystem::path& target,
                                    std::string* reason) const {
  return WriteFileAtomically(target, PetsciiSource(), reason);
}

}  // namespace glyphmill
