#pragma once
// File access for every writer of the program. A save into an ordinary file
// either replaces it completely or leaves it as it was, keeping its mode,
// owner and links; a device, a pipe or standard output ("-") is written
// straight through; a failed write is never reported as success.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace glyphmill {

struct WriteOutcome {
  bool ok = false;
  std::string reason;  // why it failed, for the command line
};

// Writes the bytes to the target:
// - "-", /dev/stdout, /dev/stderr and /dev/fd/N: straight to that stream;
// - a character device or a FIFO: opened and written through;
// - an ordinary file (or a new one, or the file a symbolic link names):
//   written to a temporary file beside it (unnamed where the file system
//   allows, never readable by others while it is written), flushed to
//   disk, given the old file's mode and owner (a new file 0666 less the
//   umask), and renamed over it. A write-protected file is refused, as a
//   shell redirect would refuse it. A file with other hard links, or in a
//   folder that takes no new files, is rewritten in place, after the whole
//   new content has been written beside it where possible and its space
//   reserved, so that a full disk leaves the old content.
// - a symbolic link that another user planted in a shared sticky folder
//   (/tmp) is not followed, as the kernel's protected_symlinks rule does.
// - anything else (a folder, a block device, a socket) is refused.
WriteOutcome WriteFileSafely(const std::filesystem::path& target,
                             std::span<const std::uint8_t> bytes);

// The path a name leads to through its symbolic links, also when the last
// one dangles (the file a save would make).
std::filesystem::path ResolvedPath(const std::filesystem::path& target);

// WriteFileSafely for the savers: whether it worked, and `reason` (when
// given) receives why not.
bool WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         std::string* reason = nullptr);
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view text,
                         std::string* reason = nullptr);

// Writes all bytes to an open stream and flushes it; false when the stream
// takes fewer bytes or the flush fails.
bool WriteAllBytes(std::FILE* stream, std::span<const std::uint8_t> bytes);

// Reads at most maxBytes from the start of a file; nullopt when it cannot be
// opened or read.
std::optional<std::vector<std::uint8_t>> ReadFilePrefix(const std::filesystem::path& source,
                                                        std::size_t maxBytes);

// Removes the temporary file of a save in progress when the program is
// interrupted (SIGINT, SIGTERM, SIGHUP), then ends it as the signal would.
// Programs call this once at start.
void RemoveTemporaryFilesOnInterrupt();

}  // namespace glyphmill
