// The files of a clip, each checked by what reads it: the runnable PRG
// played on a model of a PAL C64 (its memory map, raster, bad lines and
// KERNAL interrupt) and watched video frame by video frame, the Petmate
// workspace read back as JSON, the animated GIF read back by Qt's reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "C64Run.h"
#include "TestRom.h"
#include "engine/Presets.h"
#include "formats/ClipPrg.h"
#include "formats/GifFile.h"
#include "formats/PetmateFile.h"

namespace glyphmill {
namespace {

// A clip of frames over background 6 in the lower-case set, each from the
// frame before with `change` applied.
std::vector<C64PetsciiImage> Clip(
    int count, unsigned seed, const std::function<void(C64PetsciiImage&, std::mt19937&)>& change) {
  std::vector<C64PetsciiImage> frames(static_cast<std::size_t>(count),
                                      C64PetsciiImage(testing::Rom()));
  std::mt19937 random(seed);
  frames[0].SetBackground(ColourIndex(6));
  frames[0].SetCharset(CharacterSet::Lower);
  for (int i = 0; i < kScreenCells; ++i) {
    frames[0].PutCell(ColourIndex(static_cast<int>(random() % 16)),
                      ScreenCode(static_cast<int>(random() % 256)), i);
  }
  for (std::size_t f = 1; f < frames.size(); ++f) {
    frames[f] = frames[f - 1];
    change(frames[f], random);
  }
  return frames;
}

// Every cell a new code and a new colour.
void ChangeAll(C64PetsciiImage& frame, std::mt19937& random) {
  for (int i = 0; i < kScreenCells; ++i) {
    frame.PutCell(ColourIndex((frame.Colour(i) + 1 + static_cast<int>(random() % 15)) % 16),
                  ScreenCode((frame.Code(i) + 1 + static_cast<int>(random() % 255)) % 256), i);
  }
}

// What one video frame showed: a frame of the clip (its index), the text
// screen (before the clip or after it), nothing (the display off), or
// anything else: a mix of frames, a glyph in another frame's colour.
constexpr int kTextScreen = -1, kBlank = -2, kTorn = -3;

int WhatShowed(const testing::VideoFrame& video, const std::vector<C64PetsciiImage>& clip) {
  if (!video.shown) {
    return video.rowsRead == 0 ? kBlank : kTorn;
  }
  if (std::ranges::all_of(video.codes, [](std::uint8_t code) { return code == 0x20; }) &&
      video.screenBase == 0x0400) {
    return kTextScreen;
  }
  for (std::size_t f = 0; f < clip.size(); ++f) {
    bool same = video.background == clip[f].Background() && video.caseSwitch == 0x80 &&
                video.charBase == (D018Value(clip[f].Set()) & 0x0E);
    for (int i = 0; same && i < kScreenCells; ++i) {
      same = video.codes[static_cast<std::size_t>(i)] == clip[f].Code(i) &&
             video.colours[static_cast<std::size_t>(i)] == clip[f].Colour(i);
    }
    if (same) {
      return static_cast<int>(f);
    }
  }
  return kTorn;
}

struct Showing {
  int what;
  int videoFrames;
  friend bool operator==(const Showing&, const Showing&) = default;
};

std::ostream& operator<<(std::ostream& out, const Showing& showing) {
  return out << showing.what << " x" << showing.videoFrames;
}

// The video frames as runs of what they showed.
std::vector<Showing> Runs(const testing::C64Run& run, const std::vector<C64PetsciiImage>& clip) {
  std::vector<Showing> runs;
  for (const testing::VideoFrame& video : run.frames) {
    const int what = WhatShowed(video, clip);
    if (!runs.empty() && runs.back().what == what) {
      ++runs.back().videoFrames;
    } else {
      runs.push_back({what, 1});
    }
  }
  return runs;
}

// Plays the clip on the C64 model until `loops` passes have shown and a
// key is pressed; checks that nothing but the clip's frames showed in
// between, each frame for `videoFrames[f]` video frames exactly, and that
// BASIC got back what it had.
void ExpectPlays(const std::vector<std::uint8_t>& prg, const std::vector<C64PetsciiImage>& clip,
                 const std::vector<int>& videoFrames, int timerPhase) {
  SCOPED_TRACE("timer phase " + std::to_string(timerPhase));
  int loop = 0;
  for (const int frames : videoFrames) {
    loop += frames;
  }
  constexpr long kFrame = testing::C64Model::kCyclesPerFrame;
  const long keyAt = (2L * loop + 8) * kFrame;
  const testing::C64Run run = testing::RunOnC64(prg, keyAt, keyAt + 20 * kFrame, timerPhase);
  const std::vector<Showing> runs = Runs(run, clip);

  // BASIC gets back what it had.
  EXPECT_EQ(run.port, 0x37);
  EXPECT_EQ(run.rs232Low, 0);
  EXPECT_EQ(run.rs232High, 0);
  EXPECT_EQ(run.memory, testing::kUserMemory);
  EXPECT_EQ(run.border, testing::kUserBorder);
  EXPECT_EQ(run.paper, testing::kUserPaper);
  EXPECT_EQ(run.mode, 0);
  EXPECT_EQ(run.stack, testing::kBasicStack);

  // The text screen or nothing, then the clip, then the text screen.
  std::size_t at = 0;
  while (at < runs.size() && (runs[at].what == kTextScreen || runs[at].what == kBlank)) {
    ++at;
  }
  std::vector<Showing> played;
  while (at < runs.size() && runs[at].what >= 0) {
    played.push_back(runs[at++]);
  }
  while (at < runs.size() && (runs[at].what == kTextScreen || runs[at].what == kBlank)) {
    ++at;
  }
  ASSERT_EQ(at, runs.size()) << "something else showed: " << ::testing::PrintToString(runs);
  // Two whole passes and the start of a third, which the key cut short.
  std::vector<Showing> expected;
  for (int pass = 0; pass < 3; ++pass) {
    for (std::size_t f = 0; f < clip.size(); ++f) {
      expected.push_back({static_cast<int>(f), videoFrames[f]});
    }
  }
  ASSERT_GT(played.size(), 2 * clip.size()) << ::testing::PrintToString(runs);
  ASSERT_LE(played.size(), expected.size());
  played.back().videoFrames =
      std::min(played.back().videoFrames, expected[played.size() - 1].videoFrames);
  expected.resize(played.size());
  EXPECT_EQ(played.back().what, expected.back().what);
  expected.back().videoFrames = played.back().videoFrames;  // cut by the key
  EXPECT_EQ(played, expected);

  // The KERNAL's timer interrupt kept coming, once a timer period.
  long shown = 0;
  for (const Showing& showing : played) {
    shown += showing.videoFrames;
  }
  EXPECT_GE(run.interrupts, shown * kFrame / (0x4025 + 1));
}

constexpr int kPhases[] = {0x4025, 7777};

TEST(ClipPlayer, AClipOfSmallStepsShowsEachFrameForItsDelay) {
  const std::vector<C64PetsciiImage> clip =
      Clip(6, 3, [](C64PetsciiImage& frame, std::mt19937& random) {
        for (int n = 0; n < 6; ++n) {  // codes only, colours only, both
          const int i = static_cast<int>(random() % kScreenCells);
          const int what = n % 3;
          frame.PutCell(what == 0 ? frame.Colour(i) : ColourIndex((frame.Colour(i) + 1) % 16),
                        what == 1 ? frame.Code(i) : ScreenCode((frame.Code(i) + 1) % 256), i);
        }
      });
  const std::vector<int> delaysMs = {60, 20, 100, 40, 20, 60};
  const std::vector<int> videoFrames = {3, 1, 5, 2, 1, 3};
  const std::vector<std::uint8_t> prg = BuildClipPrg(clip, delaysMs, 14);
  ASSERT_FALSE(prg.empty());
  for (const int phase : kPhases) {
    ExpectPlays(prg, clip, videoFrames, phase);
  }
}

TEST(ClipPlayer, FramesThatChangeEveryCellShowEveryOtherVideoFrame) {
  const std::vector<C64PetsciiImage> clip = Clip(5, 4, ChangeAll);
  const std::vector<std::uint8_t> prg = BuildClipPrg(clip, std::vector<int>(5, 40), 0);
  ASSERT_FALSE(prg.empty());
  for (const int phase : kPhases) {
    ExpectPlays(prg, clip, std::vector<int>(5, 2), phase);
  }
}

TEST(ClipPlayer, AClipReachingTheTopOfTheMemoryPlays) {
  // Frames that change every cell until the memory is nearly full, then a
  // last one with as many changes as still fit: first colours, then codes
  // too, of the first cells.
  std::vector<C64PetsciiImage> clip = Clip(40, 5, ChangeAll);
  const int fit = FramesThatFit(clip, std::vector<int>(clip.size(), 40));
  ASSERT_LT(fit, 40);
  clip.erase(clip.begin() + fit + 1, clip.end());
  const std::vector<int> delays(clip.size(), 40);
  const auto lastWith = [&](int changes) {
    C64PetsciiImage last = clip[clip.size() - 2];
    for (int i = 0; i < std::min(changes, kScreenCells); ++i) {
      const int code = i < changes - kScreenCells ? (last.Code(i) + 1) % 256 : last.Code(i);
      last.PutCell(ColourIndex((last.Colour(i) + 1) % 16), ScreenCode(code), i);
    }
    return last;
  };
  int changes = 2 * kScreenCells;
  do {
    changes -= 16;
    clip.back() = lastWith(changes);
  } while (FramesThatFit(clip, delays) < static_cast<int>(clip.size()));
  const std::vector<std::uint8_t> prg = BuildClipPrg(clip, delays, 0);
  ASSERT_FALSE(prg.empty());
  const std::size_t end = 0x0801 + prg.size() - 2;  // past the last byte
  EXPECT_GT(end, 0xCF00u);
  EXPECT_LE(end, 0xD000u);
  ExpectPlays(prg, clip, std::vector<int>(clip.size(), 2), kPhases[0]);
}

TEST(ClipPlayer, FramesTooBigForTheirDelayAreHeldLongerButNeverTorn) {
  // A full change cannot be written in one video frame: every frame waits.
  const std::vector<C64PetsciiImage> clip = Clip(4, 6, ChangeAll);
  const std::vector<int> delays(4, 20);
  const ClipPlan plan = PlanClip(clip, delays);
  EXPECT_EQ(plan.held, 4);
  const std::vector<std::uint8_t> prg = BuildClipPrg(clip, delays, 0);
  ASSERT_FALSE(prg.empty());
  for (const int shown : plan.palFrames) {
    EXPECT_GE(shown, 2);
  }
  // What the plan says is what the C64 shows.
  ExpectPlays(prg, clip, plan.palFrames, kPhases[1]);
}

TEST(ClipPlayer, AClipTooLargeForTheC64SaysHowManyFramesFit) {
  // Every frame changes every cell: over 2000 bytes a frame.
  const std::vector<C64PetsciiImage> frames = Clip(40, 7, ChangeAll);
  const std::vector<int> delays(frames.size(), 100);
  const int fit = FramesThatFit(frames, delays);
  // The clip's memory from $0FE8 to $CFFF, at 2000 to 2100 bytes a frame
  // (the first frame's codes lie in the second screen).
  EXPECT_GE(fit, (0xD000 - 0x0FE8) / 2100);
  EXPECT_LE(fit, (0xD000 - 0x0FE8) / 2000 + 1);
  EXPECT_TRUE(BuildClipPrg(frames, delays, 0).empty());
  const auto first = [&](int n) { return std::span(frames).first(static_cast<std::size_t>(n)); };
  const std::vector<std::uint8_t> prg =
      BuildClipPrg(first(fit), std::span(delays).first(static_cast<std::size_t>(fit)), 0);
  ASSERT_FALSE(prg.empty());
  EXPECT_LE(0x0801 + prg.size() - 2, 0xD000u);
  EXPECT_TRUE(
      BuildClipPrg(first(fit + 1), std::span(delays).first(static_cast<std::size_t>(fit) + 1), 0)
          .empty());
}

// Three frames over background 6: the first fills every cell, the second
// changes a run and scattered cells, the third changes only the last cell.
std::vector<C64PetsciiImage> ThreeFrames() {
  std::vector<C64PetsciiImage> frames(3, C64PetsciiImage(testing::Rom()));
  std::mt19937 random(7);
  frames[0].SetBackground(ColourIndex(6));
  for (int i = 0; i < kScreenCells; ++i) {
    frames[0].PutCell(ColourIndex(static_cast<int>(random() % 16)),
                      ScreenCode(static_cast<int>(random() % 256)), i);
  }
  frames[1] = frames[0];
  for (const int i : {0, 1, 2, 4, 300, 301, 302, 303, 700, 999}) {
    frames[1].PutCell(ColourIndex((frames[0].Colour(i) + 1) % 16),
                      ScreenCode((frames[0].Code(i) + 1) % 256), i);
  }
  for (int i = 500; i < 500 + 260; ++i) {
    frames[1].PutCell(ColourIndex(1), ScreenCode(160), i);
  }
  frames[2] = frames[1];
  frames[2].PutCell(ColourIndex(2), ScreenCode(81), 999);
  return frames;
}

// Read back by Qt's GIF reader: every frame's pixels (each screen pixel as
// 2 x 2) and its delay, and the loop.
TEST(GifFile, AnAnimationReadsBackFrameByFrameWithItsDelays) {
  const std::vector<C64PetsciiImage> frames = ThreeFrames();
  std::vector<Picture> outputs(frames.size());
  for (std::size_t f = 0; f < frames.size(); ++f) {
    frames[f].Render(outputs[f], kVicePreset);
  }
  const std::vector<int> delays = {60, 100, 40};
  const std::vector<std::uint8_t> gif = EncodeGif(outputs, delays, 2);
  ASSERT_FALSE(gif.empty());
  QByteArray bytes(reinterpret_cast<const char*>(gif.data()), static_cast<qsizetype>(gif.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "gif");
  EXPECT_EQ(reader.imageCount(), 3);
  EXPECT_EQ(reader.loopCount(), -1);  // for ever
  for (std::size_t f = 0; f < frames.size(); ++f) {
    SCOPED_TRACE(f);
    QImage image;
    ASSERT_TRUE(reader.read(&image)) << reader.errorString().toStdString();
    EXPECT_EQ(reader.nextImageDelay(), delays[f]);
    ASSERT_EQ(image.size(), QSize(640, 400));
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 640; ++x) {
        ASSERT_EQ(image.pixel(x, y) & 0xFFFFFFu, outputs[f].At(x / 2, y / 2).value & 0xFFFFFFu)
            << x << "," << y;
      }
    }
  }
  EXPECT_FALSE(reader.canRead());
}

// A GIF counts in hundredths of a second: a delay is rounded to the nearest
// (a 15 frames a second video's 67 ms are 7, not 6), read here from each
// frame's graphic control extension (21 F9 04 flags, delay low, high).
TEST(GifFile, DelaysAreRoundedToHundredths) {
  const std::vector<int> delays = {33, 67, 36, 25, 44, 45, 40, 1};
  const std::vector<Picture> outputs(delays.size());
  const std::vector<std::uint8_t> gif = EncodeGif(outputs, delays, 1);
  std::vector<int> centiseconds;
  for (std::size_t i = 0; i + 5 < gif.size(); ++i) {
    if (gif[i] == 0x21 && gif[i + 1] == 0xF9 && gif[i + 2] == 0x04) {
      centiseconds.push_back(gif[i + 4] | gif[i + 5] << 8);
    }
  }
  EXPECT_EQ(centiseconds, (std::vector<int>{3, 7, 4, 3, 4, 5, 4, 0}));
}

TEST(PetmateFile, AClipIsOneScreenAFrameInOrder) {
  const std::vector<C64PetsciiImage> frames = ThreeFrames();
  const std::string text = BuildPetmateClip(frames, 3, "clip");
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text));
  ASSERT_TRUE(document.isObject());
  EXPECT_EQ(document["version"].toInt(), 2);
  EXPECT_EQ(document["screens"].toArray(), QJsonArray({0, 1, 2}));
  const QJsonArray framebufs = document["framebufs"].toArray();
  ASSERT_EQ(framebufs.size(), 3);
  for (int f = 0; f < 3; ++f) {
    const QJsonObject framebuf = framebufs[f].toObject();
    EXPECT_EQ(framebuf["name"].toString(), QString("clip_%1").arg(f + 1));
    EXPECT_EQ(framebuf["backgroundColor"].toInt(), 6);
    EXPECT_EQ(framebuf["borderColor"].toInt(), 3);
    const QJsonArray rows = framebuf["framebuf"].toArray();
    ASSERT_EQ(rows.size(), 25);
    for (int i = 0; i < kScreenCells; ++i) {
      const QJsonObject cell = rows[i / 40].toArray()[i % 40].toObject();
      ASSERT_EQ(cell["code"].toInt(), frames[static_cast<std::size_t>(f)].Code(i)) << f << " " << i;
      ASSERT_EQ(cell["color"].toInt(), frames[static_cast<std::size_t>(f)].Colour(i));
    }
  }
}

}  // namespace
}  // namespace glyphmill
