// glyphmill-cli with animated pictures: every frame into the files that
// hold a clip, the first into the others, and a clip too long for the C64.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "InProcessCli.h"
#include "KnownScreen.h"
#include "ScreenPrinter.h"
#include "TestFiles.h"
#include "cli/Cli.h"
#include "engine/Presets.h"

namespace glyphmill {
namespace {

using testing::ReadAll;
using testing::ScratchFolder;

using testing::Cli;
using testing::CliRun;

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
  for (const unsigned screen : {0x5A17u, 0x2C4Bu, 0x71E3u}) {
    screens.push_back(testing::MakeKnownScreen(screen, 9));
    frames.push_back(folder / ("frame" + std::to_string(screens.size()) + ".png"));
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
  const std::size_t prgBytes = ReadAll(folder / "clip.prg").size() - 2;
  EXPECT_GT(prgBytes, 2u * 1000 + 3 + 200);
  // What the C64 will show: 20, 50 and 70 ms are 1, 3 and 4 PAL frames (to
  // the nearest), but a first frame of one PAL frame is held longer, as the
  // next frame changes every cell; the bytes from $0801 to $CFFF.
  const QJsonObject c64 = picture["c64"].toObject();
  EXPECT_EQ(c64["pal_frames"].toArray(), QJsonArray({2, 3, 4}));
  EXPECT_EQ(c64["held"].toInt(), 1);
  EXPECT_EQ(c64["bytes"].toInteger(), static_cast<qint64>(prgBytes));
  EXPECT_EQ(c64["bytes_available"].toInt(), 0xD000 - 0x0801);
  EXPECT_EQ(run.err, "warning: " + (folder / "clip.gif").string() +
                         ": 1 of 3 frames show longer on the C64 than their delay asks: their "
                         "changes cannot be written in time\n" +
                         (folder / "clip.gif").string() +
                         ": 3 frames on the C64, shown 2 to 4 PAL frames (12.5 to 25 frames a "
                         "second), " +
                         std::to_string(prgBytes) + " of 51199 bytes\n");

  // An animated WebP (lossless) is read frame by frame too.
  ASSERT_EQ(std::system(("convert -delay 2 '" + frames[0].string() + "' '" + frames[1].string() +
                         "' '" + frames[2].string() + "' -define webp:lossless=true '" +
                         (folder / "clip.webp").string() + "'")
                            .c_str()),
            0);
  std::filesystem::create_directory(folder / "webp");
  const CliRun webp = Cli({folder / "clip.webp", "--palette", "pepto", "--petmate",
                           folder / "webp" / "clip.petmate", "--json"});
  ASSERT_EQ(webp.status, 0) << webp.err;
  EXPECT_EQ(Json(webp.out)["pictures"].toArray()[0].toObject()["frames"].toInt(), 3);
  EXPECT_EQ(ReadAll(folder / "webp" / "clip.petmate"), petmate);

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

  // Found once the frames are converted, after other pictures' work: a
  // picture that failed (1), not bad usage found before any work (2).
  const CliRun tooLong = Cli({folder / "noise.gif", "--run-prg", folder / "noise.prg"});
  EXPECT_EQ(tooLong.status, 1);
  const std::string said = "the clip does not fit into the C64's memory: ";
  const auto at = tooLong.err.find(said);
  ASSERT_NE(at, std::string::npos) << tooLong.err;
  const int fit = std::stoi(tooLong.err.substr(at + said.size()));
  EXPECT_NE(tooLong.err.find(std::to_string(fit) + " of 40 frames fit"), std::string::npos);
  const std::string first = std::to_string(fit);
  EXPECT_NE(tooLong.err.find("; --max-frames " + first + " converts the first " + first),
            std::string::npos)
      << tooLong.err;
  EXPECT_GT(fit, 10);  // about 2 KB a frame in 50 KB
  EXPECT_LT(fit, 40);
  EXPECT_FALSE(std::filesystem::exists(folder / "noise.prg"));

  const CliRun fitting = Cli({folder / "noise.gif", "--run-prg", folder / "noise.prg",
                              "--max-frames", std::to_string(fit), "--json"});
  ASSERT_EQ(fitting.status, 0) << fitting.err;
  EXPECT_EQ(Json(fitting.out)["pictures"].toArray()[0].toObject()["frames"].toInt(), fit);
  EXPECT_LE(0x0801 + ReadAll(folder / "noise.prg").size() - 2, 0xD000u);

  // In a batch, the other pictures are converted and written.
  SavePng(folder / "still.png", std::vector<std::uint32_t>(320 * 200, 0x336699));
  std::filesystem::create_directory(folder / "in");
  std::filesystem::copy_file(folder / "noise.gif", folder / "in" / "noise.gif");
  std::filesystem::copy_file(folder / "still.png", folder / "in" / "still.png");
  const CliRun batch =
      Cli({folder / "in", "--out-dir", folder / "out", "--formats", "run-prg", "--json"});
  EXPECT_EQ(batch.status, 1) << batch.err;
  EXPECT_TRUE(std::filesystem::exists(folder / "out" / "still.prg"));
  EXPECT_FALSE(std::filesystem::exists(folder / "out" / "noise.prg"));
}

// A video of more frames than a clip may have is refused from what its
// header says, before its frames are decoded: here 41 s at 25 frames a
// second (1025 frames) whose frames after the first 4 KB are gone,
// which a reader that decodes first would find too short, not too long.
TEST(CliClips, AVideoTooLongIsRefusedBeforeItsFramesAreDecoded) {
  ScratchFolder folder;
  const std::filesystem::path video = folder / "long.mp4";
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=64x64:rate=25 -t 41 "
                         "-pix_fmt yuv420p -movflags +faststart '" +
                         video.string() + "'")
                            .c_str()),
            0);
  std::vector<std::uint8_t> bytes = ReadAll(video);
  const char* mdat = "mdat";  // after the tables (faststart): cut 4 KB into the frames
  bytes.resize(static_cast<std::size_t>(std::search(bytes.begin(), bytes.end(), mdat, mdat + 4) -
                                        bytes.begin()) +
               4096);
  std::ofstream(folder / "cut.mp4", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  const CliRun run = Cli({folder / "cut.mp4", "--run-prg", folder / "long.prg"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("too large: more than 1000 frames: --max-frames N converts the first N"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(folder / "long.prg"));

  // Bad usage found before any work: the other pictures of the command are
  // not converted either.
  SavePng(folder / "still.png", std::vector<std::uint32_t>(320 * 200, 0x336699));
  const CliRun batch = Cli({folder / "still.png", folder / "cut.mp4", "--out-dir",
                            folder / "out", "--formats", "run-prg"});
  EXPECT_EQ(batch.status, 2);
  EXPECT_NE(batch.err.find("cut.mp4: too large: more than 1000 frames"), std::string::npos)
      << batch.err;
  EXPECT_FALSE(std::filesystem::exists(folder / "out" / "still.prg"));
}

// A video broken off halfway (its tables first, its frames cut) gives the
// frames it holds, and says how many of how many.
TEST(CliClips, AVideoCutShortSaysSo) {
  ScratchFolder folder;
  const std::filesystem::path video = folder / "whole.mp4";
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=320x200:rate=25 -t 4 "
                         "-pix_fmt yuv420p -g 10 -movflags +faststart '" +
                         video.string() + "'")
                            .c_str()),
            0);
  std::vector<std::uint8_t> bytes = ReadAll(video);
  bytes.resize(bytes.size() / 2);
  std::ofstream(folder / "half.mp4", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  const CliRun run = Cli({folder / "half.mp4", "--gif", folder / "half.gif", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const int frames = Json(run.out)["pictures"].toArray()[0].toObject()["frames"].toInt();
  EXPECT_GT(frames, 10);
  EXPECT_LT(frames, 90);
  EXPECT_NE(
      run.err.find("the video is cut short: " + std::to_string(frames) + " frames read of 100"),
      std::string::npos)
      << run.err;
}

// An animation's times are honoured as a video's are: six frames of 100 ms,
// each a colour of its own, taken from --start for --duration, at --fps.
// Which frame each frame of the output GIF shows is told by its colour.
TEST(CliClips, AnAnimationIsTakenAtTheTimesAskedFor) {
  ScratchFolder folder;
  // Red, blue, green, white, yellow, black.
  const std::uint32_t colours[] = {0x9F4E44, 0x50459B, 0x5CAB5E, 0xFFFFFF, 0xC9D487, 0x000000};
  std::vector<std::filesystem::path> frames;
  for (int f = 0; f < 6; ++f) {
    frames.push_back(folder / ("frame" + std::to_string(f) + ".png"));
    SavePng(frames.back(), std::vector<std::uint32_t>(320 * 200, colours[f]));
  }
  MakeGif(folder / "six.gif", frames, std::vector<int>(6, 10));
  const auto nearest = [&](QRgb pixel) {
    int best = 0, bestDistance = 1 << 30;
    for (int f = 0; f < 6; ++f) {
      const int dr = qRed(pixel) - static_cast<int>(colours[f] >> 16);
      const int dg = qGreen(pixel) - static_cast<int>((colours[f] >> 8) & 0xFF);
      const int db = qBlue(pixel) - static_cast<int>(colours[f] & 0xFF);
      if (dr * dr + dg * dg + db * db < bestDistance) {
        bestDistance = dr * dr + dg * dg + db * db;
        best = f;
      }
    }
    return best;
  };
  struct Case {
    std::vector<std::string> options;
    std::vector<int> shown;  // the frame each output frame shows
    int delayMs;
  };
  for (const Case& c :
       {Case{{}, {0, 1, 2, 3, 4, 5}, 100}, Case{{"--start", "0.2"}, {2, 3, 4, 5}, 100},
        Case{{"--start", "0.2", "--duration", "0.2"}, {2, 3}, 100},
        Case{{"--fps", "20", "--duration", "0.2"}, {0, 0, 1, 1}, 50},
        Case{{"--fps", "5", "--start", "0.1"}, {1, 3, 5}, 200}}) {
    std::vector<std::string> arguments = {folder / "six.gif", "--gif", folder / "out.gif"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const CliRun run = Cli(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    QImageReader gif(QString::fromStdString((folder / "out.gif").string()), "gif");
    std::vector<int> shown;
    std::vector<int> delays;
    QImage image;
    while (gif.read(&image)) {
      shown.push_back(nearest(image.pixel(160, 100)));
      delays.push_back(gif.nextImageDelay());
    }
    EXPECT_EQ(shown, c.shown) << c.options.size();
    EXPECT_EQ(delays, std::vector<int>(c.shown.size(), c.delayMs));
  }
  EXPECT_EQ(Cli({folder / "six.gif", "--gif", folder / "out.gif", "--start", "5"}).status, 1);
}

// Frames of 10 ms or less stay 100 ms, as browsers show them, in GIF and
// WebP alike; 20 ms stays 20 ms.
TEST(CliClips, ShortDelaysAreShownAsBrowsersShowThem) {
  ScratchFolder folder;
  struct Case {
    const char* file;
    int centiseconds;
    int delayMs;
  };
  for (const Case& c :
       {Case{"zero.webp", 0, 100}, Case{"one.webp", 1, 100}, Case{"two.webp", 2, 20},
        Case{"zero.gif", 0, 100}, Case{"one.gif", 1, 100}, Case{"two.gif", 2, 20}}) {
    const std::filesystem::path input = folder / c.file;
    ASSERT_EQ(std::system(("convert -delay " + std::to_string(c.centiseconds) +
                           " -size 16x16 xc:red xc:blue -loop 0 '" + input.string() + "'")
                              .c_str()),
              0);
    const CliRun run = Cli({input, "--gif", folder / "out.gif"});
    ASSERT_EQ(run.status, 0) << run.err;
    QImageReader gif(QString::fromStdString((folder / "out.gif").string()), "gif");
    QImage image;
    ASSERT_TRUE(gif.read(&image));
    EXPECT_EQ(gif.nextImageDelay(), c.delayMs) << c.file;
  }
}

// A GIF of 1010 one-pixel frames of 40 ms, written byte by byte: too long
// for a clip as it is, but 2 seconds of it are 50 frames.
TEST(CliClips, APartOfALongAnimationIsNoLongerThanThePart) {
  ScratchFolder folder;
  std::vector<std::uint8_t> gif = {
      'G',  'I', 'F', '8', '9', 'a', 1,   0,   1,  0,
      0x80, 0,   0,   0,   0,   0,   255, 255, 255};  // a screen of 1 x 1, two colours
  for (int f = 0; f < 1010; ++f) {
    // Graphic control (delay 4 cs), an image of 1 x 1, its LZW data: clear,
    // colour 0, end (codes 4, 0, 5 of three bits).
    const std::uint8_t frame[] = {0x21, 0xF9, 4, 0, 4, 0, 0, 0, 0x2C, 0,    0, 0,
                                  0,    1,    0, 1, 0, 0, 2, 2, 0x44, 0x01, 0};
    gif.insert(gif.end(), std::begin(frame), std::end(frame));
  }
  gif.push_back(0x3B);
  std::ofstream(folder / "long.gif", std::ios::binary)
      .write(reinterpret_cast<const char*>(gif.data()), static_cast<std::streamsize>(gif.size()));
  EXPECT_EQ(Cli({folder / "long.gif", "--gif", folder / "out.gif"}).status, 2);
  const CliRun part =
      Cli({folder / "long.gif", "--gif", folder / "out.gif", "--duration", "2", "--json"});
  ASSERT_EQ(part.status, 0) << part.err;
  EXPECT_EQ(Json(part.out)["pictures"].toArray()[0].toObject()["frames"].toInt(), 50);
}

// Two pictures of a folder that are the same frame (frame1, frame01) are
// refused with both names: which one was meant cannot be told.
TEST(CliClips, AFolderWithTwoPicturesOfOneFrameIsRefused) {
  ScratchFolder folder;
  std::filesystem::create_directories(folder / "frames");
  for (const char* name : {"frame1.png", "frame01.png", "frame2.png"}) {
    SavePng(folder / "frames" / name, std::vector<std::uint32_t>(320 * 200, 0xFFFFFF));
  }
  const CliRun run = Cli({folder / "frames", "--gif", folder / "out.gif"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("frame01.png and frame1.png are the same frame of the folder"),
            std::string::npos)
      << run.err;
}

// Videos in a batch's folders are inputs as pictures are: each becomes a
// clip where a clip's file is asked for.
TEST(CliClips, AFolderOfVideosIsABatchOfClips) {
  ScratchFolder folder;
  std::filesystem::create_directories(folder / "videos");
  for (const char* name : {"one.mp4", "two.MKV"}) {
    ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=64x40:rate=10 -t 0.5 '" +
                           (folder / "videos" / name).string() + "'")
                              .c_str()),
              0);
  }
  const CliRun run =
      Cli({folder / "videos", "--out-dir", folder / "out", "--formats", "gif", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Json(run.out)["converted"].toInt(), 2);
  for (const char* name : {"one.gif", "two.gif"}) {
    EXPECT_EQ(QImageReader(QString::fromStdString((folder / "out" / name).string())).imageCount(),
              5)
        << name;
  }
}

// A folder of numbered pictures is a clip in number order (frame2 before
// frame10), each frame staying 1/fps; in a batch an animated GIF becomes a
// clip beside the still pictures.
TEST(CliClips, NumberedPicturesInAFolderAndAnimationsInABatch) {
  ScratchFolder folder;
  std::vector<testing::KnownScreen> screens;
  std::vector<std::filesystem::path> frames;
  for (const int number : {1, 2, 10}) {
    screens.push_back(testing::MakeKnownScreen(static_cast<unsigned>(30 + number), 9));
    frames.push_back(folder / "frames" / ("frame" + std::to_string(number) + ".png"));
    std::filesystem::create_directories(frames.back().parent_path());
    SavePng(frames.back(), screens.back().Draw(kPeptoPreset));
  }
  const CliRun run = Cli({folder / "frames", "--palette", "pepto", "--fps", "5", "--petmate",
                          folder / "frames.petmate", "--gif", folder / "frames.gif"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::uint8_t> petmate = ReadAll(folder / "frames.petmate");
  const QJsonArray framebufs =
      Json(std::string(petmate.begin(), petmate.end()))["framebufs"].toArray();
  ASSERT_EQ(framebufs.size(), 3);
  for (int f = 0; f < 3; ++f) {
    const QJsonObject corner =
        framebufs[f].toObject()["framebuf"].toArray()[0].toArray()[0].toObject();
    EXPECT_EQ(corner["code"].toInt(), screens[static_cast<std::size_t>(f)].codes[0]) << f;
  }
  QImageReader gif(QString::fromStdString((folder / "frames.gif").string()), "gif");
  QImage image;
  ASSERT_TRUE(gif.read(&image));
  EXPECT_EQ(gif.nextImageDelay(), 200);

  // Without a clip file asked for, a folder is still a batch's.
  EXPECT_EQ(Cli({folder / "frames", "--png", folder / "one.png"}).status, 2);

  std::filesystem::create_directories(folder / "in");
  MakeGif(folder / "in" / "clip.gif", frames, {4, 4, 4});
  std::filesystem::copy_file(frames[0], folder / "in" / "still.png");
  const CliRun batch = Cli({folder / "in", "--palette", "pepto", "--out-dir", folder / "out",
                            "--formats", "gif,prg", "--json"});
  ASSERT_EQ(batch.status, 0) << batch.err;
  EXPECT_EQ(
      QImageReader(QString::fromStdString((folder / "out" / "clip.gif").string())).imageCount(), 3);
  EXPECT_EQ(
      QImageReader(QString::fromStdString((folder / "out" / "still.gif").string())).imageCount(),
      1);
  EXPECT_EQ(ReadAll(folder / "out" / "clip.prg"), screens[0].Prg());
}

// A video made here by ffmpeg (2 s at 30 frames a second): taken at its own
// rate capped at 25, at --fps, and in the part --start and --duration give;
// each frame stays 1/fps. The files of one screen take its first frame.
TEST(CliClips, AVideoIsTakenAtTheFrameRateAskedFor) {
  ScratchFolder folder;
  const std::filesystem::path video = folder / "clip.mp4";
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=320x200:rate=30 -t 2 "
                         "-pix_fmt yuv420p '" +
                         video.string() + "'")
                            .c_str()),
            0);
  struct Case {
    std::vector<std::string> options;
    int frames;
    int delayMs;
  };
  for (const Case& c : {Case{{}, 50, 40}, Case{{"--fps", "10"}, 20, 100},
                        Case{{"--fps", "10", "--start", "0.5", "--duration", "1"}, 10, 100},
                        Case{{"--fps", "5", "--max-frames", "3"}, 3, 200}}) {
    std::vector<std::string> arguments = {video, "--gif", folder / "out.gif", "--json"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const CliRun run = Cli(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Json(run.out)["pictures"].toArray()[0].toObject()["frames"].toInt(), c.frames);
    QImageReader gif(QString::fromStdString((folder / "out.gif").string()), "gif");
    EXPECT_EQ(gif.imageCount(), c.frames);
    QImage first;
    ASSERT_TRUE(gif.read(&first));
    EXPECT_EQ(gif.nextImageDelay(), c.delayMs);
  }
  const CliRun still = Cli({video, "--png", folder / "first.png"});
  ASSERT_EQ(still.status, 0) << still.err;
  EXPECT_EQ(QImage(QString::fromStdString((folder / "first.png").string())).size(),
            QSize(320, 200));

  // A video cut short is refused with the program's message.
  const std::vector<std::uint8_t> bytes = ReadAll(video);
  std::ofstream(folder / "cut.mp4", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), 600);
  const CliRun cut = Cli({folder / "cut.mp4", "--gif", folder / "cut.gif"});
  EXPECT_EQ(cut.status, 1);
  EXPECT_NE(cut.err.find("Can't load selected picture! (" + (folder / "cut.mp4").string()),
            std::string::npos)
      << cut.err;
}

// The real program's peak memory (resident, in MB) and exit status.
struct Peak {
  int status = -1;
  double megabytes = 0;
};

Peak PeakOfCli(const std::vector<std::string>& arguments) {
  std::vector<std::string> line = {GLYPHMILL_CLI};
  line.insert(line.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : line) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  // A sanitizer build keeps freed memory for a while; the measure is of the
  // program's own.
  std::vector<std::string> environment = {"ASAN_OPTIONS=quarantine_size_mb=4:detect_leaks=0",
                                          "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (std::string& variable : environment) {
    envp.push_back(variable.data());
  }
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  Peak peak;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int raw = 0;
    rusage usage{};
    if (wait4(child, &raw, 0, &usage) == child && WIFEXITED(raw)) {
      peak.status = WEXITSTATUS(raw);
      peak.megabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return peak;
}

// A clip is converted as it is decoded, a frame at a time: 400 frames take
// about the memory 50 do, whether the background is given (one reading) or
// chosen over the whole clip (a reading to choose it, another to convert).
// Before, every frame stayed placed and drawn until the end: 0.5 MB a
// frame, 180 MB more for the 400.
TEST(CliClips, EightTimesTheFramesTakeTheMemoryOfOneTime) {
  ScratchFolder folder;
  for (const int seconds : {2, 16}) {
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i testsrc=size=64x40:rate=25 -t " + std::to_string(seconds) +
        " -pix_fmt yuv420p '" + (folder / (std::to_string(seconds) + ".mp4")).string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--background", "0"}, std::vector<std::string>{}}) {
    std::vector<Peak> peaks;
    for (const char* video : {"2.mp4", "16.mp4"}) {
      std::vector<std::string> arguments = {folder / video, "--gif", folder / "out.gif"};
      arguments.insert(arguments.end(), options.begin(), options.end());
      peaks.push_back(PeakOfCli(arguments));
      ASSERT_EQ(peaks.back().status, 0) << video;
    }
    ASSERT_EQ(QImageReader(QString::fromStdString((folder / "out.gif").string())).imageCount(),
              400);
    // 400 screens of 2 KB, and on the two readings the frames kept from
    // the first (at most 64 MB).
    EXPECT_LT(peaks[1].megabytes - peaks[0].megabytes, options.empty() ? 80 : 20)
        << peaks[0].megabytes << " MB for 50 frames, " << peaks[1].megabytes << " for 400";
  }
}

}  // namespace
}  // namespace glyphmill
