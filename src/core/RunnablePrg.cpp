/*
 * Makes a program that shows the screen by copying a ready-made routine and overwriting the data
 * block at its end with the model's contents.
 */
#include "core/RunnablePrg.h"

#include "core/SafeFile.h"

namespace glyphmill {

std::vector<std::uint8_t> BuildRunnablePrg(const C64PetsciiImage& model, int border) {
  const auto program = ShowScreenProgram();
  std::vector<std::uint8_t> bytes(program.begin(), program.end());
  // The routine's data is the file's tail: border, background, $D018,
  // screen codes, colours.
  const std::size_t data = bytes.size() - 3 - 2 * kScreenCells;
  // The block is 2003 bytes: three settings, 1000 codes from data + 3 and 1000 colours from data +
  // 1003. The routine must be at least that long, or the unsigned subtraction wraps.
  bytes[data] = static_cast<std::uint8_t>(border & 0x0F);
  bytes[data + 1] = model.Background();
  // Offset 0 gives 20 for the upper set, 256 gives 22 for the lower.
  bytes[data + 2] = static_cast<std::uint8_t>(20 + 2 * (model.CharsetOffset() / 256));
  for (int i = 0; i < kScreenCells; ++i) {
    bytes[data + 3 + i] = model.ScreenCode(i);
    bytes[data + 3 + kScreenCells + i] = model.Colour(i);
  }
  return bytes;
}

bool SaveRunnablePrg(const std::filesystem::path& target, const C64PetsciiImage& model, int border,
                     std::string* reason) {
  return WriteFileAtomically(target, BuildRunnablePrg(model, border), reason);
}

}  // namespace glyphmill
