#include "formats/PngFile.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <string_view>

#include "formats/OutputFormat.h"
#include "formats/Signatures.h"

namespace glyphmill {
namespace {

// The file being made, and libpng's state, freed however the writing ends.
struct PngWriting {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<std::uint8_t> bytes;

  ~PngWriting() {
    if (png != nullptr) {
      png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    }
  }
};

void Append(png_structp png, png_bytep data, std::size_t length) {
  auto& bytes = static_cast<PngWriting*>(png_get_io_ptr(png))->bytes;
  bytes.insert(bytes.end(), data, data + length);
}
void Flush(png_structp) {}
[[noreturn]] void StopWriting(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void IgnoreWarning(png_structp, png_const_charp) {}

// The screen's resolution the file records: 100 pixels an inch, in pixels a
// metre as the pHYs chunk holds it.
constexpr png_uint_32 kPixelsPerMetre = 3937;

// No object with a destructor lives in the frames a libpng error jumps out
// of.
bool Write(PngWriting& w, int width, int height, png_bytepp rows) {
  if (setjmp(png_jmpbuf(w.png))) {
    return false;
  }
  png_set_benign_errors(w.png, 1);
  png_set_write_fn(w.png, &w, Append, Flush);
  png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_bgr(w.png);
  png_set_pHYs(w.png, w.info, kPixelsPerMetre, kPixelsPerMetre, PNG_RESOLUTION_METER);
  png_write_info(w.png, w.info);
  png_set_packing(w.png);
  png_set_filler(w.png, 0, PNG_FILLER_AFTER);
  png_write_image(w.png, rows);
  png_write_end(w.png, w.info);
  return true;
}

}  // namespace

// libpng with adaptive row filters and zlib's default level, the picture's
// resolution in a pHYs chunk: the files QtGui's PNG writer made before.
std::vector<std::uint8_t> EncodePng(const Picture& picture, int scale) {
  scale = std::clamp(scale, 1, kMaxPngScale);
  const int width = kScreenWidth * scale;
  const int height = kScreenHeight * scale;
  // 32-bit pixels 0xFFRRGGBB, as libpng is told to take them (B, G, R and
  // a byte it skips).
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      row[x] = 0xFF000000u | picture.At(x / scale, y / scale).value;
    }
    rows[static_cast<std::size_t>(y)] = reinterpret_cast<png_bytep>(row);
  }
  PngWriting w;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, StopWriting, IgnoreWarning);
  if (w.png == nullptr || (w.info = png_create_info_struct(w.png)) == nullptr) {
    return {};
  }
  if (!Write(w, width, height, rows.data())) {
    return {};
  }
  return std::move(w.bytes);
}

const OutputFormat& PngFormat() {
  static const OutputFormat format{
      .id = "png",
      .title = "PNG",
      .valueName = "FILE",
      .help = "the converted screen as PNG",
      .picture = true,
      .takesScale = true,
      .choices = {{.rank = 2, .description = "PNG picture", .extensions = {"png"}, .scale = 1},
                  {.rank = 3, .description = "PNG picture, 2x", .extensions = {"png"}, .scale = 2},
                  {.rank = 4, .description = "PNG picture, 4x", .extensions = {"png"}, .scale = 4}},
      .batchSuffix = [](const SaveSettings&) { return std::string(".png"); },
      .encode = [](const SavedScreen& saved, const SaveSettings& settings) -> Result<Bytes> {
        return MadeOr(EncodePng(saved.output, settings.scale),
                      Error(ErrorKind::CannotWrite, "the PNG could not be made"));
      },
      .looksWhole =
          [](std::span<const std::uint8_t> bytes) {
            // The length 12 is spelled out because the closing IEND chunk starts with zero bytes,
            // which would end a plain C string at once.
            return StartsWith(bytes, "\x89PNG\r\n\x1a\n") &&
                   EndsWith(bytes, std::string_view("\0\0\0\0IEND\xAE\x42\x60\x82", 12));
          },
  };
  return format;
}

}  // namespace glyphmill
