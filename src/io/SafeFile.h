#pragma once
// Saving for every writer of the program. A save into an ordinary file
// either replaces it completely or leaves it as it was, keeping its mode,
// owner and links; a device, a pipe or standard output ("-") is written
// straight through; a failed write is never reported as success.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "base/Error.h"

namespace glyphmill {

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
//
// A replaced file is whole or absent after the program is killed either
// way; `Flush::Later` leaves its flush to disk (what a power failure needs)
// to one FlushFileSystemOf for many files, which a batch of thousands of
// small files needs: each flush of its own costs a journal commit.
enum class Flush { Now, Later };
Result<void> WriteFileSafely(const std::filesystem::path& target,
                             std::span<const std::uint8_t> bytes, Flush flush = Flush::Now);
Result<void> WriteFileSafely(const std::filesystem::path& target, std::string_view text);

// Flushes to disk everything written to the file system that holds the
// folder (syncfs): the saves of a batch made with Flush::Later.
Result<void> FlushFileSystemOf(const std::filesystem::path& folder);

// The path a name leads to through its symbolic links, also when the last
// one dangles (the file a save would make).
std::filesystem::path ResolvedPath(const std::filesystem::path& target);

// Removes the temporary file of a save in progress when the program is
// interrupted (SIGINT, SIGTERM, SIGHUP), then ends it as the signal would.
// Programs call this once at start.
void RemoveTemporaryFilesOnInterrupt();

}  // namespace glyphmill
