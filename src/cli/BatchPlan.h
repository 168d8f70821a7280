#pragma once
// What a command line asks to convert: one job per picture, each with the
// files it writes. Folders stand for the pictures in them (their sub-folders
// too with --recursive); a batch names each picture's files
// OUT-DIR/[SUB-FOLDER/]NAME.EXT. Two pictures that would write one file, or a
// file that would overwrite a picture being read, are found before any work.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/CliOptions.h"

namespace glyphmill {

struct Job {
  std::string input;  // a file, or "-" for standard input
  std::vector<NamedOutput> outputs;
  std::optional<Error> problem = std::nullopt;  // set when the input could not even be listed
};

struct PlanError {
  std::string reason;
};

std::variant<std::vector<Job>, PlanError> PlanJobs(const CliRequest& request);

}  // namespace glyphmill
