#pragma once
// Live conversion: Process and Convert for the newest state of the window,
// off the GUI thread, while the user changes things. Every change makes a
// wish; one conversion runs at a time, for the newest wish when the thread
// is free (the wishes between are never computed), and a result that a
// later wish has overtaken while it ran is dropped. The last result shown
// is therefore always the newest change's.

#include <QObject>
#include <functional>
#include <optional>

#include "engine/C64petsciiimage.h"
#include "engine/Pipeline.h"

namespace glyphmill {

class Worker;
class WorkPool;

// What one live conversion starts from.
struct LiveJob {
  explicit LiveJob(const CharacterRom& glyphs) : rom(glyphs) {}

  CharacterRom rom;  // the glyphs the screen is matched with
  Picture input;     // the placed picture
  // Process's options; nothing when only Convert is to run again (another
  // background, or the set of a classic screen), from `work`.
  std::optional<ConversionOptions> process;
  ConversionOptions convert;
  Picture work;
  // The background Convert takes: the one Process preselects unless the
  // user chose one since the last change Process depends on.
  std::optional<ColourIndex> background;
};

// The options a live conversion of a newly placed picture takes.
struct LiveConversion {
  ConversionOptions process;
  ConversionOptions convert;
};

struct LiveResult {
  explicit LiveResult(const CharacterRom& rom) : screen(rom) {}

  bool processed = false;  // work, counts and background are new
  bool best = false;
  Picture work;
  ColourCounts counts{};
  ColourIndex background{};
  C64PetsciiImage screen;
  Picture output;
};

// Process (when asked) and Convert, as the window's two commands give them
// one after another: Convert over the background Process preselected, or
// over the one given.
LiveResult ConvertLive(const LiveJob& job);

class LivePreview : public QObject {
 public:
  explicit LivePreview(WorkPool& work, QObject* parent = nullptr);

  // The newest wish: `job` makes the work from the state of the moment the
  // thread is free for it.
  void Want(std::function<LiveJob()> job);
  // Drops the wish and the result of the conversion in hand.
  void Forget();
  // A wish or a conversion in hand.
  bool Busy() const;

  // Called on the GUI thread with each result that is still the newest.
  std::function<void(LiveResult&)> onResult;

 private:
  void StartWanted();

  Worker* worker_;
  std::function<LiveJob()> wanted_;
  bool running_ = false;
  int wish_ = 0;  // counts the wishes; a result made for an older one is dropped
};

}  // namespace glyphmill
