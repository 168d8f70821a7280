#pragma once
// The application object: an error that a command does not handle itself is
// shown in an error box, and the program goes on.

#include <QApplication>

namespace glyphmill {

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace glyphmill
