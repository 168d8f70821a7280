#pragma once
// The four windows as the program creates them, shown offscreen, with file
// dialogs and message boxes answered by the test.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>

#include "TestFiles.h"
#include "app/ABOUT.h"
#include "app/Dialogs.h"
#include "app/LoadForm.h"
#include "app/Main.h"
#include "app/Palette.h"
#include "app/PictureView.h"
#include "app/RadioGroup.h"

namespace glyphmill::testing {

struct ShownError {
  QString title;
  QString text;
};

// Answers the next file dialogs from queues (an empty answer is a cancel)
// and records every message box.
class FakeDialogs : public DialogService {
 public:
  std::deque<std::optional<OpenedFile>> opens;
  std::deque<std::optional<QString>> saves;
  std::vector<FileDialogSetup> asked;
  std::vector<ShownError> errors;

  std::optional<OpenedFile> OpenFile(QWidget*, const FileDialogSetup& setup) override {
    asked.push_back(setup);
    if (opens.empty()) {
      return std::nullopt;
    }
    auto answer = opens.front();
    opens.pop_front();
    return answer;
  }
  std::optional<QString> SaveFile(QWidget*, const FileDialogSetup& setup) override {
    asked.push_back(setup);
    if (saves.empty()) {
      return std::nullopt;
    }
    auto answer = saves.front();
    saves.pop_front();
    return answer;
  }
  void ShowError(QWidget*, const QString& title, const QString& text) override {
    errors.push_back({title, text});
  }
};

class AppFixture : public ::testing::Test {
 protected:
  AppFixture() {
    form1 = std::make_unique<TForm1>(dialogs);
    about = new TAboutBox(form1.get());
    form2 = new TForm2(dialogs, form1.get());
    form3 = new TForm3(dialogs, form1.get());
    form1->SetWindows(about, form2, form3);
    form1->show();
  }

  template <typename T = QWidget>
  T* Find(QWidget* window, const char* name) {
    auto* widget = window->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  template <typename T = QWidget>
  T* Main(const char* name) {
    return Find<T>(form1.get(), name);
  }
  void Click(QWidget* window, const char* name) {
    QTest::mouseClick(Find<QAbstractButton>(window, name), Qt::LeftButton);
  }
  // Radio buttons and check boxes react to clicks on their indicator and text
  // only, so click near the left edge rather than in the middle.
  static void ClickItem(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
  }
  // Runs `during` once the next modal dialog is up, then closes it with `accept`.
  void WhileModal(QDialog* dialog, std::function<void()> during, bool accept) {
    QTimer::singleShot(0, dialog, [dialog, during, accept] {
      if (during) {
        during();
      }
      accept ? dialog->accept() : dialog->reject();
    });
  }
  // Runs `during` once the next modal dialog is up; it closes the dialog by
  // its own buttons, and if it does not, the dialog is cancelled.
  void WhileModal(QDialog* dialog, std::function<void()> during) {
    QTimer::singleShot(0, dialog, [dialog, during] {
      during();
      if (dialog->isVisible()) {
        dialog->reject();
      }
    });
  }
  // Load through the open dialog and the load dialog, closing it with Done.
  void LoadPicture(const QString& path, int filter = 3, std::function<void()> during = {},
                   bool done = true) {
    dialogs.opens.push_back(OpenedFile{path, filter});
    WhileModal(form2, during, done);
    Click(form1.get(), "Button1");
  }

  FakeDialogs dialogs;
  std::unique_ptr<TForm1> form1;
  TAboutBox* about;
  TForm2* form2;
  TForm3* form3;
};

inline std::vector<std::uint8_t> ReadAll(const QString& path) {
  return ReadAll(std::filesystem::path(path.toStdString()));
}

inline QString Sample() {
  return QStringLiteral(GLYPHMILL_SAMPLE);
}

// Tests run as parallel processes, so each keeps its files apart.
inline QString TempPath(const QString& name) {
  return QDir::temp().filePath(
      QStringLiteral("glyphmill-app-%1-").arg(QCoreApplication::applicationPid()) + name);
}

// Runs the tests inside an application object, as the program does.
inline int RunAllTests(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

}  // namespace glyphmill::testing
