#pragma once
// Reading a whole number as the program's fields and options take it: an
// optional sign, then decimal digits, within 32 bits; nothing else.

#include <charconv>
#include <optional>
#include <string_view>

namespace glyphmill {

inline std::optional<int> ParseInteger(std::string_view text) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-') {
    ++begin;
  }
  int value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (text.empty() || error != std::errc() || stop != end) {
    return std::nullopt;
  }
  return value;
}

}  // namespace glyphmill
