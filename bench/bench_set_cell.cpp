// A full screen of character searches: 1000 SetCell calls, on random cells
// (the worst case) and on the cells of a converted real-looking picture.

#include <benchmark/benchmark.h>

#include <random>

#include "SamplePicture.h"
#include "engine/C64petsciiimage.h"
#include "engine/CellConversion.h"
#include "engine/Presets.h"

namespace {

using namespace glyphmill;

std::vector<CellBitmap> RandomCells() {
  std::mt19937 random(7);
  std::vector<CellBitmap> cells(kScreenCells);
  for (auto& cell : cells) {
    for (auto& row : cell) {
      row = static_cast<std::uint8_t>(random());
    }
  }
  return cells;
}

// The bitmaps Convert hands to SetCell for the dithered sample picture.
std::vector<CellBitmap> PictureCells() {
  const ProcessResult processed =
      Process(bench::SamplePicture(), kVicePreset, Brightness::Reduced, Dithering::StevensonArce);
  std::vector<CellBitmap> cells;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      Cell cell = ExtractCell(processed.work, column, row);
      const ColourIndex bg = processed.background;
      const ColourIndex fg = ChooseForeground(CountCellColours(cell, kVicePreset), bg);
      MapCellColours({kVicePreset[bg], kVicePreset[fg]}, cell);
      cells.push_back(MakeCellBitmap(cell, kVicePreset[fg]));
    }
  }
  return cells;
}

void BM_FullScreenOfSetCell(benchmark::State& state, std::vector<CellBitmap> (*make)()) {
  C64PetsciiImage model{CharacterRom(C64charset())};
  const std::vector<CellBitmap> cells = make();
  for (auto _ : state) {
    for (int i = 0; i < kScreenCells; ++i) {
      model.SetCell(ColourIndex(1), cells[i], i);
    }
    benchmark::DoNotOptimize(model.Code(999));
  }
}
BENCHMARK_CAPTURE(BM_FullScreenOfSetCell, RandomCells, RandomCells)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullScreenOfSetCell, PictureCells, PictureCells)
    ->Unit(benchmark::kMillisecond);

}  // namespace
