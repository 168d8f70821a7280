#include "engine/SmoothScaling.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/ColourSpace.h"
#include "engine/WorkThreads.h"

namespace glyphmill {
namespace {

// The source pixels each target pixel covers along one axis. Target pixel t
// of T covers [t S, (t + 1) S) / T of a source of S pixels (shrinking or
// growing); `weight[begin[t] .. begin[t + 1])` are the parts of the source
// pixels from `first[t]` on that it covers, as shares of the target pixel.
struct Axis {
  std::vector<int> first;
  std::vector<int> begin;
  std::vector<float> weight;
};

Axis AxisOf(int sourceSize, int targetSize) {
  Axis axis;
  axis.first.resize(static_cast<std::size_t>(targetSize));
  axis.begin.reserve(static_cast<std::size_t>(targetSize) + 1);
  for (int t = 0; t < targetSize; ++t) {
    // Exact in integers: the interval is [t * S, (t + 1) * S) / T.
    const long long begin = static_cast<long long>(t) * sourceSize;
    const long long end = static_cast<long long>(t + 1) * sourceSize;
    axis.first[static_cast<std::size_t>(t)] = static_cast<int>(begin / targetSize);
    axis.begin.push_back(static_cast<int>(axis.weight.size()));
    for (long long s = begin / targetSize; s * targetSize < end; ++s) {
      const long long from = std::max(begin, s * targetSize);
      const long long to = std::min(end, (s + 1) * targetSize);
      axis.weight.push_back(
          static_cast<float>(static_cast<double>(to - from) / static_cast<double>(end - begin)));
    }
  }
  axis.begin.push_back(static_cast<int>(axis.weight.size()));
  return axis;
}

// Red, green and blue in linear light premultiplied by alpha, then alpha.
struct Linear {
  float r = 0, g = 0, b = 0, a = 0;
};

// sRGB components in linear light, and alpha 0-1, by table: no power
// function per pixel.
struct Tables {
  std::array<float, 256> linear;
  std::array<float, 256> alpha;
};

const Tables& LinearTables() {
  static const Tables tables = [] {
    Tables t{};
    for (int v = 0; v < 256; ++v) {
      t.linear[static_cast<std::size_t>(v)] = static_cast<float>(SrgbToLinear(v));
      t.alpha[static_cast<std::size_t>(v)] = static_cast<float>(v / 255.0);
    }
    return t;
  }();
  return tables;
}

// One source row averaged across: each target column's weighted sum.
void AverageRow(const std::uint32_t* pixels, int sourceWidth, const Axis& columns,
                const Tables& tables, std::vector<Linear>& out) {
  const int width = static_cast<int>(out.size());
  const bool opaque = std::all_of(pixels, pixels + sourceWidth,
                                  [](std::uint32_t argb) { return argb >= 0xFF000000u; });
  for (int tx = 0; tx < width; ++tx) {
    const std::uint32_t* p = pixels + columns.first[static_cast<std::size_t>(tx)];
    const int from = columns.begin[static_cast<std::size_t>(tx)];
    const int to = columns.begin[static_cast<std::size_t>(tx) + 1];
    Linear sum;
    if (opaque && to - from > 2) {
      // The pixels inside the span all weigh the same: summed first, then
      // weighed once; the two at its ends by their own parts.
      const auto add = [&](std::uint32_t argb, float w) {
        sum.r += tables.linear[(argb >> 16) & 0xFF] * w;
        sum.g += tables.linear[(argb >> 8) & 0xFF] * w;
        sum.b += tables.linear[argb & 0xFF] * w;
      };
      float r = 0, g = 0, b = 0;
      for (int k = 1; k < to - from - 1; ++k) {
        const std::uint32_t argb = p[k];
        r += tables.linear[(argb >> 16) & 0xFF];
        g += tables.linear[(argb >> 8) & 0xFF];
        b += tables.linear[argb & 0xFF];
      }
      const float inside = columns.weight[static_cast<std::size_t>(from) + 1];
      sum = {r * inside, g * inside, b * inside, 0};
      add(p[0], columns.weight[static_cast<std::size_t>(from)]);
      add(p[to - from - 1], columns.weight[static_cast<std::size_t>(to) - 1]);
      sum.a = 1;
      out[static_cast<std::size_t>(tx)] = sum;
      continue;
    }
    for (int k = from; k < to; ++k, ++p) {
      const std::uint32_t argb = *p;
      const float w = columns.weight[static_cast<std::size_t>(k)] * tables.alpha[argb >> 24];
      sum.r += tables.linear[(argb >> 16) & 0xFF] * w;
      sum.g += tables.linear[(argb >> 8) & 0xFF] * w;
      sum.b += tables.linear[argb & 0xFF] * w;
      sum.a += w;
    }
    out[static_cast<std::size_t>(tx)] = sum;
  }
}

// A picture at one pixel of its own per preview pixel: the average of one
// pixel in linear light, back in sRGB, is that pixel (every component
// survives the round trip, in single precision too), so an opaque pixel is
// copied; one with alpha is laid over what lies under it as the average
// would lay it.
void DrawOneToOne(const SourcePicture& source, const PlacementRect& rect, Picture& target) {
  const Tables& tables = LinearTables();
  for (int ty = std::max(0, -rect.y); ty < rect.height && rect.y + ty < kScreenHeight; ++ty) {
    const std::uint32_t* row = source.pixels + static_cast<std::ptrdiff_t>(ty) * source.stride;
    for (int tx = std::max(0, -rect.x); tx < rect.width && rect.x + tx < kScreenWidth; ++tx) {
      const std::uint32_t argb = row[tx];
      const int x = rect.x + tx;
      const int y = rect.y + ty;
      if (argb >= 0xFF000000u) {
        target.Set(x, y, Pixel(argb & 0x00FFFFFFu));
        continue;
      }
      const float w = tables.alpha[argb >> 24];
      const Pixel under = target.At(x, y);
      const double cover = 1.0 - std::min(static_cast<double>(w), 1.0);
      const auto channel = [&](int shift, int below) {
        const float sum = tables.linear[(argb >> shift) & 0xFF] * w;
        return LinearToSrgb(static_cast<double>(sum) + SrgbToLinear(below) * cover);
      };
      target.Set(
          x, y,
          MakePixel(channel(16, Red(under)), channel(8, Green(under)), channel(0, Blue(under))));
    }
  }
}

}  // namespace

void DrawAveraged(const SourcePicture& source, const PlacementRect& rect, Picture& target) {
  if (rect.width <= 0 || rect.height <= 0 || source.width <= 0 || source.height <= 0) {
    return;
  }
  if (rect.width == source.width && rect.height == source.height) {
    DrawOneToOne(source, rect, target);
    return;
  }
  const Axis columns = AxisOf(source.width, rect.width);
  const Axis rows = AxisOf(source.height, rect.height);
  const Tables& tables = LinearTables();
  // The rows of the preview the rectangle shows.
  const int top = std::max(0, -rect.y);
  const int bottom = std::min(rect.height, kScreenHeight - rect.y);
  if (top >= bottom) {
    return;
  }
  // A photo's rows are shared out between the cores; a small picture is
  // not worth a thread.
  const long long pixels = static_cast<long long>(source.width) * source.height;
  const int threads = pixels >= (1 << 20) ? ThreadCount(0) : 1;
  Split(bottom - top, threads, [&](int firstRow, int lastRow) {
    std::vector<Linear> across(static_cast<std::size_t>(rect.width));
    std::vector<Linear> sums(static_cast<std::size_t>(rect.width));
    int averaged = -1;  // the source row `across` holds: a row on the border of two is read once
    for (int ty = top + firstRow; ty < top + lastRow; ++ty) {
      std::fill(sums.begin(), sums.end(), Linear{});
      const int from = rows.begin[static_cast<std::size_t>(ty)];
      const int to = rows.begin[static_cast<std::size_t>(ty) + 1];
      for (int k = from; k < to; ++k) {
        const int sy = rows.first[static_cast<std::size_t>(ty)] + (k - from);
        if (sy != averaged) {
          AverageRow(source.pixels + static_cast<std::ptrdiff_t>(sy) * source.stride, source.width,
                     columns, tables, across);
          averaged = sy;
        }
        const float w = rows.weight[static_cast<std::size_t>(k)];
        for (std::size_t tx = 0; tx < sums.size(); ++tx) {
          sums[tx].r += across[tx].r * w;
          sums[tx].g += across[tx].g * w;
          sums[tx].b += across[tx].b * w;
          sums[tx].a += across[tx].a * w;
        }
      }
      // Over what lies under the picture, in linear light.
      const int y = rect.y + ty;
      for (int tx = std::max(0, -rect.x); tx < rect.width && rect.x + tx < kScreenWidth; ++tx) {
        const int x = rect.x + tx;
        const Linear& average = sums[static_cast<std::size_t>(tx)];
        const Pixel under = target.At(x, y);
        const double cover = 1.0 - std::min(static_cast<double>(average.a), 1.0);
        const auto channel = [&](float sum, int below) {
          return LinearToSrgb(static_cast<double>(sum) + SrgbToLinear(below) * cover);
        };
        target.Set(x, y,
                   MakePixel(channel(average.r, Red(under)), channel(average.g, Green(under)),
                             channel(average.b, Blue(under))));
      }
    }
  });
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
