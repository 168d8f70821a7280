#pragma once
// Runs glyphmill-cli as the real program from a bash script, for the tests
// that need its standard streams, exit status and files.

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ScreenPrinter.h"
#include "TestFiles.h"

namespace glyphmill::testing {

struct ShellRun {
  int status;
  std::vector<std::uint8_t> out;
  std::string err;
};

// Runs a bash script with the program as $CLI; its standard output and
// error are captured.
inline ShellRun Shell(const ScratchFolder& folder, const std::string& script) {
  const auto out = folder / "stdout";
  const auto err = folder / "stderr";
  std::ofstream(folder / "run.sh") << "CLI='" << GLYPHMILL_CLI << "'\n" << script << "\n";
  const std::string line = "bash '" + (folder / "run.sh").string() + "' >'" + out.string() +
                           "' 2>'" + err.string() + "'";
  const int raw = std::system(line.c_str());
  const auto errBytes = ReadAll(err);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(out), {errBytes.begin(), errBytes.end()}};
}

// A path in single quotes for the script.
inline std::string Q(const std::filesystem::path& path) {
  std::string quoted = "'";
  quoted += path.string();
  quoted += '\'';
  return quoted;
}

}  // namespace glyphmill::testing
