/*
 * Steps through an animated file with one QImageReader and hands each frame, converted to a
 * SourcePicture, to the callback before the next is read. Frames already handed over are not taken
 * back when a later one fails. The plugins are made known before a reader is built, since the
 * reader finds its handler among them.
 */
#include "imageio/qt/QtAnimationReader.h"

#include <QBuffer>
#include <QImageReader>
#include <new>

#include "imageio/PictureStructure.h"
#include "imageio/qt/ImagePlugins.h"
#include "imageio/qt/QtPictureReader.h"

namespace glyphmill {

Result<std::optional<AnimationSummary>> ReadAnimationWithQt(
    std::span<const std::uint8_t> file, const char* format, const ClipReading& reading,
    const std::function<void(DecodedFrame)>& take) {
  try {
    // Borrowed, not copied: the caller's bytes must stay in place until the reader is done.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()),
                                                     static_cast<qsizetype>(file.size()));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    NeedImagePlugins();
    QImageReader reader(&buffer, format);
    reader.setAllocationLimit(kDecodeAllocationLimitMb);
    // A count of 0 means the reader cannot tell, so the loop finds out.
    if (!reader.supportsAnimation() || reader.imageCount() == 1) {
      return std::optional<AnimationSummary>();
    }
    const StructureVerdict structure = CheckStructure(file);
    if (!structure.Fine()) {
      return *structure.refusal;
    }
    AnimationSummary summary;
    if (!structure.warning.empty()) {
      summary.warnings.push_back(structure.warning);
    }
    QImage image;
    while (reader.canRead() && !reading.Stopped()) {
      // Tested before reading: with a limit of 2 and three frames, two are taken and the third
      // only sets `more`.
      if (summary.frames == reading.maxFrames) {
        summary.more = true;
        break;
      }
      if (!reader.read(&image)) {
        // A first frame that fails is an error whatever the reason; later, only invalid data is.
        if (summary.frames > 0 && reader.error() != QImageReader::InvalidDataError) {
          break;  // past the last frame
        }
        return Error(summary.frames == 0 ? ErrorKind::NotAPicture : ErrorKind::DamagedOrTruncated,
                     reader.errorString().toStdString());
      }
      // As browsers show them: a frame of 10 ms or less (0 often means
      // "as fast as you can") stays 100 ms, in GIF and WebP alike.
      const int delay = reader.nextImageDelay() <= 10 ? 100 : reader.nextImageDelay();
      Result<SourcePicture> picture = SourceOfImage(image, image.size(), file);
      if (!picture) {
        return picture.Failure();
      }
      take(DecodedFrame{*picture, delay});
      ++summary.frames;
    }
    // Also reached when the reading was stopped before its first frame.
    if (summary.frames == 0) {
      return std::optional<AnimationSummary>();
    }
    return std::optional<AnimationSummary>(std::move(summary));
  } catch (const std::bad_alloc&) {
    return TooLargeError("out of memory");
  }
}

int CountFramesWithQt(const std::filesystem::path& file, const char* format) {
  NeedImagePlugins();
  QImageReader reader(QString::fromStdString(file.string()), format);
  return std::max(reader.imageCount(), 0);
}

}  // namespace glyphmill
