// Saves that never damage what was there: files replaced whole with their
// mode, owner and links kept, write-protected files refused, read-only
// folders and files with other names rewritten in place, devices and pipes
// written through, full disks and interrupts that leave no damage, and links
// planted by others in shared folders not followed.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ScreenPrinter.h"
#include "TestFiles.h"
#include "io/SafeFile.h"

namespace glyphmill {
namespace {

using testing::ReadAll;
using testing::ReadText;
using testing::ScratchFolder;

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
    const Result<void> outcome = WriteFileSafely(target, bytes);
    EXPECT_TRUE(outcome.Ok()) << outcome.Failure().Text();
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
    const Result<void> refused = WriteFileSafely(folder / "protected", bytes);
    const Result<void> inPlace = WriteFileSafely(folder / "locked" / "open", bytes);
    const bool ok = !refused.Ok() && refused.Failure().Text() == "write-protected" &&
                    inPlace.Ok() && ReadText(folder / "protected") == "old" &&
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
    const Result<void> outcome = WriteFileSafely(target, bytes);
    EXPECT_EQ(outcome.Ok(), c.fits) << outcome.Failure().Text();
    const std::vector<std::uint8_t> expected =
        c.fits ? bytes : std::vector<std::uint8_t>(old.begin(), old.end());
    const std::vector<std::uint8_t> content = ReadAll(folder / c.name / "other-name.prg");
    EXPECT_EQ(content.size(), expected.size());
    EXPECT_TRUE(content == expected);
    if (!c.fits) {
      EXPECT_EQ(outcome.Failure().Text(), "No space left on device");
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
    const Result<void> outcome = WriteFileSafely(target, bytes);
    ::_exit(!outcome.Ok() && outcome.Failure().Text() == "No space left on device" ? 0 : 1);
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
  ASSERT_TRUE(WriteFileSafely(folder / "shared", bytes).Ok());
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
    const bool ok = WriteFileSafely(folder / "locked" / "open", bytes).Ok() &&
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
  // A shared folder of the other user's own.
  const auto theirs = folder / "theirs";
  std::filesystem::create_directory(theirs);
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(theirs.c_str(), 01777), 0);
  std::ofstream(folder / "secret") << "root's own";
  ASSERT_EQ(::chmod((folder / "secret").c_str(), 0600), 0);
  // Another user plants links to root's file and to where root would make
  // one, and makes a link in its own shared folder.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool planted =
        ::setgid(65534) == 0 && ::setuid(65534) == 0 &&
        ::symlink((folder / "secret").c_str(), (shared / "planted").c_str()) == 0 &&
        ::symlink((folder / "made").c_str(), (shared / "dangling").c_str()) == 0 &&
        ::symlink((folder / "secret").c_str(), (theirs / "owners").c_str()) == 0;
    ::_exit(planted ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  const std::vector<std::uint8_t> bytes = {'n', 'e', 'w'};
  for (const char* link : {"planted", "dangling"}) {
    const Result<void> outcome = WriteFileSafely(shared / link, bytes);
    EXPECT_FALSE(outcome.Ok()) << link;
    EXPECT_EQ(outcome.Failure().Text(),
              "a symbolic link of another user in a shared folder: not followed");
  }
  EXPECT_EQ(ReadText(folder / "secret"), "root's own");
  EXPECT_FALSE(std::filesystem::exists(folder / "made"));
  EXPECT_TRUE(std::filesystem::is_symlink(shared / "planted"));

  // Root's own link to the other user's planted one: the chain behind the
  // name is checked too.
  std::filesystem::create_symlink(shared / "planted", shared / "chained");
  const Result<void> chained = WriteFileSafely(shared / "chained", bytes);
  ASSERT_FALSE(chained.Ok());
  EXPECT_EQ(chained.Failure().Text(),
            "a symbolic link of another user in a shared folder: not followed");
  EXPECT_EQ(ReadText(folder / "secret"), "root's own");

  // Root's own link there is followed, and so is a link of the folder's
  // owner in its own shared folder (as the kernel allows).
  std::filesystem::create_symlink(folder / "secret", shared / "mine");
  EXPECT_TRUE(WriteFileSafely(shared / "mine", bytes).Ok());
  EXPECT_EQ(ReadText(folder / "secret"), "new");
  const std::vector<std::uint8_t> again = {'a', 'g', 'a', 'i', 'n'};
  const Result<void> owners = WriteFileSafely(theirs / "owners", again);
  EXPECT_TRUE(owners.Ok()) << (owners.Ok() ? "" : owners.Failure().Text());
  EXPECT_EQ(ReadText(folder / "secret"), "again");
}

TEST(SafeWrites, DevicesAndPipesAreWrittenThroughNotReplaced) {
  ScratchFolder folder;
  const std::vector<std::uint8_t> bytes(2026, 7);
  ASSERT_TRUE(WriteFileSafely("/dev/null", bytes).Ok());
  EXPECT_TRUE(S_ISCHR(StatusOf("/dev/null").st_mode));

  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  std::vector<std::uint8_t> received;
  std::thread reader([&] {
    std::ifstream in(folder / "pipe", std::ios::binary);
    received.assign(std::istreambuf_iterator<char>(in), {});
  });
  EXPECT_TRUE(WriteFileSafely(folder / "pipe", bytes).Ok());
  reader.join();
  EXPECT_EQ(received, bytes);
  EXPECT_TRUE(S_ISFIFO(StatusOf(folder / "pipe").st_mode));

  const Result<void> folderOutcome = WriteFileSafely(folder.Path(), bytes);
  EXPECT_FALSE(folderOutcome.Ok());
  EXPECT_EQ(folderOutcome.Failure().Text(), "is a folder");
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
          (void)WriteFileSafely(folder / "saved.bin", bytes);  // until the signal comes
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
  if (!std::filesystem::exists("/dev/full")) {
    GTEST_SKIP() << "/dev/full is not available";
  }
  const std::vector<std::uint8_t> bytes(2026, 7);
  const Result<void> outcome = WriteFileSafely("/dev/full", bytes);
  EXPECT_FALSE(outcome.Ok());
  EXPECT_EQ(outcome.Failure().Text(), "No space left on device");
}

}  // namespace
}  // namespace glyphmill
