// The character ROM read at start by the builds that do not carry it: the
// places in order, a file that is not the standard ROM passed over with the
// reason, and SHA-1 itself against the standard's examples.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "ScreenPrinter.h"
#include "engine/CharacterRom.h"
#include "io/CharacterRomFile.h"
#include "io/Sha1.h"

namespace glyphmill {
namespace {

using testing::ScratchFolder;

// The span borrows the string's bytes and owns nothing. The temporaries made in the calls below
// live until the full expression ends, which covers the hash; a span kept in a variable would
// outlast its string.
std::span<const std::uint8_t> Text(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Sha1, TheStandardsExamples) {
  EXPECT_EQ(Sha1Hex(Text("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(Sha1Hex(Text("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // These 56 bytes leave no room in a 64-byte block for SHA-1's end mark and 8-byte length (56 + 1
  // + 8 = 65), so the padding spills into a second block.
  EXPECT_EQ(Sha1Hex(Text("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  // A million bytes are exactly 15625 blocks of 64, so the padding takes a block of its own after
  // a long run of full ones.
  EXPECT_EQ(Sha1Hex(Text(std::string(1000000, 'a'))), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
  // Ties the built-in character set to the digest that the search's failure text quotes, so the
  // tests below can use it as the standard ROM.
  EXPECT_EQ(Sha1Hex(C64charset()), "adc7c31e18c7c7413d54802ef2f4193da14711aa");
}

// Makes the missing parent folders and replaces an existing file. The stream is a temporary,
// closed at the end of its statement, so the bytes are in the file before a search reads it.
void Write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The places as a program installed elsewhere looks at them: the list
// without this checkout's own folders.
std::vector<std::string> PlacesOutsideTheCheckout() {
  const std::string checkout =
      std::filesystem::weakly_canonical(std::filesystem::path(GLYPHMILL_TEST_DATA) / "../..")
          .string();
  std::vector<std::string> places = CharacterRomPlaces();
  // The match is on text, so a place spelled checkout + "/../shared/..." goes too, though it lies
  // beside the checkout.
  std::erase_if(places, [&](const std::string& place) { return place.starts_with(checkout); });
  return places;
}

TEST(CharacterRomFile, PlacesTakeTheEnvironmentsValues) {
  struct Case {
    const char* name;
    const char* place;
    std::vector<std::pair<const char*, const char*>> environment;
    const char* expected;
  };
  // A relative XDG_DATA_HOME counts as unset: "data" with HOME=/home/u gives
  // /home/u/.local/share/g/c.bin, not data/g/c.bin.
  const Case cases[] = {
      {"a variable set",
       "$GLYPHMILL_CHARGEN",
       {{"GLYPHMILL_CHARGEN", "/roms/c.bin"}},
       "/roms/c.bin"},
      {"a variable unset", "$GLYPHMILL_CHARGEN", {}, ""},
      {"a relative place", "$GLYPHMILL_CHARGEN", {{"GLYPHMILL_CHARGEN", "c.bin"}}, ""},
      {"XDG_DATA_HOME set",
       "${XDG_DATA_HOME:-$HOME/.local/share}/g/c.bin",
       {{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}},
       "/data/g/c.bin"},
      {"XDG_DATA_HOME unset",
       "${XDG_DATA_HOME:-$HOME/.local/share}/g/c.bin",
       {{"HOME", "/home/u"}},
       "/home/u/.local/share/g/c.bin"},
      {"XDG_DATA_HOME relative",
       "${XDG_DATA_HOME:-$HOME/.local/share}/g/c.bin",
       {{"XDG_DATA_HOME", "data"}, {"HOME", "/home/u"}},
       "/home/u/.local/share/g/c.bin"},
      {"neither", "${XDG_DATA_HOME:-$HOME/.local/share}/g/c.bin", {}, ""},
      {"a fixed place", "/usr/share/glyphmill/c.bin", {}, "/usr/share/glyphmill/c.bin"},
  };
  for (const Case& c : cases) {
    // Each case starts from none of the three, or a HOME left by an earlier case would give
    // "neither" a path. The last case leaves HOME unset, so a later test that needs it sets its
    // own.
    for (const char* name : {"GLYPHMILL_CHARGEN", "XDG_DATA_HOME", "HOME"}) {
      ::unsetenv(name);
    }
    for (const auto& [name, value] : c.environment) {
      ::setenv(name, value, 1);
    }
    EXPECT_EQ(CharacterRomPlace(c.place), c.expected) << c.name;
  }
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("GLYPHMILL_CHARGEN");
}

// The build looks in the same places, in the same order (the list its
// configure step turned into the program's): the setting first, the
// checkout's folders, the user's and the system's.
TEST(CharacterRomFile, TheProgramLooksWhereTheBuildLooks) {
  ::setenv("GLYPHMILL_CHARGEN", "/given/rom.bin", 1);
  ::setenv("HOME", "/home/someone", 1);
  ::unsetenv("XDG_DATA_HOME");
  // Drops the last two names of the path without resolving links or "..". A trailing slash in the
  // macro would use up one of the two steps.
  const std::string checkout =
      std::filesystem::path(GLYPHMILL_TEST_DATA).parent_path().parent_path();
  const std::vector<std::string> places = CharacterRomPlaces();
  // Stops here if the list is too short to index up to 5. More places may follow; the failure text
  // in the next test names them.
  ASSERT_GE(places.size(), 6u);
  EXPECT_EQ(places[0], "/given/rom.bin");
  EXPECT_EQ(places[1], checkout + "/data/characters.901225-01.bin");
  // The ".." stays in the place as written, since the list is compared as text.
  EXPECT_EQ(places[2], checkout + "/../shared/roms/characters.901225-01.bin");
  EXPECT_EQ(places[3], "/home/someone/.local/share/glyphmill/characters.901225-01.bin");
  EXPECT_EQ(places[4], "/usr/local/share/glyphmill/characters.901225-01.bin");
  EXPECT_EQ(places[5], "/usr/share/glyphmill/characters.901225-01.bin");
  ::unsetenv("GLYPHMILL_CHARGEN");
}

TEST(CharacterRomFile, TheFirstPlaceHoldingTheStandardRomGivesIt) {
  for (const std::string& place : CharacterRomPlaces()) {
    // The environment moves the user's places but not the system's, and a real ROM there would
    // make the searches below succeed where they must fail.
    if (place.starts_with("/usr") && std::filesystem::exists(place)) {
      GTEST_SKIP() << "this machine has a ROM at " << place;
    }
  }
  ScratchFolder folder;
  ::setenv("HOME", (folder / "home").c_str(), 1);
  ::unsetenv("XDG_DATA_HOME");
  const CharsetRom& rom = C64charset();

  // A file of another size, and another ROM of the right size, are passed
  // over with the reason.
  Write(folder / "short.bin", std::span(rom).first(4095));
  // A copy, because `rom` refers to the character set the other tests share.
  CharsetRom other = rom;
  // Flipping all the bits of one byte is sure to change it and keeps the size at 4096, so only the
  // digest can tell this ROM from the standard one.
  other[100] ^= 0xFF;
  Write(folder / "other.bin", other);
  ::setenv("GLYPHMILL_CHARGEN", (folder / "short.bin").c_str(), 1);
  auto found = FindCharacterRomIn(PlacesOutsideTheCheckout());
  ASSERT_FALSE(found);
  // Nothing exists here yet, so the message lists this place without a reason, unlike short.bin
  // with its "(4095 bytes, not 4096)".
  const std::string home =
      (folder / "home/.local/share/glyphmill/characters.901225-01.bin").string();
  // The whole message is compared, so adding, dropping or reordering a place changes this text
  // too.
  EXPECT_EQ(found.Failure().Text(),
            "cannot open: the standard characters.901225-01.bin (4096 bytes, SHA-1 "
            "adc7c31e18c7c7413d54802ef2f4193da14711aa) is in none of these places: " +
                (folder / "short.bin").string() + " (4095 bytes, not 4096); " + home +
                "; /usr/local/share/glyphmill/characters.901225-01.bin"
                "; /usr/share/glyphmill/characters.901225-01.bin"
                "; /usr/share/vice/C64/chargen; /usr/share/vice/C64/chargen-901225-01.bin"
                "; /usr/lib/vice/C64/chargen; /usr/local/share/vice/C64/chargen"
                "; /usr/local/share/vice/C64/chargen-901225-01.bin"
                "; /usr/local/lib/vice/C64/chargen; /usr/share/games/vice/C64/chargen");
  ::setenv("GLYPHMILL_CHARGEN", (folder / "other.bin").c_str(), 1);
  found = FindCharacterRomIn(PlacesOutsideTheCheckout());
  ASSERT_FALSE(found);
  // Matches only up to the start of the digest, which differs from the standard one and is not
  // spelled out here.
  EXPECT_NE(found.Failure().Text().find((folder / "other.bin").string() + " (another ROM: SHA-1 "),
            std::string::npos)
      << found.Failure().Text();

  // A FIFO in a ROM's place (no writer would ever come) is passed over at
  // once, as a device is.
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  // /dev/zero opens at once but has no end, so a search that read it through would hang the test
  // instead of failing it.
  for (const std::filesystem::path& named : {folder / "fifo", std::filesystem::path("/dev/zero")}) {
    ::setenv("GLYPHMILL_CHARGEN", named.c_str(), 1);
    found = FindCharacterRomIn(PlacesOutsideTheCheckout());
    ASSERT_FALSE(found);
    EXPECT_NE(
        found.Failure().Text().find(named.string() + " (cannot open: it is not an ordinary file)"),
        std::string::npos)
        << found.Failure().Text();
  }

  // The user's own place, then the one XDG_DATA_HOME names.
  Write(home, rom);
  // GLYPHMILL_CHARGEN still names /dev/zero, so success also shows that the search goes on past a
  // refused place.
  found = FindCharacterRomIn(PlacesOutsideTheCheckout());
  ASSERT_TRUE(found) << found.Failure().Text();
  EXPECT_TRUE(std::equal(found->begin(), found->end(), rom.begin(), rom.end()));
  ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  // XDG_DATA_HOME replaces the place under HOME and does not add to it: the ROM just written there
  // is no longer found.
  EXPECT_FALSE(FindCharacterRomIn(PlacesOutsideTheCheckout()));
  Write(folder / "data/glyphmill/characters.901225-01.bin", rom);
  EXPECT_TRUE(FindCharacterRomIn(PlacesOutsideTheCheckout()));
  ::unsetenv("GLYPHMILL_CHARGEN");
  ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace glyphmill
