/*
 * Words and draws the progress lines for a batch of pictures and for a single clip. Both classes
 * overwrite their line in place, limit redraws by the time of the last one, and remember whether a
 * line is on the terminal, so that clearing does nothing when none is. Times left assume that the
 * work goes on at its average pace so far.
 */
#include "cli/Progress.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace glyphmill {
namespace {

std::string Duration(double seconds) {
  // Rounding up comes before the unit is chosen, so 59.2 seconds reads "1 min 00 s" and never "60
  // s".
  const long whole = std::lround(std::ceil(seconds));
  char text[48];
  if (whole < 60) {
    std::snprintf(text, sizeof text, "%ld s", whole);
  } else if (whole < 3600) {
    std::snprintf(text, sizeof text, "%ld min %02ld s", whole / 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld h %02ld min", whole / 3600, whole / 60 % 60);
  }
  return text;
}

}  // namespace

std::string ProgressText(std::size_t done, std::size_t total, double seconds) {
  std::string text = std::to_string(done) + "/" + std::to_string(total) + " pictures";
  // Without a finished picture or elapsed time there is no rate to divide by.
  if (done == 0 || seconds <= 0) {
    return text;
  }
  const double rate = static_cast<double>(done) / seconds;
  char shown[32];
  std::snprintf(shown, sizeof shown, rate < 10 ? "%.1f" : "%.0f", rate);
  text += std::string(", ") + shown + " a second";
  if (done < total) {
    // With 10 of 40 done in 4 seconds the rate is 2.5, and the other 30 take 12 s.
    text += ", " + Duration(static_cast<double>(total - done) / rate) + " left";
  } else {
    text += ", " + Duration(seconds) + " in all";
  }
  return text;
}

ProgressLine::ProgressLine(std::ostream& out, std::size_t total) : out_(out), total_(total) {}

void ProgressLine::Update(std::size_t done) {
  done_ = done;
  const auto now = std::chrono::steady_clock::now();
  // After Clear the next update draws at once, whatever the time since the last.
  if (shown_ && done < total_ && now - drawn_ < std::chrono::milliseconds(100)) {
    return;
  }
  drawn_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // Carriage return and erase to the end of the line: the line is redrawn in place.
  out_ << "\r\x1b[K" << ProgressText(done, total_, seconds) << std::flush;
  shown_ = true;
}

void ProgressLine::Clear() {
  if (shown_) {
    out_ << "\r\x1b[K" << std::flush;
    shown_ = false;
  }
}

void ProgressLine::Finish() {
  if (shown_) {
    out_ << "\n" << std::flush;
    shown_ = false;
  }
}

ClipProgressLine::ClipProgressLine(std::ostream& out, std::string name)
    : out_(out), name_(std::move(name)) {}

void ClipProgressLine::Report(int done, int total) {
  const auto now = std::chrono::steady_clock::now();
  // A total of 0 or less means the length is not known, and would divide by zero below.
  if (total <= 0 || (shown_ && now - drawn_ < std::chrono::milliseconds(100))) {
    return;
  }
  drawn_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::string text = name_ + ": " + std::to_string(100 * done / total) + " % of the clip";
  if (done > 0 && done < total) {
    // 30 of 120 done in 3 seconds leaves 3 * 90 / 30 = 9 s.
    text += ", " + Duration(seconds * (total - done) / done) + " left";
  }
  out_ << "\r\x1b[K" << text << std::flush;
  shown_ = true;
}

void ClipProgressLine::Clear() {
  if (shown_) {
    out_ << "\r\x1b[K" << std::flush;
    shown_ = false;
  }
}

}  // namespace glyphmill
