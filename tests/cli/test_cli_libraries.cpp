// The libraries a run of glyphmill-cli loads: a PNG or JPEG photo only the
// program's own few (libpng, libjpeg and the C and C++ libraries), none of
// QtGui's and none of those that only videos and HEIF photos need (FFmpeg
// with its codecs, libheif), which come when such a file does; and without
// them, a video or a photo says which package to install while every other
// picture converts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ScreenPrinter.h"
#include "Shell.h"

namespace glyphmill {
namespace {

using testing::Q;
using testing::ScratchFolder;
using testing::Shell;

const std::string kData = GLYPHMILL_TEST_DATA;

// The run's standard error with the loader's list of every object it
// loaded (LD_DEBUG=files): the libraries linked and those opened later.
testing::ShellRun Loaded(const ScratchFolder& folder, const std::string& arguments) {
  return Shell(folder, "LD_DEBUG=files \"$CLI\" " + arguments);
}

// Half a second of ffmpeg's test picture, as MP4.
void MakeClip(const std::filesystem::path& file) {
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=64x40:rate=10 -t 0.5 "
                         "-pix_fmt yuv420p " +
                         Q(file))
                            .c_str()),
            0);
}

bool Mentions(const std::string& text, const std::string& library) {
  return text.find("file=" + library) != std::string::npos;
}

// The objects the loader brought in: each is named once as it is loaded.
int LoadedCount(const std::string& text) {
  int count = 0;
  for (std::size_t at = text.find("file="); at != std::string::npos;
       at = text.find("file=", at + 1)) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    count += line.find("needed by") != std::string::npos ||
             line.find("dynamically loaded by") != std::string::npos;
  }
  return count;
}

TEST(CliLibraries, APictureLoadsNoneOfTheLibrariesOfVideosAndPhotos) {
  ScratchFolder folder;
  MakeClip(folder / "clip.mp4");
  for (const char* picture : {"quadrants.png", "quadrants.jpg"}) {
    for (const char* mode : {"classic", "best"}) {
      const auto run = Loaded(
          folder, Q(kData + "/" + picture) + " --mode " + mode + " --prg " + Q(folder / "out.prg"));
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(Mentions(run.err, "libpng16")) << "the list is read";
      for (const char* library : {"libQt6", "glyphmill-qt-readers", "libavformat", "libavcodec",
                                  "libavutil", "libswscale", "libheif", "libx26"}) {
        EXPECT_FALSE(Mentions(run.err, library)) << picture << " " << mode << ": " << library;
      }
      EXPECT_LT(LoadedCount(run.err), 40) << run.err;
    }
  }
  // They come with the files that need them: QtGui's readers with a GIF,
  // FFmpeg's without them with a video.
  const auto gif = Loaded(folder, Q(kData + "/quadrants.gif") + " --prg " + Q(folder / "g.prg"));
  EXPECT_EQ(gif.status, 0) << gif.err;
  EXPECT_TRUE(Mentions(gif.err, "libQt6Gui"));
  EXPECT_TRUE(Mentions(gif.err, std::string(GLYPHMILL_QT_READERS)));
  const auto video = Loaded(folder, Q(folder / "clip.mp4") + " --gif " + Q(folder / "clip.gif"));
  EXPECT_EQ(video.status, 0) << video.err;
  EXPECT_TRUE(Mentions(video.err, "libavformat"));
  EXPECT_FALSE(Mentions(video.err, "libheif"));
  EXPECT_FALSE(Mentions(video.err, "libQt6"));
  const auto photo = Loaded(folder, Q(kData + "/quadrants.heic") + " --prg " + Q(folder / "h.prg"));
  EXPECT_EQ(photo.status, 0) << photo.err;
  EXPECT_TRUE(Mentions(photo.err, "libheif"));
  EXPECT_FALSE(Mentions(photo.err, "libavformat"));
}

// The program built to look for libraries that are not there.
TEST(CliLibraries, AMissingLibraryIsNamedWithItsPackage) {
  ScratchFolder folder;
  MakeClip(folder / "clip.mp4");
  const std::string cli = "\"" GLYPHMILL_CLI_WITHOUT_MEDIA "\" ";
  const auto video =
      Shell(folder, cli + Q(folder / "clip.mp4") + " " + Q(kData + "/quadrants.png") +
                        " --out-dir " + Q(folder / "out") + " --formats gif");
  EXPECT_EQ(video.status, 1);
  EXPECT_NE(video.err.find("Can't load selected picture! (" + (folder / "clip.mp4").string() +
                           ": this kind of file needs libavformat (install the package "
                           "libavformat59))"),
            std::string::npos)
      << video.err;
  // The other picture of the batch is converted.
  EXPECT_TRUE(std::filesystem::exists(folder / "out" / "quadrants.gif")) << video.err;

  const auto photo =
      Shell(folder, cli + Q(kData + "/quadrants.heic") + " --prg " + Q(folder / "h.prg"));
  EXPECT_EQ(photo.status, 1);
  EXPECT_NE(photo.err.find("this kind of file needs libheif (install the package libheif1)"),
            std::string::npos)
      << photo.err;
  const auto still =
      Shell(folder, cli + Q(kData + "/quadrants.jpg") + " --prg " + Q(folder / "j.prg"));
  EXPECT_EQ(still.status, 0) << still.err;
}

}  // namespace
}  // namespace glyphmill
