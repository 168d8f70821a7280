/*
 * Makes a C64 program that shows a screen by filling in the data at the end of a ready-assembled
 * one. The format entry covers both stills and clips: encode sends an animated save to
 * BuildClipPrg and any other to BuildRunnablePrg, with the border taken from the settings in both
 * cases. looksWhole accepts either kind of program.
 */
#include "formats/RunnablePrg.h"

#include "formats/ClipPrg.h"
#include "formats/Signatures.h"
#include "formats/OutputFormat.h"

namespace glyphmill {

std::vector<std::uint8_t> BuildRunnablePrg(const C64PetsciiImage& screen, int border) {
  // Works on a copy, and only overwrites bytes in it, so the result keeps the assembled program's
  // size; looksWhole relies on that.
  const auto program = ShowScreenProgram();
  std::vector<std::uint8_t> bytes(program.begin(), program.end());
  // The routine's data is the file's tail: border, background, $D018,
  // screen codes, colours.
  const std::size_t data = bytes.size() - 3 - 2 * kScreenCells;
  // The tail is 3 + 2 x 1000 = 2003 bytes, counted back from the end so that the routine's length
  // does not matter here. The mask keeps the border within 0 to 15.
  bytes[data] = static_cast<std::uint8_t>(border & 0x0F);
  bytes[data + 1] = screen.Background().value;
  bytes[data + 2] = D018Value(screen.Set());
  for (int i = 0; i < kScreenCells; ++i) {
    // Cell 0 has its code at data + 3 and its colour at data + 1003; the last colour, at data +
    // 2002, is the file's last byte.
    bytes[data + 3 + static_cast<std::size_t>(i)] = screen.Code(i).value;
    bytes[data + 3 + kScreenCells + static_cast<std::size_t>(i)] = screen.Colour(i).value;
  }
  return bytes;
}

const OutputFormat& RunnablePrgFormat() {
  static const OutputFormat format{
      .id = "run-prg",
      .title = "runnable PRG",
      .valueName = "FILE",
      .help = "C64 program that shows the screen: LOAD, RUN, any key",
      .picture = true,
      .takesBorder = true,
      .holdsClip = true,
      .framesThatFit =
          [](const SavedClip& clip) { return FramesThatFit(clip.screens, clip.delaysMs); },
      .playback =
          [](const SavedClip& clip) {
            // Planned from the same screens and delays that framesThatFit uses.
            const ClipPlan plan = PlanClip(clip.screens, clip.delaysMs);
            return ClipPlayback{plan.palFrames, plan.held, plan.bytes, plan.bytesAvailable};
          },
      .choices = {{.rank = 0,
                   .description = "C64 program that shows the screen",
                   .extensions = {"prg"}},
                  {.rank = 13,
                   .description = "C64 program that plays the animation",
                   .extensions = {"prg"},
                   .wholeClip = true}},
      .batchSuffix = [](const SaveSettings&) { return std::string(".prg"); },
      .encode = [](const SavedScreen& saved, const SaveSettings& settings) -> Result<Bytes> {
        if (saved.Animated()) {
          return MadeOr(BuildClipPrg(saved.clip->screens, saved.clip->delaysMs,
                                     settings.Border(saved.screen)),
                        Error(ErrorKind::TooLarge, "the clip does not fit into the C64's memory"));
        }
        return BuildRunnablePrg(saved.screen, settings.Border(saved.screen));
      },
      .looksWhole =
          [](std::span<const std::uint8_t> bytes) {
            // A still program must have the exact size and start with $0801, low byte first; a
            // clip's is left to its own check.
            return (bytes.size() == ShowScreenProgram().size() &&
                    StartsWith(bytes, std::string_view("\x01\x08", 2))) ||
                   LooksLikeClipPrg(bytes);
          },
  };
  return format;
}

}  // namespace glyphmill
