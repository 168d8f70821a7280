/*
 * Encodes rendered screens into an in-memory GIF through giflib and registers that encoder as an
 * output format. Frames come from a draw callback that is run in two passes: the first gathers one
 * colour table for the whole file, the second looks each pixel up in that table and writes it row
 * by row. The callback must therefore draw the same picture both times. A failure on the way gives
 * an empty vector, which the format entry turns into an error through MadeOr.
 */
#include "formats/GifFile.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

#include "formats/Signatures.h"
#include "formats/OutputFormat.h"
#include "formats/PngFile.h"

namespace glyphmill {
namespace {

// giflib calls this for its output; UserData is the vector pointer given to EGifOpen. Returning
// the full length reports the write as complete, as giflib takes another count for a failure.
int Collect(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// Closes the writer however the encoding ends.
struct GifWriter {
  GifFileType* gif = nullptr;
  ~GifWriter() {
    if (gif != nullptr) {
      int error = 0;
      EGifCloseFile(gif, &error);
    }
  }
  // Ends the file while its result can still be checked. The pointer is cleared even on failure,
  // so the destructor does not close the same handle again.
  bool Close() {
    int error = 0;
    const bool closed = EGifCloseFile(gif, &error) == GIF_OK;
    gif = nullptr;
    return closed;
  }
};

// A GIF's delays are in hundredths of a second.
int Centiseconds(int delayMs) {
  // Rounds to the nearest unit: 34 ms gives 3, 35 ms gives 4, and anything under 5 ms gives 0. The
  // upper limit is what the 16-bit delay field holds.
  return std::clamp((delayMs + 5) / 10, 0, 0xFFFF);
}

}  // namespace

std::vector<std::uint8_t> EncodeGif(std::size_t frames,
                                    const std::function<void(std::size_t, Picture&)>& draw,
                                    std::span<const int> delaysMs, int scale) {
  // This check also keeps delaysMs[f] in range below, where it is read only for an animation.
  if (frames == 0 || (frames > 1 && delaysMs.size() != frames)) {
    return {};
  }
  scale = std::clamp(scale, 1, kMaxPngScale);
  Picture output;
  // The colours the screens use, in the order met.
  std::vector<std::uint32_t> colours;
  for (std::size_t f = 0; f < frames; ++f) {
    draw(f, output);
    for (const Pixel pixel : output.Pixels()) {
      const std::uint32_t rgb = pixel.value & 0x00FFFFFFu;
      if (std::ranges::find(colours, rgb) == colours.end()) {
        // Tested before adding, so 256 colours pass and one more new colour fails. An index into
        // the list thus fits the single byte of a GIF pixel.
        if (colours.size() == 256) {
          return {};  // not a rendered screen
        }
        colours.push_back(rgb);
      }
    }
  }
  int bits = 1;
  // The table size must be a power of two. Five colours give 3 bits and 8 entries, the last three
  // left black; a single colour still gets 1 bit and 2 entries.
  while ((1u << bits) < colours.size()) {
    ++bits;
  }
  std::vector<GifColorType> table(std::size_t{1} << bits, GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < colours.size(); ++i) {
    table[i] = GifColorType{static_cast<GifByteType>(colours[i] >> 16),
                            static_cast<GifByteType>(colours[i] >> 8),
                            static_cast<GifByteType>(colours[i])};
  }

  // Declared before the writer so that it outlives it: on an early return the destructor's close
  // may still write into this vector.
  std::vector<std::uint8_t> bytes;
  GifWriter writer;
  int error = 0;
  writer.gif = EGifOpen(&bytes, Collect, &error);
  if (writer.gif == nullptr) {
    return {};
  }
  // Must come before the screen descriptor, which writes the version header. A still picture has
  // no extension block to call for GIF89a, yet looksWhole expects that signature.
  EGifSetGifVersion(writer.gif, true);
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(table.size()), table.data());
  if (map == nullptr) {
    return {};
  }
  const int width = kScreenWidth * scale;
  const int height = kScreenHeight * scale;
  const bool described = EGifPutScreenDesc(writer.gif, width, height, bits, 0, map) == GIF_OK;
  // giflib keeps its own copy of the map, so ours is freed here on success and failure alike.
  GifFreeMapObject(map);
  if (!described) {
    return {};
  }
  const bool animated = frames > 1;
  if (animated) {
    // Loop for ever (the NETSCAPE2.0 application block, count 0).
    static constexpr GifByteType kLoop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(writer.gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(writer.gif, 11, "NETSCAPE2.0") != GIF_OK ||
        EGifPutExtensionBlock(writer.gif, 3, kLoop) != GIF_OK ||
        EGifPutExtensionTrailer(writer.gif) != GIF_OK) {
      return {};
    }
  }
  std::vector<GifPixelType> row(static_cast<std::size_t>(width));
  for (std::size_t f = 0; f < frames; ++f) {
    draw(f, output);
    if (animated) {
      GraphicsControlBlock control{};
      // Each frame covers the whole screen with no transparent colour, so the previous one can
      // stay until it is painted over.
      control.DisposalMode = DISPOSE_DO_NOT;
      control.UserInputFlag = false;
      control.DelayTime = Centiseconds(delaysMs[f]);
      control.TransparentColor = NO_TRANSPARENT_COLOR;
      GifByteType extension[4];
      EGifGCBToExtension(&control, extension);
      if (EGifPutExtension(writer.gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK) {
        return {};
      }
    }
    // No colour map of its own: the frame uses the shared table from the screen descriptor.
    if (EGifPutImageDesc(writer.gif, 0, 0, width, height, false, nullptr) != GIF_OK) {
      return {};
    }
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Integer division repeats source pixels: at scale 2, columns 0 and 1 both read source
        // column 0, and rows likewise. The position in the list is the pixel's index in the table,
        // as both have the same order.
        const std::uint32_t rgb = output.At(x / scale, y / scale).value & 0x00FFFFFFu;
        row[static_cast<std::size_t>(x)] =
            static_cast<GifPixelType>(std::ranges::find(colours, rgb) - colours.begin());
      }
      if (EGifPutLine(writer.gif, row.data(), width) != GIF_OK) {
        return {};
      }
    }
  }
  // Closing writes the trailer byte, so the vector is a complete file only after this succeeds.
  if (!writer.Close()) {
    return {};
  }
  return bytes;
}

std::vector<std::uint8_t> EncodeGif(std::span<const Picture> outputs, std::span<const int> delaysMs,
                                    int scale) {
  return EncodeGif(
      outputs.size(), [outputs](std::size_t f, Picture& output) { output = outputs[f]; }, delaysMs,
      scale);
}

const OutputFormat& GifFormat() {
  static const OutputFormat format{
      .id = "gif",
      .title = "GIF",
      .valueName = "FILE",
      .help = "the converted screen as GIF; an animation's frames as an animated GIF",
      .picture = true,
      .takesScale = true,
      .holdsClip = true,
      .choices =
          {{.rank = 14, .description = "Animated GIF", .extensions = {"gif"}, .wholeClip = true}},
      .batchSuffix = [](const SaveSettings&) { return std::string(".gif"); },
      .encode = [](const SavedScreen& saved, const SaveSettings& settings) -> Result<Bytes> {
        const Error failed(ErrorKind::CannotWrite, "the GIF could not be made");
        if (saved.Animated()) {
          const SavedClip& clip = *saved.clip;
          return MadeOr(EncodeGif(
                            clip.screens.size(),
                            [&clip](std::size_t f, Picture& output) {
                              clip.screens[f].Render(output, clip.palette);
                            },
                            clip.delaysMs, settings.scale),
                        failed);
        }
        // The empty delays are accepted because a single frame needs none.
        return MadeOr(EncodeGif(std::span(&saved.output, 1), {}, settings.scale), failed);
      },
      .looksWhole =
          [](std::span<const std::uint8_t> bytes) {
            return StartsWith(bytes, "GIF89a") && EndsWith(bytes, std::string_view(";", 1));
          },
  };
  return format;
}

}  // namespace glyphmill
