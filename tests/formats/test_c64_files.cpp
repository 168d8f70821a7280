// The files the C64 scene uses, each checked by what reads it: the runnable
// PRG run on a 6502, the SEQ stream printed by a screen editor written here
// from the C64's tables, the assembler source assembled by ACME, ca65 and
// 64tass, the Petmate workspace read back as JSON.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>

#include "C64Run.h"
#include "ScreenPrinter.h"
#include "TestFiles.h"
#include "TestRom.h"
#include "formats/AsmSource.h"
#include "formats/PetmateFile.h"
#include "formats/RunnablePrg.h"
#include "formats/SeqFile.h"

namespace glyphmill {
namespace {

using testing::ReadAll;
using testing::ScratchFolder;

// A screen with every screen code and colour somewhere, and an odd background.
C64PetsciiImage AnyScreen(bool upper, unsigned seed = 1) {
  C64PetsciiImage model(testing::Rom());
  model.SetCharset(upper ? CharacterSet::Upper : CharacterSet::Lower);
  model.SetBackground(ColourIndex(11));
  std::mt19937 random(seed);
  for (int i = 0; i < kScreenCells; ++i) {
    const ScreenCode code(static_cast<int>(i < 256 ? static_cast<unsigned>(i) : random() % 256));
    model.PutCell(ColourIndex(static_cast<int>(random() % 16)), code, i);
  }
  return model;
}

TEST(RunnablePrg, TheBasicLineStartsTheRoutineWhichShowsTheScreenAndReturns) {
  for (const bool upper : {true, false}) {
    SCOPED_TRACE(upper ? "upper" : "lower");
    const C64PetsciiImage model = AnyScreen(upper);
    const std::vector<std::uint8_t> prg = BuildRunnablePrg(model, 3);
    ASSERT_GE(prg.size(), 2u + 13u + 2003u);
    EXPECT_LT(prg.size(), 2200u);

    std::array<std::uint8_t, 65536> memory{};
    const std::uint16_t load = static_cast<std::uint16_t>(prg[0] | prg[1] << 8);
    ASSERT_EQ(load, 0x0801);
    std::copy(prg.begin() + 2, prg.end(), memory.begin() + load);
    const auto word = [&memory](int at) { return memory[at] | memory[at + 1] << 8; };
    // The BASIC line: its link points at the end of the program, line 10, SYS
    // and the routine's address in decimal digits.
    const int link = word(0x0801);
    EXPECT_EQ(word(link), 0);  // no further line
    EXPECT_EQ(word(0x0803), 10);
    EXPECT_EQ(memory[0x0805], 0x9E);
    std::string digits;
    for (int at = 0x0806; memory[at] != 0; ++at) {
      digits += static_cast<char>(memory[at]);
    }
    EXPECT_EQ(link, 0x0806 + static_cast<int>(digits.size()) + 1);
    EXPECT_EQ(std::stoi(digits), link + 2);  // the routine follows the end of the program

    // RUN on the C64 model, a key held after ten video frames: the screen
    // shows, then the text screen comes back.
    constexpr long kFrame = testing::C64Model::kCyclesPerFrame;
    const testing::C64Run run = testing::RunOnC64(prg, 10 * kFrame, 40 * kFrame);
    const auto shows = [&](const testing::VideoFrame& video) {
      bool same = video.shown && video.background == 11 && video.border == 3 &&
                  video.charBase == (upper ? 0x04 : 0x06) && video.caseSwitch == 0x80;
      for (int i = 0; same && i < kScreenCells; ++i) {
        same = video.codes[static_cast<std::size_t>(i)] == model.Code(i) &&
               video.colours[static_cast<std::size_t>(i)] == model.Colour(i);
      }
      return same;
    };
    EXPECT_GE(std::ranges::count_if(run.frames, shows), 8);
    EXPECT_FALSE(shows(run.frames.back()));  // the text screen again
    EXPECT_EQ(run.mode, 0x00);               // SHIFT+C= allowed again, as the user had it
    EXPECT_EQ(run.port, 0x37);
    EXPECT_EQ(run.stack, testing::kBasicStack);  // the stack as BASIC left it
  }
}

// A C64 screen editor, as far as printing a SEQ file needs, written from the
// KERNAL's CHROUT for the screen rather than from the program's tables:
// clear screen, home, the sixteen colour codes, reverse on and off, the
// character set switches and lock, cursor left, DEL and INST, and the
// printable codes with their screen codes. As on the C64, a quote mark turns
// quote mode on and off, and in quote mode (and while INST has opened gaps)
// control codes are not carried out but shown as reversed symbols; DEL is
// carried out in quote mode, not in insert mode; a pending insert ends quote
// mode.
struct PrintedScreen {
  std::array<int, 1000> codes;
  std::array<int, 1000> colours;
  bool upper = true;
  bool scrolled = false;
  bool controlShown = false;  // a control code printed as a symbol
  bool unknown = false;       // a code this editor does not expect in a SEQ
};

PrintedScreen Print(const std::vector<std::uint8_t>& seq) {
  const std::map<int, int> colourOf = {
      {0x90, 0}, {0x05, 1}, {0x1C, 2},  {0x9F, 3},  {0x9C, 4},  {0x1E, 5},  {0x1F, 6},  {0x9E, 7},
      {0x81, 8}, {0x95, 9}, {0x96, 10}, {0x97, 11}, {0x98, 12}, {0x99, 13}, {0x9A, 14}, {0x9B, 15}};
  PrintedScreen screen;
  screen.codes.fill(32);
  screen.colours.fill(14);
  int cursor = 0, colour = 14, inserts = 0;
  bool reverse = false, quote = false;
  const auto put = [&](int code) {
    inserts = inserts > 0 ? inserts - 1 : 0;
    if (cursor >= 1000) {
      screen.scrolled = true;
      return;
    }
    screen.codes[cursor] = code;
    screen.colours[cursor] = colour;
    ++cursor;
    if (cursor == 1000) {
      screen.scrolled = true;  // the cursor left the last line
    }
  };
  const auto symbol = [&](int code) {
    screen.controlShown = true;
    put(code | 0x80);
  };
  const auto rowEnd = [&cursor] { return std::min(cursor, 999) / 40 * 40 + 39; };
  for (const std::uint8_t c : seq) {
    if (c < 0x80 && c >= 0x20) {
      const int code = c < 0x60 ? c & 0x3F : c & 0xDF;
      quote = code == 0x22 ? !quote : quote;
      put(reverse ? code | 0x80 : code);
    } else if (c >= 0xA0) {
      const int code = ((c & 0x7F) == 0x7F ? 0x5E : c & 0x7F) | 0x40;
      put(reverse ? code | 0x80 : code);
    } else if (c < 0x80 && inserts > 0) {
      symbol(c);
    } else if (c == 0x14) {
      // DEL: back one place, the rest of the line moves left over it.
      if (cursor > 0) {
        --cursor;
        for (int i = cursor; i < rowEnd(); ++i) {
          screen.codes[i] = screen.codes[i + 1];
          screen.colours[i] = screen.colours[i + 1];
        }
        screen.codes[rowEnd()] = 32;
      }
    } else if (quote) {
      symbol(c < 0x80 ? c : (c & 0x7F) | 0x40);
    } else if (c == 0x94) {
      // INST: the rest of the line moves right, a space opens at the cursor;
      // a line already full would push a new line in and scroll.
      const int end = rowEnd();
      screen.scrolled = screen.scrolled || screen.codes[end] != 32;
      for (int i = end; i > cursor; --i) {
        screen.codes[i] = screen.codes[i - 1];
        screen.colours[i] = screen.colours[i - 1];
      }
      screen.codes[cursor] = 32;
      screen.colours[cursor] = colour;
      ++inserts;
    } else if (c >= 0x80 && inserts > 0) {
      symbol((c & 0x7F) | 0x40);
    } else if (c == 0x93) {
      screen.codes.fill(32);
      screen.colours.fill(colour);
      cursor = 0;
    } else if (c == 0x13) {
      cursor = 0;
    } else if (colourOf.count(c) != 0) {
      colour = colourOf.at(c);
    } else if (c == 0x12) {
      reverse = true;
    } else if (c == 0x92) {
      reverse = false;
    } else if (c == 0x0E) {
      screen.upper = false;
    } else if (c == 0x8E) {
      screen.upper = true;
    } else if (c == 0x9D) {
      cursor = cursor > 0 ? cursor - 1 : 0;
    } else if (c != 0x08) {  // the lock changes nothing on the screen
      screen.unknown = true;
    }
    quote = quote && inserts == 0;
  }
  return screen;
}

void ExpectPrintedAsTheScreen(const C64PetsciiImage& model) {
  const PrintedScreen screen = Print(BuildSeq(model));
  EXPECT_FALSE(screen.scrolled);
  EXPECT_FALSE(screen.controlShown);
  EXPECT_FALSE(screen.unknown);
  EXPECT_EQ(screen.upper, model.Set() == CharacterSet::Upper);
  for (int i = 0; i < kScreenCells; ++i) {
    ASSERT_EQ(screen.codes[i], model.Code(i)) << "cell " << i;
    ASSERT_EQ(screen.colours[i], model.Colour(i)) << "cell " << i;
  }
}

TEST(SeqFile, PrintedOnAC64ItDrawsTheScreenWithoutScrolling) {
  for (const bool upper : {true, false}) {
    SCOPED_TRACE(upper ? "upper" : "lower");
    for (const unsigned seed : {1u, 2u}) {
      const C64PetsciiImage model = AnyScreen(upper, seed);
      EXPECT_EQ(BuildSeq(model)[0], 0x93);  // clear screen first
      ExpectPrintedAsTheScreen(model);
    }
  }
  // A plain screen costs little: one colour code, no reverse codes.
  C64PetsciiImage plain(testing::Rom());
  plain.SetBackground(ColourIndex(6));
  for (int i = 0; i < kScreenCells; ++i) {
    plain.PutCell(ColourIndex(1), ScreenCode(1), i);  // a white "A"
  }
  const std::vector<std::uint8_t> seq = BuildSeq(plain);
  EXPECT_EQ(seq.size(), 3u + 1u + 1000u + 2u);
  EXPECT_EQ(seq[2], 0x08);  // the set stays locked while it prints
}

TEST(SeqFile, QuoteMarksDoNotTurnTheRestIntoSymbols) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::pair<int, int>>> cells;  // index, colour and code
    int fill = 1;                                            // every other cell's code
  };
  const std::vector<Case> cases = {
      {"quote then a colour change", {{10, {1, 0x22}}, {11, {2, 1}}}},
      {"quote then reverse on and off", {{10, {1, 0x22}}, {11, {1, 0x81}}, {12, {1, 1}}}},
      {"reversed quote then a colour", {{40, {3, 0xA2}}, {41, {4, 2}}}},
      {"quote at a line's end", {{79, {5, 0x22}}, {80, {6, 3}}, {959, {7, 0x22}}, {960, {8, 4}}}},
      {"quote in the cell printed early", {{999, {2, 0x22}}, {998, {5, 1}}}},
      {"quote in the cell pushed in", {{998, {2, 0x22}}, {999, {5, 0x82}}}},
      {"quotes in both last cells", {{998, {2, 0x22}}, {999, {3, 0xA2}}}},
      {"every cell a quote", {}, 0x22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool upper : {true, false}) {
      C64PetsciiImage model(testing::Rom());
      model.SetCharset(upper ? CharacterSet::Upper : CharacterSet::Lower);
      for (int i = 0; i < kScreenCells; ++i) {
        model.PutCell(ColourIndex(i % 3 == 0 ? 7 : 1), ScreenCode(c.fill), i);
      }
      for (const auto& [index, cell] : c.cells) {
        model.PutCell(ColourIndex(cell.first), ScreenCode(cell.second), index);
      }
      ExpectPrintedAsTheScreen(model);
    }
  }
}

std::vector<std::uint8_t> ExpectedData(const C64PetsciiImage& model, int border) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < kScreenCells; ++i) {
    bytes.push_back(model.Code(i));
  }
  for (int i = 0; i < kScreenCells; ++i) {
    bytes.push_back(model.Colour(i));
  }
  bytes.push_back(model.Background());
  bytes.push_back(static_cast<std::uint8_t>(border));
  bytes.push_back(model.Set() == CharacterSet::Upper ? 0x14 : 0x16);
  return bytes;
}

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AsmSource, TheC64AssemblersTurnItIntoTheScreensBytes) {
  ScratchFolder folder;
  const C64PetsciiImage model = AnyScreen(false);
  const std::vector<std::uint8_t> expected = ExpectedData(model, 9);
  const std::string dir = folder.Path().string() + "/";

  std::ofstream(folder / "acme.a") << BuildAsmSource(model, 9, AsmDialect::Acme);
  std::ofstream(folder / "wrap.a") << "* = $2000\n!source \"" << dir << "acme.a\"\n";
  ASSERT_EQ(Shell("acme -f plain -o " + dir + "acme.bin " + dir + "wrap.a"), 0);
  EXPECT_EQ(ReadAll(folder / "acme.bin"), expected);

  std::ofstream(folder / "screen.s") << BuildAsmSource(model, 9, AsmDialect::Ca65);
  ASSERT_EQ(Shell("ca65 -o " + dir + "screen.o " + dir + "screen.s && ld65 -t none -o " + dir +
                  "ca65.bin " + dir + "screen.o"),
            0);
  EXPECT_EQ(ReadAll(folder / "ca65.bin"), expected);

  std::ofstream(folder / "tass.asm") << BuildAsmSource(model, 9, AsmDialect::Tass64);
  std::ofstream(folder / "wrap.asm") << "* = $2000\n.include \"" << dir << "tass.asm\"\n";
  ASSERT_EQ(Shell("64tass --quiet --nostart -o " + dir + "tass.bin " + dir + "wrap.asm"), 0);
  EXPECT_EQ(ReadAll(folder / "tass.bin"), expected);

  // The labels are there by name, where a program would use them.
  for (const AsmDialect dialect : {AsmDialect::Acme, AsmDialect::Ca65, AsmDialect::Tass64}) {
    const std::string text = BuildAsmSource(model, 9, dialect);
    for (const char* label : {"screen_codes", "colours", "background", "border", "charset"}) {
      EXPECT_NE(text.find(std::string("\n") + label), std::string::npos) << label;
    }
  }
}

TEST(PetmateFile, HoldsOneScreenAsPetmateReadsIt) {
  for (const bool upper : {true, false}) {
    const C64PetsciiImage model = AnyScreen(upper);
    const std::string text = BuildPetmate(model, 4, "my \"screen\" \\ \x01");
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonObject workspace = document.object();
    EXPECT_EQ(workspace["version"].toInt(), 2);
    EXPECT_EQ(workspace["screens"].toArray(), QJsonArray({0}));
    EXPECT_TRUE(workspace["customFonts"].isObject());
    const QJsonArray framebufs = workspace["framebufs"].toArray();
    ASSERT_EQ(framebufs.size(), 1);
    const QJsonObject screen = framebufs[0].toObject();
    EXPECT_EQ(screen["width"].toInt(), 40);
    EXPECT_EQ(screen["height"].toInt(), 25);
    EXPECT_EQ(screen["backgroundColor"].toInt(), 11);
    EXPECT_EQ(screen["borderColor"].toInt(), 4);
    EXPECT_EQ(screen["charset"].toString(), upper ? "upper" : "lower");
    EXPECT_EQ(screen["name"].toString(), "my \"screen\" \\ \x01");
    const QJsonArray rows = screen["framebuf"].toArray();
    ASSERT_EQ(rows.size(), 25);
    for (int row = 0; row < 25; ++row) {
      const QJsonArray cells = rows[row].toArray();
      ASSERT_EQ(cells.size(), 40);
      for (int column = 0; column < 40; ++column) {
        const QJsonObject cell = cells[column].toObject();
        ASSERT_EQ(cell["code"].toInt(), model.Code(row * 40 + column));
        ASSERT_EQ(cell["color"].toInt(), model.Colour(row * 40 + column));
      }
    }
  }
}

}  // namespace
}  // namespace glyphmill
