/*
 * Turns an error kind and its detail into the single line of text shown to the user.
 */
#include "base/Error.h"

#include "base/OneLine.h"

namespace glyphmill {

// Cleaned once here, so Detail() and Text() both stay on one line: "bad\r\nmarker" is kept as "bad
// marker".
Error::Error(ErrorKind kind, std::string detail) : kind_(kind), detail_(OneLine(detail)) {}

std::string Error::Text() const {
  const auto with = [this](const char* what) {
    return detail_.empty() ? std::string(what) : std::string(what) + ": " + detail_;
  };
  switch (kind_) {
    case ErrorKind::CannotOpen:
      return with("cannot open");
    case ErrorKind::NotAPicture:
      return with("not a picture");
    case ErrorKind::DamagedOrTruncated:
      return with("damaged or truncated");
    case ErrorKind::TooLarge:
      return with("too large");
    case ErrorKind::UnsupportedVariant:
      return with("unsupported variant");
    case ErrorKind::CannotReadFolder:
      return with("cannot read folder");
    case ErrorKind::CannotMakeFolder:
      return with("cannot make its folder");
    case ErrorKind::CannotWrite:
      // Never empty, because DeliverStandardOutput takes an empty reason to mean the write
      // succeeded.
      return detail_.empty() ? std::string("cannot write") : detail_;
    case ErrorKind::WriteProtected:
      // Any detail is left out here but stays readable through Detail().
      return "write-protected";
    case ErrorKind::Cancelled:
      return "cancelled";
    case ErrorKind::NeedsLibrary:
      return "this kind of file needs " + detail_;
    case ErrorKind::BadValue:
      return detail_;
  }
  // Reached only by a value outside the enumerators, as every case returns.
  return detail_;
}

}  // namespace glyphmill
