#include "formats/SeqFile.h"

#include <array>

#include "formats/Signatures.h"
#include "formats/OutputFormat.h"

namespace glyphmill {
namespace {

// The control codes that set the text colour, by C64 colour number.
constexpr std::array<std::uint8_t, 16> kColourCodes = {
    0x90, 0x05, 0x1C, 0x9F, 0x9C, 0x1E, 0x1F, 0x9E, 0x81, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B};
constexpr std::uint8_t kClearScreen = 0x93;
constexpr std::uint8_t kLowerSet = 0x0E;
constexpr std::uint8_t kUpperSet = 0x8E;
constexpr std::uint8_t kLockSet = 0x08;  // SHIFT+C= may not switch the set
constexpr std::uint8_t kReverseOn = 0x12;
constexpr std::uint8_t kReverseOff = 0x92;
constexpr std::uint8_t kCursorLeft = 0x9D;
constexpr std::uint8_t kInsert = 0x94;
constexpr std::uint8_t kDelete = 0x14;
constexpr std::uint8_t kQuote = 0x22;

// Prints cells, emitting colour and reverse codes only where they change.
class Printer {
 public:
  explicit Printer(std::vector<std::uint8_t>& out) : out_(out) {}

  void Cell(const C64PetsciiImage& model, int index) {
    Prepare(model, index);
    Character(model, index);
  }
  // The colour and reverse codes a cell needs.
  void Prepare(const C64PetsciiImage& model, int index) {
    const int colour = model.Colour(index);
    if (colour != colour_) {
      out_.push_back(kColourCodes[colour]);
      colour_ = colour;
    }
    const bool reverse = model.Code(index) >= 128;
    if (reverse != reverse_) {
      out_.push_back(reverse ? kReverseOn : kReverseOff);
      reverse_ = reverse;
    }
  }
  // The printable code alone. A quote mark switches the screen editor into
  // quote mode, where colour codes, RVS, cursor keys and INST are shown as
  // symbols instead of being carried out; unless the stream ends with it, it
  // is closed at once: DEL (which quote mode still carries out) takes the
  // mark back off the screen, and a second quote prints it again and leaves
  // quote mode. DEL only pulls the blank rest of the line left, so nothing
  // already printed moves.
  void Character(const C64PetsciiImage& model, int index, bool last = false) {
    const std::uint8_t code = PetsciiForScreenCode(model.Code(index) & 0x7F);
    out_.push_back(code);
    if (code == kQuote && !last) {
      out_.push_back(kDelete);
      out_.push_back(kQuote);
    }
  }
  void Raw(std::uint8_t code) { out_.push_back(code); }

 private:
  std::vector<std::uint8_t>& out_;
  int colour_ = -1;
  bool reverse_ = false;
};

}  // namespace

std::uint8_t PetsciiForScreenCode(int code) {
  if (code < 32) {
    return static_cast<std::uint8_t>(code + 64);  // @, letters, [ \ ] ^ <-
  }
  if (code < 64) {
    return static_cast<std::uint8_t>(code);  // space, digits, punctuation
  }
  if (code < 96) {
    return static_cast<std::uint8_t>(code + 128);  // $C0-$DF
  }
  return static_cast<std::uint8_t>(code + 64);  // $A0-$BF
}

std::vector<std::uint8_t> BuildSeq(const C64PetsciiImage& model) {
  std::vector<std::uint8_t> out;
  Printer printer(out);
  printer.Raw(kClearScreen);
  printer.Raw(model.Set() == CharacterSet::Upper ? kUpperSet : kLowerSet);
  printer.Raw(kLockSet);
  for (int i = 0; i < kScreenCells - 2; ++i) {
    printer.Cell(model, i);
  }
  // The last two cells without a scroll: the last one one column early,
  // back over it, INST pushes it right, then the one before it. After INST
  // the editor prints control codes as symbols, so that cell's colour and
  // reverse codes come before it.
  printer.Cell(model, kScreenCells - 1);
  printer.Prepare(model, kScreenCells - 2);
  printer.Raw(kCursorLeft);
  printer.Raw(kInsert);
  printer.Character(model, kScreenCells - 2, /*last=*/true);
  return out;
}

const OutputFormat& SeqFormat() {
  static const OutputFormat format{
      .id = "seq",
      .title = "SEQ",
      .valueName = "FILE.seq",
      .help = "PETSCII stream that draws the screen when printed",
      .picture = false,
      .choices = {{.rank = 7, .description = "SEQ file to print on a C64", .extensions = {"seq"}}},
      .batchSuffix = [](const SaveSettings&) { return std::string(".seq"); },
      .encode = [](const SavedScreen& saved, const SaveSettings&) -> Result<Bytes> {
        return BuildSeq(saved.screen);
      },
      // The stream ends with cursor left, INST and the last character.
      .looksWhole =
          [](std::span<const std::uint8_t> bytes) {
            return StartsWith(bytes, "\x93") && bytes.size() >= 3 &&
                   bytes[bytes.size() - 3] == kCursorLeft && bytes[bytes.size() - 2] == kInsert;
          },
  };
  return format;
}

}  // namespace glyphmill
