// The PRG, C source, BMP and palette files: their bytes, what real C tools
// make of them, and what a failed save leaves behind.

#include <gtest/gtest.h>
#include "TestFiles.h"
#include "TestRom.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ScreenPrinter.h"
#include "engine/C64petsciiimage.h"
#include "engine/Presets.h"
#include "formats/BmpFile.h"
#include "formats/CSourceFile.h"
#include "formats/OutputFormat.h"
#include "formats/PaletteFile.h"
#include "formats/PrgFile.h"
#include "io/SafeFile.h"

namespace glyphmill {
namespace {

using testing::ReadAll;
using testing::ReadText;

using testing::ScratchFolder;

// A screen whose every cell has its own colour and code, so misplaced bytes show.
C64PetsciiImage PatternedScreen() {
  // The background 6 is a value later checks look for by itself: byte 1002 of the PRG and the
  // "6,6," line of the C source.
  C64PetsciiImage model(testing::Rom());
  model.SetBackground(ColourIndex(6));
  // Colours repeat every 16 cells and glyphs every 128, so tables shifted by one cell or by a
  // whole row of 40 show up: row 1 starts with colour 8 and glyph 40, not with 0 and 0.
  for (int i = 0; i < kScreenCells; ++i) {
    model.SetCell(ColourIndex(i % 16), model.Glyph(i % 128), i);
  }
  return model;
}

// Saves the screen through the registry, as the command line and the
// window do.
Result<void> Save(const char* id, const C64PetsciiImage& screen,
                  const std::filesystem::path& target) {
  // One untouched picture fills all three picture slots, so callers can only compare what comes
  // from the screen. The lookup is dereferenced at once, so the id must be one the registry knows.
  const Picture picture;
  return SaveScreen(*OutputFormatNamed(id), target, {screen, picture, picture, picture}, {});
}

TEST(PrgFile, LayoutByteForByte) {
  for (const bool upper : {true, false}) {
    SCOPED_TRACE(upper ? "upper" : "lower");
    C64PetsciiImage model = PatternedScreen();
    model.SetCharset(upper ? CharacterSet::Upper : CharacterSet::Lower);
    const auto prg = EncodePrg(model);
    // The size adds up as 2 bytes of load address, 1000 colours, background, character set byte,
    // 22 zeros and 1000 codes.
    ASSERT_EQ(prg.size(), 2026u);
    // The load address is stored low byte first, giving $3C00. The zeros fill the colour part up
    // to 1024 bytes, so the codes at file offset 1026 load at $4000.
    EXPECT_EQ(prg[0], 0x00);
    EXPECT_EQ(prg[1], 0x3C);
    for (int i = 0; i < kScreenCells; ++i) {
      ASSERT_EQ(prg[2 + i], model.Colour(i)) << "colour " << i;
      ASSERT_EQ(prg[1026 + i], model.Code(i)) << "code " << i;
    }
    EXPECT_EQ(prg[1002], 6);
    EXPECT_EQ(prg[1003], upper ? 20 : 22);
    for (int offset = 1004; offset <= 1025; ++offset) {
      EXPECT_EQ(prg[offset], 0) << "offset " << offset;
    }
  }
}

TEST(PrgFile, SavedFileHoldsTheImage) {
  ScratchFolder folder;
  C64PetsciiImage model = PatternedScreen();
  ASSERT_TRUE(Save("prg", model, folder / "screen.prg"));
  const auto saved = ReadAll(folder / "screen.prg");
  const auto expected = EncodePrg(model);
  // The encoded bytes are copied into a vector so that one comparison covers both length and
  // content.
  EXPECT_EQ(saved, std::vector<std::uint8_t>(expected.begin(), expected.end()));
}

// Whatever follows the last CR LF is kept as a line, even when empty. A text ending in CR LF
// therefore gives one extra empty line, which is how the line count below notices an unwanted
// final line end. A lone CR or LF doesn't split and stays inside its line.
std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

TEST(PetsciiExport, FiftyThreeCrLfLinesWithoutLineEndAfterTheLast) {
  const std::string text = EncodeCSource(PatternedScreen());
  const auto lines = SplitCrLf(text);
  // One opening line, one line for the two leading numbers, 25 rows of codes, 25 rows of colours
  // and the closing line make 53.
  ASSERT_EQ(lines.size(), 53u);
  EXPECT_EQ(lines[0], "unsigned char img[]={");
  EXPECT_EQ(lines[1], "6,6,");
  EXPECT_EQ(lines[52], "};");
  EXPECT_EQ(text.substr(text.size() - 2), "};");
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find('\n'), std::string::npos);  // no bare LF
    EXPECT_EQ(line.find('\r'), std::string::npos);  // no bare CR
  }
  // Each row holds 40 numbers. Only the last colour row, index 51, drops its final comma, hence 39
  // there. The messages add 1 to give line numbers as an editor shows them.
  for (int line = 2; line <= 51; ++line) {
    const std::string& l = lines[line];
    const bool last = line == 51;
    EXPECT_EQ(std::count(l.begin(), l.end(), ','), last ? 39 : 40) << "line " << line + 1;
    EXPECT_EQ(l.back() == ',', !last) << "line " << line + 1;
    EXPECT_EQ(l.find(' '), std::string::npos);
  }
  EXPECT_EQ(lines[2].substr(0, 8), "0,1,2,3,");   // screen codes of row 0
  EXPECT_EQ(lines[27].substr(0, 8), "0,1,2,3,");  // colours of row 0
}

// The exported file is C that a real compiler accepts, holding 2002 numbers.
TEST(PetsciiExport, CompilesIntoTheExpectedArray) {
  ScratchFolder folder;
  const C64PetsciiImage model = PatternedScreen();
  ASSERT_TRUE(Save("export", model, folder / "screen.c"));
  {
    // The inner block closes the stream, so main.c is fully written before the compiler reads it.
    std::ofstream main(folder / "main.c");
    main << "#include <stdio.h>\n#include \"screen.c\"\n"
            "int main(void) { printf(\"%zu\", sizeof img);"
            " for (unsigned i = 0; i < sizeof img; ++i) printf(\" %u\", img[i]); return 0; }\n";
  }
  std::ostringstream build;
  // Streaming a path puts it in quotes, so a scratch folder with spaces still reaches the shell as
  // one argument. With -Werror even a warning in the exported source fails the build.
  build << GLYPHMILL_C_COMPILER << " -std=c99 -Wall -Werror -o " << folder / "main" << ' '
        << folder / "main.c";
  ASSERT_EQ(std::system(build.str().c_str()), 0) << build.str();
  std::ostringstream run;
  // std::system returns only a status, so the numbers travel through a file.
  run << folder / "main"
      << " > " << folder / "out";
  ASSERT_EQ(std::system(run.str().c_str()), 0);

  std::istringstream out(ReadText(folder / "out"));
  std::size_t size = 0;
  out >> size;
  ASSERT_EQ(size, 2002u);
  // The extra parentheses keep this from being parsed as a function declaration. The size has
  // already been read, so only array elements remain.
  std::vector<int> numbers((std::istream_iterator<int>(out)), std::istream_iterator<int>());
  ASSERT_EQ(numbers.size(), 2002u);
  EXPECT_EQ(numbers[0], 6);
  EXPECT_EQ(numbers[1], 6);
  for (int i = 0; i < kScreenCells; ++i) {
    // Codes come before colours here, the reverse of the PRG layout.
    ASSERT_EQ(numbers[2 + i], model.Code(i));
    ASSERT_EQ(numbers[1002 + i], model.Colour(i));
  }
}

// Reads from the highest byte down, shifting as it goes: 36 E8 03 00 becomes 0x03, 0x03E8, then
// 0x03E836, which is 256054. The size may be at most 4, and the range must lie within the bytes.
std::uint32_t LittleEndian(const std::vector<std::uint8_t>& bytes, std::size_t offset, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = (value << 8) | bytes[offset + i];
  }
  return value;
}

TEST(BmpFile, HeaderAndBottomRowFirst) {
  Picture picture;
  picture.Set(0, 199, 0x00123456);  // bottom-left: the first pixel in the file
  picture.Set(0, 0, 0x00ABCDEF);    // top-left: the first pixel of the last row in the file
  const auto bytes = EncodeBmp(picture);
  // A header of 54 bytes and 320 * 200 pixels of 4 bytes each.
  ASSERT_EQ(bytes.size(), 256054u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  struct Field {
    std::size_t offset;
    int size;
    std::uint32_t value;
  };
  // The fields depend on each other: pixel data starts at 54, after 14 bytes of file header and
  // the 40 of the info header, and the positive height of 200 is what declares the rows to run
  // bottom up.
  for (const Field& f :
       {Field{2, 4, 256054}, Field{6, 2, 0}, Field{8, 2, 0}, Field{10, 4, 54}, Field{14, 4, 40},
        Field{18, 4, 320}, Field{22, 4, 200}, Field{26, 2, 1}, Field{28, 2, 32}, Field{30, 4, 0},
        Field{34, 4, 256000}, Field{46, 4, 0}, Field{50, 4, 0}}) {
    EXPECT_EQ(LittleEndian(bytes, f.offset, f.size), f.value) << "offset " << f.offset;
  }
  EXPECT_EQ(LittleEndian(bytes, 54, 4), 0x00123456u);
  // Skipping 199 rows of 320 pixels lands on the start of the last stored row, the top of the
  // picture.
  EXPECT_EQ(LittleEndian(bytes, 54 + 4 * 320 * 199, 4), 0x00ABCDEFu);
  EXPECT_EQ(LittleEndian(bytes, 58, 4), 0x00FFFFFFu);  // blank pixels are white
}

TEST(PaletteFile, VicePresetBytes) {
  const auto bytes = EncodePaletteFile(kVicePreset);
  const std::vector<std::uint8_t> start = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00,
                                           0x92, 0x4A, 0x40, 0x00, 0x84, 0xC5, 0xCC, 0x00};
  // Four bytes per colour, the fourth zero. This compares the first four colours only; the check
  // from the end catches entries that slipped further on.
  EXPECT_TRUE(std::equal(start.begin(), start.end(), bytes.begin()));
  const std::vector<std::uint8_t> end = {0xB3, 0xB3, 0xB3, 0x00};
  EXPECT_TRUE(std::equal(end.begin(), end.end(), bytes.end() - 4));
}

TEST(PaletteFile, RoundTripIgnoresFourthBytesAndExtraBytesButRefusesShortFiles) {
  ScratchFolder folder;
  // Each pass saves over the same file, so the second and third presets also have to replace an
  // earlier one.
  for (const Palette& preset : {kVicePreset, kCcsPreset, kPeptoPreset}) {
    ASSERT_TRUE(SavePaletteFile(folder / "p.bin", preset));
    EXPECT_EQ(ReadAll(folder / "p.bin").size(), 64u);
    const Result<Palette> loaded = LoadPaletteFile(folder / "p.bin");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, preset);
  }

  auto bytes = EncodePaletteFile(kPeptoPreset);
  std::vector<std::uint8_t> longer(bytes.begin(), bytes.end());
  // Touches bytes 3, 7, up to 63, the fourth of each colour; with the five appended bytes the
  // input is 69 long and must still decode to the same palette.
  for (std::size_t i = 3; i < 64; i += 4) {
    longer[i] = 0xEE;
  }
  longer.insert(longer.end(), {1, 2, 3, 4, 5});
  EXPECT_EQ(DecodePaletteFile(longer), kPeptoPreset);

  // One byte short of the 64 needed, the closest length that must be refused.
  const std::vector<std::uint8_t> shorter(bytes.begin(), bytes.begin() + 63);
  EXPECT_EQ(DecodePaletteFile(shorter), std::nullopt);
  EXPECT_EQ(LoadPaletteFile(folder / "missing.bin").Failure().Text(),
            "cannot open: No such file or directory");
  // A folder is no palette; nor is a file of fewer than 64 bytes.
  EXPECT_EQ(LoadPaletteFile(folder.Path()).Failure().Text(), "cannot open: it is a folder");
  // The temporary stream closes at the end of the statement, so the 63 bytes are on disk before
  // the load.
  std::ofstream(folder / "short.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(shorter.data()), 63);
  EXPECT_EQ(LoadPaletteFile(folder / "short.bin").Failure().Text(),
            "damaged or truncated: fewer than 64 bytes");
}

// Every format goes through the same safe write: no file appears when the
// folder is missing, an existing folder of the target's name is left alone,
// and no temporary file is left behind.
TEST(SafeWrites, FailuresReportFalseAndLeaveNothingBehind) {
  ScratchFolder folder;
  C64PetsciiImage model = PatternedScreen();
  const auto missing = folder / "no-such-folder" / "out";
  std::filesystem::create_directory(folder / "taken");

  for (const auto& target : {missing, folder / "taken"}) {
    SCOPED_TRACE(target.string());
    // Walking the registry brings a newly registered format under this check without a change
    // here.
    for (const OutputFormat* format : OutputFormats()) {
      EXPECT_FALSE(Save(std::string(format->id).c_str(), model, target)) << format->id;
    }
    EXPECT_FALSE(SavePaletteFile(target, kVicePreset));
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "taken"));
  // The one entry left is the "taken" folder; a forgotten temporary file beside it would raise the
  // count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(SafeWrites, ReplacesAnExistingFileWhole) {
  ScratchFolder folder;
  // The old content is longer than the 2026 bytes to come, so writing over it without truncating
  // would leave a tail and a size of 5000.
  std::ofstream(folder / "screen.prg") << std::string(5000, 'x');
  C64PetsciiImage model = PatternedScreen();
  ASSERT_TRUE(Save("prg", model, folder / "screen.prg"));
  EXPECT_EQ(std::filesystem::file_size(folder / "screen.prg"), 2026u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

}  // namespace
}  // namespace glyphmill
