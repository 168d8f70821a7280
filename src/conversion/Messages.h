#pragma once
// What the program says to its user: the first lines of the window's boxes
// and of the command line's reports, and the reasons that belong to the
// conversion rather than to a file. One place, so that the window and the
// command line cannot come to say different things of the same failure.

#include <string>
#include <string_view>

#include "formats/OutputFormat.h"

namespace glyphmill {

struct ClipTooLong;

// A step of a conversion that failed, as its user is told: the command's
// message ("Can't load selected picture!", "Can't save picture!", ...), the
// file concerned, and why. The command line prints all three on a line; the
// window shows the message over the reason.
struct Failure {
  std::string_view message;
  std::string file;
  Error error;
};

// The value of a step, or its failure.
template <typename T>
using Outcome = Result<T, Failure>;

inline constexpr std::string_view kCantLoadPicture = "Can't load selected picture!";
inline constexpr std::string_view kCantSavePicture = "Can't save picture!";
inline constexpr std::string_view kCantExportPicture = "Can't export picture!";
inline constexpr std::string_view kCantLoadPalette = "Can't load selected palette!";
inline constexpr std::string_view kCantSavePalette = "Can't save selected palette!";
inline constexpr std::string_view kCantLoadGlyphs = "Can't load glyph list!";
inline constexpr std::string_view kCantLoadRom = "Can't load the C64 character ROM!";
// Where the ROM goes for a program that reads it at start.
inline constexpr std::string_view kWhereTheRomGoes =
    "Copy it to ~/.local/share/glyphmill/characters.901225-01.bin.";

// The first line of a failed save of a file of `format`: a picture or a
// program is saved, a source or a document exported.
std::string_view SaveFailed(const OutputFormat& format);

// A picture (or clip) that could not be read from `file`.
Failure LoadFailed(std::string file, Error error);
// A file of `format` that could not be written at `file`.
Failure SaveFailed(const OutputFormat& format, std::string file, Error error);

// A clip longer than the program converts (refused before its frames are
// decoded).
Error TooManyFrames();

// A clip longer than a file of its format holds: how many of its first
// frames fit, and how to ask for them when `fewerFramesOption` names the way.
Error DoesNotFit(const ClipTooLong& tooLong, std::string_view fewerFramesOption = {});

}  // namespace glyphmill
