/*
 * Builds the report as a tree of JSON values and returns it as text. JsonReport makes one entry
 * for each job through PictureEntry, counting the statuses on the way, then adds the totals and
 * any files of the whole batch. The order of the Set calls does not show in the document, since an
 * object sorts its names. File names go in by way of IsUtf8, so that bytes JSON can't carry are
 * given in hex.
 */
#include "cli/JsonReport.h"

#include "cli/Json.h"
#include "conversion/Messages.h"

#include <cmath>

namespace glyphmill {
namespace {

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed: the
    // byte E9 gives "e9".
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  return hex;
}

// A name that is not valid UTF-8 cannot be written in JSON as it is: only
// its bytes in hex are given, so that no script takes a name with U+FFFD in
// it for the file's.
void PutName(JsonObject& entry, const std::string& key, const std::string& name) {
  if (IsUtf8(name)) {
    entry.Set(key, name);
  } else {
    entry.Set(key + "_hex", Hex(name));
  }
}

// Milliseconds are enough, and keep the document short.
double Rounded(double seconds) {
  // 0.12345 becomes 123.45, then 123, then 0.123, which the number writer puts out with just those
  // digits.
  return std::round(seconds * 1000) / 1000;
}

// Scripts compare these words, so changing one changes the report's format.
const char* StatusName(JobStatus status) {
  switch (status) {
    case JobStatus::Converted:
      return "converted";
    case JobStatus::Failed:
      return "failed";
    case JobStatus::Skipped:
      return "skipped";
  }
  return "";
}

// A picture that was converted but failed in writing has both the failure's fields and the
// conversion's, and "files" lists what was written before the failure.
JsonObject PictureEntry(const Job& job, const JobOutcome& outcome) {
  JsonObject entry;
  PutName(entry, "input", job.input);
  entry.Set("status", StatusName(outcome.status));
  if (outcome.failure) {
    entry.Set("message", std::string(outcome.failure->message));
    PutName(entry, "file", outcome.failure->file);
    entry.Set("reason", outcome.failure->error.Text());
  }
  if (outcome.converted) {  // also when a file could not be written
    entry.Set("background", outcome.background);
    JsonArray colours;
    for (const int count : outcome.counts) {
      colours.Append(count);
    }
    entry.Set("colours", std::move(colours));
    // A still picture has no "frames", so a script should take its absence as one frame.
    if (outcome.frames > 1) {
      entry.Set("frames", outcome.frames);
    }
    if (outcome.playback) {
      JsonObject c64;
      JsonArray shown;
      for (const int palFrames : outcome.playback->palFrames) {
        shown.Append(palFrames);
      }
      c64.Set("pal_frames", std::move(shown));
      c64.Set("held", outcome.playback->held);
      // The cast settles which constructor is meant: an unsigned size would fit the integer and
      // the real ones equally well.
      c64.Set("bytes", static_cast<std::int64_t>(outcome.playback->bytes));
      c64.Set("bytes_available", static_cast<std::int64_t>(outcome.playback->bytesAvailable));
      entry.Set("c64", std::move(c64));
    }
  }
  JsonArray files;
  JsonArray filesHex;
  bool odd = false;
  for (const std::string& file : outcome.written) {
    // The null holds the place of a name that can't be written, so an index into "files" also fits
    // "files_hex".
    files.Append(IsUtf8(file) ? Json(file) : Json());
    filesHex.Append(Hex(file));
    odd = odd || !IsUtf8(file);
  }
  entry.Set("files", std::move(files));
  if (odd) {
    entry.Set("files_hex", std::move(filesHex));
  }
  if (!outcome.warnings.empty()) {
    JsonArray warnings;
    for (const std::string& warning : outcome.warnings) {
      warnings.Append(warning);
    }
    entry.Set("warnings", std::move(warnings));
  }
  entry.Set("seconds", Rounded(outcome.seconds));
  return entry;
}

}  // namespace

std::string JsonReport(const std::vector<Job>& jobs, const std::vector<JobOutcome>& outcomes,
                       const std::vector<BatchFileOutcome>& batchFiles, double seconds) {
  JsonArray pictures;
  // Indexed by the value of JobStatus, Converted being 0 and Skipped 2, so the array must grow
  // with the enum.
  int counts[3] = {0, 0, 0};
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    // The two lists run in parallel: outcomes must have an entry for every job, in the same order.
    pictures.Append(PictureEntry(jobs[i], outcomes[i]));
    ++counts[static_cast<int>(outcomes[i].status)];
  }
  JsonObject report;
  report.Set("program", "glyphmill-cli");
  report.Set("version", GLYPHMILL_VERSION);
  report.Set("converted", counts[static_cast<int>(JobStatus::Converted)]);
  report.Set("failed", counts[static_cast<int>(JobStatus::Failed)]);
  report.Set("skipped", counts[static_cast<int>(JobStatus::Skipped)]);
  // The caller's own figure, not the sum of the pictures' seconds.
  report.Set("seconds", Rounded(seconds));
  report.Set("pictures", std::move(pictures));
  // Without such files "outputs" is left out altogether, unlike "pictures", which is there even
  // when empty.
  if (!batchFiles.empty()) {
    JsonArray outputs;
    for (const BatchFileOutcome& output : batchFiles) {
      JsonObject entry;
      PutName(entry, "file", output.file);
      entry.Set("status", output.failure ? "failed" : "written");
      if (output.failure) {
        entry.Set("message", std::string(kCantSavePicture));
        entry.Set("reason", *output.failure);
      }
      outputs.Append(std::move(entry));
    }
    report.Set("outputs", std::move(outputs));
  }
  return ToJson(report);
}

}  // namespace glyphmill
