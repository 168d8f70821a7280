#include "formats/D64Image.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>
#include <set>

namespace glyphmill {
namespace {

constexpr int kTracks = 35;
constexpr int kDirectoryTrack = 18;
constexpr int kDataBytes = 254;      // of a block; two link its chain
constexpr int kInterleave = 10;      // file blocks, as the 1541 writes them
constexpr int kDirectoryStep = 3;    // directory blocks
constexpr std::uint8_t kPad = 0xA0;  // shifted space: the end of a name

int SectorsOn(int track) {
  return track <= 17 ? 21 : track <= 24 ? 19 : track <= 30 ? 18 : 17;
}

std::size_t Offset(int track, int sector) {
  int blocks = 0;
  for (int t = 1; t < track; ++t) {
    blocks += SectorsOn(t);
  }
  return static_cast<std::size_t>(blocks + sector) * 256;
}

// Which blocks are in use.
class Allocation {
 public:
  Allocation() {
    for (int t = 1; t <= kTracks; ++t) {
      used_[static_cast<std::size_t>(t)].assign(static_cast<std::size_t>(SectorsOn(t)), false);
    }
  }
  bool Used(int track, int sector) const {
    return used_[static_cast<std::size_t>(track)][static_cast<std::size_t>(sector)];
  }
  void Use(int track, int sector) {
    used_[static_cast<std::size_t>(track)][static_cast<std::size_t>(sector)] = true;
  }
  int Free(int track) const {
    const auto& sectors = used_[static_cast<std::size_t>(track)];
    return static_cast<int>(std::count(sectors.begin(), sectors.end(), false));
  }

 private:
  std::array<std::vector<bool>, kTracks + 1> used_;
};

// The tracks in the order the 1541 fills them: nearest the directory first.
std::vector<int> TrackOrder() {
  std::vector<int> order;
  for (int distance = 1; distance < kDirectoryTrack; ++distance) {
    order.push_back(kDirectoryTrack - distance);
    if (kDirectoryTrack + distance <= kTracks) {
      order.push_back(kDirectoryTrack + distance);
    }
  }
  return order;
}

// The first free block from `sector` on `track`, else on the tracks after
// it in `order`.
struct Block {
  int track;
  int sector;
};
Block NextFree(const Allocation& disk, const std::vector<int>& order, int track, int sector) {
  for (auto at = std::ranges::find(order, track); at != order.end(); ++at, sector = 0) {
    const int sectors = SectorsOn(*at);
    for (int i = 0; i < sectors; ++i) {
      if (!disk.Used(*at, (sector + i) % sectors)) {
        return {*at, (sector + i) % sectors};
      }
    }
  }
  return {0, 0};  // full: not reached, as the files' blocks were counted
}

// `step` sectors on from a block, where the drive can read the next one
// without waiting a whole turn of the disk.
Block After(const Allocation& disk, const std::vector<int>& order, Block from, int step) {
  return NextFree(disk, order, from.track, (from.sector + step) % SectorsOn(from.track));
}

void PutName(std::uint8_t* to, std::string_view name) {
  std::fill(to, to + 16, kPad);
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 16), to);
}

}  // namespace

int DiskBlocks(std::size_t bytes) {
  return std::max(1, static_cast<int>((bytes + kDataBytes - 1) / kDataBytes));
}

int FilesThatFitOnDisk(std::size_t bytes) {
  return std::min(kD64DirectoryEntries, kD64FreeBlocks / DiskBlocks(bytes));
}

std::string PetsciiFileName(std::string_view name, std::string_view fallback) {
  std::string petscii;
  for (std::size_t i = 0; i < name.size() && petscii.size() < 16; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c >= 0x80) {
      // One '-' for a whole character beyond ASCII (its UTF-8 bytes).
      while (i + 1 < name.size() && (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80) {
        ++i;
      }
      petscii += '-';
    } else if (c >= 'a' && c <= 'z') {
      petscii += static_cast<char>(c - 'a' + 'A');
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view(" !#$%&'()+-./;<>[]").find(static_cast<char>(c)) !=
                   std::string_view::npos) {
      petscii += static_cast<char>(c);
    } else {
      petscii += '-';
    }
  }
  if (!petscii.empty() && (petscii.front() == '$' || petscii.front() == '#')) {
    petscii.front() = '-';
  }
  return petscii.empty() ? std::string(fallback.substr(0, 16)) : petscii;
}

std::optional<std::string> RenamedBecause(std::string_view name) {
  // Characters as the C64 name counts them: one for each beyond ASCII.
  const auto characters = std::ranges::count_if(
      name, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
  if (characters > 16) {
    return std::string("cut to 16 characters");
  }
  if (!name.empty() && (name.front() == '$' || name.front() == '#')) {
    return std::string(
        "its first character changed, as LOAD takes a $ or # there for the "
        "directory or a buffer");
  }
  return std::nullopt;
}

std::vector<std::string> UniqueFileNames(std::vector<std::string> names) {
  std::set<std::string> taken;
  for (std::string& name : names) {
    const std::string wanted = name;
    for (int n = 2; taken.contains(name); ++n) {
      std::string suffix = "-";
      suffix += std::to_string(n);
      name = wanted.substr(0, 16 - suffix.size());
      name += suffix;
    }
    taken.insert(name);
  }
  return names;
}

bool LooksLikeD64(std::span<const std::uint8_t> bytes) {
  const std::size_t bam = Offset(kDirectoryTrack, 0);
  if (bytes.size() != kD64Bytes || bytes[bam] != kDirectoryTrack || bytes[bam + 1] != 1 ||
      bytes[bam + 2] != 0x41) {
    return false;
  }
  // The image's first byte, which an interrupted rewrite spoils first: track
  // 1 sector 0 is free (its bit in the track's BAM entry set), and then all
  // zeros as the image is built, or a file's block, which begins with the
  // track of the next block (0 in a file's last block, else 1-35).
  const bool firstFree = (bytes[bam + 4 + 1] & 1) != 0;
  return firstFree ? bytes[0] == 0 : bytes[0] <= kTracks;
}

std::vector<std::uint8_t> BuildD64(std::string_view name, std::string_view id,
                                   std::span<const DiskFile> files) {
  const int blocks = std::accumulate(files.begin(), files.end(), 0, [](int sum, const DiskFile& f) {
    return sum + DiskBlocks(f.bytes.size());
  });
  if (blocks > kD64FreeBlocks || files.size() > static_cast<std::size_t>(kD64DirectoryEntries)) {
    return {};
  }
  std::vector<std::uint8_t> image(kD64Bytes, 0);
  Allocation disk;
  const std::vector<int> order = TrackOrder();

  // The directory: 8 entries a block, every third sector of track 18 from 1.
  disk.Use(kDirectoryTrack, 0);
  const int directoryBlocks = std::max<int>(1, static_cast<int>((files.size() + 7) / 8));
  std::vector<int> directory;
  for (Block block{kDirectoryTrack, 1}; static_cast<int>(directory.size()) < directoryBlocks;
       block = After(disk, {kDirectoryTrack}, block, kDirectoryStep)) {
    directory.push_back(block.sector);
    disk.Use(kDirectoryTrack, block.sector);
  }
  for (std::size_t d = 0; d < directory.size(); ++d) {
    std::uint8_t* block = &image[Offset(kDirectoryTrack, directory[d])];
    const bool last = d + 1 == directory.size();
    block[0] = last ? 0 : kDirectoryTrack;
    block[1] = last ? 0xFF : static_cast<std::uint8_t>(directory[d + 1]);
  }

  std::optional<Block> last;
  for (std::size_t f = 0; f < files.size(); ++f) {
    const DiskFile& file = files[f];
    const int count = DiskBlocks(file.bytes.size());
    std::vector<Block> chain;
    for (int b = 0; b < count; ++b) {
      const Block next =
          last ? After(disk, order, *last, kInterleave) : NextFree(disk, order, order.front(), 0);
      disk.Use(next.track, next.sector);
      chain.push_back(next);
      last = next;
    }
    for (std::size_t b = 0; b < chain.size(); ++b) {
      std::uint8_t* block = &image[Offset(chain[b].track, chain[b].sector)];
      const std::size_t start = b * kDataBytes;
      const std::size_t length = std::min<std::size_t>(kDataBytes, file.bytes.size() - start);
      std::copy_n(file.bytes.begin() + static_cast<std::ptrdiff_t>(start), length, block + 2);
      const bool last = b + 1 == chain.size();
      block[0] = last ? 0 : static_cast<std::uint8_t>(chain[b + 1].track);
      block[1] = last ? static_cast<std::uint8_t>(length + 1)
                      : static_cast<std::uint8_t>(chain[b + 1].sector);
    }
    std::uint8_t* entry = &image[Offset(kDirectoryTrack, directory[f / 8]) + (f % 8) * 32];
    entry[2] = 0x82;  // PRG, closed
    entry[3] = static_cast<std::uint8_t>(chain.front().track);
    entry[4] = static_cast<std::uint8_t>(chain.front().sector);
    PutName(entry + 5, file.name);
    entry[30] = static_cast<std::uint8_t>(count & 0xFF);
    entry[31] = static_cast<std::uint8_t>(count >> 8);
  }

  // The BAM: where the directory starts, the DOS version, each track's free
  // blocks and their map, the disk's name, ID and DOS type.
  std::uint8_t* bam = &image[Offset(kDirectoryTrack, 0)];
  bam[0] = kDirectoryTrack;
  bam[1] = 1;
  bam[2] = 0x41;  // 'A'
  for (int t = 1; t <= kTracks; ++t) {
    std::uint8_t* map = bam + 4 * t;
    map[0] = static_cast<std::uint8_t>(disk.Free(t));
    for (int s = 0; s < SectorsOn(t); ++s) {
      if (!disk.Used(t, s)) {
        map[1 + s / 8] |= static_cast<std::uint8_t>(1 << (s % 8));
      }
    }
  }
  PutName(bam + 0x90, name);
  bam[0xA0] = bam[0xA1] = kPad;
  bam[0xA2] = id.size() > 0 ? static_cast<std::uint8_t>(id[0]) : '0';
  bam[0xA3] = id.size() > 1 ? static_cast<std::uint8_t>(id[1]) : '0';
  bam[0xA4] = kPad;
  bam[0xA5] = '2';
  bam[0xA6] = 'A';
  std::fill(bam + 0xA7, bam + 0xAB, kPad);
  return image;
}

}  // namespace glyphmill
