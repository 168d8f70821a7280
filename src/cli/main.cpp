// glyphmill-cli: converts a picture to C64 PETSCII files without a window.

#include <QCoreApplication>
#include <iostream>

#include "cli/Cli.h"
#include "core/SafeFile.h"

int main(int argc, char* argv[]) {
  // The image plugins are found through the application object; no window
  // system is needed.
  QCoreApplication application(argc, argv);
  glyphmill::RemoveTemporaryFilesOnInterrupt();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return glyphmill::RunCli(arguments, std::cout, std::cerr);
}
