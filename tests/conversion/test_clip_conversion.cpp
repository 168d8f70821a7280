// A clip converted from its file a frame at a time: the same screens as the
// whole clip converted at once, whether its frames are kept from the
// reading that chooses the background, read again, or come from a pipe;
// stopped by a cancel, and early when the C64 cannot hold it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "ScreenPrinter.h"
#include "TestFiles.h"
#include "TestRom.h"
#include "conversion/ClipConversion.h"

namespace glyphmill {
namespace {

using testing::ScratchFolder;

void Make(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The clip as a whole: every frame decoded and placed first, then
// converted at once.
ConvertedClip AllAtOnce(const std::filesystem::path& file, const ConversionOptions& options,
                        std::vector<int>& delays) {
  std::vector<Picture> placed;
  const Result<AnimationSummary> read =
      DecodeAnimationFile(file, FormatHint::Any, {}, ClipReading::FirstFrames(kMaxClipFrames),
                          [&](const DecodedFrame& frame) {
                            placed.push_back(PlaceSource(frame.picture, options));
                            delays.push_back(frame.delayMs);
                          });
  EXPECT_TRUE(read.Ok());
  return ConvertClip(placed, options, testing::Rom());
}

void ExpectSameClip(const ClipConversion& converted, const ConvertedClip& whole,
                    const std::vector<int>& delays) {
  EXPECT_EQ(converted.clip.background, whole.background);
  ASSERT_EQ(converted.clip.screens.size(), whole.screens.size());
  for (std::size_t f = 0; f < whole.screens.size(); ++f) {
    ASSERT_TRUE(converted.clip.screens[f] == whole.screens[f]) << "frame " << f;
  }
  EXPECT_EQ(converted.delaysMs, delays);
  EXPECT_TRUE(converted.clip.firstInput == whole.firstInput);
  EXPECT_TRUE(converted.clip.firstWork == whole.firstWork);
}

struct Recorder : Progress {
  void Report(int done, int total) override {
    last = done;
    lastTotal = total;
  }
  bool Cancelled() const override { return cancelAfter >= 0 && last >= cancelAfter; }
  int last = 0;
  int lastTotal = 0;
  int cancelAfter = -1;
};

// 5 frames in best match and 30 in the classic conversion, each with the
// background chosen over the clip (the frames kept from the reading that
// chose it, or read again when they may not be kept) and with one given.
TEST(ClipConversion, FrameByFrameGivesTheScreensOfTheWholeClip) {
  ScratchFolder folder;
  Make("ffmpeg -v error -y -f lavfi -i testsrc2=size=96x60:rate=25 -t 0.2 -pix_fmt yuv420p '" +
       (folder / "short.mp4").string() + "'");
  Make("ffmpeg -v error -y -f lavfi -i testsrc2=size=48x30:rate=25 -t 1.2 -pix_fmt yuv420p '" +
       (folder / "long.mp4").string() + "'");
  constexpr std::size_t kFrame = 320 * 200 * 4;
  struct Case {
    const char* name;
    const char* file;
    ConversionMode mode;
    std::optional<ColourIndex> background;
    std::size_t kept;
    int frames;
  };
  for (const Case& c :
       {Case{"best, chosen, kept", "short.mp4", ConversionMode::Best, std::nullopt, 64 << 20, 5},
        Case{"best, chosen, read again", "short.mp4", ConversionMode::Best, std::nullopt,
             2 * kFrame, 5},
        Case{"best, given", "short.mp4", ConversionMode::Best, ColourIndex(11), 64 << 20, 5},
        Case{"classic, chosen, read again", "long.mp4", ConversionMode::Classic, std::nullopt,
             10 * kFrame, 30},
        Case{"classic, given", "long.mp4", ConversionMode::Classic, ColourIndex(6), 0, 30}}) {
    SCOPED_TRACE(c.name);
    ClipRequest request;
    request.file = folder / c.file;
    request.options.mode = c.mode;
    request.options.background = c.background;
    request.keptFramesBytes = c.kept;
    Recorder progress;
    const Result<ClipConversion> converted = ConvertClipFile(request, testing::Rom(), &progress);
    ASSERT_TRUE(converted.Ok()) << converted.Failure().Text();
    std::vector<int> delays;
    const ConvertedClip whole = AllAtOnce(request.file, request.options, delays);
    ASSERT_EQ(whole.screens.size(), static_cast<std::size_t>(c.frames));
    ExpectSameClip(*converted, whole, delays);
    // Every frame reported on each reading, of as many as the header said.
    const int readings = c.background ? 1 : 2;
    EXPECT_EQ(progress.last, readings * c.frames);
    EXPECT_EQ(progress.lastTotal, readings * c.frames);
  }
}

// Standard input or a pipe cannot be read twice: its bytes are kept from
// the first reading for the second.
TEST(ClipConversion, APipeIsReadOnceForBothReadings) {
  ScratchFolder folder;
  Make("convert -size 80x50 -delay 20 xc:navy plasma:fractal gradient:red-yellow -loop 0 '" +
       (folder / "clip.gif").string() + "'");
  const std::filesystem::path pipe = folder / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::thread writer([&] {
    const std::vector<std::uint8_t> bytes = testing::ReadAll(folder / "clip.gif");
    std::ofstream(pipe, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  });
  ClipRequest request;
  request.file = pipe;
  request.options.mode = ConversionMode::Best;
  const Result<ClipConversion> converted = ConvertClipFile(request, testing::Rom());
  writer.join();
  ASSERT_TRUE(converted.Ok()) << converted.Failure().Text();
  std::vector<int> delays;
  const ConvertedClip whole = AllAtOnce(folder / "clip.gif", request.options, delays);
  ASSERT_EQ(whole.screens.size(), 3u);
  ExpectSameClip(*converted, whole, delays);
}

// A file of one frame is handed back as the still picture it is, when
// asked; otherwise it is a clip of one frame.
TEST(ClipConversion, OneFrameIsAStillPictureWhenAsked) {
  ClipRequest request;
  request.file = std::filesystem::path(GLYPHMILL_TEST_DATA) / "quadrants.png";
  request.options.mode = ConversionMode::Best;
  request.oneFrameAsStill = true;
  const Result<ClipConversion> still = ConvertClipFile(request, testing::Rom());
  ASSERT_TRUE(still.Ok()) << still.Failure().Text();
  ASSERT_TRUE(still->still.has_value());
  EXPECT_TRUE(still->clip.screens.empty());
  request.oneFrameAsStill = false;
  const Result<ClipConversion> clip = ConvertClipFile(request, testing::Rom());
  ASSERT_TRUE(clip.Ok());
  EXPECT_FALSE(clip->still.has_value());
  EXPECT_EQ(clip->Frames(), 1);
}

TEST(ClipConversion, ACancelStopsTheWorkAndGivesNoClip) {
  ScratchFolder folder;
  Make("ffmpeg -v error -y -f lavfi -i testsrc2=size=48x30:rate=25 -t 2 -pix_fmt yuv420p '" +
       (folder / "clip.mp4").string() + "'");
  ClipRequest request;
  request.file = folder / "clip.mp4";
  Recorder progress;
  progress.cancelAfter = 7;
  const Result<ClipConversion> converted = ConvertClipFile(request, testing::Rom(), &progress);
  ASSERT_FALSE(converted.Ok());
  EXPECT_EQ(converted.Failure().Kind(), ErrorKind::Cancelled);
  EXPECT_EQ(progress.last, 7);  // no frame read after the cancel
}

// Frames of noise change every cell: about 25 fit the C64's memory. The
// conversion stops once 32 frames are found not to fit, and still says of
// how many.
TEST(ClipConversion, AClipTooLongForTheC64StopsEarlyAndSaysHowManyFit) {
  ScratchFolder folder;
  // 4 x 4 screen pixels a noise pixel, lossless: every cell changes every
  // frame.
  Make(
      "ffmpeg -v error -y -f lavfi -i "
      "'nullsrc=s=80x50:r=25,geq=r=random(1)*255:g=random(2)*255:b=random(3)*255' "
      "-frames:v 60 -c:v ffv1 '" +
      (folder / "noise.mkv").string() + "'");
  ClipRequest request;
  request.file = folder / "noise.mkv";
  request.options.mode = ConversionMode::Classic;
  request.formats = {OutputFormatNamed("run-prg")};
  Recorder progress;
  const Result<ClipConversion> converted = ConvertClipFile(request, testing::Rom(), &progress);
  ASSERT_TRUE(converted.Ok()) << converted.Failure().Text();
  ASSERT_TRUE(converted->tooLong.has_value());
  EXPECT_EQ(converted->tooLong->frames, 60);
  EXPECT_EQ(converted->tooLong->format, OutputFormatNamed("run-prg"));
  EXPECT_TRUE(converted->clip.screens.empty());
  // The first frames that fit, as the format counts them for the clip as a
  // whole.
  std::vector<int> delays;
  const ConvertedClip whole = AllAtOnce(request.file, request.options, delays);
  const int fit = OutputFormatNamed("run-prg")->framesThatFit(
      SavedClip{whole.screens, request.options.palette, delays});
  EXPECT_EQ(converted->tooLong->fit, fit);
  EXPECT_GT(fit, 10);
  EXPECT_LT(fit, 32);
  // 60 frames read to choose the background, 32 converted.
  EXPECT_EQ(progress.last, 60 + 32);
}

}  // namespace
}  // namespace glyphmill
