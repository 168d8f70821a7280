#pragma once
// libheif, loaded the first time a HEIC or AVIF file comes rather than when
// the program starts: with its HEVC and AV1 decoders it is the largest part
// of what a start would otherwise load, and most pictures are not HEIF.

#include <libheif/heif.h>

namespace glyphmill {

// The functions the HEIF reader calls.
struct HeifLibrary {
  decltype(&heif_check_filetype) check_filetype;
  decltype(&heif_context_alloc) context_alloc;
  decltype(&heif_context_free) context_free;
  decltype(&heif_context_set_maximum_image_size_limit) context_set_maximum_image_size_limit;
  decltype(&heif_context_read_from_memory_without_copy) context_read_from_memory_without_copy;
  decltype(&heif_context_get_primary_image_handle) context_get_primary_image_handle;
  decltype(&heif_image_handle_release) image_handle_release;
  decltype(&heif_image_handle_get_width) image_handle_get_width;
  decltype(&heif_image_handle_get_height) image_handle_get_height;
  decltype(&heif_image_handle_get_raw_color_profile_size) image_handle_get_raw_color_profile_size;
  decltype(&heif_image_handle_get_raw_color_profile) image_handle_get_raw_color_profile;
  decltype(&heif_decoding_options_alloc) decoding_options_alloc;
  decltype(&heif_decoding_options_free) decoding_options_free;
  decltype(&heif_decode_image) decode_image;
  decltype(&heif_image_release) image_release;
  decltype(&heif_image_get_plane_readonly) image_get_plane_readonly;
  decltype(&heif_image_get_width) image_get_width;
  decltype(&heif_image_get_height) image_get_height;
};

// The library, loaded once for the whole program (threads may ask at the
// same time); nullptr when it is not installed or lacks a function.
const HeifLibrary* Heif();

}  // namespace glyphmill
