/*
 * Opens libheif at run time and fills a table of function pointers from it. The first request does
 * the loading, and later ones get the same table or the same nullptr. It is all or nothing: one
 * absent symbol discards the whole table, so callers test a single pointer and not each function.
 */
#include "imageio/HeifLibrary.h"

#include <dlfcn.h>

#include <optional>

namespace glyphmill {
namespace {

// The pointer's type comes from the table's field, not from the library, so the compiler cannot
// notice a name paired with the wrong field.
template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

std::optional<HeifLibrary> Load() {
  // Kept loaded for the rest of the program's life.
  void* library = ::dlopen(GLYPHMILL_LIBHEIF_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    return std::nullopt;
  }
  HeifLibrary heif{};
  // The chain stops at the first symbol not found. A function added to the struct needs a line
  // here too, or its pointer stays null in a table that counts as complete.
  const bool complete =
      Find(library, "heif_check_filetype", heif.check_filetype) &&
      Find(library, "heif_context_alloc", heif.context_alloc) &&
      Find(library, "heif_context_free", heif.context_free) &&
      Find(library, "heif_context_set_maximum_image_size_limit",
           heif.context_set_maximum_image_size_limit) &&
      Find(library, "heif_context_read_from_memory_without_copy",
           heif.context_read_from_memory_without_copy) &&
      Find(library, "heif_context_get_primary_image_handle",
           heif.context_get_primary_image_handle) &&
      Find(library, "heif_image_handle_release", heif.image_handle_release) &&
      Find(library, "heif_image_handle_get_width", heif.image_handle_get_width) &&
      Find(library, "heif_image_handle_get_height", heif.image_handle_get_height) &&
      Find(library, "heif_image_handle_get_raw_color_profile_size",
           heif.image_handle_get_raw_color_profile_size) &&
      Find(library, "heif_image_handle_get_raw_color_profile",
           heif.image_handle_get_raw_color_profile) &&
      Find(library, "heif_decoding_options_alloc", heif.decoding_options_alloc) &&
      Find(library, "heif_decoding_options_free", heif.decoding_options_free) &&
      Find(library, "heif_decode_image", heif.decode_image) &&
      Find(library, "heif_image_release", heif.image_release) &&
      Find(library, "heif_image_get_plane_readonly", heif.image_get_plane_readonly) &&
      Find(library, "heif_image_get_width", heif.image_get_width) &&
      Find(library, "heif_image_get_height", heif.image_get_height);
  if (!complete) {
    ::dlclose(library);
    // The pointers found so far are dropped with the local table, so none outlives the closed
    // library.
    return std::nullopt;
  }
  return heif;
}

}  // namespace

// A failed load is remembered as well: a libheif installed while the program runs is not noticed
// until the next start.
const HeifLibrary* Heif() {
  // Set once, on first use, and only read after that.
  static const std::optional<HeifLibrary> kLoaded = Load();
  return kLoaded ? &*kLoaded : nullptr;
}

}  // namespace glyphmill
