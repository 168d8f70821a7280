// A full screen of character searches: 1000 SetCell calls.

#include <benchmark/benchmark.h>

#include <random>

#include "core/C64petsciiimage.h"

namespace {

void BM_FullScreenOfSetCell(benchmark::State& state) {
  glyphmill::C64PetsciiImage model;
  std::mt19937 random(7);
  std::vector<glyphmill::CellBitmap> cells(glyphmill::kScreenCells);
  for (auto& cell : cells) {
    for (auto& row : cell) {
      row = static_cast<std::uint8_t>(random());
    }
  }
  for (auto _ : state) {
    for (int i = 0; i < glyphmill::kScreenCells; ++i) {
      model.SetCell(1, cells[i], i);
    }
    benchmark::DoNotOptimize(model.ScreenCode(999));
  }
}
BENCHMARK(BM_FullScreenOfSetCell)->Unit(benchmark::kMillisecond);

}  // namespace
