#pragma once
// Test helpers: a model's screen codes as a readable grid, so a failing
// comparison shows where the screen differs, and a scratch folder per test.

#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/C64petsciiimage.h"

namespace glyphmill::testing {

inline std::string ScreenCodeGrid(const C64PetsciiImage& model) {
  std::ostringstream out;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      out << static_cast<int>(model.Code(row * kScreenColumns + column)) << ' ';
    }
    out << '\n';
  }
  return out.str();
}

// A fresh, empty folder named after the running test, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("glyphmill-") + info->test_suite_name() + "-" + info->name();
    for (char& c : name) {
      c = c == '/' ? '_' : c;
    }
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace glyphmill::testing
