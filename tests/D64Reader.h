#pragma once
// A 1541 disk image read the long way, for the tests: the directory chain
// from the BAM, each entry's name, type and block count, and each file's
// block chain followed to its end. Also runs cc1541 on an image.

#include <sys/wait.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace glyphmill::testing {

struct D64Entry {
  std::string name;  // without its $A0 padding
  int type = 0;
  int blocks = 0;
  std::vector<std::uint8_t> bytes;
};

// The byte offset of a block: tracks 1-17 have 21 sectors, 18-24 19,
// 25-30 18, 31-35 17.
inline std::size_t D64Offset(int track, int sector) {
  std::size_t blocks = 0;
  for (int t = 1; t < track; ++t) {
    blocks += t <= 17 ? 21 : t <= 24 ? 19 : t <= 30 ? 18 : 17;
  }
  return (blocks + static_cast<std::size_t>(sector)) * 256;
}

inline std::vector<D64Entry> ReadD64(const std::vector<std::uint8_t>& image) {
  std::vector<D64Entry> entries;
  const std::uint8_t* bam = &image.at(D64Offset(18, 0));
  int track = bam[0], sector = bam[1];
  for (int guard = 0; track != 0 && guard < 19; ++guard) {
    const std::uint8_t* block = &image.at(D64Offset(track, sector));
    for (int e = 0; e < 8; ++e) {
      const std::uint8_t* entry = block + e * 32;
      if (entry[2] == 0) {
        continue;
      }
      D64Entry read;
      read.type = entry[2];
      for (int i = 0; i < 16 && entry[5 + i] != 0xA0; ++i) {
        read.name += static_cast<char>(entry[5 + i]);
      }
      read.blocks = entry[30] | entry[31] << 8;
      int t = entry[3], s = entry[4];
      for (int links = 0; t != 0 && links < 700; ++links) {
        const std::uint8_t* data = &image.at(D64Offset(t, s));
        const int used = data[0] == 0 ? data[1] - 1 : 254;
        read.bytes.insert(read.bytes.end(), data + 2, data + 2 + used);
        t = data[0];
        s = data[1];
      }
      entries.push_back(read);
    }
    track = block[0];
    sector = block[1];
  }
  return entries;
}

// What LOAD"NAME",8 gets from the 1541, as its DOS reads the name: "$" at
// the start is the directory and "#" a buffer (no file), a drive number
// and colon in front are taken off, "*" matches the rest and "?" any one
// character; else the first file whose name matches. Nothing when no file
// matches.
inline std::optional<std::vector<std::uint8_t>> LoadByName(const std::vector<std::uint8_t>& image,
                                                           std::string name) {
  if (name.empty() || name.front() == '$' || name.front() == '#') {
    return std::nullopt;
  }
  if (const auto colon = name.find(':'); colon != std::string::npos && colon <= 1) {
    name = name.substr(colon + 1);
  }
  for (const D64Entry& entry : ReadD64(image)) {
    bool match = true;
    for (std::size_t i = 0; match && i < name.size(); ++i) {
      if (name[i] == '*') {
        break;
      }
      match = i < entry.name.size() && (name[i] == '?' || name[i] == entry.name[i]);
      if (match && i + 1 == name.size()) {
        match = name.size() == entry.name.size();
      }
    }
    if (match) {
      return entry.bytes;
    }
  }
  return std::nullopt;
}

// What a command prints on its standard output (and error), and its status.
struct ToolRun {
  int status;
  std::string output;
};
inline ToolRun RunTool(const std::string& command) {
  ToolRun run{-1, {}};
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    return run;
  }
  std::array<char, 4096> buffer;
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
    run.output.append(buffer.data(), n);
  }
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// cc1541's listing lines, "<blocks> "<name>" prg" with the name as it prints
// it (the C64's capitals as small letters), and its "N blocks free." line.
inline std::vector<std::string> Cc1541Listing(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    end = end == std::string::npos ? output.size() : end;
    std::string line = output.substr(start, end - start);
    start = end + 1;
    const bool file = line.find(" prg") != std::string::npos && line[0] >= '0' && line[0] <= '9';
    if (file || line.find("blocks free") != std::string::npos) {
      while (!line.empty() && line.back() == ' ') {
        line.pop_back();
      }
      // One space between the parts.
      std::string squeezed;
      bool quoted = false;
      for (const char c : line) {
        quoted = c == '"' ? !quoted : quoted;
        if (c == ' ' && !quoted && !squeezed.empty() && squeezed.back() == ' ') {
          continue;
        }
        squeezed += c;
      }
      lines.push_back(squeezed);
    }
  }
  return lines;
}

}  // namespace glyphmill::testing
