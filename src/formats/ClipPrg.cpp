#include "formats/ClipPrg.h"

#include <algorithm>
#include <cmath>

#include "formats/RunnablePrg.h"

namespace glyphmill {
namespace {

constexpr std::uint16_t kLoadAddress = 0x0801;

// A screen as the player's memory holds it: codes, then colours.
struct Cells {
  std::array<std::uint8_t, kScreenCells> codes{};
  std::array<std::uint8_t, kScreenCells> colours{};
};

// What the player starts from: 1000 spaces in black.
Cells Cleared() {
  Cells cells;
  cells.codes.fill(0x20);
  cells.colours.fill(0);
  return cells;
}

Cells CellsOf(const C64PetsciiImage& screen) {
  Cells cells;
  for (int i = 0; i < kScreenCells; ++i) {
    cells.codes[static_cast<std::size_t>(i)] = screen.Code(i).value;
    cells.colours[static_cast<std::size_t>(i)] = screen.Colour(i).value;
  }
  return cells;
}

// The record that turns `from` into `to` and holds it for `frames`. A run of
// changed cells becomes a span; a single unchanged cell between two runs
// costs what a new span's header costs, so it is carried along.
std::vector<std::uint8_t> Record(const Cells& from, const Cells& to, int frames) {
  std::vector<std::uint8_t> record = {static_cast<std::uint8_t>(frames & 0xFF),
                                      static_cast<std::uint8_t>(frames >> 8)};
  const auto changed = [&](int i) {
    const auto n = static_cast<std::size_t>(i);
    return from.codes[n] != to.codes[n] || from.colours[n] != to.colours[n];
  };
  int position = 0;  // where the player's pointers stand
  int cell = 0;
  while (true) {
    while (cell < kScreenCells && !changed(cell)) {
      ++cell;
    }
    if (cell == kScreenCells) {
      break;
    }
    int end = cell + 1;  // the span is [cell, end)
    while (end < kScreenCells && end - cell < 255 &&
           (changed(end) || (end + 1 < kScreenCells && changed(end + 1) && end + 1 - cell < 255))) {
      ++end;
    }
    int skip = cell - position;
    while (skip > 255) {
      record.insert(record.end(), {255, 0});
      skip -= 255;
    }
    record.push_back(static_cast<std::uint8_t>(skip));
    record.push_back(static_cast<std::uint8_t>(end - cell));
    record.insert(record.end(), to.codes.begin() + cell, to.codes.begin() + end);
    record.insert(record.end(), to.colours.begin() + cell, to.colours.begin() + end);
    position = end;
    cell = end;
  }
  record.insert(record.end(), {0, 0});
  return record;
}

// The records of the first `count` frames: the first drawn over the cleared
// screen, each further one from the frame before, then the way from the
// last frame back to the first, which the loop goes on from.
struct Records {
  std::vector<std::uint8_t> bytes;
  std::size_t loopAt = 0;  // where the record after the first starts
};

Records RecordsOf(std::span<const Cells> frames, std::span<const int> delaysMs) {
  Records records;
  Cells shown = Cleared();
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const auto record = Record(shown, frames[i], PalFrames(delaysMs[i]));
    records.bytes.insert(records.bytes.end(), record.begin(), record.end());
    if (i == 0) {
      records.loopAt = records.bytes.size();
    }
    shown = frames[i];
  }
  if (!frames.empty()) {
    const auto back = Record(shown, frames[0], PalFrames(delaysMs[0]));
    records.bytes.insert(records.bytes.end(), back.begin(), back.end());
  }
  records.bytes.insert(records.bytes.end(), {0, 0});
  return records;
}

// The player's bytes with the placeholder record at its end left off.
std::size_t PlayerSize() {
  return PlayClipProgram().size() - 2;
}

bool Fits(std::size_t recordBytes) {
  // The file's bytes after the load address go from $0801 on.
  return kLoadAddress + (PlayerSize() - 2) + recordBytes <= kClipLastAddress + 1u;
}

std::vector<Cells> AllCells(std::span<const C64PetsciiImage> screens) {
  std::vector<Cells> cells;
  cells.reserve(screens.size());
  for (const C64PetsciiImage& screen : screens) {
    cells.push_back(CellsOf(screen));
  }
  return cells;
}

}  // namespace

int PalFrames(int delayMs) {
  return std::clamp(static_cast<int>(std::lround(delayMs / 20.0)), 1, 0xFFFF);
}

int FramesThatFit(std::span<const C64PetsciiImage> screens, std::span<const int> delaysMs) {
  const std::vector<Cells> cells = AllCells(screens);
  // The records grow with every frame but the way back to the first, which
  // is measured for each length.
  std::size_t growing = 0;
  Cells shown = Cleared();
  int fit = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    growing += Record(shown, cells[i], PalFrames(delaysMs[i])).size();
    shown = cells[i];
    const std::size_t back = Record(shown, cells[0], PalFrames(delaysMs[0])).size();
    if (!Fits(growing + back + 2)) {
      break;
    }
    fit = static_cast<int>(i + 1);
  }
  return fit;
}

std::vector<std::uint8_t> BuildClipPrg(std::span<const C64PetsciiImage> screens,
                                       std::span<const int> delaysMs, int border) {
  if (screens.empty() || delaysMs.size() != screens.size()) {
    return {};
  }
  const std::vector<Cells> cells = AllCells(screens);
  const Records records = RecordsOf(cells, delaysMs);
  if (!Fits(records.bytes.size())) {
    return {};
  }
  const auto player = PlayClipProgram();
  std::vector<std::uint8_t> bytes(player.begin(), player.begin() + PlayerSize());
  // The player's data before the records: border, background, $D018, the
  // loop's address.
  const std::size_t data = bytes.size() - 5;
  const std::size_t recordsAddress = kLoadAddress + bytes.size() - 2;
  const std::size_t loopAddress = recordsAddress + records.loopAt;
  bytes[data] = static_cast<std::uint8_t>(border & 0x0F);
  bytes[data + 1] = screens[0].Background().value;
  bytes[data + 2] = D018Value(screens[0].Set());
  bytes[data + 3] = static_cast<std::uint8_t>(loopAddress & 0xFF);
  bytes[data + 4] = static_cast<std::uint8_t>(loopAddress >> 8);
  bytes.insert(bytes.end(), records.bytes.begin(), records.bytes.end());
  return bytes;
}

bool LooksLikeClipPrg(std::span<const std::uint8_t> bytes) {
  // The player up to its data (border, background, $D018, loop), then at
  // least one record and the end mark.
  const auto player = PlayClipProgram().first(PlayerSize() - 5);
  return bytes.size() >= PlayerSize() + 4 &&
         std::ranges::equal(bytes.first(player.size()), player) && bytes[bytes.size() - 2] == 0 &&
         bytes[bytes.size() - 1] == 0;
}

}  // namespace glyphmill
