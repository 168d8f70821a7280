#pragma once
// The progress line of a batch on a terminal: pictures done, the rate and
// the time left, redrawn in place a few times a second.

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

#include "engine/Progress.h"

namespace glyphmill {

// "37/100 pictures, 12.3 a second, 5 s left"
std::string ProgressText(std::size_t done, std::size_t total, double seconds);

class ProgressLine {
 public:
  ProgressLine(std::ostream& out, std::size_t total);
  // Redraws the line, at most ten times a second unless it is the last job.
  void Update(std::size_t done);
  // Takes the line away so that a message can be written; Update draws it again.
  void Clear();
  // Leaves the last state on its own line.
  void Finish();

 private:
  std::ostream& out_;
  std::size_t total_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point drawn_{};
  std::size_t done_ = 0;
  bool shown_ = false;
};

// The progress line of one clip on a terminal, from the conversion's own
// reports: "clip.mp4: 37 % of the clip, 5 s left". Nothing cancels it
// (Ctrl+C ends the program, taking its unfinished files with it).
class ClipProgressLine : public Progress {
 public:
  ClipProgressLine(std::ostream& out, std::string name);
  void Report(int done, int total) override;
  bool Cancelled() const override { return false; }
  // Takes the line away.
  void Clear();

 private:
  std::ostream& out_;
  std::string name_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point drawn_{};
  bool shown_ = false;
};

}  // namespace glyphmill
