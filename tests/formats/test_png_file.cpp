// The PNG for sharing, read back by stb_image rather than by Qt, whose
// writer made it.

#include <gtest/gtest.h>

#include <stb_image.h>
#include <unistd.h>
#include <filesystem>
#include <memory>

#include "TestFiles.h"
#include "TestRom.h"
#include "formats/OutputFormat.h"
#include "formats/PngFile.h"

namespace glyphmill {
namespace {

// Neighbouring pixels differ everywhere, so a blur or an off-by-one in the
// enlargement shows.
std::uint32_t PatternAt(int x, int y) {
  // Red moves by 7 per column and 13 per row, modulo 256, and blue is the row itself, which fits a
  // byte as rows end at 199. Pixel (10, 3) gives 70 + 39 = 109, 10 ^ 3 = 9 and 3, so 0x6D0903.
  return static_cast<std::uint32_t>((x * 7 + y * 13) % 256) << 16 |
         static_cast<std::uint32_t>((x ^ y) & 0xFF) << 8 | static_cast<std::uint32_t>(y);
}

Picture Pattern() {
  Picture picture;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      picture.Set(x, y, PatternAt(x, y));
    }
  }
  return picture;
}

struct Decoded {
  int width = 0, height = 0;
  // Null until a decode succeeds. stb_image allocates the buffer, so its own free function has to
  // release it.
  std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels{nullptr, stbi_image_free};
};

Decoded Decode(const std::uint8_t* bytes, std::size_t length) {
  Decoded decoded;
  int channels = 0;
  // The final 3 asks for RGB whatever the file stores, so callers can step three bytes a pixel;
  // `channels` only receives the file's own count. A failed decode leaves `pixels` null.
  decoded.pixels.reset(stbi_load_from_memory(bytes, static_cast<int>(length), &decoded.width,
                                             &decoded.height, &channels, 3));
  return decoded;
}

TEST(PngFile, EachC64PixelBecomesAnExactSquare) {
  const Picture picture = Pattern();
  for (const int scale : {1, 3, 8}) {
    SCOPED_TRACE(scale);
    const std::vector<std::uint8_t> png = EncodePng(picture, scale);
    const Decoded decoded = Decode(png.data(), png.size());
    ASSERT_NE(decoded.pixels, nullptr) << stbi_failure_reason();
    ASSERT_EQ(decoded.width, 320 * scale);
    ASSERT_EQ(decoded.height, 200 * scale);
    for (int y = 0; y < decoded.height; ++y) {
      for (int x = 0; x < decoded.width; ++x) {
        // Rows are packed top to bottom without padding.
        const stbi_uc* p = decoded.pixels.get() + 3 * (y * decoded.width + x);
        const std::uint32_t rgb =
            static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
        // Integer division sends each scale x scale square back to one source pixel: at scale 3,
        // columns 3 to 5 all expect column 1. Asserting stops at the first wrong pixel rather than
        // reporting up to 2560 x 1600 of them.
        ASSERT_EQ(rgb, PatternAt(x / scale, y / scale)) << x << "," << y;
      }
    }
  }
}

TEST(PngFile, SavesWholeOrReportsWhy) {
  // The process id keeps simultaneous runs out of each other's folder.
  const auto folder =
      std::filesystem::temp_directory_path() / ("glyphmill-png-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto target = folder / "screen.png";
  const Picture pattern = Pattern();
  const C64PetsciiImage screen(testing::Rom());
  const SavedScreen saved{screen, pattern, pattern, pattern};
  SaveSettings twice;
  twice.scale = 2;
  const Result<void> written = SaveScreen(*OutputFormatNamed("png"), target, saved, twice);
  ASSERT_TRUE(written) << written.Failure().Text();
  const auto bytes = testing::ReadAll(target);
  const Decoded decoded = Decode(bytes.data(), bytes.size());
  ASSERT_NE(decoded.pixels, nullptr);
  // 320 x 2, so the scale in the settings reached the writer.
  EXPECT_EQ(decoded.width, 640);

  // The parent folder is never created, so the file cannot be opened, and the system's own wording
  // must come through unchanged.
  const Result<void> failed =
      SaveScreen(*OutputFormatNamed("png"), folder / "no-such-folder" / "screen.png", saved, {});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.Failure().Text(), "No such file or directory");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace glyphmill
