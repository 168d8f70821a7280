/*
 * Builds one JSON object for each job from its outcome, then gathers these with the totals and the
 * batch-wide files into a single indented document. File names pass through a UTF-8 check first,
 * because JSON strings cannot carry arbitrary bytes; other text is converted directly. Optional
 * members are left out when they have nothing to say, so a reader must test for them.
 */
#include "cli/JsonReport.h"

#include "conversion/Messages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace glyphmill {
namespace {

QString Text(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Decoding replaces invalid bytes with U+FFFD, so encoding again gives back the same bytes only
// for valid UTF-8: a lone FF would return as EF BF BD.
bool IsUtf8(const std::string& name) {
  const QByteArray bytes(name.data(), static_cast<qsizetype>(name.size()));
  return Text(name).toUtf8() == bytes;
}

// A name that is not valid UTF-8 cannot be written in JSON as it is: only
// its bytes in hex are given, so that no script takes a name with U+FFFD in
// it for the file's.
void PutName(QJsonObject& entry, const char* key, const std::string& name) {
  if (IsUtf8(name)) {
    entry[key] = Text(name);
  } else {
    const QByteArray bytes(name.data(), static_cast<qsizetype>(name.size()));
    entry[QString(key) + "_hex"] = QString::fromLatin1(bytes.toHex());
  }
}

// Milliseconds are enough, and keep the document short.
double Rounded(double seconds) {
  // For example 0.12345 becomes 123.45, rounds to 123 and is given as 0.123.
  return std::round(seconds * 1000) / 1000;
}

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

// Failure and conversion are tested separately, so one entry can hold both a reason and the
// colours. QJsonObject sorts its keys, so the order of insertion here does not show in the output.
QJsonObject PictureEntry(const Job& job, const JobOutcome& outcome) {
  QJsonObject entry;
  PutName(entry, "input", job.input);
  entry["status"] = StatusName(outcome.status);
  if (outcome.failure) {
    entry["message"] = Text(std::string(outcome.failure->message));
    PutName(entry, "file", outcome.failure->file);
    entry["reason"] = Text(outcome.failure->error.Text());
  }
  if (outcome.converted) {  // also when a file could not be written
    entry["background"] = outcome.background;
    QJsonArray colours;
    for (const int count : outcome.counts) {
      colours.append(count);
    }
    entry["colours"] = colours;
    // A missing "frames" stands for a single frame.
    if (outcome.frames > 1) {
      entry["frames"] = outcome.frames;
    }
    if (outcome.playback) {
      QJsonObject c64;
      QJsonArray shown;
      for (const int palFrames : outcome.playback->palFrames) {
        shown.append(palFrames);
      }
      c64["pal_frames"] = shown;
      c64["held"] = outcome.playback->held;
      c64["bytes"] = static_cast<qint64>(outcome.playback->bytes);
      c64["bytes_available"] = static_cast<qint64>(outcome.playback->bytesAvailable);
      entry["c64"] = c64;
    }
  }
  QJsonArray files;
  QJsonArray filesHex;
  // Both arrays gain one entry per file, so the same index means the same file in each. One name
  // that is not UTF-8 is enough to include the hex array, and it then covers the readable names
  // too.
  bool odd = false;
  for (const std::string& file : outcome.written) {
    files.append(IsUtf8(file) ? QJsonValue(Text(file)) : QJsonValue());
    const QByteArray bytes(file.data(), static_cast<qsizetype>(file.size()));
    filesHex.append(QString::fromLatin1(bytes.toHex()));
    odd = odd || !IsUtf8(file);
  }
  entry["files"] = files;
  if (odd) {
    entry["files_hex"] = filesHex;
  }
  if (!outcome.warnings.empty()) {
    QJsonArray warnings;
    for (const std::string& warning : outcome.warnings) {
      warnings.append(Text(warning));
    }
    entry["warnings"] = warnings;
  }
  entry["seconds"] = Rounded(outcome.seconds);
  return entry;
}

}  // namespace

// Jobs and outcomes are paired by index, so there must be an outcome for each job, in the same
// order.
std::string JsonReport(const std::vector<Job>& jobs, const std::vector<JobOutcome>& outcomes,
                       const std::vector<BatchFileOutcome>& batchFiles, double seconds) {
  QJsonArray pictures;
  int counts[3] = {0, 0, 0};
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    pictures.append(PictureEntry(jobs[i], outcomes[i]));
    // The status serves as an index into three counters: JobStatus must keep the values 0 to 2,
    // and a new status needs a larger array.
    ++counts[static_cast<int>(outcomes[i].status)];
  }
  QJsonObject report;
  report["program"] = "glyphmill-cli";
  report["version"] = GLYPHMILL_VERSION;
  report["converted"] = counts[static_cast<int>(JobStatus::Converted)];
  report["failed"] = counts[static_cast<int>(JobStatus::Failed)];
  report["skipped"] = counts[static_cast<int>(JobStatus::Skipped)];
  report["seconds"] = Rounded(seconds);
  report["pictures"] = pictures;
  // These files have their own status and do not enter the totals above, so "failed" can be 0
  // while an output here failed.
  if (!batchFiles.empty()) {
    QJsonArray outputs;
    for (const BatchFileOutcome& output : batchFiles) {
      QJsonObject entry;
      PutName(entry, "file", output.file);
      entry["status"] = output.failure ? "failed" : "written";
      if (output.failure) {
        entry["message"] = QString::fromUtf8(kCantSavePicture.data(),
                                             static_cast<qsizetype>(kCantSavePicture.size()));
        entry["reason"] = Text(*output.failure);
      }
      outputs.append(entry);
    }
    report["outputs"] = outputs;
  }
  return QJsonDocument(report).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace glyphmill
