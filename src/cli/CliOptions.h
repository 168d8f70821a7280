#pragma once
// The command line of glyphmill-cli parsed into the shared conversion options,
// the pictures to read and the files to write: either named one by one for a
// single picture, or as kinds written into an output folder for a batch.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/AsmSource.h"
#include "core/Pipeline.h"
#include "imageio/ImageDecoder.h"

namespace glyphmill {

// The files a conversion can write, in the order they are written.
enum class OutputKind {
  InputBmp,
  WorkBmp,
  Prg,
  Bmp,
  CSource,
  RunPrg,
  Png,
  Petmate,
  Seq,
  Asm,
};

// The option (without "--") and the --formats name of each kind.
const char* OutputKindName(OutputKind kind);

struct NamedOutput {
  OutputKind kind;
  std::string file;
};

struct CliRequest {
  std::vector<std::string> inputs;  // files, folders, "-" for standard input
  FormatHint format = FormatHint::Any;
  ConversionOptions options;
  bool brightnessGiven = false;
  bool offsetGiven = false;
  bool metricGiven = false;
  bool scalingGiven = false;
  bool autoOrient = true;
  std::string paletteFile;  // empty: a preset
  int scale = 1;
  bool scaleGiven = false;
  AsmDialect asmDialect = AsmDialect::Acme;
  bool asmDialectGiven = false;
  std::optional<int> border;  // nullopt: the background

  // One picture: the files named by the output options, in writing order.
  std::vector<NamedOutput> files;
  // A batch: each picture's files as OUT-DIR/NAME.EXT.
  std::string outDir;
  std::vector<OutputKind> formats;
  bool recursive = false;
  bool skipExisting = false;

  int jobs = 0;  // 0: as many as the machine has cores
  bool quiet = false;
  bool json = false;

  bool Batch() const { return !outDir.empty(); }
  bool Writes(OutputKind kind) const;
};

struct CliHelp {
  std::string text;
};

struct CliUsageError {
  std::string reason;
};

std::variant<CliRequest, CliHelp, CliUsageError> ParseCommandLine(
    const std::vector<std::string>& arguments);

}  // namespace glyphmill
