#pragma once
// A decode as the picture tests look at it: the picture (if any), the reason
// when there is none, and the warnings.

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "imageio/ImageDecoder.h"

namespace glyphmill::testing {

struct Decoded {
  std::optional<SourcePicture> picture;
  std::string reason;
  std::vector<std::string> warnings;
};

inline Decoded Look(const Result<DecodedPicture>& result) {
  if (!result) {
    return {std::nullopt, result.Failure().Text(), {}};
  }
  return {result->picture, {}, result->warnings};
}

inline Decoded DecodeBytes(const QByteArray& bytes, FormatHint hint,
                           const DecodeOptions& options = {}, const std::string& name = {}) {
  return Look(DecodePictureBytes({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                  static_cast<std::size_t>(bytes.size())},
                                 hint, options, name));
}

inline Decoded DecodeFile(const std::filesystem::path& path, FormatHint hint,
                          const DecodeOptions& options = {}) {
  return Look(DecodePictureFile(path, hint, options));
}

// The picture of a file named as the window names it, with its JPEG reduced
// when `atLeast` is given.
inline std::optional<SourcePicture> DecodeNamed(const QString& path, FormatHint hint,
                                                std::optional<PictureSize> atLeast = std::nullopt) {
  DecodeOptions options;
  options.atLeast = atLeast;
  return DecodeFile(path.toStdString(), hint, options).picture;
}

}  // namespace glyphmill::testing
