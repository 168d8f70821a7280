// glyphmill-cli with animated pictures: every frame into the files that
// hold a clip, the first into the others, and a clip too long for the C64.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <random>
#include <sstream>

#include "KnownScreen.h"
#include "ScreenPrinter.h"
#include "TestFiles.h"
#include "cli/Cli.h"
#include "engine/Presets.h"

namespace glyphmill {
namespace {

using testing::ReadAll;
using testing::ScratchFolder;

struct CliRun {
  int status;
  std::string out;
  std::string err;
};

CliRun Cli(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  const int status = RunCli(arguments, out, err);
  return {status, out.str(), err.str()};
}

void SavePng(const std::filesystem::path& path, const std::vector<std::uint32_t>& pixels) {
  QImage image(320, 200, QImage::Format_RGB32);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      image.setPixel(x, y, 0xFF000000u | pixels[static_cast<std::size_t>(y) * 320 + x]);
    }
  }
  ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
}

// ImageMagick joins the frames into an animated GIF, each with its delay in
// hundredths of a second, stored as the parts that change (so the reader
// must lay each frame over the one before, as a viewer does).
void MakeGif(const std::filesystem::path& gif, const std::vector<std::filesystem::path>& frames,
             const std::vector<int>& centiseconds) {
  std::string command = "convert";
  for (std::size_t f = 0; f < frames.size(); ++f) {
    command += " -delay " + std::to_string(centiseconds[f]) + " '" + frames[f].string() + "'";
  }
  command += " -layers optimize '" + gif.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

QJsonObject Json(const std::string& text) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

TEST(CliClips, EveryFrameIntoTheClipFilesAndTheFirstIntoTheOthers) {
  ScratchFolder folder;
  std::vector<testing::KnownScreen> screens;
  std::vector<std::filesystem::path> frames;
  for (unsigned seed : {21u, 22u, 23u}) {
    screens.push_back(testing::MakeKnownScreen(seed, 9));
    frames.push_back(folder / ("frame" + std::to_string(seed) + ".png"));
    SavePng(frames.back(), screens.back().Draw(kPeptoPreset));
  }
  MakeGif(folder / "clip.gif", frames, {2, 5, 7});

  const CliRun run = Cli({folder / "clip.gif", "--palette", "pepto", "--run-prg",
                          folder / "clip.prg", "--petmate", folder / "clip.petmate", "--gif",
                          folder / "out.gif", "--prg", folder / "first.prg", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const QJsonObject picture = Json(run.out)["pictures"].toArray()[0].toObject();
  EXPECT_EQ(picture["frames"].toInt(), 3);
  EXPECT_EQ(picture["background"].toInt(), 9);
  EXPECT_EQ(ReadAll(folder / "first.prg"), screens[0].Prg());

  const std::vector<std::uint8_t> petmate = ReadAll(folder / "clip.petmate");
  const QJsonObject workspace = Json(std::string(petmate.begin(), petmate.end()));
  const QJsonArray framebufs = workspace["framebufs"].toArray();
  ASSERT_EQ(framebufs.size(), 3);
  for (int f = 0; f < 3; ++f) {
    const QJsonArray rows = framebufs[f].toObject()["framebuf"].toArray();
    for (int i = 0; i < 1000; ++i) {
      const QJsonObject cell = rows[i / 40].toArray()[i % 40].toObject();
      ASSERT_EQ(cell["code"].toInt(), screens[static_cast<std::size_t>(f)].codes[i]) << f;
      ASSERT_EQ(cell["color"].toInt(), screens[static_cast<std::size_t>(f)].colours[i]) << f;
    }
  }

  QImageReader gif(QString::fromStdString((folder / "out.gif").string()), "gif");
  EXPECT_EQ(gif.imageCount(), 3);
  for (int f = 0; f < 3; ++f) {
    QImage image;
    ASSERT_TRUE(gif.read(&image));
    const int delays[] = {20, 50, 70};
    EXPECT_EQ(gif.nextImageDelay(), delays[f]);
    const std::vector<std::uint32_t> drawn =
        screens[static_cast<std::size_t>(f)].Draw(kPeptoPreset);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        ASSERT_EQ(image.pixel(x, y) & 0xFFFFFFu, drawn[static_cast<std::size_t>(y) * 320 + x])
            << f << ": " << x << "," << y;
      }
    }
  }
  // The player: longer than the still program, which holds one screen.
  EXPECT_GT(ReadAll(folder / "clip.prg").size(), 2u * 1000 + 3 + 200);

  // Only the first frame, when asked.
  ASSERT_EQ(Cli({folder / "clip.gif", "--palette", "pepto", "--frames", "first", "--petmate",
                 folder / "one.petmate", "--gif", folder / "one.gif"})
                .status,
            0);
  const std::vector<std::uint8_t> one = ReadAll(folder / "one.petmate");
  EXPECT_EQ(Json(std::string(one.begin(), one.end()))["framebufs"].toArray().size(), 1);
  EXPECT_EQ(QImageReader(QString::fromStdString((folder / "one.gif").string())).imageCount(), 1);
}

TEST(CliClips, AClipTooLongForTheC64SaysHowManyFramesFit) {
  ScratchFolder folder;
  std::mt19937 random(5);
  std::vector<std::filesystem::path> frames;
  for (int f = 0; f < 40; ++f) {
    std::vector<std::uint32_t> noise(320 * 200);
    for (auto& pixel : noise) {
      pixel = random() & 0xFFFFFFu;
    }
    frames.push_back(folder / ("noise" + std::to_string(f) + ".png"));
    SavePng(frames.back(), noise);
  }
  MakeGif(folder / "noise.gif", frames, std::vector<int>(frames.size(), 4));

  const CliRun tooLong = Cli({folder / "noise.gif", "--run-prg", folder / "noise.prg"});
  EXPECT_EQ(tooLong.status, 2);
  const std::string said = "the clip does not fit into the C64's memory: ";
  const auto at = tooLong.err.find(said);
  ASSERT_NE(at, std::string::npos) << tooLong.err;
  const int fit = std::stoi(tooLong.err.substr(at + said.size()));
  EXPECT_NE(tooLong.err.find(std::to_string(fit) + " of 40 frames fit"), std::string::npos);
  EXPECT_GT(fit, 10);  // about 2 KB a frame in 50 KB
  EXPECT_LT(fit, 40);
  EXPECT_FALSE(std::filesystem::exists(folder / "noise.prg"));

  const CliRun fitting = Cli({folder / "noise.gif", "--run-prg", folder / "noise.prg",
                              "--max-frames", std::to_string(fit), "--json"});
  ASSERT_EQ(fitting.status, 0) << fitting.err;
  EXPECT_EQ(Json(fitting.out)["pictures"].toArray()[0].toObject()["frames"].toInt(), fit);
  EXPECT_LE(0x0801 + ReadAll(folder / "noise.prg").size() - 2, 0xD000u);
}

}  // namespace
}  // namespace glyphmill
