/*
 * Decodes picture files held in memory with two libraries, libheif through a table of function
 * pointers and stb_image by direct calls. Both decoders learn the picture's size before decoding
 * and refuse one beyond the caller's limits or kMaxPixels, then pass the library's RGBA rows
 * through one shared conversion. Failures are sorted into kinds, so that a picture that is too
 * large, damaged or of an unsupported variant can be told apart. The TGA test stands apart from
 * both and only inspects bytes.
 */
#include "imageio/qt/ReadersBeyondQt.h"

#include <stb_image.h>

#include <QColorSpace>
#include <cstring>
#include <memory>

#include "imageio/OptionalLibraries.h"

namespace glyphmill {
namespace {

// The interleaved RGBA rows of a decoded picture as an ARGB32 QImage.
QImage FromRgba(const std::uint8_t* rows, int width, int height, std::ptrdiff_t stride) {
  // The image is null when its memory cannot be had; it goes back as it is, and both callers turn
  // it into "out of memory".
  QImage image(width, height, QImage::Format_ARGB32);
  if (image.isNull()) {
    return image;
  }
  for (int y = 0; y < height; ++y) {
    // Rows are found by stride, not by width * 4, because a library may pad them.
    const std::uint8_t* in = rows + y * stride;
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x, in += 4) {
      // qRgba packs one pixel as 0xAARRGGBB: the bytes 10 20 30 FF (hex) become 0xFF102030.
      out[x] = qRgba(in[0], in[1], in[2], in[3]);
    }
  }
  return image;
}

}  // namespace

Result<QImage> ReadHeif(const HeifLibrary& library, const QByteArray& bytes, bool autoOrient,
                        int maxWidth, int maxHeight) {
  const HeifLibrary* heif = &library;
  std::unique_ptr<heif_context, decltype(heif->context_free)> context(heif->context_alloc(),
                                                                      heif->context_free);
  if (!context) {
    return Error(ErrorKind::TooLarge, "out of memory");
  }
  // libheif takes a single number here, so it gets the larger limit; each side is held to its own
  // limit once the handle is known.
  heif->context_set_maximum_image_size_limit(context.get(), std::max(maxWidth, maxHeight));
  // libheif reads from the caller's buffer itself, so `bytes` must stay unchanged until the
  // context is released on return.
  heif_error error = heif->context_read_from_memory_without_copy(
      context.get(), bytes.constData(), static_cast<std::size_t>(bytes.size()), nullptr);
  if (error.code != heif_error_Ok) {
    // A refusal over memory or a limit says nothing against the file, so it is kept apart from
    // damage.
    if (error.code == heif_error_Memory_allocation_error ||
        error.subcode == heif_suberror_Security_limit_exceeded) {
      return Error(ErrorKind::TooLarge, error.message);
    }
    return Error(ErrorKind::DamagedOrTruncated, error.message);
  }
  heif_image_handle* rawHandle = nullptr;
  error = heif->context_get_primary_image_handle(context.get(), &rawHandle);
  std::unique_ptr<heif_image_handle, decltype(heif->image_handle_release)> handle(
      rawHandle, heif->image_handle_release);
  if (error.code != heif_error_Ok) {
    return Error(ErrorKind::DamagedOrTruncated, error.message);
  }
  const int width = heif->image_handle_get_width(handle.get());
  const int height = heif->image_handle_get_height(handle.get());
  // The product is taken in 64 bits: 65536 x 65536 would overflow an int.
  if (width > maxWidth || height > maxHeight || std::int64_t{width} * height > kMaxPixels) {
    return Error(ErrorKind::TooLarge,
                 std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
  std::unique_ptr<heif_decoding_options, decltype(heif->decoding_options_free)> options(
      heif->decoding_options_alloc(), heif->decoding_options_free);
  options->ignore_transformations = autoOrient ? 0 : 1;
  heif_image* rawImage = nullptr;
  error = heif->decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                             heif_chroma_interleaved_RGBA, options.get());
  std::unique_ptr<heif_image, decltype(heif->image_release)> image(rawImage, heif->image_release);
  if (error.code != heif_error_Ok) {
    if (error.code == heif_error_Unsupported_feature ||
        error.code == heif_error_Unsupported_filetype) {
      return Error(ErrorKind::UnsupportedVariant, error.message);
    }
    return Error(ErrorKind::DamagedOrTruncated, error.message);
  }
  int stride = 0;
  const std::uint8_t* rows =
      heif->image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  if (rows == nullptr) {
    return Error(ErrorKind::UnsupportedVariant, "no interleaved picture");
  }
  // The size is asked of the decoded image, as its sides can differ from the handle's when
  // transformations are ignored.
  QImage decoded = FromRgba(rows, heif->image_get_width(image.get(), heif_channel_interleaved),
                            heif->image_get_height(image.get(), heif_channel_interleaved), stride);
  // An ICC profile (a photo in Display P3, say) is honoured.
  const std::size_t profileSize = heif->image_handle_get_raw_color_profile_size(handle.get());
  if (profileSize > 0 && !decoded.isNull()) {
    QByteArray profile(static_cast<qsizetype>(profileSize), '\0');
    if (heif->image_handle_get_raw_color_profile(handle.get(), profile.data()).code ==
        heif_error_Ok) {
      // This only tags the image, its pixel values stay as decoded. A profile that cannot be read
      // is no failure: the picture is returned untagged.
      decoded.setColorSpace(QColorSpace::fromIccProfile(profile));
    }
  }
  if (decoded.isNull()) {
    return Error(ErrorKind::TooLarge, "out of memory");
  }
  return decoded;
}

bool LooksLikeTga(std::span<const std::uint8_t> bytes) {
  constexpr char kFooter[] = "TRUEVISION-XFILE.";
  // The array's closing zero is compared too: 17 characters and the zero make the 18 bytes at the
  // file's end.
  if (bytes.size() >= 26 &&
      std::memcmp(bytes.data() + bytes.size() - 18, kFooter, sizeof(kFooter)) == 0) {
    return true;
  }
  // Without the footer of version 2: a header no other format would have.
  if (bytes.size() < 18) {
    return false;
  }
  const std::uint8_t mapType = bytes[1];
  const std::uint8_t type = bytes[2];
  const std::uint8_t depth = bytes[16];
  const bool knownType =
      type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
  const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
  // Low byte first: 0x40 0x01 gives 64 + 256 = 320.
  const int width = bytes[12] | (bytes[13] << 8);
  const int height = bytes[14] | (bytes[15] << 8);
  return mapType <= 1 && knownType && knownDepth && width > 0 && height > 0 &&
         (bytes[17] & 0xC0) == 0;
}

Result<QImage> ReadWithStb(const QByteArray& bytes, int maxWidth, int maxHeight) {
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.constData());
  // stb_image takes an int length, so a longer file is cut to what an int can hold.
  const int length = static_cast<int>(std::min<qsizetype>(bytes.size(), 0x7FFFFFFF));
  int width = 0, height = 0, channels = 0;
  if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0) {
    return Error(ErrorKind::NotAPicture);
  }
  if (width > maxWidth || height > maxHeight || std::int64_t{width} * height > kMaxPixels) {
    return Error(ErrorKind::TooLarge,
                 std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
  // The 4 asks for RGBA whatever the file stores, hence the stride of width * 4 below; `channels`
  // still receives the file's own count.
  std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
      stbi_load_from_memory(data, length, &width, &height, &channels, 4), stbi_image_free);
  if (!pixels) {
    return Error(ErrorKind::DamagedOrTruncated, stbi_failure_reason());
  }
  QImage decoded = FromRgba(pixels.get(), width, height, std::ptrdiff_t{width} * 4);
  if (decoded.isNull()) {
    return Error(ErrorKind::TooLarge, "out of memory");
  }
  return decoded;
}

}  // namespace glyphmill
