/*
 * Both readers return the bytes unchanged, the text one by copying the binary one's result, so CR
 * LF stays visible to a comparison.
 */
#pragma once
// Reading a whole file back in tests.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace glyphmill::testing {

inline std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
  // A file that cannot be opened reads as empty.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string ReadText(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = ReadAll(path);
  return {bytes.begin(), bytes.end()};
}

}  // namespace glyphmill::testing
