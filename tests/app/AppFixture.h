#pragma once
// The four windows as the program creates them, with the real file dialogs
// and message boxes, answered by the test through the keyboard.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "KnownScreen.h"
#include "ModalDriver.h"
#include "TestFiles.h"
#include "TestRom.h"
#include "app/AboutBox.h"
#include "app/Dialogs.h"
#include "app/LoadDialog.h"
#include "app/MainWindow.h"
#include "app/PaletteDialog.h"
#include "app/PictureView.h"
#include "app/RadioGroup.h"
#include "app/Settings.h"
#include "engine/Presets.h"

namespace glyphmill::testing {

// How long a test waits for what the window manager does (activating a
// window, moving it): on a busy machine it takes seconds. A wait ends as soon
// as the thing is done, so a long patience costs nothing when all is well.
inline constexpr int kWindowManagerPatience = 30000;

// How long a test waits for work off the GUI thread: seconds under the
// sanitizers on a busy machine.
inline constexpr int kWorkPatience = 60000;

// Waits until `window` is the active one, as a user does after a window
// comes up or a box closes. The window manager hands the focus over; on a
// loaded machine it takes its time, and now and then it hands it to no window
// at all (the box came and went before it had managed it). A user then clicks
// the window, which is what activating it does; that is repeated every two
// seconds while the patience lasts. True once it is active.
inline bool WaitUntilActive(QWidget* window) {
  const auto active = [window] { return QApplication::activeWindow() == window; };
  QElapsedTimer clock;
  clock.start();
  qint64 nudge = 1500;
  while (!active() && clock.elapsed() < kWindowManagerPatience) {
    QTest::qWait(10);
    if (clock.elapsed() > nudge) {
      window->raise();
      window->activateWindow();
      nudge += 2000;
    }
  }
  return active();
}

// Presses keys on the real keyboard, through the X server (xdotool's XTEST
// events), so they reach the window with the focus as a user's keys do, with
// every press and release in between. `keys` as xdotool names them: "Tab",
// "shift+Tab", "ctrl+Tab". The events are handled before it returns.
inline void PressRealKeys(const QString& keys) {
  QWidget* before = QApplication::focusWidget();
  QProcess xdotool;
  xdotool.start("xdotool", {"key", "--delay", "30", keys});
  EXPECT_TRUE(xdotool.waitForStarted(kWindowManagerPatience)) << "xdotool did not start";
  EXPECT_TRUE(QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; },
                              kWindowManagerPatience));
  EXPECT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
  // The X server has the events; the program takes them on its next turns.
  // A change of focus is awaited; without one, a short while is enough.
  [[maybe_unused]] const bool moved =
      QTest::qWaitFor([before] { return QApplication::focusWidget() != before; }, 500);
  QTest::qWait(100);
}

// Tests run as parallel processes, so each keeps its files apart.
inline QString TempPath(const QString& name) {
  return QDir::temp().filePath(
      QStringLiteral("glyphmill-app-%1-").arg(QCoreApplication::applicationPid()) + name);
}

class AppFixture : public ::testing::Test {
 protected:
  // Each test starts as on a first run: nothing remembered.
  AppFixture() {
    Settings().Reset();
    Start();
  }

  // The program's start: settings read from the file, the four windows.
  void Start() {
    settings = std::make_unique<Settings>();
    dialogs = std::make_unique<QtDialogService>(settings.get());
    mainWindow = std::make_unique<MainWindow>(*dialogs, work, Rom(), settings.get());
    about = new AboutBox(Rom(), mainWindow.get());
    loadDialog = new LoadDialog(*dialogs, work, Rom(), mainWindow.get());
    paletteDialog = new PaletteDialog(*dialogs, work, mainWindow.get());
    mainWindow->SetWindows(about, loadDialog, paletteDialog);
    mainWindow->show();
    EXPECT_TRUE(WaitUntilActive(mainWindow.get()));
  }
  // The program's end, as when its window is closed, and a new start.
  void Restart() {
    mainWindow->close();
    mainWindow.reset();
    dialogs.reset();
    settings.reset();  // written to the file
    Start();
  }

  template <typename T = QWidget>
  T* Find(QWidget* window, const char* name) {
    auto* widget = window->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  template <typename T = QWidget>
  T* Main(const char* name) {
    return Find<T>(mainWindow.get(), name);
  }
  // A click, and the wait for what it set going: the main window's commands
  // and the load dialog's redraws run off the GUI thread.
  void Click(QWidget* window, const char* name) {
    ClickOnly(window, name);
    WaitForWork(window);
  }
  // A click that does not wait, for a test that clicks again meanwhile.
  void ClickOnly(QWidget* window, const char* name) {
    QTest::mouseClick(Find<QAbstractButton>(window, name), Qt::LeftButton);
  }
  void WaitForWork(QWidget* window) {
    if (window == mainWindow.get()) {
      EXPECT_TRUE(QTest::qWaitFor([this] { return mainWindow->Idle(); }, kWorkPatience));
    } else if (window == loadDialog) {
      EXPECT_TRUE(QTest::qWaitFor([this] { return !loadDialog->Busy(); }, kWorkPatience));
    } else if (window == paletteDialog) {
      EXPECT_TRUE(QTest::qWaitFor([this] { return !paletteDialog->Busy(); }, kWorkPatience));
    }
  }
  // Radio buttons and check boxes react to clicks on their indicator and text
  // only, so click near the left edge rather than in the middle.
  void ClickItem(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    WaitForWork(button->window());
  }
  // Load through the open dialog (choosing the filter at `filter`) and the
  // load dialog, running `during` in it and closing it with Done or Cancel.
  void LoadPicture(const QString& path, int filter = 3, std::function<void()> during = {},
                   bool done = true) {
    modals.ChooseFile(path, filter);
    modals.When(loadDialog, [this, during, done] {
      WaitForWork(loadDialog);  // the picture decoded and drawn
      if (during) {
        during();
      }
      Click(loadDialog, done ? "Button2" : "Button1");
    });
    Click(mainWindow.get(), "Button1");
    EXPECT_TRUE(modals.Done());
  }
  // Loads a screen the test drew itself (in the VICE colours) as a picture.
  void LoadKnownScreen(const KnownScreen& screen) {
    const std::vector<std::uint32_t> pixels = screen.Draw(kVicePreset);
    const QImage image(reinterpret_cast<const uchar*>(pixels.data()), 320, 200, 320 * 4,
                       QImage::Format_RGB32);
    ASSERT_TRUE(image.save(TempPath("screen.png"), "PNG"));
    LoadPicture(TempPath("screen.png"));
    QFile::remove(TempPath("screen.png"));
  }
  // Save through a save dialog, confirming the replacement of an existing file.
  void SaveAs(const char* button, const QString& path) {
    const bool replacing = QFileInfo::exists(path);
    modals.ChooseFile(path);
    if (replacing) {
      modals.AnswerBox(Qt::Key_Y);
    }
    Click(mainWindow.get(), button);
    EXPECT_TRUE(modals.Done());
  }

  ModalDriver modals;
  WorkPool work;  // outlives the windows, as in the program
  std::unique_ptr<Settings> settings;
  std::unique_ptr<QtDialogService> dialogs;
  std::unique_ptr<MainWindow> mainWindow;
  AboutBox* about;
  LoadDialog* loadDialog;
  PaletteDialog* paletteDialog;
};

inline std::vector<std::uint8_t> ReadAll(const QString& path) {
  return ReadAll(std::filesystem::path(path.toStdString()));
}

inline QString Sample() {
  return QStringLiteral(GLYPHMILL_SAMPLE);
}

// Runs the tests inside an application object, as the program does. Listing
// the tests needs no window system.
inline int RunAllTests(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) {
    return RUN_ALL_TESTS();
  }
  // Settings go to a folder of this run's own, not the user's.
  QTemporaryDir configuration;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(configuration.path()));
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}

}  // namespace glyphmill::testing

// Failures print texts as text.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}
