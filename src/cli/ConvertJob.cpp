#include "cli/ConvertJob.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "engine/Clip.h"
#include "formats/ClipPrg.h"
#include "formats/OutputFormat.h"
#include "imageio/AnimationDecoder.h"

namespace glyphmill {
namespace {

constexpr const char* kLoadPictureError = "Can't load selected picture!";
constexpr const char* kSaveError = "Can't save picture!";

Error TooManyFrames() {
  return Error(ErrorKind::TooLarge, "more than " + std::to_string(kMaxClipFrames) +
                                        " frames: --max-frames N converts the first N");
}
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

// Writes the job's files; false (with the outcome telling why) at the first
// that fails.
bool WriteFiles(const Job& job, const CliRequest& request, const SavedScreen& saved,
                JobOutcome& outcome) {
  SaveSettings settings = request.Settings();
  // A batch flushes its files to disk together once they are all written
  // (FlushOutputs): one flush for thousands of files, not one each.
  const Flush flush = request.Batch() ? Flush::Later : Flush::Now;
  settings.pictureName = OwnName(job.input);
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
  for (const NamedOutput& gathered : request.GatheredFiles()) {
    BatchEntry entry{settings.pictureName, gathered.format->batchEntry(saved, settings)};
    if (entry.bytes.empty()) {
      outcome.message = kSaveError;
      outcome.file = gathered.file;
      outcome.error = Error(ErrorKind::CannotWrite, "the picture's part could not be made");
      return false;
    }
    outcome.entries.push_back(std::move(entry));
  }
  return true;
}

// An animation's frames, converted as one clip and written: the files that
// hold a clip get all frames, the others the first.
void WriteClip(const Job& job, const CliRequest& request, const std::vector<Picture>& placed,
               const std::vector<int>& delays, JobOutcome& outcome) {
  const ConvertedClip clip = ConvertClip(placed, request.options, request.coherence);
  outcome.converted = true;
  outcome.frames = static_cast<int>(clip.screens.size());
  outcome.background = clip.background;
  outcome.counts = CountsOf(clip.screens.front());
  const SavedClip frames{clip.screens, clip.outputs, delays};
  std::vector<NamedOutput> outputs = job.outputs;
  const std::vector<NamedOutput> gathered = request.GatheredFiles();
  outputs.insert(outputs.end(), gathered.begin(), gathered.end());
  for (const NamedOutput& output : outputs) {
    if (!output.format->framesThatFit) {
      continue;
    }
    const int fit = output.format->framesThatFit(frames);
    if (fit < outcome.frames) {
      outcome.message = kSaveError;
      outcome.file = job.input;
      outcome.badUsage = true;
      outcome.error = Error(ErrorKind::TooLarge,
                            "the clip does not fit into the C64's memory: " + std::to_string(fit) +
                                " of " + std::to_string(outcome.frames) +
                                " frames fit with the player between $0801 and "
                                "$CFFF; --max-frames " +
                                std::to_string(fit) + " converts the first " + std::to_string(fit));
      return;
    }
  }
  for (const NamedOutput& output : outputs) {
    if (output.format->playback) {
      outcome.playback = output.format->playback(frames);
      if (outcome.playback->held > 0) {
        outcome.warnings.push_back(
            std::to_string(outcome.playback->held) + " of " + std::to_string(outcome.frames) +
            " frames show longer on the C64 than their delay asks: their changes cannot be "
            "written in time");
      }
      break;
    }
  }
  const SavedScreen saved{clip.screens.front(), clip.outputs.front(), clip.firstWork,
                          placed.front(), &frames};
  if (WriteFiles(job, request, saved, outcome)) {
    outcome.status = JobStatus::Converted;
  }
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
  const auto cannotLoad = [&](Error error) -> JobOutcome& {
    outcome.message = kLoadPictureError;
    outcome.file = job.input;
    outcome.error = std::move(error);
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
    decoding.atLeast = QSize(kScreenWidth, kScreenHeight);
  }
  // The name's bytes as they are: a name that is not valid UTF-8 still opens.
  std::optional<SourcePicture> first;
  std::vector<Picture> placed;
  std::vector<int> delays;
  const auto take = [&](DecodedFrame frame) {
    delays.push_back(frame.delayMs);
    if (!first) {
      first = std::move(frame.picture);  // placed once a second frame makes a clip
      return;
    }
    if (placed.empty()) {
      placed.push_back(PlaceSource(*first, request.options));
    }
    placed.push_back(PlaceSource(frame.picture, request.options));
  };
  const bool clip = request.WantsClip();
  if (clip || (job.input != "-" && IsVideoFile(job.input))) {
    // A clip's frames; or a video's first frame (at --start), for the files
    // of one screen.
    ClipReading reading = request.clipReading;
    reading.maxFrames = clip ? request.maxFrames.value_or(kMaxClipFrames) : 1;
    // A clip too long is refused before its frames are decoded.
    if (clip && !request.maxFrames && job.input != "-" &&
        FramesAhead(job.input, reading).value_or(0) > kMaxClipFrames) {
      outcome.badUsage = true;
      return cannotLoad(TooManyFrames());
    }
    const Result<AnimationSummary> summary =
        DecodeAnimationFile(job.input, request.format, decoding, reading, take);
    if (!summary) {
      return cannotLoad(summary.Failure());
    }
    outcome.warnings = summary->warnings;
    if (clip && summary->more && !request.maxFrames) {
      outcome.badUsage = true;
      return cannotLoad(TooManyFrames());
    }
  } else {
    Result<DecodedPicture> decoded = DecodePictureFile(job.input, request.format, decoding);
    if (!decoded) {
      return cannotLoad(decoded.Failure());
    }
    outcome.warnings = decoded->warnings;
    first = decoded->picture;
  }
  if (placed.size() > 1) {
    WriteClip(job, request, placed, delays, outcome);
    return finish();
  }
  const PipelineResult result = RunPipeline(*first, request.options);
  outcome.converted = true;
  outcome.background = result.background;
  outcome.counts = result.processed.counts;

  const SavedScreen saved{result.model, result.output, result.processed.work, result.input};
  if (!WriteFiles(job, request, saved, outcome)) {
    return finish();
  }
  outcome.status = JobStatus::Converted;
  return finish();
}

}  // namespace glyphmill
