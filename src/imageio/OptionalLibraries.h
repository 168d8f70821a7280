#pragma once
// The libraries only some inputs need, loaded the first time such an input
// comes rather than when the program starts: libheif (HEIC and AVIF photos,
// with its HEVC and AV1 decoders) and the FFmpeg libraries (videos, with
// every codec Debian builds in) are most of what a start would otherwise
// load, and most pictures need neither. Each is loaded once for the whole
// program (threads may ask at the same time) and kept; when one is missing
// or lacks a function, what needs it says which package to install, and
// every other input still works.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}
#include <libheif/heif.h>

#include <span>

#include "base/Error.h"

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

// The functions the video reader calls, named as in FFmpeg with av_ and
// sws_ left out, avcodec_ and avformat_ shortened to codec_ and format_.
struct FfmpegLibrary {
  // libavutil
  decltype(&av_log_set_level) log_set_level;
  decltype(&av_strerror) strerror;
  decltype(&av_dict_set) dict_set;
  decltype(&av_dict_set_int) dict_set_int;
  decltype(&av_dict_free) dict_free;
  decltype(&av_rescale_q) rescale_q;
  decltype(&av_frame_alloc) frame_alloc;
  decltype(&av_frame_free) frame_free;
  decltype(&av_frame_unref) frame_unref;
  // libavcodec
  decltype(&av_packet_alloc) packet_alloc;
  decltype(&av_packet_free) packet_free;
  decltype(&av_packet_unref) packet_unref;
  decltype(&avcodec_alloc_context3) codec_alloc_context3;
  decltype(&avcodec_free_context) codec_free_context;
  decltype(&avcodec_parameters_to_context) codec_parameters_to_context;
  decltype(&avcodec_open2) codec_open2;
  decltype(&avcodec_send_packet) codec_send_packet;
  decltype(&avcodec_receive_frame) codec_receive_frame;
  // libavformat
  decltype(&avformat_open_input) format_open_input;
  decltype(&avformat_find_stream_info) format_find_stream_info;
  decltype(&avformat_close_input) format_close_input;
  decltype(&av_find_best_stream) find_best_stream;
  decltype(&av_guess_frame_rate) guess_frame_rate;
  decltype(&av_stream_get_side_data) stream_get_side_data;
  decltype(&av_seek_frame) seek_frame;
  decltype(&av_read_frame) read_frame;
  // libswscale
  decltype(&sws_getCachedContext) getCachedContext;
  decltype(&sws_setColorspaceDetails) setColorspaceDetails;
  decltype(&sws_getCoefficients) getCoefficients;
  decltype(&sws_scale) scale;
  decltype(&sws_freeContext) freeContext;
};

// A library as it is installed: its file name for the loader, what it is
// called for the user, and the Debian package that brings it.
struct LibraryName {
  const char* soname;
  const char* name;
  const char* package;
};
// The names the program looks for (one per build: LibraryNames.cpp).
std::span<const LibraryName> HeifLibraryNames();
std::span<const LibraryName> FfmpegLibraryNames();

// The loaded library, or "this kind of file needs libavformat (install
// the package libavformat59)".
Result<const HeifLibrary*> Heif();
Result<const FfmpegLibrary*> Ffmpeg();

}  // namespace glyphmill
