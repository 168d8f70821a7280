#include "core/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>
#include <system_error>

namespace glyphmill {
namespace {

std::string Reason(int error) {
  return std::system_category().message(error);
}

// Temporary files of the saves in progress. An interrupt handler can reach
// nothing but static storage, so this table is the program's one piece of
// state outside its objects: slots hold a path once they are marked ready.
constexpr int kPendingSlots = 32;
constexpr std::size_t kPendingPathBytes = 4096;
std::atomic<int> pendingState[kPendingSlots];  // 0 free, 1 filling, 2 ready
char pendingPath[kPendingSlots][kPendingPathBytes];

int RememberPending(const std::string& path) {
  if (path.size() >= kPendingPathBytes) {
    return -1;
  }
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    int expected = 0;
    if (pendingState[slot].compare_exchange_strong(expected, 1)) {
      std::memcpy(pendingPath[slot], path.c_str(), path.size() + 1);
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
      ::unlink(pendingPath[slot]);
    }
  }
  struct sigaction original {};
  original.sa_handler = SIG_DFL;
  ::sigemptyset(&original.sa_mask);
  ::sigaction(signal, &original, nullptr);
  ::raise(signal);
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes, std::string* reason) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      *reason = Reason(errno);
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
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

// A new, empty file beside the target with a short name of its own, so a
// target name of any legal length still leaves room for it.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& folder) {
    std::random_device entropy;
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
      std::string name = ".glyphmill-";
      for (int i = 0; i < 8; ++i) {
        name += kLetters[entropy() % (sizeof(kLetters) - 1)];
      }
      path_ = folder / (name + ".tmp");
      // 0666 less the umask, as any new file; O_EXCL never reuses a file.
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ < 0 && errno != EEXIST) {
        error_ = errno;
        break;
      }
    }
    if (fd_ >= 0) {
      slot_ = RememberPending(path_.string());
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    if (!kept_ && !path_.empty()) {
      ::unlink(path_.c_str());
    }
    ForgetPending(slot_);
  }

  bool Opened() const { return fd_ >= 0; }
  int Error() const { return error_; }
  int Descriptor() const { return fd_; }
  const std::filesystem::path& Path() const { return path_; }

  // Syncs and closes; false (with the reason) when either fails.
  bool Close(std::string* reason) {
    const bool synced = ::fsync(fd_) == 0;
    const int syncError = errno;
    const bool closed = ::close(fd_) == 0;
    const int closeError = errno;
    fd_ = -1;
    if (!synced || !closed) {
      *reason = Reason(synced ? closeError : syncError);
    }
    return synced && closed;
  }

  bool MoveTo(const std::filesystem::path& target, std::string* reason) {
    if (::rename(path_.c_str(), target.c_str()) != 0) {
      *reason = Reason(errno);
      return false;
    }
    kept_ = true;
    return true;
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  int error_ = 0;
  int slot_ = -1;
  bool kept_ = false;
};

WriteOutcome Failed(std::string reason) {
  return {false, std::move(reason)};
}

WriteOutcome WriteThrough(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                          int extraFlags) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | extraFlags);
  if (fd < 0) {
    return Failed(Reason(errno));
  }
  std::string reason;
  bool ok = WriteAll(fd, bytes, &reason);
  if (ok && extraFlags != 0 && ::fsync(fd) != 0) {
    ok = false;
    reason = Reason(errno);
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    reason = Reason(errno);
  }
  return {ok, reason};
}

// Replaces an ordinary file (or creates a new one) through a temporary file
// beside it. `old` is the replaced file's status, when there is one.
WriteOutcome Replace(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                     const struct stat* old) {
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) {
    folder = ".";
  }
  TemporaryFile temporary(folder);
  const bool inPlace = old != nullptr && old->st_nlink > 1;
  if (!temporary.Opened()) {
    if (old != nullptr &&
        (temporary.Error() == EACCES || temporary.Error() == EPERM || temporary.Error() == EROFS)) {
      // A folder that takes no new files: the file itself is writable, so
      // write it where it is, as a shell redirect would.
      return WriteThrough(target, bytes, O_TRUNC);
    }
    return Failed(Reason(temporary.Error() != 0 ? temporary.Error() : EEXIST));
  }
  std::string reason;
  if (!WriteAll(temporary.Descriptor(), bytes, &reason)) {
    return Failed(reason);
  }
  if (inPlace) {
    // Other names share this file: rewrite it in place now that the whole
    // content is known to fit beside it, so every name sees the new content.
    if (!temporary.Close(&reason)) {
      return Failed(reason);
    }
    return WriteThrough(target, bytes, O_TRUNC);
  }
  if (old != nullptr) {
    // The owner first (changing it may clear the mode's special bits), and
    // the group alone where the user may not give the file away.
    if (::fchown(temporary.Descriptor(), old->st_uid, old->st_gid) != 0) {
      [[maybe_unused]] const int ignored =
          ::fchown(temporary.Descriptor(), static_cast<uid_t>(-1), old->st_gid);
    }
    if (::fchmod(temporary.Descriptor(), old->st_mode & 07777) != 0) {
      return Failed(Reason(errno));
    }
  }
  if (!temporary.Close(&reason) || !temporary.MoveTo(target, &reason)) {
    return Failed(reason);
  }
  return {true, {}};
}

}  // namespace

WriteOutcome WriteFileSafely(const std::filesystem::path& target,
                             std::span<const std::uint8_t> bytes) {
  if (target.empty()) {
    return Failed("no file name");
  }
  if (const auto stream = StreamOf(target)) {
    std::string reason;
    const bool ok = WriteAll(*stream, bytes, &reason);
    return {ok, reason};
  }

  struct stat status {};
  if (::stat(target.c_str(), &status) != 0) {
    if (errno != ENOENT) {
      return Failed(Reason(errno));
    }
    // A new file, or one a dangling link names: made where the link points.
    std::error_code error;
    std::filesystem::path made = target;
    for (int depth = 0;
         depth < 16 && std::filesystem::is_symlink(std::filesystem::symlink_status(made, error));
         ++depth) {
      const std::filesystem::path next = std::filesystem::read_symlink(made, error);
      if (error) {
        break;
      }
      made = next.is_absolute() ? next : made.parent_path() / next;
    }
    return Replace(made, bytes, nullptr);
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
    return Failed(errno == EACCES ? "write-protected" : Reason(errno));
  }
  // Through any symbolic links to the file they name.
  std::error_code error;
  const std::filesystem::path file = std::filesystem::canonical(target, error);
  return Replace(error ? target : file, bytes, &status);
}

bool WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         std::string* reason) {
  WriteOutcome outcome = WriteFileSafely(target, bytes);
  if (!outcome.ok && reason != nullptr) {
    *reason = std::move(outcome.reason);
  }
  return outcome.ok;
}

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view text,
                         std::string* reason) {
  return WriteFileAtomically(
      target, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), reason);
}

bool WriteAllBytes(std::FILE* stream, std::span<const std::uint8_t> bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
    return false;
  }
  return std::fflush(stream) == 0 && std::ferror(stream) == 0;
}

std::optional<std::vector<std::uint8_t>> ReadFilePrefix(const std::filesystem::path& source,
                                                        std::size_t maxBytes) {
  std::FILE* stream = std::fopen(source.c_str(), "rb");
  if (stream == nullptr) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(maxBytes);
  const std::size_t read = std::fread(bytes.data(), 1, maxBytes, stream);
  const bool failed = std::ferror(stream) != 0;
  std::fclose(stream);
  if (failed) {
    return std::nullopt;
  }
  bytes.resize(read);
  return bytes;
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
