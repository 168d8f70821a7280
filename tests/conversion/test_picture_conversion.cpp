// One picture's steps as both front ends take them: a video's frame stands
// for the video at the time asked for, and each step that fails says so as
// the user is told it: the command's message, the file, and why.

#include <gtest/gtest.h>

#include <cstdlib>

#include "ScreenPrinter.h"
#include "TestRom.h"
#include "conversion/Conversion.h"
#include "conversion/PictureConversion.h"

namespace glyphmill {
namespace {

using testing::ScratchFolder;

void Make(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// One second of red, then one of blue.
std::filesystem::path RedThenBlue(const ScratchFolder& folder) {
  const std::filesystem::path video = folder / "red-blue.mp4";
  Make(
      "ffmpeg -v error -y -f lavfi -i color=c=red:s=64x48:r=25:d=1 -f lavfi -i "
      "color=c=blue:s=64x48:r=25:d=1 -filter_complex concat=n=2 -pix_fmt yuv420p '" +
      video.string() + "'");
  return video;
}

TEST(PictureConversion, AVideosFrameAtTheTimeAskedForStandsForIt) {
  ScratchFolder folder;
  PictureRequest request;
  request.file = RedThenBlue(folder);
  for (const double start : {0.0, 1.5}) {
    request.reading.start = start;
    const Outcome<DecodedPicture> loaded = LoadPicture(request);
    ASSERT_TRUE(loaded.Ok()) << loaded.Failure().error.Text();
    ASSERT_EQ(loaded->picture.width, 64);
    const std::uint32_t middle = loaded->picture.At(32, 24);
    const int red = static_cast<int>((middle >> 16) & 0xFF);
    const int blue = static_cast<int>(middle & 0xFF);
    if (start == 0.0) {
      EXPECT_GT(red, 200) << std::hex << middle;
      EXPECT_LT(blue, 50) << std::hex << middle;
    } else {
      EXPECT_LT(red, 50) << std::hex << middle;
      EXPECT_GT(blue, 200) << std::hex << middle;
    }
  }
}

TEST(PictureConversion, EachStepSaysWhatFailedInTheUsersWords) {
  ScratchFolder folder;
  const Conversion converted =
      ConvertPicture(SourcePicture::FromPixels(8, 8, std::vector<std::uint32_t>(64, 0xFF808080u)),
                     ConversionOptions{}, testing::Rom());
  const std::filesystem::path nowhere = folder / "missing" / "screen";

  PictureRequest request;
  request.file = folder / "gone.png";
  const Outcome<DecodedPicture> loaded = LoadPicture(request);
  ASSERT_FALSE(loaded.Ok());
  EXPECT_EQ(loaded.Failure().message, "Can't load selected picture!");
  EXPECT_EQ(loaded.Failure().file, (folder / "gone.png").string());
  EXPECT_EQ(loaded.Failure().error.Kind(), ErrorKind::CannotOpen);

  struct Case {
    const char* format;
    const char* suffix;
    const char* message;
  };
  for (const Case& c :
       {Case{"png", "png", "Can't save picture!"}, Case{"prg", "prg", "Can't save picture!"},
        Case{"export", "c", "Can't export picture!"},
        Case{"petmate", "petmate", "Can't export picture!"}}) {
    const std::filesystem::path target = nowhere.string() + "." + c.suffix;
    const OutputFormat* format = OutputFormatNamed(c.format);
    ASSERT_NE(format, nullptr) << c.format;
    const Outcome<void> written = SaveConversion(converted, *format, target, {});
    ASSERT_FALSE(written.Ok()) << c.format;
    EXPECT_EQ(written.Failure().message, c.message) << c.format;
    EXPECT_EQ(written.Failure().file, target.string()) << c.format;
  }

  // A clip whose file has gone since it was loaded cannot be read: the save
  // says so of the clip, not of the file it was to write.
  ClipRequest clip;
  clip.file = folder / "gone.mp4";
  const Outcome<void> clipSaved =
      SaveClipFile(clip, *OutputFormatNamed("gif"), folder / "clip.gif", {}, testing::Rom());
  ASSERT_FALSE(clipSaved.Ok());
  EXPECT_EQ(clipSaved.Failure().message, "Can't load selected picture!");
  EXPECT_EQ(clipSaved.Failure().file, (folder / "gone.mp4").string());
  EXPECT_FALSE(std::filesystem::exists(folder / "clip.gif"));
}

}  // namespace
}  // namespace glyphmill
