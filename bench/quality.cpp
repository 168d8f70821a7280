// How close each conversion's screen comes to the picture: PSNR and SSIM of
// the luma, the PSNR of the RGB components and the colour seen from a
// distance (SeenColourError), against a 320 x 200 area-averaged downscale
// of the picture (the best a 320 x 200 screen could show), for every
// picture named on the command line. Run by bench/measure-quality.sh;
// prints one table. --ways a,b,... keeps to those conversions; --grey
// converts a grey copy of each picture and counts the chromatic pixels of
// its screen instead.
//
//   quality [--ways LIST] [--grey] PICTURE...

#include <QGuiApplication>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ImageQuality.h"
#include "engine/ColourSpace.h"
#include "engine/Pipeline.h"
#include "engine/SmoothScaling.h"
#include "imageio/ImageDecoder.h"

namespace {

using namespace glyphmill;

using bench::Luma;
using bench::LumaOf;
using bench::Psnr;
using bench::Ssim;

// A grey copy of the picture: each pixel's BT.709 luma in linear light, as
// a greyscale photograph holds it (R = G = B).
SourcePicture GreyCopy(const SourcePicture& source, std::vector<std::uint32_t>& pixels) {
  pixels.resize(static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.height));
  for (int y = 0; y < source.height; ++y) {
    for (int x = 0; x < source.width; ++x) {
      const std::uint32_t p = source.pixels[static_cast<std::size_t>(y) * source.stride + x];
      const double luminance = 0.2126 * SrgbToLinear((p >> 16) & 0xFF) +
                               0.7152 * SrgbToLinear((p >> 8) & 0xFF) +
                               0.0722 * SrgbToLinear(p & 0xFF);
      const std::uint32_t v = static_cast<std::uint32_t>(LinearToSrgb(luminance));
      pixels[static_cast<std::size_t>(y) * source.width + x] = 0xFF000000u | v << 16 | v << 8 | v;
    }
  }
  SourcePicture grey = source;
  grey.pixels = pixels.data();
  grey.stride = source.width;
  grey.owner.reset();
  return grey;
}

struct Way {
  const char* name;
  std::function<void(ConversionOptions&)> set;
};

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  const CharacterRom rom(C64charset());
  const std::vector<Way> ways = {
      {"classic", [](ConversionOptions&) {}},
      {"classic-sa",
       [](ConversionOptions& o) {
         o.dithering = Dithering::StevensonArce;
         o.brightness = Brightness::Reduced;
       }},
      {"best-rgb",
       [](ConversionOptions& o) {
         o.mode = ConversionMode::Best;
         o.scaling = Scaling::Smooth;
         o.metric = Metric::Rgb;
       }},
      {"best-oklab",
       [](ConversionOptions& o) {
         o.mode = ConversionMode::Best;
         o.scaling = Scaling::Smooth;
         o.metric = Metric::Oklab;
       }},
      {"best-oklab-fs",
       [](ConversionOptions& o) {
         o.mode = ConversionMode::Best;
         o.scaling = Scaling::Smooth;
         o.metric = Metric::Oklab;
         o.dithering = Dithering::FloydSteinberg;
       }},
      {"best-perceptual",
       [](ConversionOptions& o) {
         o.mode = ConversionMode::Best;
         o.scaling = Scaling::Smooth;
         o.metric = Metric::Perceptual;
       }},
      {"best-structure",
       [](ConversionOptions& o) {
         o.mode = ConversionMode::Best;
         o.scaling = Scaling::Smooth;
         o.metric = Metric::Structure;
       }},
      {"best-refine",
       [](ConversionOptions& o) {
         o.mode = ConversionMode::Best;
         o.scaling = Scaling::Smooth;
         o.metric = Metric::Structure;
         o.refine = true;
       }},
      {"best-graphics",  // the default best match without letters, digits and punctuation
       [](ConversionOptions& o) {
         o.mode = ConversionMode::Best;
         o.scaling = Scaling::Smooth;
         o.metric = Metric::Structure;
         o.glyphs = GraphicsGlyphs(o.charset);
       }},
      {"best-reduced",  // the default best match, from the reduced decode
       [](ConversionOptions& o) {
         o.mode = ConversionMode::Best;
         o.scaling = Scaling::Smooth;
       }},
      {"best-percept-fs",
       [](ConversionOptions& o) {
         o.mode = ConversionMode::Best;
         o.scaling = Scaling::Smooth;
         o.metric = Metric::Perceptual;
         o.dithering = Dithering::FloydSteinberg;
       }},
  };
  std::vector<std::string> files;
  std::vector<std::string> wanted;
  bool grey = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--grey") {
      grey = true;
    } else if (argument == "--ways" && i + 1 < argc) {
      std::string list = argv[++i];
      for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        wanted.push_back(list.substr(at, comma - at));
        at = comma + 1;
      }
    } else {
      files.push_back(argument);
    }
  }
  std::vector<Way> chosen;
  for (const Way& way : ways) {
    if (wanted.empty() || std::find(wanted.begin(), wanted.end(), way.name) != wanted.end()) {
      chosen.push_back(way);
    }
  }
  std::printf("%-20s", "picture");
  for (const Way& way : chosen) {
    std::printf(" %28s", way.name);
  }
  std::printf("\n%-20s", "");
  for (std::size_t w = 0; w < chosen.size(); ++w) {
    std::printf(" %28s", grey ? "chromatic pixels" : "PSNR   SSIM  RGB PSNR  seen");
  }
  std::printf("\n");
  std::vector<std::array<double, 5>> sums(chosen.size(), {0, 0, 0, 0, 0});
  int pictures = 0;
  for (const std::string& file : files) {
    auto decoded = DecodePictureFile(file, FormatHint::Any);
    if (!decoded) {
      std::fprintf(stderr, "cannot read %s: %s\n", file.c_str(), decoded.Failure().Text().c_str());
      continue;
    }
    // The same file as glyphmill-cli decodes it for a smooth placement: a
    // large JPEG at a fraction of its size.
    DecodeOptions reduction;
    reduction.atLeast = PictureSize(kScreenWidth, kScreenHeight);
    auto decodedReduced = DecodePictureFile(file, FormatHint::Any, reduction);
    SourcePicture source = decoded->picture;
    SourcePicture reduced = decodedReduced ? decodedReduced->picture : source;
    std::vector<std::uint32_t> greySource, greyReduced;
    if (grey) {
      source = GreyCopy(source, greySource);
      reduced = GreyCopy(reduced, greyReduced);
    }
    const Picture placed = RedrawSmooth(&source, FitMode::Stretch, {});
    const Luma reference = LumaOf(placed);
    const auto referenceSeen = bench::SeenFromADistance(placed);
    // A wallpaper folder (NAME/contents/images/WxH.jpg) is named by NAME.
    std::string name = file;
    const auto contents = name.find("/contents/images/");
    if (contents != std::string::npos) {
      name = name.substr(0, contents);
    }
    name = name.substr(name.find_last_of('/') + 1);
    std::printf("%-20s", name.substr(0, 20).c_str());
    for (std::size_t w = 0; w < chosen.size(); ++w) {
      ConversionOptions options;
      chosen[w].set(options);
      const auto start = std::chrono::steady_clock::now();
      const PipelineResult result = RunPipeline(
          std::string_view(chosen[w].name) == "best-reduced" ? reduced : source, options, rom);
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (grey) {
        const int chromatic = bench::ChromaticPixels(result.output);
        sums[w][0] += chromatic;
        std::printf(" %28d", chromatic);
        continue;
      }
      const Luma luma = LumaOf(result.output);
      const double psnr = Psnr(reference, luma), ssim = Ssim(reference, luma);
      const double rgb = bench::RgbPsnr(placed, result.output);
      const double seen =
          bench::SeenColourError(referenceSeen, bench::SeenFromADistance(result.output));
      const std::array<double, 5> figures = {psnr, ssim, rgb, seen, seconds};
      for (int k = 0; k < 5; ++k) {
        sums[w][static_cast<std::size_t>(k)] += figures[static_cast<std::size_t>(k)];
      }
      std::printf("   %5.2f %5.3f %5.2f dB %5.2f", psnr, ssim, rgb, seen);
    }
    std::printf("\n");
    ++pictures;
  }
  std::printf("%-20s", "mean");
  for (const auto& sum : sums) {
    if (grey) {
      std::printf(" %28.0f", sum[0] / pictures);
    } else {
      std::printf("   %5.2f %5.3f %5.2f dB %5.2f", sum[0] / pictures, sum[1] / pictures,
                  sum[2] / pictures, sum[3] / pictures);
    }
  }
  std::printf("\n%-20s", "seconds a screen");
  for (const auto& sum : sums) {
    std::printf(" %28.3f", sum[4] / pictures);
  }
  std::printf("\n");
  return 0;
}
