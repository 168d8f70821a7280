#include "cli/ConvertJob.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string_view>

#include "core/AsmSource.h"
#include "core/Bmp.h"
#include "core/PetmateFile.h"
#include "core/RunnablePrg.h"
#include "core/SafeFile.h"
#include "core/SeqFile.h"
#include "imageio/PngFile.h"

namespace glyphmill {
namespace {

constexpr const char* kLoadPictureError = "Can't load selected picture!";
constexpr const char* kSaveError = "Can't save picture!";
constexpr const char* kExportError = "Can't export picture!";

bool SavesPicture(OutputKind kind) {
  return kind != OutputKind::CSource && kind != OutputKind::Petmate && kind != OutputKind::Seq &&
         kind != OutputKind::Asm;
}

bool Write(const NamedOutput& output, const CliRequest& request, PipelineResult& result,
           std::string* reason) {
  const int border = request.border.value_or(result.background);
  switch (output.kind) {
    case OutputKind::InputBmp:
      return SaveBmp(output.file, result.input, reason);
    case OutputKind::WorkBmp:
      return SaveBmp(output.file, result.processed.work, reason);
    case OutputKind::Prg:
      return result.model.SavePrg(output.file, reason);
    case OutputKind::Bmp:
      return SaveBmp(output.file, result.output, reason);
    case OutputKind::CSource:
      return result.model.ExportPetscii(output.file, reason);
    case OutputKind::RunPrg:
      return SaveRunnablePrg(output.file, result.model, border, reason);
    case OutputKind::Png:
      return SavePng(output.file, result.output, request.scale, reason);
    case OutputKind::Petmate:
      return SavePetmate(output.file, result.model, border, reason);
    case OutputKind::Seq:
      return SaveSeq(output.file, result.model, reason);
    case OutputKind::Asm:
      return SaveAsmSource(output.file, result.model, border, request.asmDialect, reason);
  }
  return false;
}

// A batch writes into sub-folders of the output folder that may not be
// there yet; a file named on its own goes where its name says.
bool MakeFolderFor(const NamedOutput& output, const CliRequest& request, std::string* reason) {
  if (!request.Batch()) {
    return true;
  }
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(output.file).parent_path(), error);
  if (error) {
    *reason = "cannot make its folder: " + error.message();
    return false;
  }
  return true;
}

bool EndsWith(const std::vector<std::uint8_t>& bytes, std::string_view end) {
  return bytes.size() >= end.size() &&
         std::equal(end.begin(), end.end(), bytes.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

bool StartsWith(const std::vector<std::uint8_t>& bytes, std::string_view start) {
  return bytes.size() >= start.size() &&
         std::equal(start.begin(), start.end(), bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Whether a file is a whole one of its kind, as this program writes it: a
// save is written whole or not at all, but a file with other names is
// rewritten in place, and a program killed then leaves it with its first
// byte spoilt, or cut short. Every kind has its signature at the start and
// a fixed size or a recognisable end.
bool LooksWhole(const NamedOutput& output) {
  const auto bytes = ReadFilePrefix(output.file, 64 << 20);
  if (!bytes) {
    return false;
  }
  switch (output.kind) {
    case OutputKind::InputBmp:
    case OutputKind::WorkBmp:
    case OutputKind::Bmp:
      return bytes->size() == kBmpFileSize && StartsWith(*bytes, "BM");
    case OutputKind::Prg:
      return bytes->size() == kPrgSize && StartsWith(*bytes, std::string_view("\0<", 2));
    case OutputKind::RunPrg:
      return bytes->size() == ShowScreenProgram().size() &&
             StartsWith(*bytes, std::string_view("\x01\x08", 2));
    case OutputKind::CSource:
      return StartsWith(*bytes, "unsigned char img[]={") && EndsWith(*bytes, "};");
    case OutputKind::Png:
      return StartsWith(*bytes, "\x89PNG\r\n\x1a\n") &&
             EndsWith(*bytes, std::string_view("\0\0\0\0IEND\xAE\x42\x60\x82", 12));
    case OutputKind::Petmate:
      return StartsWith(*bytes, "{") && EndsWith(*bytes, "}\n");
    case OutputKind::Seq:
      // The stream ends with cursor left, INST and the last character.
      return StartsWith(*bytes, "\x93") && bytes->size() >= 3 &&
             (*bytes)[bytes->size() - 3] == 0x9D && (*bytes)[bytes->size() - 2] == 0x94;
    case OutputKind::Asm: {
      if (!StartsWith(*bytes, "; A PETSCII screen")) {
        return false;
      }
      const std::string text(bytes->begin(), bytes->end());
      const auto last = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
      return EndsWith(*bytes, "\n") && last != std::string::npos &&
             text.compare(last + 1, 7, "charset") == 0;
    }
  }
  return false;
}

bool AllThere(const Job& job) {
  return std::ranges::all_of(job.outputs, LooksWhole);
}

}  // namespace

JobOutcome ConvertJob(const Job& job, const CliRequest& request) {
  const auto start = std::chrono::steady_clock::now();
  JobOutcome outcome;
  const auto finish = [&outcome, start]() -> JobOutcome& {
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return outcome;
  };
  if (!job.problem.empty()) {
    outcome.message = kLoadPictureError;
    outcome.file = job.input;
    outcome.reason = job.problem;
    return finish();
  }
  if (request.skipExisting && AllThere(job)) {
    outcome.status = JobStatus::Skipped;
    return finish();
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
  const DecodeResult decoded = DecodePictureFile(job.input, request.format, decoding);
  if (!decoded.picture) {
    outcome.message = kLoadPictureError;
    outcome.file = job.input;
    outcome.reason = decoded.reason;
    return finish();
  }
  outcome.warnings = decoded.warnings;
  PipelineResult result = RunPipeline(*decoded.picture, request.options);
  outcome.converted = true;
  outcome.background = result.background;
  outcome.counts = result.processed.counts;

  for (const NamedOutput& output : job.outputs) {
    std::string reason;
    if (!MakeFolderFor(output, request, &reason) || !Write(output, request, result, &reason)) {
      outcome.message = SavesPicture(output.kind) ? kSaveError : kExportError;
      outcome.file = output.file;
      outcome.reason = reason;
      return finish();
    }
    outcome.written.push_back(output.file);
  }
  outcome.status = JobStatus::Converted;
  return finish();
}

}  // namespace glyphmill
