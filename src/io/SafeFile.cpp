#include "io/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <system_error>

namespace glyphmill {
namespace {

std::string Reason(int error) {
  return std::system_category().message(error);
}

// Names of the temporary files of the saves in progress, each with its
// folder's descriptor, so that an interrupt can remove them (also from a
// folder that was moved meanwhile). An interrupt handler can reach nothing
// but static storage, so this table is the program's one piece of state
// outside its objects: a slot holds a name once it is marked ready, and the
// name is ready before the file gets it.
constexpr int kPendingSlots = 32;
constexpr std::size_t kPendingNameBytes = 64;
std::atomic<int> pendingState[kPendingSlots];  // 0 free, 1 filling, 2 ready
int pendingFolder[kPendingSlots];
char pendingName[kPendingSlots][kPendingNameBytes];

int RememberPending(int folder, const std::string& name) {
  if (name.size() >= kPendingNameBytes) {
    return -1;
  }
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    int expected = 0;
    if (pendingState[slot].compare_exchange_strong(expected, 1)) {
      pendingFolder[slot] = folder;
      std::memcpy(pendingName[slot], name.c_str(), name.size() + 1);
      pendingState[slot].store(2);
      return slot;
    }
  }
  return -1;  // more saves at once than slots: this one goes unguarded
}

void ForgetPending(int slot) {
  if (slot >= 0) {
    pendingState[slot].store(0);
  }
}

extern "C" void RemovePendingAndEnd(int signal) {
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    if (pendingState[slot].load() == 2) {
      ::unlinkat(pendingFolder[slot], pendingName[slot], 0);
    }
  }
  struct sigaction original {};
  original.sa_handler = SIG_DFL;
  ::sigemptyset(&original.sa_mask);
  ::sigaction(signal, &original, nullptr);
  ::raise(signal);
}

// What a failed write says: the system's reason alone ("No space left on
// device").
Error Failed(std::string reason) {
  return Error(ErrorKind::CannotWrite, std::move(reason));
}

// Done, or the reason of the system call that just failed.
Result<void> Checked(bool done) {
  if (done) {
    return {};
  }
  return Failed(Reason(errno));
}

Result<void> WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return Failed(Reason(errno));
    }
    done += static_cast<std::size_t>(written);
  }
  return {};
}

// The standard streams by the names shells give them; nullopt for others.
std::optional<int> StreamOf(const std::filesystem::path& target) {
  const std::string name = target.string();
  if (name == "-" || name == "/dev/stdout") {
    return 1;
  }
  if (name == "/dev/stderr") {
    return 2;
  }
  for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (name.rfind(prefix, 0) == 0 && name.size() > prefix.size() &&
        name.find_first_not_of("0123456789", prefix.size()) == std::string::npos &&
        name.size() - prefix.size() < 6) {
      return std::stoi(name.substr(prefix.size()));
    }
  }
  return std::nullopt;
}

// The permission bits the process gives new files: read from the kernel's
// account of it rather than set and set back, which another thread's new
// file could catch in between.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
    }
  }
  return 022;
}

// A folder, held open so that its files are made, named and removed in it
// even if it is renamed while a save runs.
class Folder {
 public:
  explicit Folder(const std::filesystem::path& path)
      : fd_(::open(path.empty() ? "." : path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)),
        error_(fd_ < 0 ? errno : 0) {}
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int Descriptor() const { return fd_; }
  int Error() const { return error_; }

 private:
  int fd_;
  int error_;
};

std::string RandomName() {
  std::random_device entropy;
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = ".glyphmill-";
  for (int i = 0; i < 8; ++i) {
    name += kLetters[entropy() % (sizeof(kLetters) - 1)];
  }
  return name + ".tmp";
}

// The new content of a file, written beside it before it takes the file's
// place. It is made without a name where the file system allows (nothing is
// left behind whatever ends the program meanwhile) and private to its owner
// (the new content of a private file is never readable by others); it gets
// a short random name of its own only for the moment it is renamed over the
// target, and that name is known to the interrupt handler before the file
// has it.
class TemporaryFile {
 public:
  TemporaryFile(const Folder& folder, mode_t createMode) : folder_(folder) {
    fd_ = ::openat(folder.Descriptor(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode);
    if (fd_ >= 0) {
      return;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      error_ = errno;
      return;
    }
    // A file system without unnamed files: a named one from the start.
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
      Name(RandomName());
      fd_ = ::openat(folder.Descriptor(), name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                     createMode);
      if (fd_ < 0) {
        error_ = errno;
        Unname();
        if (error_ != EEXIST) {
          return;
        }
      }
    }
    named_ = fd_ >= 0;
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    if (named_) {
      ::unlinkat(folder_.Descriptor(), name_.c_str(), 0);
    }
    Unname();
  }

  bool Opened() const { return fd_ >= 0; }
  int Error() const { return error_; }
  int Descriptor() const { return fd_; }

  Result<void> Sync() { return Checked(::fsync(fd_) == 0); }

  // Gives up the content: its space is free again.
  void Discard() {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
    if (named_) {
      ::unlinkat(folder_.Descriptor(), name_.c_str(), 0);
      named_ = false;
    }
  }

  // Puts the file in the target's place, in the folder.
  Result<void> MoveTo(const std::string& target) {
    if (!named_) {
      if (Result<void> named = GiveName(); !named) {
        return named;
      }
    }
    if (::renameat(folder_.Descriptor(), name_.c_str(), folder_.Descriptor(), target.c_str()) !=
        0) {
      return Failed(Reason(errno));
    }
    named_ = false;
    Unname();
    const Result<void> closed = Checked(::close(fd_) == 0);
    fd_ = -1;
    return closed;
  }

 private:
  void Name(std::string name) {
    Unname();
    name_ = std::move(name);
    slot_ = RememberPending(folder_.Descriptor(), name_);
  }
  void Unname() {
    ForgetPending(slot_);
    slot_ = -1;
  }
  // Links the unnamed file into the folder under a fresh name.
  Result<void> GiveName() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < 16; ++attempt) {
      Name(RandomName());
      int linked =
          ::linkat(AT_FDCWD, self.c_str(), folder_.Descriptor(), name_.c_str(), AT_SYMLINK_FOLLOW);
      if (linked != 0 && errno == ENOENT) {
        // Without /proc: the descriptor itself, for those allowed to.
        linked = ::linkat(fd_, "", folder_.Descriptor(), name_.c_str(), AT_EMPTY_PATH);
      }
      if (linked == 0) {
        named_ = true;
        return {};
      }
      const int error = errno;
      Unname();
      if (error != EEXIST) {
        return Failed(Reason(error));
      }
    }
    return Failed(Reason(EEXIST));
  }

  const Folder& folder_;
  int fd_ = -1;
  int error_ = 0;
  std::string name_;
  bool named_ = false;
  int slot_ = -1;
};

// The first failure of the steps, and then of closing the file.
Result<void> ThenClosed(Result<void> steps, int fd) {
  const Result<void> closed = Checked(::close(fd) == 0);
  return steps ? closed : steps;
}

Result<void> WriteThrough(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                          int extraFlags) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | extraFlags);
  if (fd < 0) {
    return Failed(Reason(errno));
  }
  Result<void> written = WriteAll(fd, bytes);
  if (written && extraFlags != 0) {
    written = Checked(::fsync(fd) == 0);
  }
  return ThenClosed(written, fd);
}

Result<void> WriteAllAt(int fd, std::span<const std::uint8_t> bytes, off_t at) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return Failed(Reason(errno));
    }
    done += static_cast<std::size_t>(written);
  }
  return {};
}

// Rewrites an ordinary file where it is (its other names must see the new
// content). The space the new content needs is reserved first, so that a
// full disk refuses the save and leaves the old content. Then the first
// byte is spoilt, the rest written over the old content and the file cut to
// its length, and the first byte written last: every file the program
// writes starts with its format's signature, so a program killed meanwhile
// leaves a file that no reader (nor --skip-existing) takes for a whole one.
Result<void> RewriteInPlace(const std::filesystem::path& target,
                            std::span<const std::uint8_t> bytes) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    return Failed(Reason(errno));
  }
  Result<void> done;
  if (!bytes.empty() &&
      ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
      (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
    done = Failed(Reason(errno));  // where the file system cannot reserve, the write finds out
  }
  if (done && !bytes.empty()) {
    const std::uint8_t spoilt = static_cast<std::uint8_t>(~bytes[0]);
    done = WriteAllAt(fd, std::span(&spoilt, 1), 0);
    if (done) {
      done = WriteAllAt(fd, bytes.subspan(1), 1);
    }
  }
  if (done) {
    done = Checked(::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0);
  }
  if (done) {
    done = Checked(::fsync(fd) == 0);
  }
  if (done && !bytes.empty()) {
    done = WriteAllAt(fd, bytes.first(1), 0);
    if (done) {
      done = Checked(::fsync(fd) == 0);
    }
  }
  return ThenClosed(done, fd);
}

// Replaces an ordinary file (or creates a new one) through a temporary file
// beside it. `old` is the replaced file's status, when there is one.
Result<void> Replace(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                     const struct stat* old, Flush flush) {
  const Folder folder(target.parent_path());
  if (folder.Descriptor() < 0) {
    return Failed(Reason(folder.Error()));
  }
  // Never more open than the owner alone while the content is written, nor
  // more open than the file it replaces.
  const mode_t createMode = old != nullptr ? (old->st_mode & 0600) : 0600;
  TemporaryFile temporary(folder, createMode);
  if (!temporary.Opened()) {
    if (old != nullptr &&
        (temporary.Error() == EACCES || temporary.Error() == EPERM || temporary.Error() == EROFS)) {
      // A folder that takes no new files: the file itself is writable, so
      // write it where it is, as a shell redirect would.
      return RewriteInPlace(target, bytes);
    }
    return Failed(Reason(temporary.Error() != 0 ? temporary.Error() : EEXIST));
  }
  if (Result<void> written = WriteAll(temporary.Descriptor(), bytes); !written) {
    return written;
  }
  if (old != nullptr && old->st_nlink > 1) {
    // Other names share this file: the whole content is known to fit beside
    // it; the space is handed back, and the file rewritten in place, so
    // every name sees the new content.
    temporary.Discard();
    return RewriteInPlace(target, bytes);
  }
  if (old != nullptr) {
    // The owner first (changing it may clear the mode's special bits), and
    // the group alone where the user may not give the file away.
    if (::fchown(temporary.Descriptor(), old->st_uid, old->st_gid) != 0) {
      [[maybe_unused]] const int ignored =
          ::fchown(temporary.Descriptor(), static_cast<uid_t>(-1), old->st_gid);
    }
  }
  const mode_t finalMode = old != nullptr ? (old->st_mode & 07777) : (0666 & ~CurrentUmask());
  if (::fchmod(temporary.Descriptor(), finalMode) != 0) {
    return Failed(Reason(errno));
  }
  if (flush == Flush::Now) {
    if (Result<void> synced = temporary.Sync(); !synced) {
      return synced;
    }
  }
  return temporary.MoveTo(target.filename().string());
}

// In a folder anyone may add files to but only owners remove them from (the
// sticky bit, as /tmp has), a symbolic link another user planted can send a
// save anywhere its victim may write. As the kernel does with
// fs.protected_symlinks, such a link is followed only when it belongs to the
// user saving or to the folder's owner.
std::optional<std::string> PlantedLink(const std::filesystem::path& link) {
  struct stat linkStatus {};
  struct stat folderStatus {};
  const std::filesystem::path folder = link.parent_path().empty() ? "." : link.parent_path();
  if (::lstat(link.c_str(), &linkStatus) != 0 || !S_ISLNK(linkStatus.st_mode) ||
      ::stat(folder.c_str(), &folderStatus) != 0) {
    return std::nullopt;
  }
  const bool shared = (folderStatus.st_mode & S_ISVTX) && (folderStatus.st_mode & S_IWOTH);
  if (shared && linkStatus.st_uid != ::geteuid() && linkStatus.st_uid != folderStatus.st_uid) {
    return "a symbolic link of another user in a shared folder: not followed";
  }
  return std::nullopt;
}

// Each link on the way from the name to the file it names, checked.
std::optional<std::string> PlantedLinkOnTheWay(const std::filesystem::path& target) {
  std::error_code error;
  std::filesystem::path hop = target;
  for (int depth = 0;
       depth < 40 && std::filesystem::is_symlink(std::filesystem::symlink_status(hop, error));
       ++depth) {
    if (auto refused = PlantedLink(hop)) {
      return refused;
    }
    const std::filesystem::path next = std::filesystem::read_symlink(hop, error);
    if (error) {
      break;
    }
    hop = next.is_absolute() ? next : hop.parent_path() / next;
  }
  return std::nullopt;
}

}  // namespace

Result<void> WriteFileSafely(const std::filesystem::path& target,
                             std::span<const std::uint8_t> bytes, Flush flush) {
  if (target.empty()) {
    return Failed("no file name");
  }
  if (const auto stream = StreamOf(target)) {
    return WriteAll(*stream, bytes);
  }
  if (auto refused = PlantedLinkOnTheWay(target)) {
    return Failed(*refused);
  }

  struct stat status {};
  if (::stat(target.c_str(), &status) != 0) {
    if (errno != ENOENT) {
      return Failed(Reason(errno));
    }
    // A new file, or one a dangling link names: made where the link points.
    return Replace(ResolvedPath(target), bytes, nullptr, flush);
  }
  if (S_ISDIR(status.st_mode)) {
    return Failed("is a folder");
  }
  if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) {
    return WriteThrough(target, bytes, 0);
  }
  if (!S_ISREG(status.st_mode)) {
    return Failed("not a file that can be written");
  }
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    if (errno == EACCES) {
      return Error(ErrorKind::WriteProtected);
    }
    return Failed(Reason(errno));
  }
  // Through any symbolic links to the file they name.
  std::error_code error;
  const std::filesystem::path file = std::filesystem::canonical(target, error);
  return Replace(error ? target : file, bytes, &status, flush);
}

std::filesystem::path ResolvedPath(const std::filesystem::path& target) {
  std::error_code error;
  std::filesystem::path made = target;
  for (int depth = 0;
       depth < 40 && std::filesystem::is_symlink(std::filesystem::symlink_status(made, error));
       ++depth) {
    const std::filesystem::path next = std::filesystem::read_symlink(made, error);
    if (error) {
      break;
    }
    made = next.is_absolute() ? next : made.parent_path() / next;
  }
  return made;
}

Result<void> WriteFileSafely(const std::filesystem::path& target, std::string_view text) {
  return WriteFileSafely(
      target, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Result<void> FlushFileSystemOf(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return Failed(Reason(errno));
  }
  const Result<void> synced = Checked(::syncfs(fd) == 0);
  ::close(fd);
  return synced;
}

void RemoveTemporaryFilesOnInterrupt() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    if (current.sa_handler == SIG_IGN) {
      continue;  // started with nohup or in the background: leave it so
    }
    struct sigaction handler {};
    handler.sa_handler = RemovePendingAndEnd;
    ::sigemptyset(&handler.sa_mask);
    ::sigaction(signal, &handler, nullptr);
  }
}

}  // namespace glyphmill
