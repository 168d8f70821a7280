#pragma once
// glyphmill-cli run in process, its output streams captured.

#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"

namespace glyphmill::testing {

struct CliRun {
  int status;
  std::string out;
  std::string err;
};

inline CliRun Cli(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  const int status = RunCli(arguments, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace glyphmill::testing
