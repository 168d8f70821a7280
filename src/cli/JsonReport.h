#pragma once
// The --json report: one document on standard output that tells a script
// what happened to each picture.
//
// {"program": "glyphmill-cli", "version": "1.0",
//  "converted": 2, "failed": 1, "skipped": 0, "seconds": 0.41,
//  "pictures": [
//    {"input": "a.jpg", "status": "converted", "background": 6,
//     "colours": [16 counts, colour 0 first], "files": ["out/a.prg"], "seconds": 0.12},
//    {"input": "b.gif", "status": "failed", "message": "Can't load selected picture!",
//     "file": "b.gif", "reason": "damaged or truncated: ...", "files": [], "seconds": 0.01}]}
//
// A picture that converted with something to know about it has "warnings":
// ["progressive JPEG lacks its last scans; the picture is blurred"].
//
// The files that hold every picture (a D64 disk) follow as "outputs":
// [{"file": "all.d64", "status": "written"}] or, when it could not be
// written, "status": "failed" with the "message" and the "reason".
//
// Names are given as UTF-8. A name whose bytes are not UTF-8 is given only
// as its exact bytes in hex: "input_hex" in place of "input", "file_hex" in
// place of "file", and in "files" a null beside "files_hex" (every file's
// bytes, in order).

#include <optional>
#include <string>
#include <vector>

#include "cli/BatchPlan.h"
#include "cli/ConvertJob.h"

namespace glyphmill {

// A file that gathers every picture, and why it was not written.
struct BatchFileOutcome {
  std::string file;
  std::optional<std::string> failure;
};

std::string JsonReport(const std::vector<Job>& jobs, const std::vector<JobOutcome>& outcomes,
                       const std::vector<BatchFileOutcome>& batchFiles, double seconds);

}  // namespace glyphmill
