/*
 * Catches exceptions that escape an event handler at the point where Qt delivers events, shows
 * them in a modal box and reports the event as not handled, so that the event loop carries on.
 */
#include "app/Application.h"

#include <QMessageBox>
#include <exception>

namespace glyphmill {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName("Glyphmill");
  setApplicationVersion(GLYPHMILL_VERSION);
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    QMessageBox::critical(activeWindow(), "Glyphmill", QString::fromLocal8Bit(error.what()));
  } catch (...) {
    QMessageBox::critical(activeWindow(), "Glyphmill", "An unexpected error occurred.");
  }
  return false;
}

}  // namespace glyphmill
