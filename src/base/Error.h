#pragma once
// The one error type for what a user can cause: a kind that says what went
// wrong, and a detail that says where or why ("damaged or truncated: the
// JPEG data ends early"). The command line prints it; the window shows it
// under the message of the command that failed. Result<T> carries a value or
// an Error out of every layer: the conversion, picture reading, file I/O,
// the formats and the options given.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace glyphmill {

enum class ErrorKind {
  CannotOpen,          // "cannot open: No such file or directory"
  NotAPicture,         // "not a picture"
  DamagedOrTruncated,  // "damaged or truncated: ..."
  TooLarge,            // "too large: ..."
  UnsupportedVariant,  // "unsupported variant: ..."
  CannotReadFolder,    // "cannot read folder: ..."
  CannotMakeFolder,    // "cannot make its folder: ..."
  CannotWrite,         // the system's reason alone: "No space left on device"
  WriteProtected,      // "write-protected"
  Cancelled,           // "cancelled": the user stopped the work
  NeedsLibrary,        // "this kind of file needs libavformat (install the package ...)"
  BadValue,            // the detail alone: a value given that cannot be taken, and why
};

class Error {
 public:
  Error(ErrorKind kind, std::string detail = {});

  ErrorKind Kind() const { return kind_; }
  const std::string& Detail() const { return detail_; }
  // The one line the command line prints and the window shows.
  std::string Text() const;

  friend bool operator==(const Error&, const Error&) = default;

 private:
  ErrorKind kind_;
  std::string detail_;  // one line: line ends and control characters become spaces
};

// A value, or the error that kept it from being made (an Error, or what a
// layer above tells its user of one).
template <typename T, typename E = Error>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}  // NOLINT: a value is a result
  Result(E error) : state_(std::move(error)) {}  // NOLINT: so is an error

  bool Ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return Ok(); }
  T& Value() { return std::get<T>(state_); }
  const T& Value() const { return std::get<T>(state_); }
  T* operator->() { return &Value(); }
  const T* operator->() const { return &Value(); }
  T& operator*() { return Value(); }
  const T& operator*() const { return Value(); }
  const E& Failure() const { return std::get<E>(state_); }

 private:
  std::variant<T, E> state_;
};

// A result with no value: done, or the error.
template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(E error) : error_(std::move(error)) {}  // NOLINT

  bool Ok() const { return !error_.has_value(); }
  explicit operator bool() const { return Ok(); }
  const E& Failure() const { return error_.value(); }

 private:
  std::optional<E> error_;
};

}  // namespace glyphmill
