// Glyphmill: turns a picture into a Commodore 64 PETSCII screen.

#include <QMessageBox>
#include <exception>

#include "app/ABOUT.h"
#include "app/Application.h"
#include "app/Dialogs.h"
#include "app/LoadForm.h"
#include "app/Main.h"
#include "app/Palette.h"
#include "core/SafeFile.h"

int main(int argc, char* argv[]) {
  glyphmill::Application application(argc, argv);
  glyphmill::RemoveTemporaryFilesOnInterrupt();
  try {
    glyphmill::QtDialogService dialogs;
    // The four windows, each created once, in this order; the dialogs belong
    // to the main window and go with it.
    glyphmill::TForm1 form1(dialogs);
    auto* about = new glyphmill::TAboutBox(&form1);
    auto* form2 = new glyphmill::TForm2(dialogs, &form1);
    auto* form3 = new glyphmill::TForm3(dialogs, &form1);
    form1.SetWindows(about, form2, form3);
    form1.show();
    return glyphmill::Application::exec();
  } catch (const std::exception& error) {
    QMessageBox::critical(nullptr, "Glyphmill", QString::fromLocal8Bit(error.what()));
    return 1;
  }
}
