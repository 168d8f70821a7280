#include "imageio/AnimationDecoder.h"

#include <QBuffer>
#include <QImageReader>
#include <new>

#include "imageio/PictureStructure.h"
#include "imageio/VideoDecoder.h"
#include "io/ReadFile.h"

namespace glyphmill {
namespace {

// The reader of an animated format, or nothing for a still picture.
QByteArray AnimatedFormat(const QByteArray& bytes) {
  if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) {
    return "gif";
  }
  if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") {
    return "webp";
  }
  return {};
}

}  // namespace

Result<AnimationSummary> DecodeAnimationBytes(std::span<const std::uint8_t> file, FormatHint hint,
                                              const DecodeOptions& options,
                                              const ClipReading& reading,
                                              const std::function<void(DecodedFrame)>& take,
                                              const std::string& name) {
  const int maxFrames = reading.maxFrames;
  try {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()),
                                                     static_cast<qsizetype>(file.size()));
    const QByteArray format = AnimatedFormat(bytes);
    if (!format.isEmpty()) {
      QBuffer buffer;
      buffer.setData(bytes);
      buffer.open(QIODevice::ReadOnly);
      QImageReader reader(&buffer, format);
      reader.setAllocationLimit(kDecodeAllocationLimitMb);
      if (reader.supportsAnimation() && reader.imageCount() != 1) {
        const StructureVerdict structure = CheckStructure(file);
        if (!structure.Fine()) {
          return *structure.refusal;
        }
        AnimationSummary summary;
        if (!structure.warning.empty()) {
          summary.warnings.push_back(structure.warning);
        }
        QImage image;
        while (reader.canRead()) {
          if (summary.frames == maxFrames) {
            summary.more = true;
            break;
          }
          if (!reader.read(&image)) {
            if (summary.frames > 0 && reader.error() != QImageReader::InvalidDataError) {
              break;  // past the last frame
            }
            return Error(
                summary.frames == 0 ? ErrorKind::NotAPicture : ErrorKind::DamagedOrTruncated,
                reader.errorString().toStdString());
          }
          const int delay = std::max(0, reader.nextImageDelay());
          Result<SourcePicture> picture = SourceOfImage(image, image.size(), bytes);
          if (!picture) {
            return picture.Failure();
          }
          take(DecodedFrame{*picture, delay});
          ++summary.frames;
        }
        if (summary.frames > 0) {
          return summary;
        }
      }
    }
    // A still picture: one frame.
    if (maxFrames < 1) {
      return AnimationSummary{0, true, {}};
    }
    Result<DecodedPicture> still = DecodePictureBytes(file, hint, options, name);
    if (!still) {
      return still.Failure();
    }
    take(DecodedFrame{still->picture, 0});
    return AnimationSummary{1, false, still->warnings};
  } catch (const std::bad_alloc&) {
    return Error(ErrorKind::TooLarge, "out of memory");
  }
}

bool IsVideoFile(const std::filesystem::path& path) {
  const Result<std::vector<std::uint8_t>> start = ReadFileStart(path, 16);
  return start && LooksLikeVideo(*start);
}

Result<AnimationSummary> DecodeAnimationFile(const std::filesystem::path& path, FormatHint hint,
                                             const DecodeOptions& options,
                                             const ClipReading& reading,
                                             const std::function<void(DecodedFrame)>& take) {
  if (path != "-" && IsVideoFile(path)) {
    return DecodeVideoFile(path, reading, take);
  }
  const Result<std::vector<std::uint8_t>> bytes =
      ReadWholeFile(path, static_cast<std::size_t>(kMaxInputBytes));
  if (!bytes) {
    return bytes.Failure();
  }
  return DecodeAnimationBytes(*bytes, hint, options, reading, take, path.filename().string());
}

}  // namespace glyphmill
