// Glyphmill: turns a picture into a Commodore 64 PETSCII screen.

#include <QCommandLineParser>
#include <QMessageBox>
#include <QTimer>
#include <exception>

#include "app/AboutBox.h"
#include "app/Application.h"
#include "app/Dialogs.h"
#include "app/LoadDialog.h"
#include "app/MainWindow.h"
#include "app/PaletteDialog.h"
#include "app/Settings.h"
#include "conversion/Messages.h"
#include "imageio/StartupRom.h"
#include "io/SafeFile.h"

namespace {

// The pictures named on the command line; --help and --version are
// answered as Qt programs answer them, on standard output, and end the
// program before any window.
QStringList PicturesNamed(const glyphmill::Application& application) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Glyphmill turns pictures, animations and videos into Commodore 64 PETSCII screens.\n"
      "glyphmill-cli does the same without a window.");
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(
      "picture", "A picture, animation or video to open in the load dialog.", "[picture]");
  parser.process(application);
  return parser.positionalArguments();
}

}  // namespace

int main(int argc, char* argv[]) {
  glyphmill::Application application(argc, argv);
  const QStringList files = PicturesNamed(application);
  glyphmill::RemoveTemporaryFilesOnInterrupt();
  const auto rom = glyphmill::LoadCharacterRomAtStart();
  if (!rom) {
    QMessageBox::critical(nullptr, "Glyphmill",
                          glyphmill::Text(glyphmill::kCantLoadRom) + "\n" +
                              QString::fromStdString(rom.Failure().Text()) + "\n\n" +
                              glyphmill::Text(glyphmill::kWhereTheRomGoes));
    return 1;
  }
  try {
    glyphmill::Settings settings;
    glyphmill::QtDialogService dialogs(&settings);
    // The four windows, each created once, in this order; the dialogs belong
    // to the main window and go with it. Their background work shares one
    // pool of threads, which outlives them.
    glyphmill::WorkPool work;
    glyphmill::MainWindow mainWindow(dialogs, work, *rom, &settings);
    auto* about = new glyphmill::AboutBox(*rom, &mainWindow);
    auto* loadDialog = new glyphmill::LoadDialog(dialogs, work, *rom, &mainWindow);
    auto* paletteDialog = new glyphmill::PaletteDialog(dialogs, work, &mainWindow);
    mainWindow.SetWindows(about, loadDialog, paletteDialog);
    mainWindow.show();
    // `glyphmill photo.jpg`, as a file manager's "Open with" starts it: the
    // picture opens in the load dialog once the window is up.
    if (!files.isEmpty()) {
      QTimer::singleShot(0, &mainWindow, [&mainWindow, file = files.first()] {
        mainWindow.LoadPictureNamed(file);
      });
    }
    return glyphmill::Application::exec();
  } catch (const std::exception& error) {
    QMessageBox::critical(nullptr, "Glyphmill", QString::fromLocal8Bit(error.what()));
    return 1;
  }
}
