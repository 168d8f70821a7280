// glyphmill-cli: converts pictures to C64 PETSCII files without a window.

#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <iostream>
#include <sstream>

#include "cli/Cli.h"
#include "io/SafeFile.h"

namespace {

// Every picture of a batch allocates and frees the same large buffers (the
// file's bytes, the decoded picture, its conversions). glibc hands blocks
// above its adaptive threshold back to the system at each free and trims the
// heap's top, so the next picture faults the same memory in again, zeroed by
// the kernel: about a fifth of a batch's time, more with two workers, whose
// faults contend for the process's one address space. Blocks up to 32 MB
// (a 3000 x 2000 picture's pixels) now stay in the heap for reuse; the heap
// keeps at most what the pictures in flight needed at once.
void KeepPictureBuffersForReuse() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

}  // namespace

int main(int argc, char* argv[]) {
  KeepPictureBuffersForReuse();
  glyphmill::RemoveTemporaryFilesOnInterrupt();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  glyphmill::CliTerminal terminal;
  terminal.errorIsTerminal = ::isatty(STDERR_FILENO) == 1;
  // Standard output is written in one piece at the end, where a failed
  // write is seen and said; files named "-" go there as they are written.
  std::ostringstream out;
  int status = glyphmill::RunCli(arguments, out, std::cerr, terminal);
  if (!glyphmill::DeliverStandardOutput(out.str(), std::cerr)) {
    status = std::max(status, glyphmill::kExitFileError);
  }
  return status;
}
