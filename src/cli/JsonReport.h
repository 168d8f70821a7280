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
// Names are given as UTF-8. A name whose bytes are not UTF-8 is given with
// U+FFFD in place of each stray byte, and its exact bytes in hex beside it:
// "input_hex" for "input", "file_hex" for "file", and "files_hex" (every
// file's bytes, in order) for "files".

#include <string>
#include <vector>

#include "cli/BatchPlan.h"
#include "cli/ConvertJob.h"

namespace glyphmill {

std::string JsonReport(const std::vector<Job>& jobs, const std::vector<JobOutcome>& outcomes,
                       double seconds);

}  // namespace glyphmill
