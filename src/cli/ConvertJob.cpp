#include "cli/ConvertJob.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace glyphmill {
namespace {

constexpr const char* kLoadPictureError = "Can't load selected picture!";
constexpr const char* kSaveError = "Can't save picture!";
constexpr const char* kExportError = "Can't export picture!";

// A batch writes into sub-folders of the output folder that may not be
// there yet; a file named on its own goes where its name says.
Result<void> MakeFolderFor(const NamedOutput& output, const CliRequest& request) {
  if (!request.Batch()) {
    return {};
  }
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(output.file).parent_path(), error);
  if (error) {
    return Error(ErrorKind::CannotMakeFolder, error.message());
  }
  return {};
}

bool AllThere(const Job& job) {
  return std::ranges::all_of(job.outputs, [](const NamedOutput& output) {
    return LooksWhole(*output.format, output.file);
  });
}

// The name a file carries inside it (a Petmate screen's): the file's own,
// "screen" for standard output.
std::string OwnName(const std::string& file) {
  const std::string stem = std::filesystem::path(file).stem().string();
  return stem.empty() || stem == "-" ? "screen" : stem;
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
  if (job.problem) {
    outcome.message = kLoadPictureError;
    outcome.file = job.input;
    outcome.error = job.problem;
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
  const Result<DecodedPicture> decoded = DecodePictureFile(job.input, request.format, decoding);
  if (!decoded) {
    outcome.message = kLoadPictureError;
    outcome.file = job.input;
    outcome.error = decoded.Failure();
    return finish();
  }
  outcome.warnings = decoded->warnings;
  const PipelineResult result = RunPipeline(decoded->picture, request.options);
  outcome.converted = true;
  outcome.background = result.background;
  outcome.counts = result.processed.counts;

  const SavedScreen saved{result.model, result.output, result.processed.work, result.input};
  SaveSettings settings = request.Settings();
  // A batch flushes its files to disk together once they are all written
  // (FlushOutputs): one flush for thousands of files, not one each.
  const Flush flush = request.Batch() ? Flush::Later : Flush::Now;
  for (const NamedOutput& output : job.outputs) {
    settings.name = OwnName(output.file);
    Result<void> written = MakeFolderFor(output, request);
    if (written) {
      written = SaveScreen(*output.format, output.file, saved, settings, flush);
    }
    if (!written) {
      outcome.message = output.format->picture ? kSaveError : kExportError;
      outcome.file = output.file;
      outcome.error = written.Failure();
      return finish();
    }
    outcome.written.push_back(output.file);
  }
  outcome.status = JobStatus::Converted;
  return finish();
}

}  // namespace glyphmill
