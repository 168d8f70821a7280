#include "formats/ClipPrg.h"

#include <algorithm>
#include <cmath>

#include "formats/ClipPlanner.h"

namespace glyphmill {
namespace {

constexpr int kLoadAddress = 0x0801;
constexpr int kSecondScreen = 0x0C00;
// The player's last bytes, which the writer fills in: border, background,
// $D018's character bits, the first frame's delay, the loop's address.
constexpr std::size_t kSettings = 6;

std::vector<clip::Frame> FramesOf(std::span<const C64PetsciiImage> screens,
                                  std::span<const int> delaysMs) {
  std::vector<clip::Frame> frames(screens.size());
  for (std::size_t f = 0; f < screens.size(); ++f) {
    for (int i = 0; i < kScreenCells; ++i) {
      frames[f].codes[static_cast<std::size_t>(i)] = screens[f].Code(i).value;
      frames[f].colours[static_cast<std::size_t>(i)] = screens[f].Colour(i).value;
    }
    frames[f].delay = PalFrames(delaysMs[f]);
  }
  return frames;
}

// The program's bytes from $0801 up to the clip: the player, then nothing
// up to the second screen, which holds the first frame's codes.
std::size_t BytesBeforeClip() {
  return static_cast<std::size_t>(clip::kClipStart - kLoadAddress);
}

}  // namespace

int PalFrames(int delayMs) {
  return std::clamp(static_cast<int>(std::lround(delayMs / 20.0)), 1, 0xFFFF);
}

namespace {

// The first frames that fit, planned: as many as the estimate says, fewer
// when the final plan draws some of them the faster way of more bytes.
struct Fitted {
  int frames = 0;
  clip::PlannedClip planned;
};

Fitted FitAndPlan(const std::vector<clip::Frame>& frames) {
  Fitted fitted;
  for (int n = clip::FramesThatFit(frames).frames; n > 0; --n) {
    fitted.planned = clip::PlanFrames(std::span(frames).first(static_cast<std::size_t>(n)));
    if (clip::kClipStart + fitted.planned.bytes.size() <=
        static_cast<std::size_t>(clip::kClipEnd)) {
      fitted.frames = n;
      break;
    }
  }
  return fitted;
}

}  // namespace

ClipPlan PlanClip(std::span<const C64PetsciiImage> screens, std::span<const int> delaysMs) {
  ClipPlan plan;
  plan.bytesAvailable = static_cast<std::size_t>(clip::kClipEnd - kLoadAddress);
  if (screens.empty() || delaysMs.size() != screens.size()) {
    return plan;
  }
  const std::vector<clip::Frame> frames = FramesOf(screens, delaysMs);
  const Fitted fitted = FitAndPlan(frames);
  plan.frames = fitted.frames;
  plan.palFrames = fitted.planned.shown;
  plan.bytes = BytesBeforeClip() + fitted.planned.bytes.size();
  for (int f = 0; f < fitted.frames; ++f) {
    const auto n = static_cast<std::size_t>(f);
    const bool longer = fitted.planned.shown[n] > frames[n].delay ||
                        (f == 0 && fitted.planned.firstShown > frames[n].delay);
    plan.held += longer ? 1 : 0;
  }
  return plan;
}

int FramesThatFit(std::span<const C64PetsciiImage> screens, std::span<const int> delaysMs) {
  return PlanClip(screens, delaysMs).frames;
}

std::vector<std::uint8_t> BuildClipPrg(std::span<const C64PetsciiImage> screens,
                                       std::span<const int> delaysMs, int border) {
  if (screens.empty() || delaysMs.size() != screens.size()) {
    return {};
  }
  const std::vector<clip::Frame> frames = FramesOf(screens, delaysMs);
  const Fitted fitted = FitAndPlan(frames);
  if (fitted.frames < static_cast<int>(frames.size())) {
    return {};
  }
  const clip::PlannedClip& planned = fitted.planned;

  const auto player = PlayClipProgram();
  std::vector<std::uint8_t> bytes(player.begin(), player.end());
  const std::size_t settings = bytes.size() - kSettings;
  bytes[settings] = static_cast<std::uint8_t>(border & 0x0F);
  bytes[settings + 1] = screens[0].Background().value;
  bytes[settings + 2] = static_cast<std::uint8_t>(D018Value(screens[0].Set()) & 0x0E);
  bytes[settings + 3] = static_cast<std::uint8_t>(planned.firstDelay);
  bytes[settings + 4] = static_cast<std::uint8_t>(planned.loopAddress & 0xFF);
  bytes[settings + 5] = static_cast<std::uint8_t>(planned.loopAddress >> 8);
  // Load address first: the byte for address A lies at A - $0801 + 2.
  bytes.resize(2 + static_cast<std::size_t>(kSecondScreen - kLoadAddress), 0);
  bytes.insert(bytes.end(), frames[0].codes.begin(), frames[0].codes.end());
  bytes.insert(bytes.end(), planned.bytes.begin(), planned.bytes.end());
  return bytes;
}

bool LooksLikeClipPrg(std::span<const std::uint8_t> bytes) {
  // The player up to its settings, then the first frame, the first
  // frame's colours and at least the end mark.
  const auto player = PlayClipProgram().first(PlayClipProgram().size() - kSettings);
  return bytes.size() >= 2 + BytesBeforeClip() + 2 &&
         std::ranges::equal(bytes.first(player.size()), player) && bytes.back() == 0;
}

}  // namespace glyphmill
