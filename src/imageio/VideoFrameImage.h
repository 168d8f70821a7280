#pragma once
// A decoded video frame as the still pictures come: 32-bit ARGB, its
// colours converted with the YUV matrix and range the stream declares (or,
// where it declares none, those players assume for its size), and turned
// and mirrored as the stream's display matrix says.

extern "C" {
struct AVFrame;
struct SwsContext;
}

#include <array>
#include <cstdint>
#include <optional>

#include "base/Error.h"
#include "imageio/PictureTurns.h"
#include "imageio/PixelBuffer.h"

namespace glyphmill {

// The YUV matrix of a frame, as swscale names them (SWS_CS_...): the one
// the frame is tagged with, or for an untagged frame BT.709 from 1280
// pixels wide or 577 lines high on (HD), BT.601 below.
int YuvMatrixOf(const AVFrame& frame);
// Whether the frame's YUV values use the full 0-255 range (JPEG's), not
// the limited 16-235 of television.
bool FullRange(const AVFrame& frame);

struct FfmpegLibrary;
// The frame in ARGB; `scaler` is kept between the frames of a video.
Result<PixelBuffer> ToImage(const FfmpegLibrary& av, const AVFrame& frame, SwsContext*& scaler);

// The turn of a display matrix (nine 32-bit values in FFmpeg's layout,
// 16.16 fixed point for the first two of each row) as a turn of the
// picture, when it turns by quarter turns and mirrors only; none for the
// identity or any other matrix.
std::optional<Turn> DisplayTurn(const std::array<std::int32_t, 9>& matrix);

}  // namespace glyphmill
