#pragma once
// What the image libraries say while they read a picture: QtGui's readers
// log it (libjpeg's "premature end of data segment" for a JPEG cut short
// and mended with an end marker, which then decodes half grey), and libtiff
// prints its warnings and errors to standard error itself, raw. While a
// ReaderMessages lives on a thread, what is said on that thread is collected
// in it instead, for the decode to judge and report in the program's words.

#include <string>
#include <vector>

namespace glyphmill {

class ReaderMessages {
 public:
  // `tiff`: the bytes may be read by libtiff (they start as a TIFF does);
  // only then is libtiff loaded to hear what it says.
  explicit ReaderMessages(bool tiff);
  ~ReaderMessages();
  ReaderMessages(const ReaderMessages&) = delete;
  ReaderMessages& operator=(const ReaderMessages&) = delete;

  // What QtGui said meanwhile: its image readers (the JPEG reader passes on
  // libjpeg's warnings) and its pictures ("out of memory").
  std::vector<std::string> reader;
  // libtiff's warnings, each once, in order, and its last error.
  std::vector<std::string> tiffWarnings;
  std::string tiffError;

 private:
  ReaderMessages* outer_;
};

}  // namespace glyphmill
