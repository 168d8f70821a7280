#include "cli/Cli.h"

#include <sys/stat.h>

#include <QString>
#include <filesystem>
#include <optional>

#include "cli/CliOptions.h"
#include "core/Bmp.h"
#include "core/PaletteFile.h"
#include "core/PetmateFile.h"
#include "core/RunnablePrg.h"
#include "core/SeqFile.h"
#include "imageio/PngFile.h"

namespace glyphmill {
namespace {

constexpr const char* kLoadPictureError = "Can't load selected picture!";
constexpr const char* kLoadPaletteError = "Can't load selected palette!";
constexpr const char* kSaveError = "Can't save picture!";
constexpr const char* kExportError = "Can't export picture!";

int Fail(std::ostream& err, const char* message, const std::string& path,
         const std::string& reason = {}) {
  err << message << " (" << path << (reason.empty() ? "" : ": " + reason) << ")\n";
  return kExitFileError;
}

// What a name stands for, so that two names of one file are found out:
// the standard output, an existing file (device and inode), or a new path.
std::string Identity(const std::string& name) {
  if (name == "-" || name == "/dev/stdout") {
    return "standard output";
  }
  struct stat status {};
  if (::stat(name.c_str(), &status) == 0) {
    return "file " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
  }
  std::error_code error;
  const auto path =
      std::filesystem::weakly_canonical(std::filesystem::absolute(name, error), error);
  return "path " + (error ? name : path.string());
}

// Two outputs naming the same file would leave only the last; an output
// naming the input would overwrite the picture being read.
std::optional<std::string> OutputClash(const CliRequest& request) {
  const std::vector<std::pair<const char*, std::string>> outputs = {
      {"--input-bmp", request.inputBmp},
      {"--work-bmp", request.workBmp},
      {"--prg", request.prg},
      {"--run-prg", request.runPrg},
      {"--bmp", request.bmp},
      {"--png", request.png},
      {"--petmate", request.petmate},
      {"--seq", request.seq},
      {"--asm", request.asmFile},
      {"--export", request.exportC}};
  std::vector<std::pair<const char*, std::string>> named;
  for (const auto& [option, name] : outputs) {
    if (!name.empty()) {
      named.push_back({option, name});
    }
  }
  const bool fromStandardInput = request.input == "-";
  const std::string input = fromStandardInput ? std::string() : Identity(request.input);
  for (std::size_t i = 0; i < named.size(); ++i) {
    const std::string identity = Identity(named[i].second);
    if (!fromStandardInput && identity == input) {
      return std::string(named[i].first) + " names the input picture '" + request.input + "'";
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (Identity(named[j].second) == identity) {
        return std::string(named[j].first) + " and " + named[i].first + " name the same file ('" +
               named[i].second + "')";
      }
    }
  }
  return std::nullopt;
}

}  // namespace

int RunCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const auto parsed = ParseCommandLine(arguments);
  if (std::holds_alternative<CliHelp>(parsed)) {
    out << kCliHelp;
    return kExitOk;
  }
  if (const auto* usage = std::get_if<CliUsageError>(&parsed)) {
    err << "glyphmill-cli: " << usage->reason << "\nTry 'glyphmill-cli --help'.\n";
    return kExitUsage;
  }
  CliRequest request = std::get<CliRequest>(parsed);
  if (const auto clash = OutputClash(request)) {
    err << "glyphmill-cli: " << *clash << "\nTry 'glyphmill-cli --help'.\n";
    return kExitUsage;
  }

  if (!request.paletteFile.empty()) {
    const auto palette = LoadPaletteFile(request.paletteFile);
    if (!palette) {
      return Fail(err, kLoadPaletteError, request.paletteFile,
                  "cannot be read, or holds fewer than 64 bytes");
    }
    request.options.palette = *palette;
  }
  // A smooth placement averages the picture down to at most 320 x 200, so a
  // large JPEG may be decoded at a fraction of its size.
  const bool averaged =
      request.options.scaling == Scaling::Smooth && request.options.fit != FitMode::Original;
  DecodeOptions decoding;
  decoding.autoOrient = request.autoOrient;
  if (averaged) {
    decoding.atLeast = QSize(kScreenWidth, kScreenHeight);
  }
  // The name's bytes as they are: a name that is not valid UTF-8 still opens.
  const DecodeResult decoded = DecodePictureFile(request.input, request.format, decoding);
  if (!decoded.picture) {
    return Fail(err, kLoadPictureError, request.input, decoded.reason);
  }
  PipelineResult result = RunPipeline(*decoded.picture, request.options);

  std::string reason;
  if (!request.inputBmp.empty() && !SaveBmp(request.inputBmp, result.input, &reason)) {
    return Fail(err, kSaveError, request.inputBmp, reason);
  }
  if (!request.workBmp.empty() && !SaveBmp(request.workBmp, result.processed.work, &reason)) {
    return Fail(err, kSaveError, request.workBmp, reason);
  }
  if (!request.prg.empty() && !result.model.SavePrg(request.prg, &reason)) {
    return Fail(err, kSaveError, request.prg, reason);
  }
  if (!request.bmp.empty() && !SaveBmp(request.bmp, result.output, &reason)) {
    return Fail(err, kSaveError, request.bmp, reason);
  }
  if (!request.exportC.empty() && !result.model.ExportPetscii(request.exportC, &reason)) {
    return Fail(err, kExportError, request.exportC, reason);
  }
  const int border = request.border.value_or(result.background);
  if (!request.runPrg.empty() && !SaveRunnablePrg(request.runPrg, result.model, border, &reason)) {
    return Fail(err, kSaveError, request.runPrg, reason);
  }
  if (!request.png.empty() && !SavePng(request.png, result.output, request.scale, &reason)) {
    return Fail(err, kSaveError, request.png, reason);
  }
  if (!request.petmate.empty() && !SavePetmate(request.petmate, result.model, border, &reason)) {
    return Fail(err, kExportError, request.petmate, reason);
  }
  if (!request.seq.empty() && !SaveSeq(request.seq, result.model, &reason)) {
    return Fail(err, kExportError, request.seq, reason);
  }
  if (!request.asmFile.empty() &&
      !SaveAsmSource(request.asmFile, result.model, border, request.asmDialect, &reason)) {
    return Fail(err, kExportError, request.asmFile, reason);
  }
  return kExitOk;
}

}  // namespace glyphmill
