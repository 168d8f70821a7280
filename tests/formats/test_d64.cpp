// The D64 disk image, read by cc1541 (a disk tool from Debian) and by a
// reader in the test: its listing, its validation, every file's bytes, and
// a file cc1541 adds that leaves ours whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <numeric>

#include "D64Reader.h"
#include "ScreenPrinter.h"
#include "TestFiles.h"
#include "formats/D64Image.h"

namespace glyphmill {
namespace {

using testing::Cc1541Listing;
using testing::ReadAll;
using testing::ReadD64;
using testing::RunTool;
using testing::ScratchFolder;

std::vector<std::uint8_t> Bytes(std::size_t size, unsigned file) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>((i * 7 + file * 31 + i / 254) & 0xFF);
  }
  return bytes;
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

TEST(D64Image, Cc1541ListsValidatesAndExtendsIt) {
  ScratchFolder folder;
  struct Case {
    std::vector<std::size_t> sizes;
  };
  // Sizes around the 254 data bytes of a block, a screen program, a large
  // file crossing tracks; and enough files for three directory blocks.
  std::vector<std::size_t> many(20, 100);
  for (const std::vector<std::size_t>& sizes :
       {std::vector<std::size_t>{2112, 1, 254, 255, 30000, 0}, many}) {
    std::vector<std::vector<std::uint8_t>> contents;
    std::vector<DiskFile> files;
    for (std::size_t f = 0; f < sizes.size(); ++f) {
      contents.push_back(Bytes(sizes[f], static_cast<unsigned>(f)));
    }
    for (std::size_t f = 0; f < sizes.size(); ++f) {
      files.push_back({"FILE " + std::to_string(f), contents[f]});
    }
    const std::vector<std::uint8_t> image = BuildD64("MY DISK", "GM", files);
    ASSERT_EQ(image.size(), 174848u);
    WriteFile(folder / "disk.d64", image);

    const auto listed = RunTool("cc1541 -V '" + (folder / "disk.d64").string() + "'");
    ASSERT_EQ(listed.status, 0) << listed.output;
    EXPECT_NE(listed.output.find("CBM DOS validation passed"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("\"my disk         \" gm 2a"), std::string::npos) << listed.output;
    std::vector<std::string> expected;
    int used = 0;
    for (std::size_t f = 0; f < sizes.size(); ++f) {
      const int blocks = std::max<int>(1, static_cast<int>((sizes[f] + 253) / 254));
      used += blocks;
      expected.push_back(std::to_string(blocks) + " \"file " + std::to_string(f) + "\" prg");
    }
    expected.push_back(std::to_string(664 - used) + " blocks free.");
    EXPECT_EQ(Cc1541Listing(listed.output), expected);

    const auto entries = ReadD64(image);
    ASSERT_EQ(entries.size(), sizes.size());
    for (std::size_t f = 0; f < sizes.size(); ++f) {
      EXPECT_EQ(entries[f].type, 0x82);
      EXPECT_EQ(entries[f].name, "FILE " + std::to_string(f));
      EXPECT_EQ(entries[f].bytes, contents[f]) << f;
    }

    // The BAM tells cc1541 the truth: a file it adds takes only free
    // blocks, and ours read back as they were.
    WriteFile(folder / "extra.prg", Bytes(20000, 99));
    const auto added = RunTool("cc1541 -V -f EXTRA -w '" + (folder / "extra.prg").string() + "' '" +
                               (folder / "disk.d64").string() + "'");
    ASSERT_EQ(added.status, 0) << added.output;
    const auto after = ReadD64(ReadAll(folder / "disk.d64"));
    ASSERT_EQ(after.size(), sizes.size() + 1);
    for (std::size_t f = 0; f < sizes.size(); ++f) {
      EXPECT_EQ(after[f].bytes, contents[f]) << f;
    }
    EXPECT_EQ(after.back().bytes, Bytes(20000, 99));
  }
}

// The blocks go where the 1541's DOS puts them, which fast loaders and
// disk tools tuned to it expect: files from track 17, the one beside the
// directory, every tenth sector (0, 10, 20, 9, 19, ...: the drive reads the
// next block without waiting a turn), then the track on the other side of
// the directory, 19, and outwards from there. The directory takes every
// third sector of track 18 from 1.
TEST(D64Image, BlocksLieWhereThe1541PutsThem) {
  using Chain = std::vector<std::pair<int, int>>;
  const auto chainOf = [](const std::vector<std::uint8_t>& image, int track, int sector) {
    Chain chain;
    while (track != 0 && chain.size() < 700) {
      chain.emplace_back(track, sector);
      const std::size_t at = testing::D64Offset(track, sector);
      track = image[at];
      sector = image[at + 1];
    }
    return chain;
  };
  const std::vector<std::uint8_t> three(3 * 254, 1), big(40 * 254, 3);
  std::vector<DiskFile> files = {{"A", three}, {"BIG", big}};
  std::vector<std::string> names;
  for (int f = 0; f < 15; ++f) {
    names.push_back(std::string("SMALL") + std::to_string(f));
  }
  for (const std::string& name : names) {
    files.push_back({name, std::span(three).first(10)});
  }
  const std::vector<std::uint8_t> image = BuildD64("LAYOUT", "GM", files);
  ASSERT_EQ(image.size(), 174848u);

  // The directory: 17 entries in three blocks, 18/1, 18/4, 18/7.
  const std::size_t bam = testing::D64Offset(18, 0);
  EXPECT_EQ(chainOf(image, image[bam], image[bam + 1]), (Chain{{18, 1}, {18, 4}, {18, 7}}));
  const auto entry = [&](int f) {
    const std::size_t at =
        testing::D64Offset(18, std::array{1, 4, 7}[f / 8]) + static_cast<std::size_t>(f % 8) * 32;
    return chainOf(image, image[at + 3], image[at + 4]);
  };
  EXPECT_EQ(entry(0), (Chain{{17, 0}, {17, 10}, {17, 20}}));
  // The big file fills track 17 (its 18 free sectors), then 19 (19
  // sectors), then goes outwards: 16 before 20.
  const Chain chain = entry(1);
  ASSERT_EQ(chain.size(), 40u);
  std::vector<int> tracks;
  for (const auto& [track, sector] : chain) {
    if (tracks.empty() || tracks.back() != track) {
      tracks.push_back(track);
    }
  }
  EXPECT_EQ(tracks, (std::vector<int>{17, 19, 16}));
  EXPECT_EQ(std::ranges::count(chain, 17, &std::pair<int, int>::first), 18);
  EXPECT_EQ(std::ranges::count(chain, 19, &std::pair<int, int>::first), 19);
  // Within a track, each block ten sectors on from the one before (or the
  // next free one after that).
  for (std::size_t b = 1; b < 18; ++b) {
    const int step = (chain[b].second - chain[b - 1].second + 21) % 21;
    EXPECT_TRUE(step == 10 || step == 11) << b << ": " << step;
  }
  EXPECT_EQ(entry(16).front().first, 16);
}

TEST(D64Image, AFullDiskIsRefused) {
  const std::vector<std::uint8_t> block(254, 1);
  std::vector<DiskFile> files(144, DiskFile{"A", block});
  EXPECT_EQ(BuildD64("FULL", "GM", files).size(), 174848u);
  files.push_back({"ONE MORE", block});
  EXPECT_TRUE(BuildD64("FULL", "GM", files).empty());

  const std::vector<std::uint8_t> whole(664 * 254, 2), over(664 * 254 + 1, 2);
  EXPECT_EQ(ReadD64(BuildD64("BIG", "GM", {{DiskFile{"ALL", whole}}})).at(0).bytes, whole);
  EXPECT_TRUE(BuildD64("BIG", "GM", {{DiskFile{"ALL", over}}}).empty());

  EXPECT_EQ(FilesThatFitOnDisk(2112), 73);  // 9 blocks each: 664 / 9
  EXPECT_EQ(FilesThatFitOnDisk(100), 144);  // the directory's 144 entries
  EXPECT_EQ(FilesThatFitOnDisk(0), 144);
}

TEST(D64Image, NamesAsTheC64ShowsThemAndEachOnce) {
  const std::pair<const char*, const char*> cases[] = {
      {"sunset", "SUNSET"},
      {"Sunset 2", "SUNSET 2"},
      {"a-very-long-picture-name", "A-VERY-LONG-PICT"},
      {"what?*,=:\"@", "WHAT-------"},
      {"Ünïcode", "-N-CODE"},
      {"", "SCREEN"},
      {"photo_01 (copy)", "PHOTO-01 (COPY)"},
      {"$cash", "-CASH"},      // LOAD"$..." would list the directory
      {"#1 in $", "-1 IN $"},  // and LOAD"#..." open a buffer
  };
  for (const auto& [name, petscii] : cases) {
    EXPECT_EQ(PetsciiFileName(name), petscii) << name;
  }
  EXPECT_EQ(RenamedBecause("a-very-long-picture-name"), "cut to 16 characters");
  EXPECT_EQ(RenamedBecause("äöüäöüäöüäöüäöüä"), std::nullopt);  // 16 characters, 32 bytes
  EXPECT_NE(RenamedBecause("$cash"), std::nullopt);
  EXPECT_EQ(RenamedBecause("sunset 2"), std::nullopt);
  EXPECT_EQ(UniqueFileNames({"SUNSET", "SUNSET", "A-VERY-LONG-PICT", "A-VERY-LONG-PICT", "SUNSET"}),
            (std::vector<std::string>{"SUNSET", "SUNSET-2", "A-VERY-LONG-PICT", "A-VERY-LONG-PI-2",
                                      "SUNSET-3"}));
}

}  // namespace
}  // namespace glyphmill
