#pragma once
// Long work's progress, shared by the worker thread that reports it and the
// GUI thread that shows it (a progress dialog reads it a few times a
// second); Cancel, from the dialog or from closing the window, asks the work
// to stop at its next step.

#include <atomic>

#include "engine/Progress.h"

namespace glyphmill {

class WorkProgress : public Progress {
 public:
  void Report(int done, int total) override {
    total_ = total;
    done_ = done;
  }
  bool Cancelled() const override { return cancelled_; }
  void Cancel() { cancelled_ = true; }
  int Done() const { return done_; }
  int Total() const { return total_; }

 private:
  std::atomic<int> done_{0};
  std::atomic<int> total_{0};
  std::atomic<bool> cancelled_{false};
};

}  // namespace glyphmill
