#pragma once
// The output picture as a PNG file, for sharing: optionally enlarged by a
// whole factor (1-8), each C64 pixel a square of pixels, never blurred.

#include <QByteArray>
#include <filesystem>
#include <string>

#include "core/Picture.h"

namespace glyphmill {

inline constexpr int kMaxPngScale = 8;

QByteArray EncodePng(const Picture& picture, int scale);
bool SavePng(const std::filesystem::path& target, const Picture& picture, int scale,
             std::string* reason = nullptr);

}  // namespace glyphmill
