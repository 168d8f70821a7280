// The JPEG reader: libjpeg as QtGui's JPEG handler drives it (the whole file
// handed over at once and an end marker made up after it, the markers it
// keeps, its DCT scaling for a reduced decode, its conversions of RGB, grey
// and Adobe CMYK to 32-bit pixels), turned as QtGui turns it.

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "imageio/ExifOrientation.h"
#include "imageio/OwnReaders.h"
#include "imageio/PictureStructure.h"
#include "imageio/PictureTurns.h"
#include "imageio/PixelBuffer.h"

namespace glyphmill {
namespace {

// The file as QtGui's reader gives it: all at once, then end markers.
struct FileSource : jpeg_source_mgr {
  std::span<const std::uint8_t> file;
  bool given = false;
  JOCTET end[2] = {0xFF, JPEG_EOI};
};

void StartSource(j_decompress_ptr) {}

boolean FillSource(j_decompress_ptr info) {
  auto* source = static_cast<FileSource*>(info->src);
  if (!source->given && !source->file.empty()) {
    source->given = true;
    source->next_input_byte = source->file.data();
    source->bytes_in_buffer = source->file.size();
  } else {
    source->given = true;
    source->end[0] = 0xFF;
    source->end[1] = JPEG_EOI;
    source->next_input_byte = source->end;
    source->bytes_in_buffer = 2;
  }
  return TRUE;
}

void SkipSource(j_decompress_ptr info, long count) {
  auto* source = static_cast<FileSource*>(info->src);
  if (count <= 0) {
    return;
  }
  while (count > static_cast<long>(source->bytes_in_buffer)) {
    count -= static_cast<long>(source->bytes_in_buffer);
    FillSource(info);
  }
  source->next_input_byte += count;
  source->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void EndSource(j_decompress_ptr) {}

// The decoder's state, freed however the reading ends; what it said.
struct JpegReading {
  jpeg_decompress_struct info{};
  struct Errors : jpeg_error_mgr {
    std::jmp_buf stop;
    std::vector<std::string>* messages;
  } errors{};
  FileSource source{};
  std::vector<std::string> messages;
  bool made = false;

  ~JpegReading() {
    if (made) {
      jpeg_destroy_decompress(&info);
    }
  }
};

[[noreturn]] void StopDecoding(j_common_ptr info) {
  std::longjmp(static_cast<JpegReading::Errors*>(info->err)->stop, 1);
}

void KeepMessage(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX];
  info->err->format_message(info, text);
  static_cast<JpegReading::Errors*>(info->err)->messages->push_back(text);
}

// What the header says of the picture.
struct Header {
  PictureSize stored;  // in the file's own orientation
  int components = 0;
  bool profile = false;            // an ICC profile QtGui's reader would take
  std::vector<std::uint8_t> exif;  // the APP1 segments' data, in turn
};

bool ReadHeader(JpegReading& r, Header& header) {
  if (setjmp(r.errors.stop)) {
    return false;
  }
  jpeg_save_markers(&r.info, JPEG_COM, 0xFFFF);
  jpeg_save_markers(&r.info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_save_markers(&r.info, JPEG_APP0 + 2, 0xFFFF);
  if (jpeg_read_header(&r.info, TRUE) != JPEG_HEADER_OK) {
    return false;
  }
  jpeg_calc_output_dimensions(&r.info);
  header.stored = {static_cast<int>(r.info.output_width), static_cast<int>(r.info.output_height)};
  header.components = r.info.output_components;
  for (jpeg_saved_marker_ptr marker = r.info.marker_list; marker != nullptr;
       marker = marker->next) {
    if (marker->marker == JPEG_APP0 + 1) {
      header.exif.insert(header.exif.end(), marker->data, marker->data + marker->data_length);
    } else if (marker->marker == JPEG_APP0 + 2 && marker->data_length > 128 + 4 + 14 &&
               std::memcmp(marker->data, "ICC_PROFILE", 12) == 0) {
      header.profile = true;
    }
  }
  return true;
}

// One row of the decoder's output as 32-bit pixels.
void ToPixels(const jpeg_decompress_struct& info, const JSAMPLE* in, std::uint32_t* out,
              int width) {
  if (info.output_components == 3) {
    for (int x = 0; x < width; ++x, in += 3) {
      out[x] = 0xFF000000u | (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    }
  } else if (info.output_components == 4) {
    // Adobe's inverted CMYK, as QtGui takes every CMYK JPEG.
    for (int x = 0; x < width; ++x, in += 4) {
      const int k = in[3];
      out[x] = 0xFF000000u | (static_cast<std::uint32_t>(k * in[0] / 255) << 16) |
               (static_cast<std::uint32_t>(k * in[1] / 255) << 8) |
               static_cast<std::uint32_t>(k * in[2] / 255);
    }
  } else {
    for (int x = 0; x < width; ++x) {
      out[x] = 0xFF000000u | (std::uint32_t{in[x]} * 0x010101u);
    }
  }
}

// The scan lines, at `size`: the full size, or the DCT reduction asked for.
// No object with a destructor lives in the frames a libjpeg error jumps out
// of.
bool ReadRows(JpegReading& r, bool reduced, PictureSize size, PixelBuffer& pixels, JSAMPLE* row) {
  if (setjmp(r.errors.stop)) {
    return false;
  }
  if (reduced) {
    // QtGui's scale: M/8 with M the smallest that covers the size asked for.
    const double f = std::min(double(r.info.image_width) / size.width,
                              double(r.info.image_height) / size.height);
    r.info.scale_num = static_cast<unsigned>(std::clamp(static_cast<int>(std::ceil(8 / f)), 1, 8));
    r.info.scale_denom = 8;
  }
  jpeg_calc_output_dimensions(&r.info);
  if (static_cast<int>(r.info.output_width) != size.width ||
      static_cast<int>(r.info.output_height) != size.height) {
    return false;  // QtGui's reader would resample it: left to it
  }
  jpeg_start_decompress(&r.info);
  while (r.info.output_scanline < r.info.output_height) {
    const int y = static_cast<int>(r.info.output_scanline);
    JSAMPROW rows[1] = {row};
    jpeg_read_scanlines(&r.info, rows, 1);
    ToPixels(r.info, row, pixels.Row(y), size.width);
  }
  jpeg_finish_decompress(&r.info);
  return true;
}

}  // namespace

OwnReading ReadJpeg(std::span<const std::uint8_t> file, const DecodeOptions& options) {
  JpegReading r;
  r.info.err = jpeg_std_error(&r.errors);
  r.errors.error_exit = StopDecoding;
  r.errors.output_message = KeepMessage;
  r.errors.messages = &r.messages;
  jpeg_create_decompress(&r.info);
  r.made = true;
  r.source.file = file;
  r.source.init_source = StartSource;
  r.source.fill_input_buffer = FillSource;
  r.source.skip_input_data = SkipSource;
  r.source.resync_to_restart = jpeg_resync_to_restart;
  r.source.term_source = EndSource;
  r.source.bytes_in_buffer = 0;
  r.source.next_input_byte = nullptr;
  r.info.src = &r.source;

  Header header;
  if (!ReadHeader(r, header) || header.profile ||
      (header.components != 1 && header.components != 3 &&
       !(header.components == 4 && r.info.out_color_space == JCS_CMYK))) {
    return std::nullopt;
  }
  const PictureSize stored = header.stored;
  if (TooLarge(stored)) {
    return Result<DecodedPicture>(TooLargeError(SizeText(stored)));
  }
  // The turn the file asks for: as QtGui reads the EXIF data, else (an
  // orientation stored as a LONG or an SLONG) as the program reads it.
  Turn turn;
  if (options.autoOrient) {
    int orientation = header.exif.empty() ? 0 : QtExifOrientation(header.exif);
    if (orientation <= 1) {
      orientation = JpegExifOrientation(file).value_or(1);
    }
    turn = ExifTurn(orientation);
  }
  std::optional<PictureSize> reduced;
  if (options.atLeast) {
    // The reduction is asked for in the file's own orientation.
    const PictureSize target = turn.Quarter() ? options.atLeast->Transposed() : *options.atLeast;
    reduced = ReducedJpegSize(stored, target);
  }
  const PictureSize decoded = reduced.value_or(stored);
  std::optional<PixelBuffer> pixels = PixelBuffer::Make(decoded.width, decoded.height);
  if (!pixels) {
    return Result<DecodedPicture>(TooLargeError("out of memory"));
  }
  std::vector<JSAMPLE> row(static_cast<std::size_t>(r.info.image_width) *
                           static_cast<std::size_t>(std::max(header.components, 1)));
  if (!ReadRows(r, reduced.has_value(), decoded, *pixels, row.data())) {
    return std::nullopt;
  }
  if (!turn.None()) {
    pixels = Turned(*pixels, turn);
    if (!pixels) {
      return Result<DecodedPicture>(TooLargeError("out of memory"));
    }
  }
  if (std::optional<Error> early = JpegEndedEarly(r.messages)) {
    return Result<DecodedPicture>(*early);
  }
  if (TooLarge({pixels->Width(), pixels->Height()})) {
    return Result<DecodedPicture>(TooLargeError(SizeText({pixels->Width(), pixels->Height()})));
  }
  SourcePicture picture = pixels->Picture();
  const PictureSize full = turn.Quarter() ? stored.Transposed() : stored;
  picture.originalWidth = full.width;
  picture.originalHeight = full.height;
  return Result<DecodedPicture>(DecodedPicture{std::move(picture), {}});
}

}  // namespace glyphmill
