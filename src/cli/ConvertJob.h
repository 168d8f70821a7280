#pragma once
// One picture of a command line: read, converted and written to its files,
// with what happened for the messages and the report.

#include <optional>
#include <string>
#include <vector>

#include "cli/BatchPlan.h"
#include "conversion/Messages.h"
#include "engine/ColourReduction.h"
#include "engine/Progress.h"
#include "formats/OutputFormat.h"

namespace glyphmill {

enum class JobStatus { Converted, Failed, Skipped };

struct JobOutcome {
  JobStatus status = JobStatus::Failed;
  // When it failed: what the user is told.
  std::optional<Failure> failure;
  bool converted = false;  // the screen was made (the files may still have failed)
  int frames = 1;          // of an animation converted as a clip
  // How the clip plays on the C64, when a file of it is for the C64.
  std::optional<ClipPlayback> playback;
  int background = 0;
  ColourCounts counts{};
  std::vector<std::string> written;
  // Its part of each file that holds the whole batch, in the request's order.
  std::vector<BatchEntry> entries;
  // What the user should know about a picture that did convert.
  std::vector<std::string> warnings;
  double seconds = 0;
};

// `request.options` carries the palette to use (a palette file already read).
// A clip's conversion reports to `progress` when it is given.
JobOutcome ConvertJob(const Job& job, const CliRequest& request, const CharacterRom& rom,
                      Progress* progress = nullptr);

}  // namespace glyphmill
