#include "imageio/VideoFrameImage.h"

#include "imageio/OptionalLibraries.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace glyphmill {

namespace {

// The value a field of enumeration type holds, read as its number: a
// stream's tag may be any byte, and holding a value the enumeration lacks
// must not be read as the enumeration.
template <typename Enumeration>
int NumberOf(const Enumeration& field) {
  std::underlying_type_t<Enumeration> number{};
  std::memcpy(&number, &field, sizeof number);
  return static_cast<int>(number);
}

}  // namespace

int YuvMatrixOf(const AVFrame& frame) {
  switch (NumberOf(frame.colorspace)) {
    case AVCOL_SPC_BT709:
      return SWS_CS_ITU709;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
      return SWS_CS_BT2020;
    case AVCOL_SPC_SMPTE240M:
      return SWS_CS_SMPTE240M;
    case AVCOL_SPC_FCC:
      return SWS_CS_FCC;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
      return SWS_CS_ITU601;
    default:
      // Untagged: what players assume, HD in BT.709.
      return frame.width >= 1280 || frame.height > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601;
  }
}

bool FullRange(const AVFrame& frame) {
  switch (frame.format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
      return true;
    default:
      return NumberOf(frame.color_range) == AVCOL_RANGE_JPEG;
  }
}

Result<PixelBuffer> ToImage(const FfmpegLibrary& av, const AVFrame& frame, SwsContext*& scaler) {
  // The scaler writes whole blocks of eight pixels: the rows are padded to
  // them (a frame 100 pixels wide would otherwise lose its last four to the
  // next row, and the last row's past the buffer).
  std::optional<PixelBuffer> image = PixelBuffer::Make(frame.width, frame.height, 16);
  if (!image) {
    return Error(ErrorKind::TooLarge, "out of memory");
  }
  scaler = av.getCachedContext(scaler, frame.width, frame.height,
                               static_cast<AVPixelFormat>(frame.format), frame.width, frame.height,
                               AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (scaler == nullptr) {
    return Error(ErrorKind::UnsupportedVariant, "a pixel format the scaler does not take");
  }
  // The stream's matrix and range to full-range RGB (for RGB frames
  // swscale keeps its own and this does nothing).
  av.setColorspaceDetails(scaler, av.getCoefficients(YuvMatrixOf(frame)), FullRange(frame) ? 1 : 0,
                          av.getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  std::uint8_t* planes[4] = {reinterpret_cast<std::uint8_t*>(image->Row(0)), nullptr, nullptr,
                             nullptr};
  const int strides[4] = {static_cast<int>(image->Stride() * 4), 0, 0, 0};
  av.scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
  return std::move(*image);
}

std::optional<Turn> DisplayTurn(const std::array<std::int32_t, 9>& matrix) {
  // A point (x, y) of the frame shows at (x a + y c, x b + y d): the form
  // of a Turn.
  const auto unit = [](std::int32_t fixed) -> std::optional<int> {
    const double value = fixed / 65536.0;
    const double rounded = std::round(value);
    if (std::abs(value - rounded) > 0.01 || std::abs(rounded) > 1) {
      return std::nullopt;
    }
    return static_cast<int>(rounded);
  };
  const auto a = unit(matrix[0]), b = unit(matrix[1]), c = unit(matrix[3]), d = unit(matrix[4]);
  if (!a || !b || !c || !d) {
    return std::nullopt;
  }
  // Quarter turns and mirrors: one non-zero value in each row and column.
  const bool straight = *b == 0 && *c == 0 && *a != 0 && *d != 0;
  const bool across = *a == 0 && *d == 0 && *b != 0 && *c != 0;
  if (!(straight || across) || (*a == 1 && *d == 1)) {
    return std::nullopt;
  }
  return Turn{*a, *b, *c, *d};
}

}  // namespace glyphmill
