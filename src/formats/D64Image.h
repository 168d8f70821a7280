#pragma once
// A standard 35-track 1541 disk image (D64, 174,848 bytes): the BAM and the
// disk's name and ID on track 18, the directory after it (up to 144 files),
// and each file as a chain of 256-byte blocks of 254 data bytes, laid out
// as the 1541's DOS lays them out (from track 17 and 19 outwards, every
// tenth sector), so that emulators, SD-card drives and disk tools read it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace glyphmill {

inline constexpr std::size_t kD64Bytes = 174848;
inline constexpr int kD64FreeBlocks = 664;  // every track but the directory's
inline constexpr int kD64DirectoryEntries = 144;

// A PRG file on the disk: its name in PETSCII (at most 16 bytes) and bytes.
struct DiskFile {
  std::string name;
  std::span<const std::uint8_t> bytes;
};

// The blocks a file of `bytes` bytes takes (one at least).
int DiskBlocks(std::size_t bytes);

// How many files of `bytes` bytes each one disk holds.
int FilesThatFitOnDisk(std::size_t bytes);

// A name as the C64 shows it: letters as its capitals, digits, the space and
// the punctuation that LOAD takes; anything else (a character beyond ASCII,
// or one of * ? , = : " @ that would change what LOAD does, or a $ or # at
// the start, which LOAD takes for the directory or a buffer) a '-'; at
// most 16. An empty name is `fallback`.
std::string PetsciiFileName(std::string_view name, std::string_view fallback = "SCREEN");

// Why a name on the disk is not the one given, when LOAD needs the user to
// know: it was cut to 16 characters, or its first character changed.
std::optional<std::string> RenamedBecause(std::string_view name);

// The names made unique in order: a second "SUNSET" becomes "SUNSET-2".
std::vector<std::string> UniqueFileNames(std::vector<std::string> names);

// Whether the bytes are a whole image of ours: its size, and a BAM that
// points to the directory.
bool LooksLikeD64(std::span<const std::uint8_t> bytes);

// The image, or nothing when the files do not fit (more than 144, or more
// than 664 blocks). `name` and `id` as PetsciiFileName makes them.
std::vector<std::uint8_t> BuildD64(std::string_view name, std::string_view id,
                                   std::span<const DiskFile> files);

}  // namespace glyphmill
