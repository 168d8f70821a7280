#include "cli/Cli.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>

#include "cli/BatchPlan.h"
#include "cli/BatchRun.h"
#include "cli/CliOptions.h"
#include "cli/ClipFigures.h"
#include "cli/ConvertJob.h"
#include "cli/JsonReport.h"
#include "cli/Progress.h"
#include "conversion/Messages.h"
#include "engine/Clip.h"
#include "engine/WorkThreads.h"
#include "formats/PaletteFile.h"
#include "imageio/AnimationDecoder.h"
#include "imageio/StartupRom.h"
#include "io/ReadFile.h"
#include "io/SafeFile.h"

namespace glyphmill {
namespace {

// A list of screen codes is a few lines; a larger file is not one.
constexpr std::size_t kMaxGlyphListBytes = 64 * 1024;

void Report(std::ostream& err, std::string_view message, const std::string& path,
            const std::string& reason) {
  err << message << " (" << path << (reason.empty() ? "" : ": " + reason) << ")\n";
}

int UsageError(std::ostream& err, const std::string& reason) {
  err << "glyphmill-cli: " << reason << "\nTry 'glyphmill-cli --help'.\n";
  return kExitUsage;
}

// The first clip whose header says it is longer than a clip may be, when
// the command line would refuse it.
const Job* ClipTooLongByHeader(const std::vector<Job>& jobs, const CliRequest& request) {
  if (!request.WantsClip() || request.maxFrames) {
    return nullptr;
  }
  for (const Job& job : jobs) {
    if (!job.problem && job.input != "-" &&
        FramesAhead(job.input, request.clipReading).value_or(0) > kMaxClipFrames) {
      return &job;
    }
  }
  return nullptr;
}

int Workers(const CliRequest& request) {
  if (request.jobs > 0) {
    return request.jobs;
  }
  return CoresAvailable();
}

// The file system a written file's folder is on.
std::optional<dev_t> FileSystemOf(const std::filesystem::path& folder) {
  struct stat status {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &status) != 0) {
    return std::nullopt;
  }
  return status.st_dev;
}

// A batch's files reach the disk before the report calls them written: one
// flush for each file system they went to, after the last of them. A flush
// that fails fails every picture whose files went there.
void FlushOutputs(std::vector<JobOutcome>& outcomes, std::ostream& err) {
  std::set<std::filesystem::path> folders;
  for (const JobOutcome& outcome : outcomes) {
    for (const std::string& file : outcome.written) {
      folders.insert(std::filesystem::path(file).parent_path());
    }
  }
  std::map<dev_t, std::filesystem::path> fileSystems;
  for (const std::filesystem::path& folder : folders) {
    if (const auto device = FileSystemOf(folder)) {
      fileSystems.try_emplace(*device, folder);
    }
  }
  for (const auto& [device, folder] : fileSystems) {
    const Result<void> flushed = FlushFileSystemOf(folder);
    if (flushed) {
      continue;
    }
    Report(err, kCantSavePicture, folder.string(), flushed.Failure().Text());
    for (JobOutcome& outcome : outcomes) {
      const bool there = std::ranges::any_of(outcome.written, [&](const std::string& file) {
        return FileSystemOf(std::filesystem::path(file).parent_path()) == device;
      });
      if (there && outcome.status == JobStatus::Converted) {
        outcome.status = JobStatus::Failed;
        outcome.failure = Failure{kCantSavePicture, folder.string(), flushed.Failure()};
      }
    }
  }
}

// A file that holds every picture of the batch takes as many as it can:
// more pictures than that are refused before any work. A still picture's
// part has one size; a clip's is only known once it is converted.
Result<void> CheckBatchFileRoom(const CliRequest& request, std::size_t pictures) {
  for (const NamedOutput& batchFile : request.BatchFiles()) {
    const int fit = batchFile.format->entriesThatFit(batchFile.format->stillEntryBytes());
    if (pictures > static_cast<std::size_t>(fit)) {
      return Error(ErrorKind::BadValue, "--" + std::string(batchFile.format->id) + " " +
                                            batchFile.file + " holds " + std::to_string(fit) +
                                            " of the " + std::to_string(pictures) +
                                            " pictures: convert the others into a second one");
    }
  }
  return {};
}

// The files that hold every picture: the parts of the pictures converted,
// in the batch's order. False when one could not be made or written.
std::vector<BatchFileOutcome> WriteBatchFiles(const CliRequest& request,
                                              std::vector<JobOutcome>& outcomes,
                                              std::ostream& err) {
  const std::vector<NamedOutput> batchFiles = request.BatchFiles();
  std::vector<BatchFileOutcome> written;
  for (std::size_t g = 0; g < batchFiles.size(); ++g) {
    std::vector<BatchEntry> entries;
    for (const JobOutcome& outcome : outcomes) {
      if (outcome.status == JobStatus::Converted && g < outcome.entries.size()) {
        entries.push_back(outcome.entries[g]);
      }
    }
    if (entries.empty()) {
      continue;  // nothing converted: no file to hold it
    }
    SaveSettings settings = request.Settings();
    settings.name = std::filesystem::path(batchFiles[g].file).stem().string();
    const Result<Bytes> bytes = batchFiles[g].format->batchFile(entries, settings);
    if (batchFiles[g].format->notes && bytes) {
      std::vector<std::string> names;
      for (const BatchEntry& entry : entries) {
        names.push_back(entry.name);
      }
      for (const std::string& note : batchFiles[g].format->notes(names, settings)) {
        err << "warning: " << batchFiles[g].file << ": " << note << "\n";
      }
    }
    const Result<void> saved =
        bytes ? WriteFileSafely(batchFiles[g].file, *bytes) : Result<void>(bytes.Failure());
    if (!saved) {
      Report(err, kCantSavePicture, batchFiles[g].file, saved.Failure().Text());
      written.push_back({batchFiles[g].file, saved.Failure().Text()});
    } else {
      written.push_back({batchFiles[g].file, std::nullopt});
    }
  }
  return written;
}

}  // namespace

bool DeliverStandardOutput(const std::string& text, std::ostream& err) {
  const Result<void> written = WriteFileSafely("-", text);
  std::string reason = written ? std::string() : written.Failure().Text();
  if (::close(STDOUT_FILENO) != 0 && errno != EBADF && written) {
    reason = std::system_category().message(errno);
  }
  if (reason.empty()) {
    return true;
  }
  err << "glyphmill-cli: standard output could not be written: " << reason << "\n";
  return false;
}

int RunCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
           const CliTerminal& terminal) {
  const auto parsed = ParseCommandLine(arguments);
  if (const auto* help = std::get_if<CliHelp>(&parsed)) {
    out << help->text;
    return kExitOk;
  }
  if (const auto* usage = std::get_if<CliUsageError>(&parsed)) {
    return UsageError(err, usage->reason);
  }
  // Help and the version need no ROM; everything else does.
  const Result<CharacterRom> rom = LoadCharacterRomAtStart();
  if (!rom) {
    err << kCantLoadRom << " (" << rom.Failure().Text() << ")\n" << kWhereTheRomGoes << "\n";
    return kExitFileError;
  }
  CliRequest request = std::get<CliRequest>(parsed);
  const auto planned = PlanJobs(request);
  if (const auto* problem = std::get_if<PlanError>(&planned)) {
    return UsageError(err, problem->reason);
  }
  const std::vector<Job>& jobs = std::get<std::vector<Job>>(planned);

  if (!request.paletteFile.empty()) {
    const Result<Palette> palette = LoadPaletteFile(request.paletteFile);
    if (!palette) {
      Report(err, kCantLoadPalette, request.paletteFile, palette.Failure().Text());
      return kExitFileError;
    }
    request.options.palette = *palette;
  }

  if (!request.glyphFile.empty()) {
    const Result<std::vector<std::uint8_t>> bytes =
        ReadOrdinaryFile(request.glyphFile, kMaxGlyphListBytes);
    if (!bytes) {
      Report(err, kCantLoadGlyphs, request.glyphFile, bytes.Failure().Text());
      return kExitFileError;
    }
    const Result<GlyphMask> list = ParseCodeList(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!list) {
      Report(err, kCantLoadGlyphs, request.glyphFile, list.Failure().Text());
      return kExitFileError;
    }
    request.options.glyphs = *list & ~request.excludedCodes;
    if (!LeavesAGlyph(request.options.glyphs)) {
      Report(err, kCantLoadGlyphs, request.glyphFile,
             "the list leaves nothing but the space: every screen would be blank");
      return kExitFileError;
    }
  }

  if (const Result<void> room = CheckBatchFileRoom(request, jobs.size()); !room) {
    return UsageError(err, room.Failure().Text());
  }
  // A clip longer than may be converted is bad usage, found here before any
  // picture's work from what its header says.
  if (const Job* tooLong = ClipTooLongByHeader(jobs, request)) {
    Report(err, kCantLoadPicture, tooLong->input, TooManyFrames().Text());
    return kExitUsage;
  }

  const int workers = Workers(request);
  // Pictures converted side by side each take one thread; a picture alone
  // spreads its best-match search over the machine.
  request.options.threads = workers > 1 && jobs.size() > 1 ? 1 : request.jobs;
  const bool showProgress = request.Batch() && !request.quiet && terminal.errorIsTerminal;
  ProgressLine progress(err, jobs.size());
  std::size_t finished = 0;
  if (showProgress) {
    progress.Update(0);
  }
  const auto start = std::chrono::steady_clock::now();
  // A clip alone on a terminal shows how far its conversion has come.
  std::optional<ClipProgressLine> clipProgress;
  if (jobs.size() == 1 && request.WantsClip() && !request.quiet && terminal.errorIsTerminal) {
    clipProgress.emplace(err, jobs.front().input);
  }
  std::vector<JobOutcome> outcomes = RunJobs(
      jobs, workers,
      [&request, &rom, &clipProgress](const Job& job) {
        JobOutcome outcome =
            ConvertJob(job, request, *rom, clipProgress ? &*clipProgress : nullptr);
        if (clipProgress) {
          clipProgress->Clear();
        }
        return outcome;
      },
      [&](std::size_t index, const JobOutcome& outcome) {
        ++finished;
        for (const std::string& warning : outcome.warnings) {
          progress.Clear();
          err << "warning: " << jobs[index].input << ": " << warning << "\n";
        }
        if (outcome.playback && !request.quiet && outcome.status == JobStatus::Converted) {
          progress.Clear();
          err << jobs[index].input << ": " << ClipFigures(*outcome.playback) << "\n";
        }
        if (outcome.status == JobStatus::Failed && outcome.failure) {
          progress.Clear();
          Report(err, outcome.failure->message, outcome.failure->file,
                 outcome.failure->error.Text());
        }
        if (showProgress) {
          progress.Update(finished);
        }
      });
  progress.Finish();
  std::vector<BatchFileOutcome> batchFileOutcomes;
  if (request.Batch()) {
    FlushOutputs(outcomes, err);
    batchFileOutcomes = WriteBatchFiles(request, outcomes, err);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  if (jobs.empty() && !request.quiet) {
    err << "glyphmill-cli: no pictures found\n";
  }
  const bool anyFailed =
      std::ranges::any_of(
          batchFileOutcomes,
          [](const BatchFileOutcome& output) { return output.failure.has_value(); }) ||
      std::ranges::any_of(
          outcomes, [](const JobOutcome& outcome) { return outcome.status == JobStatus::Failed; });
  // Every picture has been worked on: what went wrong now is a failed
  // picture or file, even where it says what to ask for instead.
  const int status = anyFailed ? kExitFileError : kExitOk;
  if (request.json) {
    out << JsonReport(jobs, outcomes, batchFileOutcomes, seconds);
  }
  return status;
}

}  // namespace glyphmill
