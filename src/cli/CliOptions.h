#pragma once
// The command line of glyphmill-cli parsed into the shared conversion options,
// the pictures to read and the files to write: either named one by one for a
// single picture, or as formats written into an output folder for a batch.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/Clip.h"
#include "engine/Pipeline.h"
#include "formats/OutputFormat.h"
#include "imageio/AnimationDecoder.h"
#include "imageio/ImageDecoder.h"

namespace glyphmill {

struct NamedOutput {
  const OutputFormat* format;
  std::string file;
};

struct CliRequest {
  std::vector<std::string> inputs;  // files, folders, "-" for standard input
  FormatHint format = FormatHint::Any;
  ConversionOptions options;  // what the options settle; the choices given are below
  std::optional<Brightness> brightness;
  std::optional<Offsets> offset;
  bool alignOffset = false;  // --offset auto: the offset of 0 to 7 that lines up best
  std::optional<Metric> metric;
  std::optional<Scaling> scaling;
  bool autoOrient = true;
  std::string paletteFile;  // empty: a preset
  std::optional<int> scale;
  std::optional<AsmDialect> asmDialect;
  std::optional<int> border;  // nullopt: the background
  std::optional<std::string> diskName;
  // Best: the glyphs a cell may take ("all", "graphics" or a file listing
  // screen codes, read before any work), less those excluded.
  std::optional<std::string> glyphs;
  GlyphMask excludedCodes;
  bool excludes = false;
  std::string glyphFile;  // settled from `glyphs`: a file to read, or empty

  // One picture: the files named by the output options, in writing order.
  std::vector<NamedOutput> files;
  // A batch: each picture's files as OUT-DIR/NAME.EXT.
  std::string outDir;
  std::vector<const OutputFormat*> formats;
  bool recursive = false;
  bool skipExisting = false;

  // Animated pictures: all frames into the files that hold a clip (the
  // runnable PRG, the Petmate workspace, the GIF), or only the first.
  bool allFrames = true;
  std::optional<int> maxFrames;  // nullopt: as many as the files can hold
  ClipReading clipReading;       // a video's rate and part
  double coherence = kDefaultCoherence;

  int jobs = 0;  // 0: as many as the machine has cores
  bool quiet = false;
  bool json = false;

  // Several inputs with only files that hold every picture (--d64): a
  // batch that writes no file of its own for each picture.
  bool batchFilesOnly = false;

  bool Batch() const { return !outDir.empty() || batchFilesOnly; }
  // A batch's files that hold every picture (a disk of their programs).
  std::vector<NamedOutput> BatchFiles() const;
  bool Writes(const OutputFormat& format) const;
  // Whether an animated picture is converted as a clip.
  bool WantsClip() const;
  // What the files take beyond the screen.
  SaveSettings Settings() const;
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
