/*
 * Matches every pixel to one of the 16 palette colours by a weighted sum of channel differences,
 * with or without spreading the error. Process builds the lookup tables once per call, then takes
 * one of two paths: a direct pass over the input, or a pass over channel planes that change as
 * errors reach them. Both paths count the chosen colours, and ChooseBackground reads the counts
 * once they are complete. The table search and the plain search must agree on rounding and ties,
 * since one run may use both.
 */
#include "engine/ColourReduction.h"

#include <algorithm>
#include <cstdlib>

#if defined(__SSE4_1__)
#include <smmintrin.h>
#endif

#include "engine/ErrorDiffusion.h"

namespace glyphmill {
namespace {

constexpr int kStartDistance = 765;  // 3 x 255

int WeightedTerm(int difference, double weight) {
  // The cast drops the fraction before the sign is removed, so differences of 10 and -10 at weight
  // 0.299 both give 2, not 3. Rounding here, or summing before the cast, would change which colour
  // wins.
  return std::abs(static_cast<int>(difference * weight));
}

int NearestColourOf(int red, int green, int blue, const Palette& palette,
                    const ChannelWeights& weights) {
  int bestDistance = kStartDistance;
  int bestColour = 0;
  for (int i = 0; i < kColourCount; ++i) {
    const int distance = WeightedTerm(red - Red(palette[i]), weights.red) +
                         WeightedTerm(green - Green(palette[i]), weights.green) +
                         WeightedTerm(blue - Blue(palette[i]), weights.blue);
    if (distance < bestDistance) {
      bestDistance = distance;
      bestColour = i;
    }
  }
  return bestColour;
}

// FindNearestColour for a whole run: the terms of every plane value 0-255
// against every palette entry are worked out once, so a pixel costs three
// table rows added lane by lane. Values that diffusion pushed outside 0-255
// take the plain search, which gives the same answer.
class NearestColourSearch {
 public:
  NearestColourSearch(const Palette& palette, const ChannelWeights& weights)
      : palette_(palette), weights_(weights) {
    for (int value = 0; value < 256; ++value) {
      for (int i = 0; i < kColourCount; ++i) {
        // A value of 0-255 differs from a palette channel by at most 255, and no weight from
        // WeightsFor exceeds 1, so three terms add up to at most 765 and fit 16 bits.
        red_[value][i] = static_cast<Term>(WeightedTerm(value - Red(palette[i]), weights.red));
        green_[value][i] =
            static_cast<Term>(WeightedTerm(value - Green(palette[i]), weights.green));
        blue_[value][i] = static_cast<Term>(WeightedTerm(value - Blue(palette[i]), weights.blue));
      }
    }
  }

  int Find(int red, int green, int blue) const {
    if (!InTable(red) || !InTable(green) || !InTable(blue)) {
      return NearestColourOf(red, green, blue, palette_, weights_);
    }
    return FirstSmallest(red_[red], green_[green], blue_[blue]);
  }

 private:
  using Term = std::uint16_t;
  // The aligned load in FirstSmallest needs 16-byte addresses. Eight 16-bit terms fill 16 bytes,
  // so both halves of a row, starting at entries 0 and 8, meet that.
  struct alignas(16) Row : std::array<Term, kColourCount> {};
  static bool InTable(int value) { return value >= 0 && value < 256; }

  // The lowest colour number at the smallest summed distance, or 0 when no
  // distance is below the start distance.
  static int FirstSmallest(const Row& r, const Row& g, const Row& b) {
#if defined(__SSE4_1__)
    // minpos finds the smallest of eight lanes and its first position in one step.
    const auto lanes = [&](int first) {
      const auto load = [first](const Row& row) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(row.data() + first));
      };
      // The result holds the smallest sum in lane 0 and its position within these eight in lane 1,
      // which is why the upper half adds 8 to its position below.
      return _mm_minpos_epu16(_mm_add_epi16(_mm_add_epi16(load(r), load(g)), load(b)));
    };
    const __m128i low = lanes(0);
    const __m128i high = lanes(8);
    const int lowValue = _mm_extract_epi16(low, 0);
    const int highValue = _mm_extract_epi16(high, 0);
    if (std::min(lowValue, highValue) >= kStartDistance) {
      return 0;
    }
    const int lowColour = _mm_extract_epi16(low, 1);
    const int highColour = 8 + _mm_extract_epi16(high, 1);
    // The upper half must be strictly smaller to win. With 40 at colour 3 and 40 at colour 11 the
    // answer is 3, as in the plain loop.
    return highValue < lowValue ? highColour : lowColour;
#else
    int best = kStartDistance;
    int colour = 0;
    for (int i = 0; i < kColourCount; ++i) {
      const int distance = r[i] + g[i] + b[i];
      if (distance < best) {
        best = distance;
        colour = i;
      }
    }
    return colour;
#endif
  }

  Palette palette_;
  ChannelWeights weights_;
  std::array<Row, 256> red_{};
  std::array<Row, 256> green_{};
  std::array<Row, 256> blue_{};
};

}  // namespace

ChannelWeights WeightsFor(Brightness brightness) {
  if (brightness == Brightness::Reduced) {
    // These weights keep distances small: for values of 0-255 the largest is 29 + 149 + 76 = 254,
    // so the start distance of 765 rules out a colour only for values that diffusion has pushed
    // far outside that range.
    return {0.114, 0.587, 0.299};
  }
  return {1.0, 1.0, 1.0};
}

ChannelPlanes SplitChannels(const Picture& input) {
  ChannelPlanes planes;
  const auto pixels = input.Pixels();
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const TColor colour = SwapRedBlue(pixels[i]);
    planes.red[i] = Red(colour);
    planes.green[i] = Green(colour);
    planes.blue[i] = Blue(colour);
  }
  return planes;
}

int FindNearestColour(const ChannelPlanes& planes, int x, int y, const Palette& palette,
                      const ChannelWeights& weights) {
  const std::size_t i = ChannelPlanes::Index(x, y);
  return NearestColourOf(planes.red[i], planes.green[i], planes.blue[i], palette, weights);
}

ColourIndex ChooseBackground(const ColourCounts& counts) {
  int bestCount = 0;
  int background = 0;
  for (int i = 0; i < kColourCount; ++i) {
    // Counts of 5, 9, 9 for colours 0, 1, 2 give colour 1, because an equal count does not replace
    // the earlier one. If all counts are zero the result is colour 0.
    if (counts[i] > bestCount) {
      bestCount = counts[i];
      background = i;
    }
  }
  return ColourIndex(background);
}

namespace {

// Without diffusion no plane value changes before its pixel is matched and
// the errors go nowhere, so each pixel is matched straight from the input
// and replaced by its colour.
ProcessResult ProcessWithoutDiffusion(const Picture& input, const Palette& palette,
                                      const NearestColourSearch& search) {
  std::array<Pixel, kColourCount> colourPixels{};
  for (int i = 0; i < kColourCount; ++i) {
    colourPixels[i] = MakePixel(Red(palette[i]), Green(palette[i]), Blue(palette[i]));
  }
  ProcessResult result;
  const auto in = input.Pixels();
  const auto out = result.work.Pixels();
  Pixel previous = 0;
  // This match belongs to the starting value of previous. Without it a picture that begins with
  // black would use a colour number that was never searched for, as the loop searches only when
  // the pixel changes.
  int n = search.Find(0, 0, 0);
  for (std::size_t i = 0; i < in.size(); ++i) {
    // With the top byte cleared, two pixels that differ only there count as one run and compare
    // equal to previous.
    const Pixel pixel = in[i].value & 0x00FFFFFFu;  // bits 24-31 take no part
    if (pixel != previous) {                        // runs of one colour are common
      previous = pixel;
      n = search.Find(Red(pixel), Green(pixel), Blue(pixel));
    }
    ++result.counts[n];
    out[i] = colourPixels[n];
  }
  return result;
}

}  // namespace

ProcessResult Process(const Picture& input, const Palette& palette, Brightness brightness,
                      Dithering dithering) {
  const ChannelWeights weights = WeightsFor(brightness);
  const NearestColourSearch search(palette, weights);
  if (dithering != Dithering::StevensonArce) {
    ProcessResult result = ProcessWithoutDiffusion(input, palette, search);
    result.background = ChooseBackground(result.counts);
    return result;
  }

  ChannelPlanes planes = SplitChannels(input);
  ProcessResult result;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const std::size_t i = ChannelPlanes::Index(x, y);
      const int n = search.Find(planes.red[i], planes.green[i], planes.blue[i]);
      // The error has to be taken before the next line overwrites the plane value with the
      // palette's. It is scaled by the channel weight as well: at weight 0.114 a red difference of
      // 100 passes on only 11.4.
      const double redError = (planes.red[i] - Red(palette[n])) * weights.red;
      planes.red[i] = Red(palette[n]);
      const double greenError = (planes.green[i] - Green(palette[n])) * weights.green;
      planes.green[i] = Green(palette[n]);
      const double blueError = (planes.blue[i] - Blue(palette[n])) * weights.blue;
      planes.blue[i] = Blue(palette[n]);
      ++result.counts[n];
      // The shares go to pixels further right in this row or in later rows, so a pixel already
      // matched is not changed again, while each later pixel is matched with the errors it has
      // received. This fixes the scan order.
      DiffuseError(planes, x, y, redError, greenError, blueError);
    }
  }

  auto work = result.work.Pixels();
  for (std::size_t i = 0; i < work.size(); ++i) {
    // Every plane value is a palette channel by now, since each pixel was overwritten on its
    // visit, so the masking in MakeColor cuts nothing off.
    work[i] = SwapRedBlue(MakeColor(planes.red[i], planes.green[i], planes.blue[i]));
  }
  result.background = ChooseBackground(result.counts);
  return result;
}

}  // namespace glyphmill
