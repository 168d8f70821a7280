#pragma once
// Reading files whole, within a limit: a picture is read once (from a file,
// a pipe, a FIFO or standard input) so that its header and its pixels come
// from the same bytes, and nothing larger than the limit is held.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/Error.h"

namespace glyphmill {

// Every byte of the file ("-" for standard input), or why not: cannot open
// (with the system's reason, or "it is a folder"), too large ("more than N
// MB", or KB below a megabyte).
Result<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path,
                                                std::size_t limit);

// Every byte of an ordinary file, for the files the program reads as its
// own settings (the character ROM, a glyph list): a FIFO, a device or a
// folder in their place is refused before anything is read from it, so
// that nothing waits for a writer or reads without end.
Result<std::vector<std::uint8_t>> ReadOrdinaryFile(const std::filesystem::path& path,
                                                   std::size_t limit);

// At most maxBytes from the start of a file.
Result<std::vector<std::uint8_t>> ReadFileStart(const std::filesystem::path& path,
                                                std::size_t maxBytes);

}  // namespace glyphmill
