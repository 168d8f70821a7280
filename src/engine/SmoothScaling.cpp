#include "engine/SmoothScaling.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/ColourSpace.h"

namespace glyphmill {
namespace {

// The source pixels one target pixel covers along one axis, with the part of
// each that it covers.
struct Span {
  int first = 0;
  std::vector<double> weights;
};

// Target pixel t of `targetSize` covers [t * scale, (t + 1) * scale) of the
// source, scale = sourceSize / targetSize; works for shrinking and growing.
std::vector<Span> Spans(int sourceSize, int targetSize) {
  std::vector<Span> spans(static_cast<std::size_t>(targetSize));
  for (int t = 0; t < targetSize; ++t) {
    // Exact in integers: the interval is [t * S, (t + 1) * S) / T.
    const long long begin = static_cast<long long>(t) * sourceSize;
    const long long end = static_cast<long long>(t + 1) * sourceSize;
    Span& span = spans[static_cast<std::size_t>(t)];
    span.first = static_cast<int>(begin / targetSize);
    for (long long s = span.first; s * targetSize < end; ++s) {
      const long long from = std::max(begin, s * targetSize);
      const long long to = std::min(end, (s + 1) * targetSize);
      span.weights.push_back(static_cast<double>(to - from) / static_cast<double>(end - begin));
    }
  }
  return spans;
}

// Red, green and blue in linear light premultiplied by alpha, then alpha.
using Linear = std::array<double, 4>;

Linear ToLinear(std::uint32_t argb) {
  const double alpha = (argb >> 24) / 255.0;
  return {SrgbToLinear(static_cast<int>((argb >> 16) & 0xFF)) * alpha,
          SrgbToLinear(static_cast<int>((argb >> 8) & 0xFF)) * alpha,
          SrgbToLinear(static_cast<int>(argb & 0xFF)) * alpha, alpha};
}

}  // namespace

void DrawAveraged(const SourcePicture& source, const PlacementRect& rect, Picture& target) {
  if (rect.width <= 0 || rect.height <= 0 || source.width <= 0 || source.height <= 0) {
    return;
  }
  const std::vector<Span> columns = Spans(source.width, rect.width);
  const std::vector<Span> rows = Spans(source.height, rect.height);

  // Which target rows each source row feeds, so every source row is read and
  // converted once.
  std::vector<std::vector<std::pair<int, double>>> feeds(static_cast<std::size_t>(source.height));
  for (int ty = 0; ty < rect.height; ++ty) {
    const Span& span = rows[static_cast<std::size_t>(ty)];
    for (std::size_t k = 0; k < span.weights.size(); ++k) {
      feeds[static_cast<std::size_t>(span.first) + k].push_back({ty, span.weights[k]});
    }
  }

  std::vector<Linear> sums(static_cast<std::size_t>(rect.width) * rect.height, Linear{});
  std::vector<Linear> line(static_cast<std::size_t>(source.width));
  std::vector<Linear> binned(static_cast<std::size_t>(rect.width));
  for (int sy = 0; sy < source.height; ++sy) {
    const auto& targets = feeds[static_cast<std::size_t>(sy)];
    if (targets.empty()) {
      continue;
    }
    const std::uint32_t* pixels = source.pixels + sy * source.stride;
    for (int sx = 0; sx < source.width; ++sx) {
      line[static_cast<std::size_t>(sx)] = ToLinear(pixels[sx]);
    }
    for (int tx = 0; tx < rect.width; ++tx) {
      const Span& span = columns[static_cast<std::size_t>(tx)];
      Linear sum{};
      for (std::size_t k = 0; k < span.weights.size(); ++k) {
        const Linear& p = line[static_cast<std::size_t>(span.first) + k];
        for (int c = 0; c < 4; ++c) {
          sum[c] += p[c] * span.weights[k];
        }
      }
      binned[static_cast<std::size_t>(tx)] = sum;
    }
    for (const auto& [ty, weight] : targets) {
      Linear* row = sums.data() + static_cast<std::size_t>(ty) * rect.width;
      for (int tx = 0; tx < rect.width; ++tx) {
        for (int c = 0; c < 4; ++c) {
          row[tx][c] += binned[static_cast<std::size_t>(tx)][c] * weight;
        }
      }
    }
  }

  for (int ty = 0; ty < rect.height; ++ty) {
    const int y = rect.y + ty;
    if (y < 0 || y >= kScreenHeight) {
      continue;
    }
    for (int tx = 0; tx < rect.width; ++tx) {
      const int x = rect.x + tx;
      if (x < 0 || x >= kScreenWidth) {
        continue;
      }
      const Linear& average = sums[static_cast<std::size_t>(ty) * rect.width + tx];
      const Pixel under = target.At(x, y);
      const double cover = 1.0 - std::min(average[3], 1.0);
      const auto channel = [&](int c, int below) {
        return LinearToSrgb(average[c] + SrgbToLinear(below) * cover);
      };
      target.Set(
          x, y,
          MakePixel(channel(0, Red(under)), channel(1, Green(under)), channel(2, Blue(under))));
    }
  }
}

Picture RedrawSmooth(const SourcePicture* source, FitMode mode, const Offsets& offsets) {
  if (source == nullptr || mode == FitMode::Original || source->width <= 0 || source->height <= 0) {
    return Redraw(source, mode, offsets);
  }
  Picture preview = PreviewGround(source->transparentColour);
  const PlacementRect rect =
      mode == FitMode::Stretch
          ? PlacementRect{0, 0, kScreenWidth, kScreenHeight}
          : KeepAspectRect(source->originalWidth > 0 ? source->originalWidth : source->width,
                           source->originalHeight > 0 ? source->originalHeight : source->height);
  DrawAveraged(*source, rect, preview);
  return preview;
}

}  // namespace glyphmill
