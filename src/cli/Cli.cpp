#include "cli/Cli.h"

#include <QString>
#include <filesystem>

#include "cli/CliOptions.h"
#include "core/Bmp.h"
#include "core/PaletteFile.h"

namespace glyphmill {
namespace {

constexpr const char* kLoadPictureError = "Can't load selected picture!";
constexpr const char* kLoadPaletteError = "Can't load selected palette!";
constexpr const char* kSaveError = "Can't save picture!";
constexpr const char* kExportError = "Can't export picture!";

int Fail(std::ostream& err, const char* message, const std::string& path) {
  err << message << " (" << path << ")\n";
  return kExitFileError;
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

  if (!request.paletteFile.empty()) {
    const auto palette = LoadPaletteFile(request.paletteFile);
    if (!palette) {
      return Fail(err, kLoadPaletteError, request.paletteFile);
    }
    request.options.palette = *palette;
  }
  // A smooth placement averages the picture down to at most 320 x 200, so a
  // large JPEG may be decoded at a fraction of its size.
  const bool averaged =
      request.options.scaling == Scaling::Smooth && request.options.fit != FitMode::Original;
  const auto source = DecodePicture(
      QString::fromStdString(request.input), request.format,
      averaged ? std::optional<QSize>(QSize(kScreenWidth, kScreenHeight)) : std::nullopt);
  if (!source) {
    return Fail(err, kLoadPictureError, request.input);
  }
  PipelineResult result = RunPipeline(*source, request.options);

  if (!request.inputBmp.empty() && !SaveBmp(request.inputBmp, result.input)) {
    return Fail(err, kSaveError, request.inputBmp);
  }
  if (!request.workBmp.empty() && !SaveBmp(request.workBmp, result.processed.work)) {
    return Fail(err, kSaveError, request.workBmp);
  }
  if (!request.prg.empty() && !result.model.SavePrg(request.prg)) {
    return Fail(err, kSaveError, request.prg);
  }
  if (!request.bmp.empty() && !SaveBmp(request.bmp, result.output)) {
    return Fail(err, kSaveError, request.bmp);
  }
  if (!request.exportC.empty() && !result.model.ExportPetscii(request.exportC)) {
    return Fail(err, kExportError, request.exportC);
  }
  return kExitOk;
}

}  // namespace glyphmill
