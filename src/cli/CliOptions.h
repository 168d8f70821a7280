#pragma once
// The command line of glyphmill-cli parsed into the shared conversion options
// and the list of files to write.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/Pipeline.h"
#include "imageio/ImageDecoder.h"

namespace glyphmill {

struct CliRequest {
  std::string input;
  FormatHint format = FormatHint::Any;
  ConversionOptions options;
  bool brightnessGiven = false;
  bool offsetGiven = false;
  bool metricGiven = false;
  bool scalingGiven = false;
  bool autoOrient = true;
  std::string paletteFile;  // empty: a preset
  std::string prg, bmp, exportC, workBmp, inputBmp;
};

struct CliHelp {};

struct CliUsageError {
  std::string reason;
};

std::variant<CliRequest, CliHelp, CliUsageError> ParseCommandLine(
    const std::vector<std::string>& arguments);

extern const char* const kCliHelp;

}  // namespace glyphmill
