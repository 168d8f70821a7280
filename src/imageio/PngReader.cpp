// The PNG reader: libpng as QtGui's PNG handler drives it (the transforms it
// sets for each colour type and depth, interlace handling, the chunks after
// the picture read to the end), and its pictures converted to 32-bit ARGB as
// QtGui converts them.

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "imageio/FileColours.h"
#include "imageio/OwnReaders.h"
#include "imageio/PixelBuffer.h"

namespace glyphmill {
namespace {

// The libpng state, freed however the reading ends.
struct PngReading {
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_infop end = nullptr;
  std::span<const std::uint8_t> file;
  std::size_t at = 0;

  ~PngReading() {
    if (png != nullptr) {
      png_destroy_read_struct(&png, info != nullptr ? &info : nullptr,
                              end != nullptr ? &end : nullptr);
    }
  }
};

void ReadFromFile(png_structp png, png_bytep out, std::size_t length) {
  auto* reading = static_cast<PngReading*>(png_get_io_ptr(png));
  if (length > reading->file.size() - reading->at) {
    png_error(png, "Read Error");
  }
  std::memcpy(out, reading->file.data() + reading->at, length);
  reading->at += length;
}

// libpng's errors end the reading (QtGui's reader reads the file again and
// says what is wrong); its warnings are QtGui's to give too.
[[noreturn]] void StopReading(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void IgnoreWarning(png_structp, png_const_charp) {}

// What libpng delivers once its transforms are set: 32-bit ARGB rows, or
// one byte (or one bit) a pixel to look up in a table of ARGB colours.
struct Layout {
  enum class Kind { Argb, Bytes, Bits } kind = Kind::Argb;
  int width = 0;
  int height = 0;
  std::array<std::uint32_t, 256> table{};
};

constexpr std::uint32_t Rgba(int r, int g, int b, int a) {
  return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(r) << 16) |
         (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

// The colours a PNG asks to be shown in need no conversion: it is marked
// sRGB, by an sRGB chunk or by the gamma and primaries of sRGB, or it says
// nothing of its colours. (An ICC profile, or any other gamma, needs
// QtGui's colour management.)
bool ColoursAsTheyAre(const PngReading& r) {
  if (png_get_valid(r.png, r.info, PNG_INFO_iCCP)) {
    return false;
  }
  if (png_get_valid(r.png, r.info, PNG_INFO_sRGB)) {
    int intent = -1;
    png_get_sRGB(r.png, r.info, &intent);
    if (intent >= 0 && intent <= 3) {
      return true;
    }
  }
  if (png_get_valid(r.png, r.info, PNG_INFO_gAMA)) {
    double gamma = 0;
    png_get_gAMA(r.png, r.info, &gamma);
    if (static_cast<float>(gamma) > 0.0f) {
      return PngMarksSrgbByGamma(r.file);
    }
  }
  return true;
}

// Sets libpng's transforms as QtGui's reader does for the picture's colour
// type and depth, and what the rows will hold; false for the pictures left
// to QtGui (16-bit samples, a one-colour 1-bit palette).
bool SetUp(PngReading& r, Layout& layout) {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int depth = 0;
  int type = 0;
  png_get_IHDR(r.png, r.info, &width, &height, &depth, &type, nullptr, nullptr, nullptr);
  layout.width = static_cast<int>(width);
  layout.height = static_cast<int>(height);
  png_set_interlace_handling(r.png);
  png_bytep transAlpha = nullptr;
  png_color_16p transColour = nullptr;
  int transCount = 0;
  png_colorp palette = nullptr;
  int colours = 0;
  if (type == PNG_COLOR_TYPE_GRAY) {
    if (depth == 16) {
      return false;
    }
    if (depth == 1 && png_get_channels(r.png, r.info) == 1) {
      // One bit a pixel, set for black once inverted.
      png_set_invert_mono(r.png);
      png_read_update_info(r.png, r.info);
      layout.kind = Layout::Kind::Bits;
      layout.table[0] = Rgba(255, 255, 255, 255);
      layout.table[1] = Rgba(0, 0, 0, 255);
      if (png_get_tRNS(r.png, r.info, &transAlpha, &transCount, &transColour) &&
          transColour != nullptr) {
        if (transColour->gray == 0) {
          layout.table[1] = Rgba(0, 0, 0, 0);
        } else if (transColour->gray == 1) {
          layout.table[0] = Rgba(255, 255, 255, 0);
        }
      }
      return true;
    }
    if (depth == 8 && !png_get_valid(r.png, r.info, PNG_INFO_tRNS)) {
      png_set_expand(r.png);
      png_read_update_info(r.png, r.info);
      layout.kind = Layout::Kind::Bytes;
      for (int g = 0; g < 256; ++g) {
        layout.table[static_cast<std::size_t>(g)] = Rgba(g, g, g, 255);
      }
      return true;
    }
    // Fewer bits, or a transparent grey: the greys as a table.
    if (depth < 8) {
      png_set_packing(r.png);
    }
    const int count = depth < 8 ? 1 << depth : 256;
    png_read_update_info(r.png, r.info);
    layout.kind = Layout::Kind::Bytes;
    for (int i = 0; i < count; ++i) {
      const int c = i * 255 / (count - 1);
      layout.table[static_cast<std::size_t>(i)] = Rgba(c, c, c, 255);
    }
    if (png_get_tRNS(r.png, r.info, &transAlpha, &transCount, &transColour) &&
        transColour != nullptr && transColour->gray < count) {
      layout.table[transColour->gray] = 0;
    }
    return true;
  }
  if (type == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(r.png, r.info, &palette, &colours) &&
      colours <= 256) {
    if (depth == 1 && colours < 2) {
      return false;
    }
    if (depth != 1) {
      png_set_packing(r.png);
    }
    png_read_update_info(r.png, r.info);
    png_get_PLTE(r.png, r.info, &palette, &colours);
    layout.kind = depth == 1 ? Layout::Kind::Bits : Layout::Kind::Bytes;
    const int entries = depth == 1 ? 2 : colours;
    int i = 0;
    if (png_get_tRNS(r.png, r.info, &transAlpha, &transCount, &transColour) &&
        transAlpha != nullptr) {
      for (; i < transCount && i < entries; ++i) {
        layout.table[static_cast<std::size_t>(i)] =
            Rgba(palette[i].red, palette[i].green, palette[i].blue, transAlpha[i]);
      }
    }
    for (; i < entries; ++i) {
      layout.table[static_cast<std::size_t>(i)] =
          Rgba(palette[i].red, palette[i].green, palette[i].blue, 255);
    }
    // An index past the palette is taken as index 0.
    for (int j = entries; j < 256; ++j) {
      layout.table[static_cast<std::size_t>(j)] = layout.table[0];
    }
    return true;
  }
  if (depth == 16) {
    return false;
  }
  // Colour, and grey with alpha: ARGB rows (B, G, R, A in memory).
  png_set_expand(r.png);
  if (type == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(r.png);
  }
  if ((type & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(r.png, r.info, PNG_INFO_tRNS)) {
    png_set_filler(r.png, 0xff, PNG_FILLER_AFTER);
  }
  png_set_bgr(r.png);
  png_read_update_info(r.png, r.info);
  layout.kind = Layout::Kind::Argb;
  return true;
}

// The header and the transforms. No object with a destructor lives in the
// frames a libpng error jumps out of.
bool ReadHeader(PngReading& r, bool& taken, Layout& layout) {
  if (setjmp(png_jmpbuf(r.png))) {
    return false;
  }
  png_set_option(r.png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
  png_set_read_fn(r.png, &r, ReadFromFile);
  png_read_info(r.png, r.info);
  taken = ColoursAsTheyAre(r) && SetUp(r, layout);
  return true;
}

bool ReadRows(PngReading& r, png_bytepp rows) {
  if (setjmp(png_jmpbuf(r.png))) {
    return false;
  }
  png_read_image(r.png, rows);
  png_read_end(r.png, r.end);
  return true;
}

}  // namespace

OwnReading ReadPng(std::span<const std::uint8_t> file) {
  PngReading r;
  r.file = file;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, StopReading, IgnoreWarning);
  if (r.png == nullptr || (r.info = png_create_info_struct(r.png)) == nullptr ||
      (r.end = png_create_info_struct(r.png)) == nullptr) {
    return std::nullopt;
  }
  Layout layout;
  bool taken = false;
  if (!ReadHeader(r, taken, layout) || !taken) {
    return std::nullopt;
  }
  const PictureSize size{layout.width, layout.height};
  if (TooLarge(size)) {
    return Result<DecodedPicture>(TooLargeError(SizeText(size)));
  }
  std::optional<PixelBuffer> pixels = PixelBuffer::Make(size.width, size.height);
  if (!pixels) {
    return std::nullopt;  // QtGui's reader finds out what memory there is
  }
  // Byte and bit rows are read whole (an interlaced picture comes in
  // passes), then looked up.
  const std::size_t rowBytes =
      layout.kind == Layout::Kind::Argb ? 0 : png_get_rowbytes(r.png, r.info);
  std::vector<std::uint8_t> indices(rowBytes * static_cast<std::size_t>(size.height));
  std::vector<png_bytep> rows(static_cast<std::size_t>(size.height));
  for (int y = 0; y < size.height; ++y) {
    rows[static_cast<std::size_t>(y)] =
        layout.kind == Layout::Kind::Argb ? reinterpret_cast<png_bytep>(pixels->Row(y))
                                          : indices.data() + rowBytes * static_cast<std::size_t>(y);
  }
  if (!ReadRows(r, rows.data())) {
    return std::nullopt;
  }
  if (layout.kind != Layout::Kind::Argb) {
    for (int y = 0; y < size.height; ++y) {
      const std::uint8_t* in = rows[static_cast<std::size_t>(y)];
      std::uint32_t* out = pixels->Row(y);
      for (int x = 0; x < size.width; ++x) {
        const int index =
            layout.kind == Layout::Kind::Bytes ? in[x] : (in[x >> 3] >> (7 - (x & 7))) & 1;
        out[x] = layout.table[static_cast<std::size_t>(index)];
      }
    }
  }
  SourcePicture picture = pixels->Picture();
  picture.originalWidth = size.width;
  picture.originalHeight = size.height;
  picture.transparentColour = RecordedFillColour(file).value_or(0);
  return Result<DecodedPicture>(DecodedPicture{std::move(picture), {}});
}

}  // namespace glyphmill
