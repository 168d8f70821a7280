/*
 * Builds masks over the 256 screen codes and converts them to and from the written list. The
 * parser walks the text once with a position it shares with the number reader, and the first bad
 * word ends it with an error that quotes that word escaped. The list writer joins neighbouring
 * codes into ranges the parser reads back to the same mask; an empty mask gives an empty text and
 * the reverse.
 */
#include "engine/GlyphChoice.h"

#include <cctype>

namespace glyphmill {
namespace {

// Both ends are inclusive. `last` may be at most 127, so that the reverse code, 128 higher, still
// lies in the mask.
void Clear(GlyphMask& mask, int first, int last) {
  for (int code = first; code <= last; ++code) {
    mask.reset(static_cast<std::size_t>(code));
    mask.reset(static_cast<std::size_t>(code + 128));
  }
}

// A whole number 0-255 from `text` at `at`, which moves past it.
std::optional<int> Code(std::string_view text, std::size_t& at) {
  int value = 0;
  const std::size_t start = at;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0) {
    value = value * 10 + (text[at] - '0');
    // Checked after each digit, so a long run of digits stops before it can overflow: "256" fails
    // at its third digit, while "007" reads as 7.
    if (value > 255) {
      return std::nullopt;
    }
    ++at;
  }
  if (at == start) {
    return std::nullopt;
  }
  return value;
}

// A word of the list as it can be shown on a terminal: printable ASCII as
// it is, any other byte (escape sequences, line ends, UTF-8) as \xNN, at
// most 40 bytes of it.
std::string Escaped(std::string_view word) {
  constexpr std::size_t kShown = 40;
  std::string shown;
  for (const char c : word.substr(0, kShown)) {
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, as \x5C, so a \x in the result always marks an escaped byte.
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      shown += c;
    } else {
      constexpr const char* kHex = "0123456789ABCDEF";
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0x0F];
    }
  }
  if (word.size() > kShown) {
    shown += "...";
  }
  return shown;
}

bool Separator(char c) {
  return c == ',' || std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

GlyphMask GraphicsGlyphs(CharacterSet set) {
  // Clearing from a full mask keeps codes 32, 64 and 91 to 127 in both sets, with their reverses.
  GlyphMask mask = AllGlyphs();
  Clear(mask, 0, 31);   // @, the letters, [ £ ] and the arrows
  Clear(mask, 33, 63);  // punctuation and digits
  if (set == CharacterSet::Lower) {
    Clear(mask, 65, 90);  // the capitals
  }
  return mask;
}

Result<GlyphMask> ParseCodeList(std::string_view text) {
  GlyphMask mask;
  std::size_t at = 0;
  while (at < text.size()) {
    if (Separator(text[at])) {
      ++at;
      continue;
    }
    if (text[at] == '#') {
      while (at < text.size() && text[at] != '\n') {
        ++at;
      }
      continue;
    }
    const std::size_t start = at;
    const auto first = Code(text, at);
    // A single code counts as a range of one: "96" sets 96 to 96.
    std::optional<int> last = first;
    if (first && at < text.size() && text[at] == '-') {
      ++at;
      last = Code(text, at);
    }
    // The last test refuses words the number reader stopped inside, such as "12a" or "1-2-3"; a
    // comment may follow a code directly. "63-0" fails as a falling range.
    if (!first || !last || *last < *first ||
        (at < text.size() && !Separator(text[at]) && text[at] != '#')) {
      // Measured again from the start of the word, since `at` may have stopped in its middle.
      std::size_t end = start;
      while (end < text.size() && !Separator(text[end])) {
        ++end;
      }
      std::string problem = "\"";
      problem.append(Escaped(text.substr(start, end - start)));
      problem.append("\" is not a screen code 0-255 or a range such as 0-63");
      return Error(ErrorKind::BadValue, problem);
    }
    for (int code = *first; code <= *last; ++code) {
      mask.set(static_cast<std::size_t>(code));
    }
  }
  return mask;
}

std::string CodeListOf(const GlyphMask& mask) {
  std::string list;
  for (int code = 0; code < 256;) {
    if (!mask.test(static_cast<std::size_t>(code))) {
      ++code;
      continue;
    }
    // Codes 0 to 3 and 5 give "0-3,5".
    int last = code;
    while (last + 1 < 256 && mask.test(static_cast<std::size_t>(last + 1))) {
      ++last;
    }
    if (!list.empty()) {
      list += ',';
    }
    list += std::to_string(code);
    if (last > code) {
      list += '-';
      list += std::to_string(last);
    }
    code = last + 1;
  }
  return list;
}

}  // namespace glyphmill
