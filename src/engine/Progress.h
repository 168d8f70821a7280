#pragma once
// What long work (a clip's conversion and save, a count of frames) tells
// whoever waits for it, and how it is asked to stop. The window implements
// it with a progress bar and Cancel, the command line with its progress
// line and Ctrl+C; the work reports its steps and looks at Cancelled()
// between them.

namespace glyphmill {

class Progress {
 public:
  virtual ~Progress() = default;
  // `done` of `total` steps; `total` 0 when it is not known yet.
  virtual void Report(int done, int total) = 0;
  // Whether the work should stop (it then ends as cancelled, changing
  // nothing).
  virtual bool Cancelled() const = 0;
};

}  // namespace glyphmill
