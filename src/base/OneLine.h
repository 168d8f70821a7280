#pragma once
// Messages in the program's own one-line form: what a library says (with
// its line ends, tabs or stray control bytes) becomes one line of text, so
// that a message on standard error or in the JSON report stays one line.

#include <string>
#include <string_view>

namespace glyphmill {

inline std::string OneLine(std::string_view text) {
  std::string line;
  for (const char c : text) {
    const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    if (control) {
      if (!line.empty() && line.back() != ' ') {
        line += ' ';
      }
    } else {
      line += c;
    }
  }
  while (!line.empty() && line.back() == ' ') {
    line.pop_back();
  }
  return line;
}

}  // namespace glyphmill
