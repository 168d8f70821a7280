/*
 * Places a picture of 2 MB or more in an anonymous memory mapping of its own, which the QImage
 * gives back through a cleanup callback. Smaller or empty pictures, and a mapping that fails, get
 * a QImage that allocates for itself.
 */
#include "imageio/qt/LargeImage.h"

#include <sys/mman.h>

#include <cstdint>

namespace glyphmill {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

struct Mapping {
  void* address;
  std::size_t length;
};

void Unmap(void* info) {
  const auto* mapping = static_cast<Mapping*>(info);
  ::munmap(mapping->address, mapping->length);
  delete mapping;
}

}  // namespace

QImage LargeImage(QSize size, QImage::Format format) {
  const int depth = QImage::toPixelFormat(format).bitsPerPixel();
  // A 1-bit format would make depth / 8 zero below, and so a row of no bytes.
  if (size.isEmpty() || depth % 8 != 0) {
    return QImage(size, format);
  }
  // Rows 32-bit aligned, as QImage keeps them.
  const std::size_t row =
      (static_cast<std::size_t>(size.width()) * (depth / 8) + 3) & ~std::size_t{3};
  const std::size_t bytes = row * static_cast<std::size_t>(size.height());
  if (bytes < kHugePage) {
    return QImage(size, format);
  }
  // Whole huge pages: 3,000,000 bytes become 4,194,304, and Unmap needs this same length.
  const std::size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* address =
      ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (address == MAP_FAILED) {
    return QImage(size, format);
  }
  ::madvise(address, length, MADV_HUGEPAGE);  // a hint; without it the pages are small
  return QImage(static_cast<uchar*>(address), size.width(), size.height(),
                static_cast<qsizetype>(row), format, Unmap, new Mapping{address, length});
}

}  // namespace glyphmill
