// Videos as phones and cameras make them, encoded here by ffmpeg: turned by
// their display matrix, and in the colours their YUV matrix and range say.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <atomic>
#include <cstdlib>
#include <optional>

#include "ScreenPrinter.h"
#include "imageio/AnimationDecoder.h"
#include "imageio/ClipFrames.h"

namespace glyphmill {
namespace {

using testing::ScratchFolder;

bool Ffmpeg(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Q(const std::filesystem::path& path) {
  std::string quoted = "'";
  quoted += path.string();
  quoted += '\'';
  return quoted;
}

// The first frame of a video as the program reads it.
std::optional<SourcePicture> FirstFrame(const std::filesystem::path& video, bool autoOrient) {
  DecodeOptions options;
  options.autoOrient = autoOrient;
  std::optional<SourcePicture> first;
  const auto read =
      DecodeAnimationFile(video, FormatHint::Any, options, ClipReading::FirstFrames(1),
                          [&](DecodedFrame frame) { first = frame.picture; });
  EXPECT_TRUE(read) << (read ? "" : read.Failure().Text());
  return first;
}

std::uint32_t Rgb(QRgb pixel) {
  return pixel & 0xFFFFFF;
}

bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
        tolerance) {
      return false;
    }
  }
  return true;
}

// The track header's matrix of an MP4 written by ffmpeg (version 0 `tkhd`:
// the matrix 40 bytes after the box's name) set to a, b, c, d in 16.16.
void SetTrackMatrix(const std::filesystem::path& video, int a, int b, int c, int d) {
  QFile file(QString::fromStdString(video.string()));
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  QByteArray bytes = file.readAll();
  const qsizetype at = bytes.indexOf("tkhd");
  ASSERT_GT(at, 0);
  ASSERT_EQ(bytes[at + 4], 0);  // version 0
  const auto put = [&](qsizetype offset, std::int32_t value) {
    for (int i = 0; i < 4; ++i) {
      bytes[offset + i] = static_cast<char>((static_cast<std::uint32_t>(value) >> (24 - 8 * i)));
    }
  };
  const qsizetype matrix = at + 4 + 4 + 20 + 8 + 8;
  put(matrix + 0, a * 65536);
  put(matrix + 4, b * 65536);
  put(matrix + 12, c * 65536);
  put(matrix + 16, d * 65536);
  file.seek(0);
  file.write(bytes);
}

// A phone films upright and stores a turn (or, for a front camera, a
// mirror) in the track's matrix; the frames come out as ffmpeg's own
// player turns them, and as stored with autoOrient off.
TEST(Videos, TurnedAndMirroredAsTheirDisplayMatrixSays) {
  ScratchFolder folder;
  // Quadrants: red, green / blue, white; 64 x 32.
  QImage source(64, 32, QImage::Format_RGB32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) {
      const bool right = x >= 32, low = y >= 16;
      source.setPixel(x, y, low ? (right ? 0xFFFFFF : 0x0000FF) : (right ? 0x00FF00 : 0xFF0000));
    }
  }
  ASSERT_TRUE(source.save(QString::fromStdString((folder / "source.png").string())));
  const auto plain = folder / "plain.mp4";
  ASSERT_TRUE(Ffmpeg("ffmpeg -y -i " + Q(folder / "source.png") +
                     " -frames:v 1 -c:v libx264 -qp 0 -pix_fmt yuv444p " + Q(plain)));
  struct Case {
    const char* name;
    int a, b, c, d;
  };
  for (const Case& turn : {Case{"portrait", 0, 1, -1, 0}, Case{"upside-down", -1, 0, 0, -1},
                           Case{"portrait-left", 0, -1, 1, 0}, Case{"mirrored", -1, 0, 0, 1},
                           Case{"mirrored-portrait", 0, 1, 1, 0}}) {
    SCOPED_TRACE(turn.name);
    const auto video = folder / (std::string(turn.name) + ".mp4");
    std::filesystem::copy_file(plain, video, std::filesystem::copy_options::overwrite_existing);
    SetTrackMatrix(video, turn.a, turn.b, turn.c, turn.d);
    const auto shown = folder / (std::string(turn.name) + ".png");
    ASSERT_TRUE(Ffmpeg("ffmpeg -y -i " + Q(video) + " -frames:v 1 " + Q(shown)));
    const QImage expected(QString::fromStdString(shown.string()));
    ASSERT_FALSE(expected.isNull());

    const std::optional<SourcePicture> turned = FirstFrame(video, true);
    ASSERT_TRUE(turned);
    ASSERT_EQ(turned->width, expected.width());
    ASSERT_EQ(turned->height, expected.height());
    for (int y = 8; y < expected.height(); y += 16) {
      for (int x = 8; x < expected.width(); x += 16) {
        EXPECT_TRUE(Near(turned->At(x, y) & 0xFFFFFF, Rgb(expected.pixel(x, y)), 8))
            << x << "," << y << std::hex << " " << turned->At(x, y);
      }
    }
    const std::optional<SourcePicture> stored = FirstFrame(video, false);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->width, 64);
    EXPECT_TRUE(Near(stored->At(8, 8) & 0xFFFFFF, 0xFF0000, 8));
    EXPECT_TRUE(Near(stored->At(56, 24) & 0xFFFFFF, 0xFFFFFF, 8));
  }
}

// VICE's green, (114, 177, 75), in a frame encoded with the YUV matrix and
// range of each case, tagged or not: read back within rounding. Untagged
// frames take what players assume for their size: BT.709 for HD.
TEST(Videos, ColoursFollowTheStreamsMatrixAndRange) {
  ScratchFolder folder;
  QImage green(16, 16, QImage::Format_RGB32);
  green.fill(QColor(114, 177, 75));
  ASSERT_TRUE(green.save(QString::fromStdString((folder / "green.png").string())));
  struct Case {
    const char* size;
    const char* matrix;  // swscale's name for the conversion
    const char* range;   // tv (limited) or pc (full)
    const char* tags;    // what the stream says
  };
  for (const Case& c : {
           Case{"1920x1080", "bt709", "tv", "-colorspace bt709 -color_range tv"},
           Case{"1920x1080", "bt709", "tv", ""},
           Case{"640x360", "bt709", "tv", "-colorspace bt709"},
           Case{"320x200", "bt601", "tv", ""},
           Case{"320x200", "bt601", "pc", "-colorspace smpte170m -color_range pc"},
           Case{"1280x720", "bt2020", "tv", "-colorspace bt2020nc"},
       }) {
    SCOPED_TRACE(std::string(c.size) + " " + c.matrix + " " + c.range + " [" + c.tags + "]");
    const auto video = folder / "green.mp4";
    std::string size = c.size;
    size[size.find('x')] = ':';
    ASSERT_TRUE(Ffmpeg("ffmpeg -y -i " + Q(folder / "green.png") + " -vf scale=" + size +
                       ":out_color_matrix=" + c.matrix + ":out_range=" + c.range +
                       " -frames:v 1 -c:v libx264 -qp 0 -preset ultrafast -pix_fmt yuv420p " +
                       c.tags + " " + Q(video)));
    const std::optional<SourcePicture> frame = FirstFrame(video, true);
    ASSERT_TRUE(frame);
    const std::uint32_t centre = frame->At(frame->width / 2, frame->height / 2) & 0xFFFFFF;
    EXPECT_TRUE(Near(centre, 0x72B14B, 3)) << std::hex << centre;
  }
}

// Every pixel of a frame comes from the video, to the last column, whatever
// its width: FFmpeg's scaler writes eight pixels at a time, and a frame of
// 100 or 38 columns lost its last ones (and the last row's spilled past the
// picture's memory). Turned, the lost column would be a lost row.
TEST(Videos, FramesOfAnyWidthAreWholeToTheirLastColumn) {
  ScratchFolder folder;
  for (const char* size : {"100x64", "38x22", "64x40"}) {
    SCOPED_TRACE(size);
    const auto video = folder / "orange.mp4";
    ASSERT_TRUE(Ffmpeg(std::string("ffmpeg -y -f lavfi -i color=c=0xD08020:s=") + size +
                       " -frames:v 2 -c:v libx264 -qp 0 -preset ultrafast -pix_fmt yuv420p " +
                       Q(video)));
    for (const bool turned : {false, true}) {
      if (turned) {
        SetTrackMatrix(video, 0, 1, -1, 0);
      }
      const std::optional<SourcePicture> frame = FirstFrame(video, true);
      ASSERT_TRUE(frame);
      int wrong = 0;
      for (int y = 0; y < frame->height; ++y) {
        for (int x = 0; x < frame->width; ++x) {
          wrong += frame->At(x, y) >> 24 != 0xFF || !Near(frame->At(x, y) & 0xFFFFFF, 0xD08020, 4);
        }
      }
      EXPECT_EQ(wrong, 0) << (turned ? "turned" : "as stored");
    }
  }
}

// A reading told to stop (a count nobody waits for any more) ends within a
// frame of it, for a video, an animated GIF and a folder of frames alike.
TEST(Videos, AReadingToldToStopEndsAtOnce) {
  ScratchFolder folder;
  ASSERT_TRUE(
      Ffmpeg("ffmpeg -y -f lavfi -i testsrc=size=64x40:rate=25 -t 4 " + Q(folder / "clip.mp4")));
  ASSERT_TRUE(
      Ffmpeg("ffmpeg -y -f lavfi -i testsrc=size=64x40:rate=25 -t 4 " + Q(folder / "clip.gif")));
  std::filesystem::create_directories(folder / "frames");
  ASSERT_TRUE(Ffmpeg("ffmpeg -y -f lavfi -i testsrc=size=64x40:rate=25 -t 2 " +
                     Q(folder / "frames" / "frame%03d.png")));
  for (const char* input : {"clip.mp4", "clip.gif", "frames"}) {
    std::atomic<bool> stop = false;
    ClipReading reading = ClipReading::FirstFrames(1000);
    reading.stop = &stop;
    int taken = 0;
    const auto read =
        DecodeAnimationFile(folder / input, FormatHint::Any, {}, reading, [&](const DecodedFrame&) {
          if (++taken == 3) {
            stop = true;
          }
        });
    ASSERT_TRUE(read) << input << ": " << read.Failure().Text();
    EXPECT_LE(taken, 4) << input;  // of 100, 100 and 50
    EXPECT_EQ(read->frames, taken) << input;
  }
}

// Stepping through a clip's frames by number (the load dialog's Frame box)
// costs about the same for a late frame as for an early one: a video seeks
// to the key frame before it (here one every 25 frames), an animation or a
// folder is read once and its frames kept. Each frame is the one a reading
// of the whole file gives at that place.
TEST(Videos, FramesByNumberCostTheSameWhereverTheyLie) {
  ScratchFolder folder;
  ASSERT_TRUE(Ffmpeg("ffmpeg -y -f lavfi -i testsrc=size=64x40:rate=25 -t 12 -g 25 " +
                     Q(folder / "clip.mp4")));
  ASSERT_TRUE(
      Ffmpeg("ffmpeg -y -f lavfi -i testsrc=size=64x40:rate=25 -t 4 " + Q(folder / "clip.gif")));
  std::filesystem::create_directories(folder / "frames");
  ASSERT_TRUE(Ffmpeg("ffmpeg -y -f lavfi -i testsrc=size=64x40:rate=25 -t 2 " +
                     Q(folder / "frames" / "frame%03d.png")));
  struct Case {
    const char* input;
    std::vector<int> steps;  // frame numbers, from 0
    int mostPerStep;         // frames decoded for one step, after the first
  };
  for (const Case& c : {Case{"clip.mp4", {3, 250, 251, 252, 280, 40}, 25 + 2},
                        Case{"clip.gif", {1, 90, 91, 5}, 0}, Case{"frames", {1, 40, 41, 2}, 0}}) {
    SCOPED_TRACE(c.input);
    std::vector<QImage> whole;
    const auto read = DecodeAnimationFile(
        folder / c.input, FormatHint::Any, {}, ClipReading::FirstFrames(1000),
        [&](const DecodedFrame& frame) {
          whole.push_back(QImage(reinterpret_cast<const uchar*>(frame.picture.pixels),
                                 frame.picture.width, frame.picture.height,
                                 frame.picture.stride * 4, QImage::Format_RGB32)
                              .copy());
        });
    ASSERT_TRUE(read) << read.Failure().Text();
    ClipFrames frames(folder / c.input, FormatHint::Any);
    for (std::size_t s = 0; s < c.steps.size(); ++s) {
      const int before = frames.Decoded();
      const Result<DecodedPicture> frame = frames.Frame(c.steps[s]);
      ASSERT_TRUE(frame) << c.steps[s] << ": " << frame.Failure().Text();
      const QImage got(reinterpret_cast<const uchar*>(frame->picture.pixels), frame->picture.width,
                       frame->picture.height, frame->picture.stride * 4, QImage::Format_RGB32);
      ASSERT_LT(static_cast<std::size_t>(c.steps[s]), whole.size());
      EXPECT_TRUE(got == whole[static_cast<std::size_t>(c.steps[s])]) << "frame " << c.steps[s];
      if (s > 0) {
        EXPECT_LE(frames.Decoded() - before, c.mostPerStep) << "frame " << c.steps[s];
      }
    }
    EXPECT_FALSE(frames.Frame(static_cast<int>(whole.size())));
  }
}

}  // namespace
}  // namespace glyphmill
