// What coherence does to a clip: for each clip named on the command line
// and each tolerance, the cells that change from one frame to the next (the
// flicker, and what the C64 player stores) and the mean SSIM of the frames'
// luma against their area-averaged 320 x 200 placement, in best mode with
// the default options. Prints one table.
//
//   clip_coherence CLIP.gif...

#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "ImageQuality.h"
#include "engine/Clip.h"
#include "imageio/AnimationDecoder.h"

namespace {

using namespace glyphmill;

double ChangedCellsPerFrame(const ConvertedClip& clip) {
  if (clip.screens.size() < 2) {
    return 0;
  }
  long changed = 0;
  for (std::size_t f = 1; f < clip.screens.size(); ++f) {
    for (int i = 0; i < kScreenCells; ++i) {
      changed += clip.screens[f].Code(i) != clip.screens[f - 1].Code(i) ||
                 clip.screens[f].Colour(i) != clip.screens[f - 1].Colour(i);
    }
  }
  return static_cast<double>(changed) / static_cast<double>(clip.screens.size() - 1);
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  ConversionOptions options;
  options.mode = ConversionMode::Best;
  options.scaling = Scaling::Smooth;
  std::printf("| clip | frames | coherence | changed cells / frame | mean SSIM | ms / frame |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (int a = 1; a < argc; ++a) {
    std::vector<Picture> placed;
    DecodeOptions decoding;
    decoding.atLeast = PictureSize(kScreenWidth, kScreenHeight);
    const auto decoded = DecodeAnimationFile(
        argv[a], FormatHint::Any, decoding, ClipReading::FirstFrames(kMaxClipFrames),
        [&](DecodedFrame frame) { placed.push_back(PlaceSource(frame.picture, options)); });
    if (!decoded) {
      std::fprintf(stderr, "%s: %s\n", argv[a], decoded.Failure().Text().c_str());
      return 1;
    }
    std::vector<bench::Luma> reference;
    for (const Picture& frame : placed) {
      reference.push_back(bench::LumaOf(frame));
    }
    for (const double coherence : {0.0, 0.02, 0.05, 0.1, 0.2, 0.3}) {
      const auto start = std::chrono::steady_clock::now();
      const ConvertedClip clip =
          ConvertClip(placed, options, CharacterRom(C64charset()), coherence);
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      double ssim = 0;
      for (std::size_t f = 0; f < placed.size(); ++f) {
        Picture output;
        clip.screens[f].Render(output, options.palette);
        ssim += bench::Ssim(bench::LumaOf(output), reference[f]);
      }
      std::printf("| %s | %zu | %.2f | %.1f | %.4f | %.1f |\n",
                  std::filesystem::path(argv[a]).stem().c_str(), placed.size(), coherence,
                  ChangedCellsPerFrame(clip), ssim / static_cast<double>(placed.size()),
                  ms / static_cast<double>(placed.size()));
    }
  }
  return 0;
}
