#pragma once
// What an output format is: the one entry that says everything the rest of
// the program knows of it (its name on the command line and in batches, the
// choices the window's "Save as..." offers, whether it is a picture or a
// document, how its bytes are made from a screen, and how a whole file of it
// is told from a cut one). The command line and the window iterate the
// registry; nothing else spells a format's name, extension or layout.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Error.h"
#include "engine/C64petsciiimage.h"
#include "io/SafeFile.h"

namespace glyphmill {

// A file's bytes.
using Bytes = std::vector<std::uint8_t>;

// The bytes an encoder made, or `failure` where it made none.
inline Result<Bytes> MadeOr(Bytes bytes, Error failure) {
  if (bytes.empty()) {
    return failure;
  }
  return bytes;
}

// The assembler a source is written for.
enum class AsmDialect { Acme, Ca65, Tass64 };

// The frames of a clip (an animated picture or a video), in order, with how
// long each one stays.
struct SavedClip {
  std::span<const C64PetsciiImage> screens;
  Palette palette;  // the screens are drawn in
  std::span<const int> delaysMs;
};

// What a file is made from: the converted screen, the screen drawn in its
// palette, the picture it was made from (classic: after colour reduction;
// best: the picture matched) and the placed input picture. The formats that
// hold a clip (the runnable PRG, the Petmate workspace, the GIF) hold all of
// `clip` when it has more than one frame; the screen is its first frame.
struct SavedScreen {
  const C64PetsciiImage& screen;
  const Picture& output;
  const Picture& work;
  const Picture& input;
  const SavedClip* clip = nullptr;

  bool Animated() const { return clip != nullptr && clip->screens.size() > 1; }
};

// How a clip plays on the machine a file is made for.
struct ClipPlayback {
  std::vector<int> palFrames;  // each frame's time on screen, in PAL frames (1/50 s)
  int held = 0;                // frames shown longer than their delay asks
  std::size_t bytes = 0;       // of the memory the program may use
  std::size_t bytesAvailable = 0;
};

// One picture's part of a file that holds a whole batch.
struct BatchEntry {
  std::string name;  // the picture's own name
  std::vector<std::uint8_t> bytes;
};

// The choices a file may take beyond the screen.
struct SaveSettings {
  std::optional<int> border;  // the border colour ($D020); nullopt: the background
  int scale = 1;              // a picture enlarged N x N
  AsmDialect dialect = AsmDialect::Acme;
  std::string name = "screen";  // the file's own name, for formats that carry one
  // The picture's own name (its file's, without folder and extension), for
  // formats that name what they hold.
  std::string pictureName = "screen";
  std::optional<std::string> diskName;  // a disk image's; nullopt: the file's own name

  int Border(const C64PetsciiImage& screen) const { return border.value_or(screen.Background()); }
};

// One line of the window's "Save as..." list.
struct SaveChoice {
  int rank;  // the line's place in the list
  std::string_view description;
  std::vector<std::string_view> extensions;  // the first is added to a name typed without one
  std::optional<int> scale = std::nullopt;
  std::optional<AsmDialect> dialect = std::nullopt;
  // The line writes every frame of a clip, and is offered only for a
  // picture of several frames.
  bool wholeClip = false;
};

struct OutputFormat {
  std::string_view id;         // --ID FILE on the command line, and its --formats name
  std::string_view title;      // what it is called in a sentence: "runnable PRG", "PNG"
  std::string_view valueName;  // how the help shows the option's value
  std::string_view help;
  // A picture or a program ("Can't save picture!") rather than a source or
  // a document ("Can't export picture!").
  bool picture = true;
  // Only for screens of the upper-case set (the file holds no set).
  bool upperSetOnly = false;
  // The settings the file takes: the border colour, an enlargement, the
  // assembler.
  bool takesBorder = false;
  bool takesScale = false;
  bool takesDialect = false;
  // Holds a whole clip when the screen comes with several frames.
  bool holdsClip = false;
  // How many of the clip's first frames one file can hold (nullptr: all).
  int (*framesThatFit)(const SavedClip& clip) = nullptr;
  // How the clip will play (nullptr: as its delays say).
  ClipPlayback (*playback)(const SavedClip& clip) = nullptr;
  std::vector<SaveChoice> choices = {};  // none: not offered by the window
  // The end of a batch's file name: ".prg", ".work.bmp", ".a" ...
  std::string (*batchSuffix)(const SaveSettings& settings) = nullptr;
  // The file's bytes, or why they cannot be made (a clip too long for the
  // C64, a library that failed).
  Result<Bytes> (*encode)(const SavedScreen& saved, const SaveSettings& settings) = nullptr;
  // Whether a file holds a whole one: its signature, and its size or end.
  bool (*looksWhole)(std::span<const std::uint8_t> bytes) = nullptr;
  // A file that can hold every picture of a batch (a disk of their
  // programs): each picture's entry; the file of all the entries in order
  // (or why not: they do not fit); and how many entries of a size fit.
  Result<Bytes> (*batchEntry)(const SavedScreen& saved, const SaveSettings& settings) = nullptr;
  std::size_t (*stillEntryBytes)() = nullptr;  // the entry of any still picture
  Result<Bytes> (*batchFile)(std::span<const BatchEntry> entries,
                             const SaveSettings& settings) = nullptr;
  int (*entriesThatFit)(std::size_t entryBytes) = nullptr;
  // What the user should know of a file written (of the names it holds for
  // the pictures, as `pictureNames` give them).
  std::vector<std::string> (*notes)(std::span<const std::string> pictureNames,
                                    const SaveSettings& settings) = nullptr;
};

// Every format, in the order a conversion writes its files.
std::span<const OutputFormat* const> OutputFormats();
const OutputFormat* OutputFormatNamed(std::string_view id);

// The format's bytes for the screen, written safely to the target.
Result<void> SaveScreen(const OutputFormat& format, const std::filesystem::path& target,
                        const SavedScreen& saved, const SaveSettings& settings,
                        Flush flush = Flush::Now);

// Whether the file at `path` is a whole file of the format.
bool LooksWhole(const OutputFormat& format, const std::filesystem::path& path);

}  // namespace glyphmill
