#pragma once
// glyphmill-cli: the window's pipeline without a window. Exit status 0 on
// success, 1 when a file cannot be read or written, 2 for bad usage.

#include <ostream>
#include <string>
#include <vector>

namespace glyphmill {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFileError = 1;
inline constexpr int kExitUsage = 2;

// Runs the command line (without the program name), writing results and
// messages to the two streams.
int RunCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace glyphmill
