#include "core/SafeFile.h"

#include <unistd.h>

#include <random>
#include <string>
#include <system_error>

namespace glyphmill {
namespace {

// Closes the stream and removes the temporary file unless the write went through.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& target) {
    std::random_device entropy;
    for (int attempt = 0; attempt < 16 && stream_ == nullptr; ++attempt) {
      path_ = target;
      path_ += ".tmp-" + std::to_string(entropy()) + std::to_string(::getpid());
      // "x": never reuse a file that happens to exist under the same name.
      stream_ = std::fopen(path_.c_str(), "wbx");
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (stream_ != nullptr) {
      std::fclose(stream_);
    }
    if (!kept_ && !path_.empty()) {
      std::error_code ignored;
      std::filesystem::remove(path_, ignored);
    }
  }

  std::FILE* Stream() const { return stream_; }

  // Closes the stream after syncing it to disk; false when either fails.
  bool Close() {
    const bool synced = ::fsync(::fileno(stream_)) == 0;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    return synced && closed;
  }

  bool MoveTo(const std::filesystem::path& target) {
    std::error_code error;
    std::filesystem::rename(path_, target, error);
    kept_ = !error;
    return kept_;
  }

 private:
  std::filesystem::path path_;
  std::FILE* stream_ = nullptr;
  bool kept_ = false;
};

}  // namespace

bool WriteAllBytes(std::FILE* stream, std::span<const std::uint8_t> bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
    return false;
  }
  return std::fflush(stream) == 0 && std::ferror(stream) == 0;
}

bool WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
  if (target.empty() || std::filesystem::is_directory(target)) {
    return false;
  }
  TemporaryFile temporary(target);
  if (temporary.Stream() == nullptr) {
    return false;
  }
  if (!WriteAllBytes(temporary.Stream(), bytes) || !temporary.Close()) {
    return false;
  }
  return temporary.MoveTo(target);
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

}  // namespace glyphmill
