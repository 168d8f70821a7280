// The PRG, C source, BMP and palette files: their bytes, what real C tools
// make of them, and what a failed save leaves behind.

#include <gtest/gtest.h>
#include "TestFiles.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Bmp.h"
#include "core/C64petsciiimage.h"
#include "core/PaletteFile.h"
#include "core/Presets.h"
#include "core/SafeFile.h"
#include "core/ScreenPrinter.h"

namespace glyphmill {
namespace {

using testing::ReadAll;
using testing::ReadText;

using testing::ScratchFolder;

// A screen whose every cell has its own colour and code, so misplaced bytes show.
C64PetsciiImage PatternedScreen() {
  C64PetsciiImage model;
  model.SetBackground(6);
  for (int i = 0; i < kScreenCells; ++i) {
    model.SetCell(static_cast<std::uint8_t>(i % 16), model.Glyph(i % 128), i);
  }
  return model;
}

TEST(PrgFile, LayoutByteForByte) {
  for (const bool upper : {true, false}) {
    SCOPED_TRACE(upper ? "upper" : "lower");
    C64PetsciiImage model = PatternedScreen();
    model.SetCharset(upper);
    const auto& prg = model.BuildPrg();
    ASSERT_EQ(prg.size(), 2026u);
    EXPECT_EQ(prg[0], 0x00);
    EXPECT_EQ(prg[1], 0x3C);
    for (int i = 0; i < kScreenCells; ++i) {
      ASSERT_EQ(prg[2 + i], model.Colour(i)) << "colour " << i;
      ASSERT_EQ(prg[1026 + i], model.ScreenCode(i)) << "code " << i;
    }
    EXPECT_EQ(prg[1002], 6);
    EXPECT_EQ(prg[1003], upper ? 20 : 22);
    for (int offset = 1004; offset <= 1025; ++offset) {
      EXPECT_EQ(prg[offset], 0) << "offset " << offset;
    }
  }
}

TEST(PrgFile, SavedFileHoldsTheImage) {
  ScratchFolder folder;
  C64PetsciiImage model = PatternedScreen();
  ASSERT_TRUE(model.SavePrg(folder / "screen.prg"));
  const auto saved = ReadAll(folder / "screen.prg");
  const auto& expected = model.BuildPrg();
  EXPECT_EQ(saved, std::vector<std::uint8_t>(expected.begin(), expected.end()));
}

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

TEST(PetsciiExport, FiftyThreeCrLfLinesWithoutLineEndAfterTheLast) {
  const std::string text = PatternedScreen().PetsciiSource();
  const auto lines = SplitCrLf(text);
  ASSERT_EQ(lines.size(), 53u);
  EXPECT_EQ(lines[0], "unsigned char img[]={");
  EXPECT_EQ(lines[1], "6,6,");
  EXPECT_EQ(lines[52], "};");
  EXPECT_EQ(text.substr(text.size() - 2), "};");
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find('\n'), std::string::npos);  // no bare LF
    EXPECT_EQ(line.find('\r'), std::string::npos);  // no bare CR
  }
  for (int line = 2; line <= 51; ++line) {
    const std::string& l = lines[line];
    const bool last = line == 51;
    EXPECT_EQ(std::count(l.begin(), l.end(), ','), last ? 39 : 40) << "line " << line + 1;
    EXPECT_EQ(l.back() == ',', !last) << "line " << line + 1;
    EXPECT_EQ(l.find(' '), std::string::npos);
  }
  EXPECT_EQ(lines[2].substr(0, 8), "0,1,2,3,");   // screen codes of row 0
  EXPECT_EQ(lines[27].substr(0, 8), "0,1,2,3,");  // colours of row 0
}

// The exported file is C that a real compiler accepts, holding 2002 numbers.
TEST(PetsciiExport, CompilesIntoTheExpectedArray) {
  ScratchFolder folder;
  const C64PetsciiImage model = PatternedScreen();
  ASSERT_TRUE(model.ExportPetscii(folder / "screen.c"));
  {
    std::ofstream main(folder / "main.c");
    main << "#include <stdio.h>\n#include \"screen.c\"\n"
            "int main(void) { printf(\"%zu\", sizeof img);"
            " for (unsigned i = 0; i < sizeof img; ++i) printf(\" %u\", img[i]); return 0; }\n";
  }
  std::ostringstream build;
  build << GLYPHMILL_C_COMPILER << " -std=c99 -Wall -Werror -o " << folder / "main" << ' '
        << folder / "main.c";
  ASSERT_EQ(std::system(build.str().c_str()), 0) << build.str();
  std::ostringstream run;
  run << folder / "main"
      << " > " << folder / "out";
  ASSERT_EQ(std::system(run.str().c_str()), 0);

  std::istringstream out(ReadText(folder / "out"));
  std::size_t size = 0;
  out >> size;
  ASSERT_EQ(size, 2002u);
  std::vector<int> numbers((std::istream_iterator<int>(out)), std::istream_iterator<int>());
  ASSERT_EQ(numbers.size(), 2002u);
  EXPECT_EQ(numbers[0], 6);
  EXPECT_EQ(numbers[1], 6);
  for (int i = 0; i < kScreenCells; ++i) {
    ASSERT_EQ(numbers[2 + i], model.ScreenCode(i));
    ASSERT_EQ(numbers[1002 + i], model.Colour(i));
  }
}

std::uint32_t LittleEndian(const std::vector<std::uint8_t>& bytes, std::size_t offset, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = (value << 8) | bytes[offset + i];
  }
  return value;
}

TEST(BmpFile, HeaderAndBottomRowFirst) {
  Picture picture;
  picture.Set(0, 199, 0x00123456);  // bottom-left: the first pixel in the file
  picture.Set(0, 0, 0x00ABCDEF);    // top-left: the first pixel of the last row in the file
  const auto bytes = EncodeBmp(picture);
  ASSERT_EQ(bytes.size(), 256054u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  struct Field {
    std::size_t offset;
    int size;
    std::uint32_t value;
  };
  for (const Field& f :
       {Field{2, 4, 256054}, Field{6, 2, 0}, Field{8, 2, 0}, Field{10, 4, 54}, Field{14, 4, 40},
        Field{18, 4, 320}, Field{22, 4, 200}, Field{26, 2, 1}, Field{28, 2, 32}, Field{30, 4, 0},
        Field{34, 4, 256000}, Field{46, 4, 0}, Field{50, 4, 0}}) {
    EXPECT_EQ(LittleEndian(bytes, f.offset, f.size), f.value) << "offset " << f.offset;
  }
  EXPECT_EQ(LittleEndian(bytes, 54, 4), 0x00123456u);
  EXPECT_EQ(LittleEndian(bytes, 54 + 4 * 320 * 199, 4), 0x00ABCDEFu);
  EXPECT_EQ(LittleEndian(bytes, 58, 4), 0x00FFFFFFu);  // blank pixels are white
}

TEST(PaletteFile, VicePresetBytes) {
  const auto bytes = EncodePaletteFile(kVicePreset);
  const std::vector<std::uint8_t> start = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00,
                                           0x92, 0x4A, 0x40, 0x00, 0x84, 0xC5, 0xCC, 0x00};
  EXPECT_TRUE(std::equal(start.begin(), start.end(), bytes.begin()));
  const std::vector<std::uint8_t> end = {0xB3, 0xB3, 0xB3, 0x00};
  EXPECT_TRUE(std::equal(end.begin(), end.end(), bytes.end() - 4));
}

TEST(PaletteFile, RoundTripIgnoresFourthBytesAndExtraBytesButRefusesShortFiles) {
  ScratchFolder folder;
  for (const Palette& preset : {kVicePreset, kCcsPreset, kPeptoPreset}) {
    ASSERT_TRUE(SavePaletteFile(folder / "p.bin", preset));
    EXPECT_EQ(ReadAll(folder / "p.bin").size(), 64u);
    EXPECT_EQ(LoadPaletteFile(folder / "p.bin"), preset);
  }

  auto bytes = EncodePaletteFile(kPeptoPreset);
  std::vector<std::uint8_t> longer(bytes.begin(), bytes.end());
  for (std::size_t i = 3; i < 64; i += 4) {
    longer[i] = 0xEE;
  }
  longer.insert(longer.end(), {1, 2, 3, 4, 5});
  EXPECT_EQ(DecodePaletteFile(longer), kPeptoPreset);

  const std::vector<std::uint8_t> shorter(bytes.begin(), bytes.begin() + 63);
  EXPECT_EQ(DecodePaletteFile(shorter), std::nullopt);
  EXPECT_EQ(LoadPaletteFile(folder / "missing.bin"), std::nullopt);
  EXPECT_EQ(LoadPaletteFile(folder.Path()), std::nullopt);  // a folder is no palette
}

// Every writer goes through the same safe write: no file appears when the
// folder is missing, an existing folder of the target's name is left alone,
// and no temporary file is left behind.
TEST(SafeWrites, FailuresReportFalseAndLeaveNothingBehind) {
  ScratchFolder folder;
  C64PetsciiImage model = PatternedScreen();
  const Picture picture;
  const auto missing = folder / "no-such-folder" / "out";
  std::filesystem::create_directory(folder / "taken");

  for (const auto& target : {missing, folder / "taken"}) {
    SCOPED_TRACE(target.string());
    EXPECT_FALSE(model.SavePrg(target));
    EXPECT_FALSE(model.ExportPetscii(target));
    EXPECT_FALSE(SaveBmp(target, picture));
    EXPECT_FALSE(SavePaletteFile(target, kVicePreset));
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "taken"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(SafeWrites, ReplacesAnExistingFileWhole) {
  ScratchFolder folder;
  std::ofstream(folder / "screen.prg") << std::string(5000, 'x');
  C64PetsciiImage model = PatternedScreen();
  ASSERT_TRUE(model.SavePrg(folder / "screen.prg"));
  EXPECT_EQ(std::filesystem::file_size(folder / "screen.prg"), 2026u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

std::string Text(const std::filesystem::path& path) {
  return ReadText(path);
}

struct stat StatusOf(const std::filesystem::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status;
}

// Replacing a file keeps what made it that file: its mode, its owner, the
// links to it and the link that names it; and leaves no temporary file.
TEST(SafeWrites, ReplacingKeepsModeOwnerLinksAndSymbolicLinks) {
  ScratchFolder folder;
  const std::vector<std::uint8_t> bytes = {'n', 'e', 'w'};
  const auto write = [&](const std::filesystem::path& target) {
    const WriteOutcome outcome = WriteFileSafely(target, bytes);
    EXPECT_TRUE(outcome.ok) << outcome.reason;
  };

  std::ofstream(folder / "private") << "old";
  ::chmod((folder / "private").c_str(), 0600);
  write(folder / "private");
  EXPECT_EQ(StatusOf(folder / "private").st_mode & 07777, 0600u);
  EXPECT_EQ(Text(folder / "private"), "new");

  std::ofstream(folder / "shared") << "old";
  ::chmod((folder / "shared").c_str(), 0664);
  std::filesystem::create_hard_link(folder / "shared", folder / "other-name");
  const ino_t inode = StatusOf(folder / "shared").st_ino;
  write(folder / "shared");
  EXPECT_EQ(StatusOf(folder / "shared").st_ino, inode);
  EXPECT_EQ(Text(folder / "other-name"), "new");
  EXPECT_EQ(StatusOf(folder / "shared").st_mode & 07777, 0664u);

  std::ofstream(folder / "named") << "old";
  std::filesystem::create_symlink("named", folder / "link");
  write(folder / "link");
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link"));
  EXPECT_EQ(Text(folder / "named"), "new");
  std::filesystem::create_symlink("not-yet", folder / "dangling");
  write(folder / "dangling");
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "dangling"));
  EXPECT_EQ(Text(folder / "not-yet"), "new");

  if (::geteuid() == 0) {
    // Root may give files away and writes read-only files, as a redirect does.
    std::ofstream(folder / "theirs") << "old";
    ASSERT_EQ(::chown((folder / "theirs").c_str(), 1234, 5678), 0);
    ::chmod((folder / "theirs").c_str(), 0444);
    write(folder / "theirs");
    EXPECT_EQ(StatusOf(folder / "theirs").st_uid, 1234u);
    EXPECT_EQ(StatusOf(folder / "theirs").st_gid, 5678u);
    EXPECT_EQ(StatusOf(folder / "theirs").st_mode & 07777, 0444u);
  }

  // A name of 250 bytes leaves no room for a suffix, but the temporary file
  // has a short name of its own.
  const std::string longName(250, 'n');
  write(folder / longName);
  EXPECT_EQ(Text(folder / longName), "new");

  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    EXPECT_EQ(entry.path().filename().string().rfind(".glyphmill-", 0), std::string::npos)
        << entry.path();
  }
}

// The user's own permissions decide, as for a shell redirect: a
// write-protected file is refused, a writable one in a folder that takes no
// new files is written where it is. Checked as an ordinary user (the test
// drops root in a child process when it has it).
TEST(SafeWrites, WriteProtectedFilesAreRefusedAndReadOnlyFoldersWrittenInPlace) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder / "locked");
  std::ofstream(folder / "protected") << "old";
  std::ofstream(folder / "locked" / "open") << "old";
  ::chmod((folder / "protected").c_str(), 0444);
  ::chmod((folder / "locked" / "open").c_str(), 0666);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0) {
      const uid_t nobody = 65534;
      for (const auto& path :
           {folder.Path(), folder / "protected", folder / "locked", folder / "locked" / "open"}) {
        if (::chown(path.c_str(), nobody, nobody) != 0) {
          ::_exit(10);
        }
      }
      if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
        ::_exit(11);
      }
    }
    ::chmod((folder / "locked").c_str(), 0555);
    const std::vector<std::uint8_t> bytes = {'n', 'e', 'w'};
    const WriteOutcome refused = WriteFileSafely(folder / "protected", bytes);
    const WriteOutcome inPlace = WriteFileSafely(folder / "locked" / "open", bytes);
    const bool ok = !refused.ok && refused.reason == "write-protected" && inPlace.ok &&
                    ReadText(folder / "protected") == "old" &&
                    ReadText(folder / "locked" / "open") == "new";
    ::chmod((folder / "locked").c_str(), 0755);
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A small disk of its own for the test: a tmpfs mounted on a folder (root
// may mount), unmounted when the test ends.
class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& where, const char* size) : where_(where) {
    std::filesystem::create_directories(where);
    const std::string command = "mount -t tmpfs -o size=" + std::string(size) + " tmpfs '" +
                                where.string() + "' 2>/dev/null";
    mounted_ = std::system(command.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) {
      const std::string command = "umount '" + where_.string() + "'";
      [[maybe_unused]] const int status = std::system(command.c_str());
    }
  }
  bool Mounted() const { return mounted_; }
  // Fills the disk up to `left` bytes of free space with a file of its own.
  void LeaveFree(std::uintmax_t left) {
    const std::uintmax_t available = std::filesystem::space(where_).available;
    ASSERT_GT(available, left);
    std::ofstream(where_ / "filler", std::ios::binary) << std::string(available - left, 'f');
    ASSERT_EQ(std::filesystem::space(where_).available, left);
  }

 private:
  std::filesystem::path where_;
  bool mounted_ = false;
};

// A file with a second name is rewritten in place. On a nearly full disk
// the save either writes the whole new content or fails and leaves the old
// one; never a file cut short. With room for the new content once, it fits:
// the copy that proved it fits is given back before the file is rewritten.
TEST(SafeWrites, AFullDiskLeavesTheOldContentOfAFileWithOtherNames) {
  ScratchFolder folder;
  const std::string old(4096, 'o');
  const std::vector<std::uint8_t> bytes(64 * 1024, 'n');
  struct Case {
    const char* name;
    std::uintmax_t free;
    bool fits;
  };
  for (const Case& c :
       {Case{"RoomForItOnce", 100 * 1024, true}, Case{"NoRoom", 32 * 1024, false}}) {
    SCOPED_TRACE(c.name);
    SmallDisk disk(folder / c.name, "512k");
    if (!disk.Mounted()) {
      GTEST_SKIP() << "a tmpfs cannot be mounted here (not root)";
    }
    const auto target = folder / c.name / "shared.prg";
    std::ofstream(target) << old;
    std::filesystem::create_hard_link(target, folder / c.name / "other-name.prg");
    disk.LeaveFree(c.free);
    const WriteOutcome outcome = WriteFileSafely(target, bytes);
    EXPECT_EQ(outcome.ok, c.fits) << outcome.reason;
    const std::vector<std::uint8_t> expected =
        c.fits ? bytes : std::vector<std::uint8_t>(old.begin(), old.end());
    const std::vector<std::uint8_t> content = ReadAll(folder / c.name / "other-name.prg");
    EXPECT_EQ(content.size(), expected.size());
    EXPECT_TRUE(content == expected);
    if (!c.fits) {
      EXPECT_EQ(outcome.reason, "No space left on device");
    }
  }
  // A folder that takes no new files is rewritten in place with no copy
  // beside it to prove the room: the room is reserved first, and a full
  // disk leaves the old content. (Root makes files anywhere, so another user
  // saves.)
  SmallDisk disk(folder / "locked", "512k");
  ASSERT_TRUE(disk.Mounted());
  const auto target = folder / "locked" / "open.prg";
  std::ofstream(target) << old;
  ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
  disk.LeaveFree(32 * 1024);
  ASSERT_EQ(::chmod((folder / "locked").c_str(), 0555), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(10);
    }
    const WriteOutcome outcome = WriteFileSafely(target, bytes);
    ::_exit(!outcome.ok && outcome.reason == "No space left on device" ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::chmod((folder / "locked").c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadText(target), old);
}

// A save rewritten in place (a folder that takes no new files, or a file
// with other names) leaves nothing of the old content when the new one is
// shorter.
TEST(SafeWrites, InPlaceRewritesCutTheOldTail) {
  ScratchFolder folder;
  const std::vector<std::uint8_t> bytes = {'n', 'e', 'w'};
  std::ofstream(folder / "shared") << "a much longer old content";
  std::filesystem::create_hard_link(folder / "shared", folder / "other-name");
  ASSERT_TRUE(WriteFileSafely(folder / "shared", bytes).ok);
  EXPECT_EQ(ReadText(folder / "other-name"), "new");

  // A read-only folder: root may still make files in it, so the save runs as
  // another user where the test runs as root.
  std::filesystem::create_directory(folder / "locked");
  std::ofstream(folder / "locked" / "open") << "a much longer old content";
  ::chmod((folder / "locked" / "open").c_str(), 0666);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::chown((folder / "locked").c_str(), 65534, 65534) != 0 ||
                             ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(10);
    }
    ::chmod((folder / "locked").c_str(), 0555);
    const bool ok = WriteFileSafely(folder / "locked" / "open", bytes).ok &&
                    ReadText(folder / "locked" / "open") == "new";
    ::chmod((folder / "locked").c_str(), 0755);
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// In a shared folder anyone may add to (sticky and world-writable, as /tmp
// is), a symbolic link another user planted is not followed, existing
// target or not; the saving user's own links, and the folder owner's, are.
TEST(SafeWrites, LinksPlantedByOthersInSharedFoldersAreNotFollowed) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs a second user: run as root";
  }
  ScratchFolder folder;
  const auto shared = folder / "shared";
  std::filesystem::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  std::ofstream(folder / "secret") << "root's own";
  ASSERT_EQ(::chmod((folder / "secret").c_str(), 0600), 0);
  // Another user plants links to root's file and to where root would make one.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool planted =
        ::setgid(65534) == 0 && ::setuid(65534) == 0 &&
        ::symlink((folder / "secret").c_str(), (shared / "planted").c_str()) == 0 &&
        ::symlink((folder / "made").c_str(), (shared / "dangling").c_str()) == 0;
    ::_exit(planted ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  const std::vector<std::uint8_t> bytes = {'n', 'e', 'w'};
  for (const char* link : {"planted", "dangling"}) {
    const WriteOutcome outcome = WriteFileSafely(shared / link, bytes);
    EXPECT_FALSE(outcome.ok) << link;
    EXPECT_EQ(outcome.reason, "a symbolic link of another user in a shared folder: not followed");
  }
  EXPECT_EQ(ReadText(folder / "secret"), "root's own");
  EXPECT_FALSE(std::filesystem::exists(folder / "made"));
  EXPECT_TRUE(std::filesystem::is_symlink(shared / "planted"));

  // Root's own link there is followed.
  std::filesystem::create_symlink(folder / "secret", shared / "mine");
  EXPECT_TRUE(WriteFileSafely(shared / "mine", bytes).ok);
  EXPECT_EQ(ReadText(folder / "secret"), "new");
}

TEST(SafeWrites, DevicesAndPipesAreWrittenThroughNotReplaced) {
  ScratchFolder folder;
  const std::vector<std::uint8_t> bytes(kPrgSize, 7);
  ASSERT_TRUE(WriteFileSafely("/dev/null", bytes).ok);
  EXPECT_TRUE(S_ISCHR(StatusOf("/dev/null").st_mode));

  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  std::vector<std::uint8_t> received;
  std::thread reader([&] {
    std::ifstream in(folder / "pipe", std::ios::binary);
    received.assign(std::istreambuf_iterator<char>(in), {});
  });
  EXPECT_TRUE(WriteFileSafely(folder / "pipe", bytes).ok);
  reader.join();
  EXPECT_EQ(received, bytes);
  EXPECT_TRUE(S_ISFIFO(StatusOf(folder / "pipe").st_mode));

  const WriteOutcome folderOutcome = WriteFileSafely(folder.Path(), bytes);
  EXPECT_FALSE(folderOutcome.ok);
  EXPECT_EQ(folderOutcome.reason, "is a folder");
}

// An interrupted save leaves no temporary file, whenever the interrupt comes:
// a child process saves over and over and interrupts itself after a delay,
// from another thread. Small files spend most of their save making,
// naming and renaming the temporary file, large ones writing and flushing
// it; the delays spread the interrupt over every step.
TEST(SafeWrites, AnInterruptAtAnyMomentLeavesNoTemporaryFile) {
  ScratchFolder folder;
  for (const std::size_t size : {std::size_t{16}, std::size_t{4} << 20}) {
    for (int attempt = 0; attempt < 24; ++attempt) {
      const int delay = attempt * attempt * 97;  // microseconds, 0 to 50 ms
      SCOPED_TRACE(std::to_string(size) + " bytes after " + std::to_string(delay) + " us");
      std::filesystem::remove(folder / "saved.bin");
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        RemoveTemporaryFilesOnInterrupt();
        const std::vector<std::uint8_t> bytes(size, 1);
        std::thread interrupter([delay] {
          std::this_thread::sleep_for(std::chrono::microseconds(delay));
          ::kill(::getpid(), SIGINT);
        });
        interrupter.detach();
        for (;;) {
          WriteFileSafely(folder / "saved.bin", bytes);
        }
      }
      int status = 0;
      ::waitpid(child, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGINT);
      // Nothing but the target, and that whole.
      for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        EXPECT_EQ(entry.path().filename(), "saved.bin");
        EXPECT_EQ(entry.file_size(), size);
      }
    }
  }
}

TEST(SafeWrites, AWriteThatRunsOutOfSpaceIsAFailure) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full == nullptr) {
    GTEST_SKIP() << "/dev/full is not available";
  }
  const std::vector<std::uint8_t> bytes(kPrgSize, 7);
  EXPECT_FALSE(WriteAllBytes(full, bytes));
  std::fclose(full);
}

}  // namespace
}  // namespace glyphmill
