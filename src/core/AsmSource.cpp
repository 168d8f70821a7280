/*
 * Writes a screen model as assembler text: two labelled blocks of 1000 bytes, then three labelled
 * single bytes. The dialects differ here only in the byte directive and in whether a label ends in
 * a colon, so one builder serves them all. The text is built whole in memory before it is written.
 */
#include "core/AsmSource.h"

#include "core/SafeFile.h"

namespace glyphmill {
namespace {

const char* ByteDirective(AsmDialect dialect) {
  return dialect == AsmDialect::Acme ? "!byte" : ".byte";
}

// Gives exactly two digits, from the low eight bits: 20 becomes "$14" and 5 becomes "$05". Higher
// bits are dropped.
std::string Hex(int value) {
  constexpr char kDigits[] = "0123456789abcdef";
  return std::string("$") + kDigits[(value >> 4) & 15] + kDigits[value & 15];
}

// 25 lines of 40 bytes.
std::string Rows(AsmDialect dialect, int (*value)(const C64PetsciiImage&, int),
                 const C64PetsciiImage& model) {
  std::string text;
  for (int row = 0; row < kScreenRows; ++row) {
    text += "        ";
    text += ByteDirective(dialect);
    text += ' ';
    for (int column = 0; column < kScreenColumns; ++column) {
      // The comma goes before each value but the first, so no line ends in one.
      text += column == 0 ? "" : ",";
      text += Hex(value(model, row * kScreenColumns + column));
    }
    text += '\n';
  }
  return text;
}

}  // namespace

// Matches the exact lower-case spelling; any other name gives nullopt, which the caller has to
// handle.
std::optional<AsmDialect> AsmDialectNamed(const std::string& name) {
  if (name == "acme") {
    return AsmDialect::Acme;
  }
  if (name == "ca65") {
    return AsmDialect::Ca65;
  }
  if (name == "64tass") {
    return AsmDialect::Tass64;
  }
  return std::nullopt;
}

std::string BuildAsmSource(const C64PetsciiImage& model, int border, AsmDialect dialect) {
  const std::string colon = dialect == AsmDialect::Tass64 ? "" : ":";
  // The character set offset is 0 or 256, which gives 20 ($14) or 22 ($16). BuildPrg uses the same
  // formula, so the two outputs agree.
  const int d018 = 20 + 2 * (model.CharsetOffset() / 256);
  std::string text = "; A PETSCII screen from Glyphmill: 40 x 25 screen codes and colours, the\n";
  text += "; background ($D021), the border ($D020) and the $D018 value of the ";
  text += model.CharsetOffset() == 0 ? "upper-case" : "lower-case";
  text += " set.\n; Copy screen_codes to $0400 and colours to $D800.\n\n";
  text += "screen_codes" + colon + "\n";
  text += Rows(
      dialect, [](const C64PetsciiImage& m, int i) -> int { return m.ScreenCode(i); }, model);
  text += "colours" + colon + "\n";
  text += Rows(
      dialect, [](const C64PetsciiImage& m, int i) -> int { return m.Colour(i); }, model);
  const auto byteLine = [&](const char* label, int value) {
    text += std::string(label) + colon + " " + ByteDirective(dialect) + " " + Hex(value) + "\n";
  };
  byteLine("background", model.Background());
  // Keeps the low four bits, so that the border is a colour from 0 to 15: 17 would be written as
  // $01.
  byteLine("border", border & 0x0F);
  byteLine("charset", d018);
  return text;
}

bool SaveAsmSource(const std::filesystem::path& target, const C64PetsciiImage& model, int border,
                   AsmDialect dialect, std::string* reason) {
  const std::string text = BuildAsmSource(model, border, dialect);
  return WriteFileAtomically(target, text, reason);
}

}  // namespace glyphmill
