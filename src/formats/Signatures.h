#pragma once
// How the formats tell a whole file of theirs: by how it starts and ends.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

namespace glyphmill {

inline bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view start) {
  return bytes.size() >= start.size() &&
         std::equal(start.begin(), start.end(), bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

inline bool EndsWith(std::span<const std::uint8_t> bytes, std::string_view end) {
  return bytes.size() >= end.size() &&
         std::equal(end.begin(), end.end(), bytes.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

}  // namespace glyphmill
