#pragma once
// glyphmill-cli: the window's pipeline without a window, for one picture or a
// batch. Exit status 0 when every picture was converted and written, 1 when
// any picture or file could not be read or written, 2 for bad usage (found
// before any work).

#include <ostream>
#include <string>
#include <vector>

namespace glyphmill {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFileError = 1;
inline constexpr int kExitUsage = 2;

struct CliTerminal {
  bool errorIsTerminal = false;  // a progress line is drawn on a terminal only
};

// Runs the command line (without the program name), writing results and
// messages to the two streams.
int RunCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
           const CliTerminal& terminal = {});

// Writes what the program has for its standard output (help, version, the
// report) and closes it; false (with the reason on `err`) when it did not
// all get there: a full disk or a closed pipe is a failure, not a success
// with nothing written.
bool DeliverStandardOutput(const std::string& text, std::ostream& err);

}  // namespace glyphmill
