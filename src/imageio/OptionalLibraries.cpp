/*
 * Loads shared libraries at run time and hands out tables of function pointers into them. The
 * first call of Heif or Ffmpeg opens the libraries its name list gives, fills a table by symbol
 * name and keeps the table or the error in a function-local static; later calls answer from that
 * same result. A table is handed out only when every library opened and every lookup succeeded, so
 * callers need not test single pointers.
 */
#include "imageio/OptionalLibraries.h"

#include <dlfcn.h>

#include <string>
#include <vector>

namespace glyphmill {
namespace {

// The libraries opened, kept for the rest of the program's life, and where
// the functions are looked up.
class Opened {
 public:
  // Every library of the list, or the error naming the first missing.
  static Result<Opened> All(std::span<const LibraryName> names) {
    Opened opened;
    for (const LibraryName& name : names) {
      // RTLD_NOW resolves the library's undefined functions here, so one that cannot be satisfied
      // fails the load instead of a later call. RTLD_LOCAL keeps its symbols out of the global
      // scope, which is why Find searches through the handles.
      void* library = ::dlopen(name.soname, RTLD_NOW | RTLD_LOCAL);
      if (library == nullptr) {
        return Missing(name);
      }
      opened.libraries_.push_back(library);
    }
    return opened;
  }

  // Sets `function` to the symbol of that name in any of the libraries;
  // false when none has it.
  template <typename Function>
  bool Find(const char* name, Function& function) {
    // The handles are tried in list order and the first hit wins, so the caller need not say which
    // library has the function.
    for (void* library : libraries_) {
      if (void* symbol = ::dlsym(library, name)) {
        // The pointer takes the type of the table's field, and nothing checks that the name fits
        // it: a new entry must pair the field with the function its decltype was taken from.
        function = reinterpret_cast<Function>(symbol);
        return true;
      }
    }
    // One miss stays recorded whatever is found later, so the loaders can ignore each return value
    // and ask Complete once at the end.
    found_ = false;
    return false;
  }
  bool Complete() const { return found_; }

  // Serves both for a library that does not open and for one that lacks a function, giving text
  // such as "libavformat (install the package libavformat59)".
  static Error Missing(const LibraryName& name) {
    return Error(ErrorKind::NeedsLibrary,
                 std::string(name.name) + " (install the package " + name.package + ")");
  }

 private:
  // Never closed, not even when this object goes at the end of a loader: the function pointers
  // copied into the tables point into these libraries.
  std::vector<void*> libraries_;
  bool found_ = true;
};

Result<HeifLibrary> LoadHeif() {
  Result<Opened> opened = Opened::All(HeifLibraryNames());
  if (!opened) {
    return opened.Failure();
  }
  HeifLibrary heif{};
  Opened& o = *opened;
  o.Find("heif_check_filetype", heif.check_filetype);
  o.Find("heif_context_alloc", heif.context_alloc);
  o.Find("heif_context_free", heif.context_free);
  o.Find("heif_context_set_maximum_image_size_limit", heif.context_set_maximum_image_size_limit);
  o.Find("heif_context_read_from_memory_without_copy", heif.context_read_from_memory_without_copy);
  o.Find("heif_context_get_primary_image_handle", heif.context_get_primary_image_handle);
  o.Find("heif_image_handle_release", heif.image_handle_release);
  o.Find("heif_image_handle_get_width", heif.image_handle_get_width);
  o.Find("heif_image_handle_get_height", heif.image_handle_get_height);
  o.Find("heif_image_handle_get_raw_color_profile_size",
         heif.image_handle_get_raw_color_profile_size);
  o.Find("heif_image_handle_get_raw_color_profile", heif.image_handle_get_raw_color_profile);
  o.Find("heif_decoding_options_alloc", heif.decoding_options_alloc);
  o.Find("heif_decoding_options_free", heif.decoding_options_free);
  o.Find("heif_decode_image", heif.decode_image);
  o.Find("heif_image_release", heif.image_release);
  o.Find("heif_image_get_plane_readonly", heif.image_get_plane_readonly);
  o.Find("heif_image_get_width", heif.image_get_width);
  o.Find("heif_image_get_height", heif.image_get_height);
  if (!o.Complete()) {
    return Opened::Missing(HeifLibraryNames().front());
  }
  return heif;
}

Result<FfmpegLibrary> LoadFfmpeg() {
  Result<Opened> opened = Opened::All(FfmpegLibraryNames());
  if (!opened) {
    return opened.Failure();
  }
  FfmpegLibrary av{};
  Opened& o = *opened;
  o.Find("av_log_set_level", av.log_set_level);
  o.Find("av_strerror", av.strerror);
  o.Find("av_dict_set", av.dict_set);
  o.Find("av_dict_set_int", av.dict_set_int);
  o.Find("av_dict_free", av.dict_free);
  o.Find("av_rescale_q", av.rescale_q);
  o.Find("av_frame_alloc", av.frame_alloc);
  o.Find("av_frame_free", av.frame_free);
  o.Find("av_frame_unref", av.frame_unref);
  o.Find("av_packet_alloc", av.packet_alloc);
  o.Find("av_packet_free", av.packet_free);
  o.Find("av_packet_unref", av.packet_unref);
  o.Find("avcodec_alloc_context3", av.codec_alloc_context3);
  o.Find("avcodec_free_context", av.codec_free_context);
  o.Find("avcodec_parameters_to_context", av.codec_parameters_to_context);
  o.Find("avcodec_open2", av.codec_open2);
  o.Find("avcodec_send_packet", av.codec_send_packet);
  o.Find("avcodec_receive_frame", av.codec_receive_frame);
  o.Find("avformat_open_input", av.format_open_input);
  o.Find("avformat_find_stream_info", av.format_find_stream_info);
  o.Find("avformat_close_input", av.format_close_input);
  o.Find("av_find_best_stream", av.find_best_stream);
  o.Find("av_guess_frame_rate", av.guess_frame_rate);
  o.Find("av_stream_get_side_data", av.stream_get_side_data);
  o.Find("av_seek_frame", av.seek_frame);
  o.Find("av_read_frame", av.read_frame);
  o.Find("sws_getCachedContext", av.getCachedContext);
  o.Find("sws_setColorspaceDetails", av.setColorspaceDetails);
  o.Find("sws_getCoefficients", av.getCoefficients);
  o.Find("sws_scale", av.scale);
  o.Find("sws_freeContext", av.freeContext);
  // Checked before the first call through the table, since a failed lookup leaves its field null.
  // The error names the list's first library, whichever one the function was sought in.
  if (!o.Complete()) {
    return Opened::Missing(FfmpegLibraryNames().front());
  }
  // What goes wrong is said in the reader's results, not on the terminal.
  av.log_set_level(AV_LOG_QUIET);
  return av;
}

template <typename Library>
Result<const Library*> Loaded(const Result<Library>& loaded) {
  if (!loaded) {
    return loaded.Failure();
  }
  // The address of the value inside the caller's Result, not of a copy, so the argument must
  // outlive the pointer; both callers pass a static.
  return &*loaded;
}

}  // namespace

Result<const HeifLibrary*> Heif() {
  // Set once, on first use, and only read after that.
  static const Result<HeifLibrary> kLoaded = LoadHeif();
  return Loaded(kLoaded);
}

// Threads that arrive during the first load wait for it to finish. A failure is kept as well, so a
// library installed while the program runs is found only after a restart.
Result<const FfmpegLibrary*> Ffmpeg() {
  static const Result<FfmpegLibrary> kLoaded = LoadFfmpeg();
  return Loaded(kLoaded);
}

}  // namespace glyphmill
