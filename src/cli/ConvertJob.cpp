#include "cli/ConvertJob.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "conversion/Conversion.h"
#include "conversion/Messages.h"
#include "engine/Clip.h"
#include "formats/OutputFormat.h"
#include "imageio/AnimationDecoder.h"

namespace glyphmill {
namespace {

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

// Writes the job's files; false (with the outcome telling why) at the first
// that fails.
bool WriteFiles(const Job& job, const CliRequest& request, const Conversion& conversion,
                JobOutcome& outcome) {
  SaveSettings settings = request.Settings();
  // A batch flushes its files to disk together once they are all written
  // (FlushOutputs): one flush for thousands of files, not one each.
  const Flush flush = request.Batch() ? Flush::Later : Flush::Now;
  settings.pictureName = OwnName(job.input);
  for (const NamedOutput& output : job.outputs) {
    settings.name = OwnName(output.file);
    if (Result<void> folder = MakeFolderFor(output, request); !folder) {
      outcome.failure = SaveFailed(*output.format, output.file, folder.Failure());
      return false;
    }
    if (Outcome<void> written =
            SaveConversion(conversion, *output.format, output.file, settings, flush);
        !written) {
      outcome.failure = written.Failure();
      return false;
    }
    outcome.written.push_back(output.file);
    if (output.format->notes) {
      const std::string name = std::filesystem::path(output.file).filename().string();
      for (const std::string& note : output.format->notes({&settings.pictureName, 1}, settings)) {
        outcome.warnings.push_back(name + ": " + note);
      }
    }
  }
  for (const NamedOutput& batchFile : request.BatchFiles()) {
    Outcome<BatchEntry> part =
        BatchEntryOf(conversion, *batchFile.format, batchFile.file, settings);
    if (!part) {
      outcome.failure = part.Failure();
      return false;
    }
    outcome.entries.push_back(std::move(*part));
  }
  return true;
}

// The files a clip is written to: the job's own and its part of the files
// that hold the whole batch.
std::vector<const OutputFormat*> ClipFormats(const Job& job, const CliRequest& request) {
  std::vector<const OutputFormat*> formats;
  for (const NamedOutput& output : job.outputs) {
    formats.push_back(output.format);
  }
  for (const NamedOutput& batchFile : request.BatchFiles()) {
    formats.push_back(batchFile.format);
  }
  return formats;
}

// How a clip plays on the C64, when one of its files is for the C64, and
// what the user should know of it.
void TellPlayback(const Job& job, const CliRequest& request, const Conversion& clip,
                  JobOutcome& outcome) {
  for (const OutputFormat* format : ClipFormats(job, request)) {
    if (format->playback) {
      outcome.playback = format->playback(clip.Clip());
      if (outcome.playback->held > 0) {
        outcome.warnings.push_back(
            std::to_string(outcome.playback->held) + " of " + std::to_string(clip.Frames()) +
            " frames show longer on the C64 than their delay asks: their changes cannot be "
            "written in time");
      }
      return;
    }
  }
}

}  // namespace

JobOutcome ConvertJob(const Job& job, const CliRequest& request, const CharacterRom& rom,
                      Progress* progress) {
  const auto start = std::chrono::steady_clock::now();
  JobOutcome outcome;
  const auto finish = [&outcome, start]() -> JobOutcome& {
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return outcome;
  };
  const auto cannotLoad = [&](Error error) -> JobOutcome& {
    outcome.failure = LoadFailed(job.input, std::move(error));
    return finish();
  };
  if (job.problem) {
    return cannotLoad(*job.problem);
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
    decoding.atLeast = PictureSize{kScreenWidth, kScreenHeight};
  }
  // The name's bytes as they are: a name that is not valid UTF-8 still opens.
  ClipRequest conversion;
  conversion.file = job.input;
  conversion.hint = request.format;
  conversion.decoding = decoding;
  conversion.reading = request.clipReading;
  conversion.options = request.options;
  conversion.align = request.alignOffset;
  const bool asClip = request.WantsClip();
  if (asClip) {
    conversion.reading.maxFrames = request.maxFrames.value_or(kMaxClipFrames);
    conversion.refuseMore = !request.maxFrames;
    conversion.coherence = request.coherence;
    conversion.formats = ClipFormats(job, request);
    conversion.oneFrameAsStill = true;
    conversion.fewerFramesOption = "--max-frames";
    // A clip too long is refused before its frames are decoded (and, where
    // the command line could tell, before any picture's).
    if (conversion.refuseMore && job.input != "-" &&
        FramesAhead(job.input, conversion.reading).value_or(0) > kMaxClipFrames) {
      return cannotLoad(TooManyFrames());
    }
  }
  Outcome<Conversion> converted = ConvertFile(conversion, asClip, rom, progress);
  if (!converted) {
    outcome.failure = converted.Failure();
    return finish();
  }
  outcome.warnings = std::move(converted->warnings);
  outcome.converted = true;
  outcome.frames = converted->Frames();
  outcome.background = converted->background;
  outcome.counts = converted->counts;
  if (converted->IsClip()) {
    TellPlayback(job, request, *converted, outcome);
  }
  if (WriteFiles(job, request, *converted, outcome)) {
    outcome.status = JobStatus::Converted;
  }
  return finish();
}

}  // namespace glyphmill
