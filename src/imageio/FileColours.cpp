/*
 * Looks through the blocks of a GIF or the chunks of a PNG, without decoding pixels, for what the
 * file records about colour. One entry point picks the parser by the file's signature and returns
 * a fill colour as 0xRRGGBB; the other tells whether a PNG describes sRGB by gamma and primaries
 * alone. Lengths from the file are compared with the bytes left before the data behind them is
 * read.
 */
#include "imageio/FileColours.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace glyphmill {
namespace {

using Bytes = std::span<const std::uint8_t>;
using qsizetype = std::ptrdiff_t;

// Sizes and positions are signed here, so that they compare directly and a table position of -1
// can mean that there is none.
qsizetype SizeOf(Bytes bytes) {
  return static_cast<qsizetype>(bytes.size());
}

std::uint8_t Byte(Bytes bytes, qsizetype at) {
  return bytes[static_cast<std::size_t>(at)];
}

std::uint32_t Rgb(Bytes bytes, qsizetype at) {
  return (std::uint32_t{Byte(bytes, at)} << 16) | (std::uint32_t{Byte(bytes, at + 1)} << 8) |
         Byte(bytes, at + 2);
}

bool StartsWith(Bytes bytes, std::string_view start) {
  return bytes.size() >= start.size() && std::memcmp(bytes.data(), start.data(), start.size()) == 0;
}

// The four letters of the chunk at `at`.
bool ChunkIs(Bytes bytes, qsizetype at, const char (&type)[5]) {
  return std::memcmp(bytes.data() + at, type, 4) == 0;
}

// GIF: the first image's transparent index (from the graphic control
// extension before it) in the table that image uses; else the logical
// screen's background colour from the global table.
std::optional<std::uint32_t> GifFillColour(Bytes file) {
  if (SizeOf(file) < 13) {
    return std::nullopt;
  }
  const std::uint8_t screenFlags = Byte(file, 10);
  const int backgroundIndex = Byte(file, 11);
  qsizetype pos = 13;
  qsizetype globalTable = -1;
  int globalSize = 0;
  if (screenFlags & 0x80) {
    globalTable = pos;
    // The low three bits give the table's size as a power of two: 0 means 2 entries, 7 means 256,
    // each of three bytes.
    globalSize = 2 << (screenFlags & 0x07);
    pos += 3 * globalSize;
  }
  std::optional<int> transparentIndex;
  while (pos < SizeOf(file)) {
    const std::uint8_t block = Byte(file, pos);
    if (block == 0x21 && pos + 1 < SizeOf(file)) {  // extension
      const std::uint8_t label = Byte(file, pos + 1);
      pos += 2;
      // Here pos is at the block's size byte; the flags follow it, then a two-byte delay, then the
      // index at pos + 4. The lowest flag bit says whether the index counts.
      if (label == 0xF9 && pos + 5 < SizeOf(file) && Byte(file, pos) >= 4 &&
          (Byte(file, pos + 1) & 0x01)) {
        transparentIndex = Byte(file, pos + 4);
      }
      // Each sub-block is a length byte and that many bytes, and a length of 0 ends the list. The
      // control extension goes through here too, as pos has not moved past its data.
      while (pos < SizeOf(file) && Byte(file, pos) != 0) {  // sub-blocks
        pos += Byte(file, pos) + 1;
      }
      ++pos;
    } else if (block == 0x2C && pos + 9 < SizeOf(file)) {  // first image
      const std::uint8_t imageFlags = Byte(file, pos + 9);
      if (transparentIndex) {
        qsizetype table = globalTable;
        int size = globalSize;
        if (imageFlags & 0x80) {
          table = pos + 10;
          size = 2 << (imageFlags & 0x07);
        }
        // An index outside the table, or a table that the file does not hold whole, falls through
        // to the background colour below.
        if (table >= 0 && *transparentIndex < size && table + 3 * size <= SizeOf(file)) {
          return Rgb(file, table + 3 * *transparentIndex);
        }
      }
      break;
    } else {
      break;
    }
  }
  if (globalTable >= 0 && backgroundIndex < globalSize &&
      globalTable + 3 * globalSize <= SizeOf(file)) {
    return Rgb(file, globalTable + 3 * backgroundIndex);
  }
  return std::nullopt;
}

std::uint32_t BigEndian32(Bytes bytes, qsizetype at) {
  return (static_cast<std::uint32_t>(Byte(bytes, at)) << 24) | (Byte(bytes, at + 1) << 16) |
         (Byte(bytes, at + 2) << 8) | Byte(bytes, at + 3);
}

// PNG: a palette picture's first fully transparent entry (tRNS); else the
// bKGD chunk, as a palette index or as 8- or 16-bit samples.
std::optional<std::uint32_t> PngFillColour(Bytes file) {
  qsizetype pos = 8;
  int colourType = -1;
  int bitDepth = 8;
  Bytes palette;
  std::optional<std::uint32_t> background;
  while (pos + 8 <= SizeOf(file)) {
    const std::uint32_t length = BigEndian32(file, pos);
    const qsizetype data = pos + 8;
    // The loop's condition keeps the difference from being negative. A chunk longer than the rest
    // of the file ends the walk, and a background found before it is still returned.
    if (length > static_cast<std::uint64_t>(SizeOf(file) - data)) {
      break;
    }
    if (ChunkIs(file, pos + 4, "IHDR") &&
        length >= 13) {  // IHDR data: width, height, depth, colour type
      bitDepth = Byte(file, data + 8);
      colourType = Byte(file, data + 9);
      if (bitDepth != 1 && bitDepth != 2 && bitDepth != 4 && bitDepth != 8 && bitDepth != 16) {
        return std::nullopt;  // no PNG has such samples; the header cannot be trusted
      }
    } else if (ChunkIs(file, pos + 4, "PLTE")) {
      palette = file.subspan(static_cast<std::size_t>(data), length);
    } else if (ChunkIs(file, pos + 4, "tRNS") && colourType == 3) {
      // For a palette picture tRNS holds one alpha value for each entry from the first, and may be
      // shorter than the palette. Without a PLTE before it the loop does not run. Returning at
      // once lets a transparent entry win over bKGD, whichever comes first.
      for (qsizetype i = 0; i < static_cast<qsizetype>(length) && 3 * i + 2 < SizeOf(palette);
           ++i) {
        if (Byte(file, data + i) == 0) {
          return Rgb(palette, 3 * i);
        }
      }
    } else if (ChunkIs(file, pos + 4, "bKGD")) {
      if (colourType == 3 && length >= 1 && 3 * Byte(file, data) + 2 < SizeOf(palette)) {
        background = Rgb(palette, 3 * Byte(file, data));
      } else if ((colourType == 0 || colourType == 4) && length >= 2) {
        // A sample wider than the bit depth is cut to it, so the grey stays 0-255.
        const int maximum = (1 << std::min(bitDepth, 8)) - 1;
        // Smaller samples are stretched to 0-255: at depth 4 the maximum is 15, so 5 becomes 5 *
        // 255 / 15 = 85. Of a 16-bit sample the high byte is enough.
        const int grey =
            bitDepth == 16 ? Byte(file, data) : (Byte(file, data + 1) & maximum) * 255 / maximum;
        background = (grey << 16) | (grey << 8) | grey;
      } else if ((colourType == 2 || colourType == 6) && length >= 6) {
        // bKGD stores each sample in two bytes at either depth, so an 8-bit value is in the second
        // of them.
        const int shift = bitDepth == 16 ? 0 : 1;  // high byte of 16-bit samples
        background = (Byte(file, data + shift) << 16) | (Byte(file, data + 2 + shift) << 8) |
                     Byte(file, data + 4 + shift);
      }
    } else if (ChunkIs(file, pos + 4, "IDAT") || ChunkIs(file, pos + 4, "IEND")) {
      break;
    }
    // The four bytes added are the chunk's checksum, which is not checked.
    pos = data + length + 4;
  }
  return background;
}

}  // namespace

// True needs a gAMA chunk near 1/2.2; cHRM may be absent, but if present all eight of its values
// must match.
bool PngMarksSrgbByGamma(Bytes file) {
  if (!StartsWith(file, "\x89PNG\r\n\x1a\n")) {
    return false;
  }
  // gAMA and cHRM hold their values times 100000.
  constexpr double kSrgbGamma = 100000 / 2.2;
  // In the order cHRM stores them: x and y of the white point, then of red, green and blue.
  constexpr std::uint32_t kSrgbPoints[8] = {31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
  constexpr std::uint32_t kPointTolerance = 200;  // 0.002 in x or y
  std::optional<std::uint32_t> gamma;
  bool srgbPoints = true;
  qsizetype pos = 8;
  while (pos + 8 <= SizeOf(file)) {
    const std::uint32_t length = BigEndian32(file, pos);
    const qsizetype data = pos + 8;
    if (length > static_cast<std::uint64_t>(SizeOf(file) - data)) {
      // Unlike in the search for a fill colour, a cut-off chunk voids what was found, since a
      // profile could have followed.
      return false;
    }
    if (ChunkIs(file, pos + 4, "iCCP") || ChunkIs(file, pos + 4, "sRGB")) {
      return false;  // the file says it itself; the reader follows that
    }
    if (ChunkIs(file, pos + 4, "gAMA") && length == 4) {
      gamma = BigEndian32(file, data);
    } else if (ChunkIs(file, pos + 4, "cHRM") && length == 32) {
      for (int i = 0; i < 8; ++i) {
        const std::uint32_t value = BigEndian32(file, data + 4 * i);
        const std::uint32_t expected = kSrgbPoints[i];
        // The tolerance is added on both sides, as a difference of unsigned numbers would wrap
        // below zero. White's x passes from 31070 to 31470.
        srgbPoints = srgbPoints && value + kPointTolerance >= expected &&
                     value <= expected + kPointTolerance;
      }
    } else if (ChunkIs(file, pos + 4, "IDAT") || ChunkIs(file, pos + 4, "IEND")) {
      // PNG puts the colour chunks before the pixel data, so nothing behind it matters here.
      break;
    }
    pos = data + length + 4;
  }
  // One per cent around 45454.5 lets stored gammas from 45000 to 45909 pass, among them the usual
  // 45455.
  return gamma && std::abs(*gamma - kSrgbGamma) <= kSrgbGamma * 0.01 && srgbPoints;
}

// The signature alone picks the parser; a file of another format gives nullopt, as does one that
// records no usable colour.
std::optional<std::uint32_t> RecordedFillColour(Bytes file) {
  if (StartsWith(file, "GIF87a") || StartsWith(file, "GIF89a")) {
    return GifFillColour(file);
  }
  if (StartsWith(file, "\x89PNG\r\n\x1a\n")) {
    return PngFillColour(file);
  }
  return std::nullopt;
}

}  // namespace glyphmill
