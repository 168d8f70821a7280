#pragma once
// File access for every writer of the program: a save either replaces the
// target completely or leaves it as it was, and a failed write is never
// reported as success.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace glyphmill {

// Writes the bytes to a new temporary file beside the target, flushes it to
// disk and renames it over the target. Returns false (and removes the
// temporary file) when any step fails; the target is then untouched.
bool WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

// Writes all bytes to an open stream and flushes it; false when the stream
// takes fewer bytes or the flush fails.
bool WriteAllBytes(std::FILE* stream, std::span<const std::uint8_t> bytes);

// Reads at most maxBytes from the start of a file; nullopt when it cannot be
// opened or read.
std::optional<std::vector<std::uint8_t>> ReadFilePrefix(const std::filesystem::path& source,
                                                        std::size_t maxBytes);

}  // namespace glyphmill
