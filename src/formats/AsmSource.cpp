/*
 * Turns a finished screen into assembler text and describes that output to the program as a
 * format. BuildAsmSource writes a comment header, the two 1000-byte tables through Rows, then
 * three single-byte lines, with the dialect deciding the byte directive and the label colon.
 * AsmFormat wraps this for saving and recognises a complete earlier output by its first and last
 * lines, so the header text and the order of the labels must stay in step with that check.
 */
#include "formats/AsmSource.h"

#include "formats/Signatures.h"

namespace glyphmill {
namespace {

const char* ByteDirective(AsmDialect dialect) {
  return dialect == AsmDialect::Acme ? "!byte" : ".byte";
}

// Always two digits, taken from the low eight bits only: 14 gives "$0e", and 256 would give "$00".
std::string Hex(int value) {
  constexpr char kDigits[] = "0123456789abcdef";
  return std::string("$") + kDigits[(value >> 4) & 15] + kDigits[value & 15];
}

// 25 lines of 40 bytes.
std::string Rows(AsmDialect dialect, int (*value)(const C64PetsciiImage&, int),
                 const C64PetsciiImage& screen) {
  std::string text;
  for (int row = 0; row < kScreenRows; ++row) {
    text += "        ";
    text += ByteDirective(dialect);
    text += ' ';
    for (int column = 0; column < kScreenColumns; ++column) {
      // The comma goes before each value but the first, so no line ends in one.
      text += column == 0 ? "" : ",";
      text += Hex(value(screen, row * kScreenColumns + column));
    }
    text += '\n';
  }
  return text;
}

}  // namespace

// Names match exactly, case included; anything else gives nullopt, which leaves the caller to deal
// with an unknown name.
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

std::string BuildAsmSource(const C64PetsciiImage& screen, int border, AsmDialect dialect) {
  const std::string colon = dialect == AsmDialect::Tass64 ? "" : ":";
  const bool upper = screen.Set() == CharacterSet::Upper;
  std::string text = "; A PETSCII screen from Glyphmill: 40 x 25 screen codes and colours, the\n";
  text += "; background ($D021), the border ($D020) and the $D018 value of the ";
  text += upper ? "upper-case" : "lower-case";
  text += " set.\n; Copy screen_codes to $0400 and colours to $D800.\n\n";
  text += "screen_codes" + colon + "\n";
  // The lambda captures nothing, so it converts to the plain function pointer that Rows takes.
  text += Rows(
      dialect, [](const C64PetsciiImage& s, int i) -> int { return s.Code(i); }, screen);
  text += "colours" + colon + "\n";
  text += Rows(
      dialect, [](const C64PetsciiImage& s, int i) -> int { return s.Colour(i); }, screen);
  const auto byteLine = [&](const char* label, int value) {
    text += std::string(label) + colon + " " + ByteDirective(dialect) + " " + Hex(value) + "\n";
  };
  byteLine("background", screen.Background());
  // Only the low four bits are kept, so a border of 0x1E is written as $0e.
  byteLine("border", border & 0x0F);
  // Must stay the last line written: looksWhole takes it as the sign that the text is complete.
  byteLine("charset", D018Value(screen.Set()));
  return text;
}

const OutputFormat& AsmFormat() {
  static const OutputFormat format{
      .id = "asm",
      .title = "assembler source",
      .valueName = "FILE",
      .help = "assembler source with the screen's data and labels",
      .picture = false,
      .takesBorder = true,
      .takesDialect = true,
      .choices = {{.rank = 8,
                   .description = "ACME source",
                   .extensions = {"a", "asm"},
                   .dialect = AsmDialect::Acme},
                  {.rank = 9,
                   .description = "ca65 source",
                   .extensions = {"s", "asm"},
                   .dialect = AsmDialect::Ca65},
                  {.rank = 10,
                   .description = "64tass source",
                   .extensions = {"asm", "s"},
                   .dialect = AsmDialect::Tass64}},
      // Each assembler's users name their sources so.
      .batchSuffix =
          [](const SaveSettings& settings) {
            // Tass64 leaves the switch and takes the ".asm" return below, which also serves any
            // value outside the enumeration.
            switch (settings.dialect) {
              case AsmDialect::Acme:
                return std::string(".a");
              case AsmDialect::Ca65:
                return std::string(".s");
              case AsmDialect::Tass64:
                break;
            }
            return std::string(".asm");
          },
      .encode = [](const SavedScreen& saved, const SaveSettings& settings) -> Result<Bytes> {
        const std::string text =
            BuildAsmSource(saved.screen, settings.Border(saved.screen), settings.dialect);
        return std::vector<std::uint8_t>(text.begin(), text.end());
      },
      // It starts with its comment and ends with the charset line.
      .looksWhole =
          [](std::span<const std::uint8_t> bytes) {
            if (!StartsWith(bytes, "; A PETSCII screen") || !EndsWith(bytes, "\n")) {
              return false;
            }
            const std::string text(bytes.begin(), bytes.end());
            // The search starts before the final newline, so it finds the one that opens the last
            // line. A file cut off after the border line also ends in a newline, but its last line
            // starts with "border" and is refused.
            const auto last = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
            return last != std::string::npos && text.compare(last + 1, 7, "charset") == 0;
          },
  };
  return format;
}

}  // namespace glyphmill
