/*
 * Allocates pixels by size, from the heap or by mapping, and ties each block to a shared_ptr whose
 * deleter matches its origin. Copies of a buffer and the pictures made from it share one block,
 * freed with the last of them.
 */
#include "imageio/PixelBuffer.h"

#include <sys/mman.h>

#include <new>

namespace glyphmill {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

std::optional<PixelBuffer> PixelBuffer::Make(int width, int height, int rowMultiple) {
  if (width <= 0 || height <= 0 || rowMultiple <= 0) {
    return std::nullopt;
  }
  // Rounds up in whole pixels: width 13 with a multiple of 8 gives (13 + 7) / 8 * 8 = 16.
  const std::ptrdiff_t stride = (width + rowMultiple - 1) / rowMultiple * rowMultiple;
  const std::size_t rows = static_cast<std::size_t>(height) + (rowMultiple > 1 ? 1 : 0);
  const std::size_t count = static_cast<std::size_t>(stride) * rows;
  const std::size_t bytes = count * sizeof(std::uint32_t);
  if (bytes < kHugePage) {
    std::uint32_t* pixels = new (std::nothrow) std::uint32_t[count];
    if (pixels == nullptr) {
      return std::nullopt;
    }
    // The array deleter is named because a shared_ptr to a single element would otherwise call
    // plain delete on new[] memory.
    return PixelBuffer(
        width, height, stride,
        std::shared_ptr<std::uint32_t>(pixels, std::default_delete<std::uint32_t[]>()));
  }
  // Whole huge pages, so 3 MB maps 4 MB; the deleter keeps this length because munmap must be told
  // it.
  const std::size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* address =
      ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (address == MAP_FAILED) {
    return std::nullopt;
  }
  ::madvise(address, length, MADV_HUGEPAGE);  // a hint; without it the pages are small
  return PixelBuffer(width, height, stride,
                     std::shared_ptr<std::uint32_t>(
                         static_cast<std::uint32_t*>(address),
                         [length](std::uint32_t* pixels) { ::munmap(pixels, length); }));
}

SourcePicture PixelBuffer::Picture() const {
  SourcePicture picture;
  picture.width = width_;
  picture.height = height_;
  picture.pixels = pixels_.get();
  picture.stride = stride_;
  picture.owner = pixels_;
  return picture;
}

}  // namespace glyphmill
