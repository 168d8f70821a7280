#pragma once
// A PETSCII screen chosen by the test, drawn by the test itself from the
// character ROM: converting the drawing must give that screen back, so its
// codes, colours and files are known without asking the program.

#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/CharacterRom.h"
#include "engine/Colour.h"

namespace glyphmill::testing {

struct KnownScreen {
  bool upper = true;
  int background = 0;
  std::array<std::uint8_t, 1000> codes{};
  std::array<std::uint8_t, 1000> colours{};

  // The glyph rows of a code in this screen's set, straight from the ROM.
  const std::uint8_t* Glyph(int code) const {
    return C64charset().data() + (code + (upper ? 0 : 256)) * 8;
  }

  // 320 x 200 pixels 0x00RRGGBB, row by row: set bits in the cell's colour.
  std::vector<std::uint32_t> Draw(const Palette& palette) const {
    std::vector<std::uint32_t> pixels(320 * 200);
    const auto rgb = [&](int n) {
      const std::uint32_t c = palette[static_cast<std::size_t>(n)].value;
      return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
    };
    for (int i = 0; i < 1000; ++i) {
      const std::uint8_t* rows = Glyph(codes[i]);
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          const bool set = (rows[y] >> (7 - x)) & 1;
          pixels[(i / 40 * 8 + y) * 320 + i % 40 * 8 + x] = rgb(set ? colours[i] : background);
        }
      }
    }
    return pixels;
  }

  // How many pixels of the drawing have each colour.
  std::array<int, 16> Counts() const {
    std::array<int, 16> counts{};
    for (int i = 0; i < 1000; ++i) {
      int set = 0;
      for (int y = 0; y < 8; ++y) {
        for (int bits = Glyph(codes[i])[y]; bits != 0; bits &= bits - 1) {
          ++set;
        }
      }
      counts[colours[i]] += set;
      counts[background] += 64 - set;
    }
    return counts;
  }

  // The 2026-byte PRG as its layout describes it.
  std::vector<std::uint8_t> Prg() const {
    std::vector<std::uint8_t> prg(2026, 0);
    prg[1] = 0x3C;
    for (int i = 0; i < 1000; ++i) {
      prg[2 + i] = colours[i];
      prg[1026 + i] = codes[i];
    }
    prg[1002] = static_cast<std::uint8_t>(background);
    prg[1003] = upper ? 20 : 22;
    return prg;
  }

  // The C array text with CR LF line ends and none after "};".
  std::string CSource() const {
    std::string text = "unsigned char img[]={\r\n" + std::to_string(background) + "," +
                       std::to_string(background) + ",";
    for (int i = 0; i < 2000; ++i) {
      text += (i % 40 == 0 ? "\r\n" : "");
      text += std::to_string(i < 1000 ? codes[i] : colours[i - 1000]);
      text += i == 1999 ? "" : ",";
    }
    return text + "\r\n};";
  }
};

// Codes whose glyph occurs once in the set and has at least one set and one
// clear pixel, so a cell drawn with it can only be matched by that code.
inline std::vector<int> UniqueCodes(bool upper) {
  const auto glyph = [upper](int code) {
    const std::uint8_t* rows = C64charset().data() + (code + (upper ? 0 : 256)) * 8;
    std::uint64_t packed = 0;
    for (int k = 0; k < 8; ++k) {
      packed |= std::uint64_t{rows[k]} << (8 * k);
    }
    return packed;
  };
  std::map<std::uint64_t, int> seen;
  for (int code = 0; code < 256; ++code) {
    ++seen[glyph(code)];
  }
  std::vector<int> codes;
  for (int code = 0; code < 256; ++code) {
    int set = 0;
    for (std::uint64_t bits = glyph(code); bits != 0; bits &= bits - 1) {
      ++set;
    }
    if (seen[glyph(code)] == 1 && set > 0 && set < 40) {
      codes.push_back(code);
    }
  }
  return codes;
}

// A screen of unique glyphs in colours other than the background, which
// stays the most frequent colour of the drawing.
inline KnownScreen MakeKnownScreen(unsigned seed, int background, bool upper = true) {
  KnownScreen screen;
  screen.upper = upper;
  screen.background = background;
  const std::vector<int> codes = UniqueCodes(upper);
  std::mt19937 random(seed);
  for (int i = 0; i < 1000; ++i) {
    screen.codes[i] = static_cast<std::uint8_t>(codes[random() % codes.size()]);
    screen.colours[i] = static_cast<std::uint8_t>((background + 1 + random() % 15) % 16);
  }
  return screen;
}

}  // namespace glyphmill::testing
