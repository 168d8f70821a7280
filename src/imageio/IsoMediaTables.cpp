#include "imageio/IsoMediaTables.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <string_view>

namespace glyphmill {
namespace {

// Boxes that hold other boxes on the way to the sample tables.
bool IsContainer(std::string_view type) {
  constexpr std::array<std::string_view, 9> kContainers = {"moov", "trak", "mdia", "minf", "stbl",
                                                           "moof", "traf", "mvex", "edts"};
  return std::ranges::find(kContainers, type) != kContainers.end();
}

class BoxReader {
 public:
  explicit BoxReader(const std::filesystem::path& path) : in_(path, std::ios::binary) {}
  bool Opened() const { return in_.is_open(); }

  std::uint64_t Most() const { return most_; }

  // The boxes from `from` to `to`, and those inside the containers; false
  // when the file ends inside a box header.
  bool Walk(std::uint64_t from, std::uint64_t to, int depth) {
    std::uint64_t at = from;
    while (at + 8 <= to) {
      in_.seekg(static_cast<std::streamoff>(at));
      std::array<std::uint8_t, 8> header{};
      if (!Read(header.data(), header.size())) {
        return false;
      }
      std::uint64_t size = Big(header.data(), 4);
      const std::string_view type(reinterpret_cast<const char*>(header.data() + 4), 4);
      std::uint64_t body = at + 8;
      if (size == 1) {
        std::array<std::uint8_t, 8> large{};
        if (!Read(large.data(), large.size())) {
          return false;
        }
        size = Big(large.data(), 8);
        body += 8;
      } else if (size == 0) {
        size = to - at;  // to the end of the file or of the parent
      }
      if (size < body - at || size > to - at) {
        size = to - at;  // a box that claims more than there is ends with its parent
      }
      const std::uint64_t end = at + size;
      if (IsContainer(type) && depth < 16) {
        Walk(body, end, depth + 1);
      } else {
        Table(type, body, end);
      }
      at = end;
    }
    return true;
  }

 private:
  static std::uint64_t Big(const std::uint8_t* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
      value = (value << 8) | bytes[i];
    }
    return value;
  }

  bool Read(std::uint8_t* into, std::size_t count) {
    in_.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(count));
    return in_.gcount() == static_cast<std::streamsize>(count);
  }

  void Claim(std::uint64_t samples) { most_ = std::max(most_, samples); }

  // The 32-bit value `offset` bytes into the box's body (after its
  // version and flags for the full boxes here), if the box holds it.
  std::optional<std::uint64_t> Value(std::uint64_t body, std::uint64_t end, std::uint64_t offset) {
    if (body + offset + 4 > end) {
      return std::nullopt;
    }
    in_.seekg(static_cast<std::streamoff>(body + offset));
    std::array<std::uint8_t, 4> bytes{};
    if (!Read(bytes.data(), bytes.size())) {
      return std::nullopt;
    }
    return Big(bytes.data(), 4);
  }

  // The entries of a table of `entrySize` bytes each, with the samples of
  // each (the count at `countAt` in the entry) summed or the largest taken.
  void Entries(std::uint64_t body, std::uint64_t end, std::uint64_t entrySize,
               std::uint64_t countAt, bool sum) {
    const auto entries = Value(body, end, 4);
    if (!entries) {
      return;
    }
    const std::uint64_t held = (end - std::min(end, body + 8)) / entrySize;
    const std::uint64_t count = std::min(*entries, held);
    std::uint64_t total = 0;
    std::array<std::uint8_t, 4096> chunk{};
    in_.seekg(static_cast<std::streamoff>(body + 8));
    for (std::uint64_t done = 0; done < count;) {
      const std::uint64_t now = std::min<std::uint64_t>(count - done, chunk.size() / entrySize);
      if (!Read(chunk.data(), now * entrySize)) {
        break;
      }
      for (std::uint64_t e = 0; e < now; ++e) {
        const std::uint64_t samples = Big(chunk.data() + e * entrySize + countAt, 4);
        total = sum ? total + samples : std::max(total, samples);
      }
      done += now;
    }
    Claim(total);
  }

  void Table(std::string_view type, std::uint64_t body, std::uint64_t end) {
    if (type == "stsz") {
      Claim(Value(body, end, 8).value_or(0));
    } else if (type == "stz2" || type == "trun") {
      Claim(Value(body, end, type == "stz2" ? 8 : 4).value_or(0));
    } else if (type == "stts" || type == "ctts") {
      Entries(body, end, 8, 0, true);
    } else if (type == "stsc") {
      Entries(body, end, 12, 4, false);
    }
  }

  std::ifstream in_;
  std::uint64_t most_ = 0;
};

}  // namespace

Result<std::uint64_t> MostSamplesClaimed(const std::filesystem::path& path) {
  std::error_code error;
  const std::uint64_t size = std::filesystem::file_size(path, error);
  BoxReader reader(path);
  if (error || !reader.Opened()) {
    return Error(ErrorKind::DamagedOrTruncated, "the video cannot be opened");
  }
  reader.Walk(0, size, 0);
  return reader.Most();
}

}  // namespace glyphmill
