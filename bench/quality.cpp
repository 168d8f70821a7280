// How close each conversion's screen comes to the picture: PSNR and SSIM of
// the luma against a 320 x 200 area-averaged downscale of the picture (the
// best a 320 x 200 screen could show), for every picture named on the
// command line. Run by bench/measure-quality.sh; prints one table.
//
//   quality PICTURE...

#include <QGuiApplication>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ImageQuality.h"
#include "engine/Pipeline.h"
#include "engine/SmoothScaling.h"
#include "imageio/ImageDecoder.h"

namespace {

using namespace glyphmill;

using bench::Luma;
using bench::LumaOf;
using bench::Psnr;
using bench::Ssim;

struct Way {
  const char* name;
  std::function<void(ConversionOptions&)> set;
};

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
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
  std::printf("%-20s", "picture");
  for (const Way& way : ways) {
    std::printf(" %15s", way.name);
  }
  std::printf("\n");
  std::vector<std::array<double, 2>> sums(ways.size(), {0, 0});
  int pictures = 0;
  for (int i = 1; i < argc; ++i) {
    const auto decoded = DecodePictureFile(argv[i], FormatHint::Any);
    if (!decoded) {
      std::fprintf(stderr, "cannot read %s: %s\n", argv[i], decoded.Failure().Text().c_str());
      continue;
    }
    const SourcePicture* source = &decoded->picture;
    // The same file as glyphmill-cli decodes it for a smooth placement: a
    // large JPEG at a fraction of its size.
    DecodeOptions reduction;
    reduction.atLeast = QSize(kScreenWidth, kScreenHeight);
    const auto decodedReduced = DecodePictureFile(argv[i], FormatHint::Any, reduction);
    const SourcePicture reduced = decodedReduced ? decodedReduced->picture : *source;
    const Luma reference = LumaOf(RedrawSmooth(source, FitMode::Stretch, {}));
    // A wallpaper folder (NAME/contents/images/WxH.jpg) is named by NAME.
    std::string name = argv[i];
    const auto contents = name.find("/contents/images/");
    if (contents != std::string::npos) {
      name = name.substr(0, contents);
    }
    name = name.substr(name.find_last_of('/') + 1);
    std::printf("%-20s", name.substr(0, 20).c_str());
    for (std::size_t w = 0; w < ways.size(); ++w) {
      ConversionOptions options;
      ways[w].set(options);
      const PipelineResult result = RunPipeline(
          std::string_view(ways[w].name) == "best-reduced" ? reduced : *source, options);
      const Luma luma = LumaOf(result.output);
      const double psnr = Psnr(reference, luma), ssim = Ssim(reference, luma);
      sums[w][0] += psnr;
      sums[w][1] += ssim;
      std::printf("  %5.2f dB %5.3f", psnr, ssim);
    }
    std::printf("\n");
    ++pictures;
  }
  std::printf("%-20s", "mean");
  for (const auto& sum : sums) {
    std::printf("  %5.2f dB %5.3f", sum[0] / pictures, sum[1] / pictures);
  }
  std::printf("\n");
  return 0;
}
