#pragma once
// The command line of glyphmill-cli parsed into the shared conversion options
// and the list of files to write.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/AsmSource.h"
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
  std::string runPrg, png, petmate, seq, asmFile;
  int scale = 1;
  bool scaleGiven = false;
  AsmDialect asmDialect = AsmDialect::Acme;
  bool asmDialectGiven = false;
  std::optional<int> border;  // nullopt: the background
};

struct CliHelp {};

struct CliUsageError {
  std::string reason;
};

std::variant<CliRequest, CliHelp, CliUsageError> ParseCommandLine(
    const std::vector<std::string>& arguments);

extern const char* const kCliHelp;

}  // namespace glyphmill
