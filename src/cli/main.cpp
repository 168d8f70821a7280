// glyphmill-cli: converts pictures to C64 PETSCII files without a window.

#include <unistd.h>

#include <QCoreApplication>
#include <cstring>
#include <iostream>

#include "cli/Cli.h"
#include "core/SafeFile.h"

namespace {

// The image readers' own remarks (a libpng warning about a colour profile,
// ...) would break into the progress line and the messages; a picture that
// cannot be read is reported with its reason anyway.
void QuietImageReaders(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg && context.category != nullptr &&
      std::strncmp(context.category, "qt.gui.imageio", 14) == 0) {
    return;
  }
  std::cerr << text.toLocal8Bit().constData() << "\n";
}

}  // namespace

int main(int argc, char* argv[]) {
  qInstallMessageHandler(QuietImageReaders);
  // The image plugins are found through the application object; no window
  // system is needed.
  QCoreApplication application(argc, argv);
  glyphmill::RemoveTemporaryFilesOnInterrupt();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  glyphmill::CliTerminal terminal;
  terminal.errorIsTerminal = ::isatty(STDERR_FILENO) == 1;
  return glyphmill::RunCli(arguments, std::cout, std::cerr, terminal);
}
