/*
 * Writes the screen as the text of a C array and describes that text as an output format.
 * EncodeCSource emits the background, then codes and colours through one shared block writer, and
 * CSourceFormat turns the string into bytes and checks a file by the array's opening and closing
 * text.
 */
#include "formats/CSourceFile.h"

#include "formats/Signatures.h"
#include "formats/OutputFormat.h"

namespace glyphmill {

std::string EncodeCSource(const C64PetsciiImage& screen) {
  constexpr const char* kLineEnd = "\r\n";
  std::string text = "unsigned char img[]={";
  text += kLineEnd;
  const int background = screen.Background();
  text += std::to_string(background) + "," + std::to_string(background) + ",";
  const auto writeBlock = [&](auto value, bool last) {
    for (int i = 0; i < kScreenCells; ++i) {
      // The break comes before each row, the first included, so the background pair keeps a line
      // of its own.
      if (i % kScreenColumns == 0) {
        text += kLineEnd;
      }
      text += std::to_string(value(i));
      // Only the very last colour goes without a comma; the last screen code keeps its own, which
      // joins the two blocks into one list.
      if (!(last && i == kScreenCells - 1)) {
        text += ',';
      }
    }
  };
  writeBlock([&screen](int i) { return static_cast<int>(screen.Code(i)); }, false);
  writeBlock([&screen](int i) { return static_cast<int>(screen.Colour(i)); }, true);
  text += kLineEnd;
  text += "};";
  return text;
}

const OutputFormat& CSourceFormat() {
  static const OutputFormat format{
      .id = "export",
      .title = "C array",
      .valueName = "FILE.c",
      .help = "C array for a PETSCII editor (upper set only)",
      .picture = false,
      .upperSetOnly = true,
      .choices = {{.rank = 11, .description = "C array for a PETSCII editor", .extensions = {"c"}}},
      .batchSuffix = [](const SaveSettings&) { return std::string(".c"); },
      .encode = [](const SavedScreen& saved, const SaveSettings&) -> Result<Bytes> {
        const std::string text = EncodeCSource(saved.screen);
        return std::vector<std::uint8_t>(text.begin(), text.end());
      },
      .looksWhole =
          [](std::span<const std::uint8_t> bytes) {
            // The closing "};" must be the very end, so a file with a line end after it is not
            // accepted.
            return StartsWith(bytes, "unsigned char img[]={") && EndsWith(bytes, "};");
          },
  };
  return format;
}

}  // namespace glyphmill
