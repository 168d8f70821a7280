#pragma once
// libtiff (under QtGui's TIFF reader) prints its warnings and errors to
// standard error itself, raw. While a TiffMessages lives on a thread, what
// libtiff says on that thread is collected in it instead, for the decode to
// report in the program's own words.

#include <string>
#include <vector>

namespace glyphmill {

class TiffMessages {
 public:
  TiffMessages();
  ~TiffMessages();
  TiffMessages(const TiffMessages&) = delete;
  TiffMessages& operator=(const TiffMessages&) = delete;

  std::vector<std::string> warnings;  // each once, in order
  std::string error;                  // the last error, if any
};

}  // namespace glyphmill
