#include "io/ReadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

namespace glyphmill {
namespace {

Error CannotOpen(int error) {
  return Error(ErrorKind::CannotOpen, std::system_category().message(error));
}

// A limit as people say it: whole megabytes, or kilobytes below one.
std::string SizeText(std::size_t bytes) {
  return bytes >= (1u << 20) ? std::to_string(bytes >> 20) + " MB"
                             : std::to_string(bytes >> 10) + " KB";
}

// Reads from an open descriptor until its end or `limit` bytes more than
// fit; true at the end, false (with errno) on a failed read.
Result<std::vector<std::uint8_t>> ReadUpTo(int fd, std::size_t limit, bool tooMuchIsAnError,
                                           std::size_t expected) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(expected + 1);  // no copying while it grows
  std::uint8_t chunk[1 << 16];
  for (;;) {
    const std::size_t room =
        tooMuchIsAnError ? sizeof chunk : std::min(sizeof chunk, limit - bytes.size());
    if (room == 0) {
      return bytes;
    }
    const ssize_t got = ::read(fd, chunk, room);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return CannotOpen(errno);
    }
    if (got == 0) {
      return bytes;
    }
    if (tooMuchIsAnError && bytes.size() + static_cast<std::size_t>(got) > limit) {
      return Error(ErrorKind::TooLarge, "more than " + SizeText(limit));
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
}

// The file open for reading ("-" is standard input, left open), with its
// size when it is an ordinary file.
struct Opened {
  int fd;
  std::size_t size;
  bool standardInput;
};

Result<Opened> Open(const std::filesystem::path& path) {
  const bool standardInput = path == "-";
  const int fd = standardInput ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return CannotOpen(errno);
  }
  struct stat status {};
  const bool known = ::fstat(fd, &status) == 0;
  if (known && S_ISDIR(status.st_mode)) {
    if (!standardInput) {
      ::close(fd);
    }
    return Error(ErrorKind::CannotOpen, "it is a folder");
  }
  const bool sized = known && S_ISREG(status.st_mode) && status.st_size > 0;
  return Opened{fd, sized ? static_cast<std::size_t>(status.st_size) : 0, standardInput};
}

Result<std::vector<std::uint8_t>> Read(const std::filesystem::path& path, std::size_t limit,
                                       bool tooMuchIsAnError) {
  const Result<Opened> opened = Open(path);
  if (!opened) {
    return opened.Failure();
  }
  Result<std::vector<std::uint8_t>> bytes =
      ReadUpTo(opened->fd, limit, tooMuchIsAnError, std::min(opened->size, limit));
  if (!opened->standardInput) {
    ::close(opened->fd);
  }
  return bytes;
}

}  // namespace

Result<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path,
                                                std::size_t limit) {
  return Read(path, limit, true);
}

Result<std::vector<std::uint8_t>> ReadOrdinaryFile(const std::filesystem::path& path,
                                                   std::size_t limit) {
  // Opened without waiting (a FIFO would wait for a writer), then looked at.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return CannotOpen(errno);
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    const bool folder = S_ISDIR(status.st_mode);
    ::close(fd);
    return Error(ErrorKind::CannotOpen, folder ? "it is a folder" : "it is not an ordinary file");
  }
  Result<std::vector<std::uint8_t>> bytes =
      ReadUpTo(fd, limit, true, std::min(static_cast<std::size_t>(status.st_size), limit));
  ::close(fd);
  return bytes;
}

Result<std::vector<std::uint8_t>> ReadFileStart(const std::filesystem::path& path,
                                                std::size_t maxBytes) {
  return Read(path, maxBytes, false);
}

}  // namespace glyphmill
