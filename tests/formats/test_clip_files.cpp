// The files of a clip, each checked by what reads it: the runnable PRG
// played on a 6502 with a simulated raster, the Petmate workspace read back
// as JSON, the animated GIF read back by Qt's GIF reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Cpu6502.h"
#include "engine/Presets.h"
#include "formats/ClipPrg.h"
#include "formats/GifFile.h"
#include "formats/PetmateFile.h"

namespace glyphmill {
namespace {

struct Shown {
  std::array<std::uint8_t, kScreenCells> codes{};
  std::array<std::uint8_t, kScreenCells> colours{};
  friend bool operator==(const Shown&, const Shown&) = default;
};

Shown ShownOf(const C64PetsciiImage& screen) {
  Shown shown;
  for (int i = 0; i < kScreenCells; ++i) {
    shown.codes[static_cast<std::size_t>(i)] = screen.Code(i).value;
    shown.colours[static_cast<std::size_t>(i)] = screen.Colour(i).value;
  }
  return shown;
}

// Three frames over background 6: the first fills every cell, the second
// changes a run and scattered cells (one gap of a single cell, gaps longer
// than 255 cells), the third changes only the last cell.
std::vector<C64PetsciiImage> ThreeFrames() {
  std::vector<C64PetsciiImage> frames(3);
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
  for (int i = 500; i < 500 + 260; ++i) {  // a run longer than one span
    frames[1].PutCell(ColourIndex(1), ScreenCode(160), i);
  }
  frames[2] = frames[1];
  frames[2].PutCell(ColourIndex(2), ScreenCode(81), 999);
  return frames;
}

// The player on the tests' 6502: the raster moves one line every 20
// instructions (about 63 cycles), 312 lines a PAL frame. The KERNAL's GETIN
// is called once a frame while a frame is held: the screen is looked at
// there. After `keyAfter` calls a key is pressed.
struct Played {
  std::vector<Shown> atEachKeyCheck;
  std::vector<int> rasterFramesBetweenChecks;
  int resets = 0;
  std::uint8_t border = 0, paper = 0, lock = 0, modeAfter = 0;
};

Played Play(const std::vector<std::uint8_t>& prg, int keyAfter) {
  testing::Cpu6502 cpu;
  const std::uint16_t load = static_cast<std::uint16_t>(prg[0] | prg[1] << 8);
  EXPECT_EQ(load, 0x0801);
  std::copy(prg.begin() + 2, prg.end(), cpu.memory.begin() + load);
  cpu.memory[0x0291] = 0x00;
  Played played;
  long instructions = 0;
  int rasterFrames = 0, framesAtLastCheck = 0;
  int line = 0;
  cpu.Run(
      2061,
      [&](testing::Cpu6502& c) {
        if (++instructions % 20 == 0) {
          line = (line + 1) % 312;
          rasterFrames += line == 0;
          c.memory[0xD012] = static_cast<std::uint8_t>(line & 0xFF);
        }
        if (c.pc == 0xFFE4) {
          Shown shown;
          std::copy_n(c.memory.begin() + 0x0400, kScreenCells, shown.codes.begin());
          std::copy_n(c.memory.begin() + 0xD800, kScreenCells, shown.colours.begin());
          played.atEachKeyCheck.push_back(shown);
          played.rasterFramesBetweenChecks.push_back(rasterFrames - framesAtLastCheck);
          framesAtLastCheck = rasterFrames;
          played.border = c.memory[0xD020], played.paper = c.memory[0xD021];
          played.lock = c.memory[0x0291];
          c.a = static_cast<int>(played.atEachKeyCheck.size()) < keyAfter ? 0 : ' ';
          c.zero = c.a == 0;
          return true;
        }
        if (c.pc == 0xFF81) {
          ++played.resets;
          return true;
        }
        return false;
      },
      100'000'000);
  played.modeAfter = cpu.memory[0x0291];
  return played;
}

TEST(ClipPrg, PlaysEachFrameForItsDelayInALoopUntilAKey) {
  const std::vector<C64PetsciiImage> frames = ThreeFrames();
  const std::vector<int> delays = {60, 100, 40};  // 3, 5 and 2 PAL frames
  const std::vector<std::uint8_t> prg = BuildClipPrg(frames, delays, 14);
  ASSERT_FALSE(prg.empty());
  // Only what changes is stored: the first frame whole (2000 bytes and four
  // spans), then 270 cells (in at most seven spans) twice, to the second
  // frame and back to the first from the third, and one cell.
  EXPECT_LE(prg.size(), PlayClipProgram().size() + (2000 + 4 * 2 + 4) + 2 * (2 * 270 + 7 * 2 + 4) +
                            (2 + 2 + 2 + 2) + 2);

  const Played played = Play(prg, 2 * (3 + 5 + 2) + 3);
  ASSERT_EQ(played.atEachKeyCheck.size(), 23u);
  // Frame by frame, each held for its delay: 0 0 0 1 1 1 1 1 2 2, twice, 0 0 0.
  std::vector<int> expected;
  for (int round = 0; round < 3; ++round) {
    for (int f = 0; f < 3; ++f) {
      for (int n = 0; n < PalFrames(delays[static_cast<std::size_t>(f)]); ++n) {
        expected.push_back(f);
      }
    }
  }
  expected.resize(23);
  for (std::size_t n = 0; n < expected.size(); ++n) {
    ASSERT_TRUE(played.atEachKeyCheck[n] == ShownOf(frames[static_cast<std::size_t>(expected[n])]))
        << "check " << n << " should show frame " << expected[n];
  }
  // One check a PAL frame: the raster passed its line once in between.
  for (std::size_t n = 1; n < played.rasterFramesBetweenChecks.size(); ++n) {
    EXPECT_EQ(played.rasterFramesBetweenChecks[n], 1) << n;
  }
  EXPECT_EQ(played.resets, 1);  // the text screen again
  EXPECT_EQ(played.border, 14);
  EXPECT_EQ(played.paper, 6);
  EXPECT_EQ(played.lock, 0x80);
  EXPECT_EQ(played.modeAfter, 0x00);
}

TEST(ClipPrg, AClipTooLargeForTheC64SaysHowManyFramesFit) {
  // Every frame changes every cell: about 2 KB a frame.
  std::vector<C64PetsciiImage> frames(40);
  std::vector<int> delays(frames.size(), 100);
  for (std::size_t f = 0; f < frames.size(); ++f) {
    for (int i = 0; i < kScreenCells; ++i) {
      frames[f].PutCell(ColourIndex(static_cast<int>(f % 16)),
                        ScreenCode(static_cast<int>((f + static_cast<std::size_t>(i)) % 256)), i);
    }
  }
  const int fit = FramesThatFit(frames, delays);
  // $0801-$CFFF less the player, at 4 spans of 250 cells (2008 bytes) and
  // a 2-byte delay and a 2-byte end a frame, and the way back to the first.
  const int room = 0xD000 - 0x0801 - static_cast<int>(PlayClipProgram().size() - 4);
  const int perFrame = 2 + 4 * 2 + 2 * 1000 + 2;
  EXPECT_EQ(fit, (room - 2 - perFrame) / perFrame);
  EXPECT_TRUE(BuildClipPrg(frames, delays, 0).empty());
  const std::span<const C64PetsciiImage> fitting(frames.data(), static_cast<std::size_t>(fit));
  const std::vector<std::uint8_t> prg =
      BuildClipPrg(fitting, std::span(delays).first(static_cast<std::size_t>(fit)), 0);
  ASSERT_FALSE(prg.empty());
  EXPECT_LE(0x0801 + prg.size() - 2, 0xD000u);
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
