#pragma once
// Answers the program's real modal windows (QMessageBox, QFileDialog and its
// own dialogs) as a user does: each window that comes up takes the first
// expected step of its kind, which runs once the window has taken the focus
// and closes it with keys.
// The tests run on an X server with the xcb platform, so the focus really
// moves to each modal window and away from whatever had it before.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

namespace glyphmill::testing {

// What a modal window showed when it was answered.
struct SeenModal {
  QString kind;  // "box", "file" or the dialog's objectName
  QString title;
  QString text;  // a box's message
  QStringList filters;
  QString defaultSuffix;
  bool saving = false;
  QString selectedFilter = {};  // the filter shown as the dialog came up
  QString directory = {};       // the folder it showed
};

class ModalDriver : public QObject {
 public:
  using Action = std::function<void(QWidget*)>;

  ModalDriver() {
    qApp->installEventFilter(this);
    poll_.setInterval(5);
    connect(&poll_, &QTimer::timeout, this, &ModalDriver::Poll);
  }
  ~ModalDriver() override {
    qApp->removeEventFilter(this);
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " expected modal window(s) never came, first: "
                                << steps_.front().what.toStdString();
  }

  // The next message box: press a key on it (Enter for its default button).
  void AnswerBox(Qt::Key key = Qt::Key_Return) {
    Expect("QMessageBox", [this, key](QWidget* modal) {
      auto* box = static_cast<QMessageBox*>(modal);
      seen.push_back({"box", box->windowTitle(), box->text(), {}, {}, false});
      PressKey(box, key);
    });
  }

  // The next file dialog: choose the filter at `filter` (when not -1), type
  // the path into the name field and press Enter. Saving over an existing file
  // is confirmed in the box that the dialog asks with, answered separately.
  void ChooseFile(const QString& path, int filter = -1) {
    Expect("QFileDialog", [this, path, filter](QWidget* modal) {
      auto* dialog = static_cast<QFileDialog*>(modal);
      Record(dialog);
      if (filter >= 0) {
        // As a user does: through the list of types, which the dialog hears.
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        if (types == nullptr || filter >= types->count()) {
          ADD_FAILURE() << "the file dialog has no type " << filter;
          dialog->reject();
          return;
        }
        QTest::keyClick(types, Qt::Key_Home);
        for (int step = 0; step < filter; ++step) {
          QTest::keyClick(types, Qt::Key_Down);
        }
      }
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      if (name == nullptr) {
        ADD_FAILURE() << "the file dialog has no name field";
        dialog->reject();
        return;
      }
      name->setText(path);
      PressKey(name, Qt::Key_Return);
    });
  }

  // The next progress dialog of long work: `during` runs once it shows
  // (pressing Escape on it cancels the work, as its Cancel button does).
  void WhenProgress(std::function<void(QWidget*)> during) {
    Expect("QProgressDialog", [this, during](QWidget* modal) {
      seen.push_back({"progress", modal->windowTitle(), {}, {}, {}, false});
      during(modal);
    });
  }

  // The next file dialog: Escape.
  void CancelFile() {
    Expect("QFileDialog", [this](QWidget* modal) {
      Record(static_cast<QFileDialog*>(modal));
      PressKey(modal, Qt::Key_Escape);
    });
  }

  // The next showing of one of the program's own dialogs: run `during`, which
  // should end it (through its buttons); if it is still open, it is cancelled.
  void When(QDialog* dialog, std::function<void()> during) {
    const QString name = dialog->objectName();
    Expect(
        name,
        [this, name, during](QWidget* modal) {
          seen.push_back({name, modal->windowTitle(), {}, {}, {}, false});
          during();
          if (modal->isVisible()) {
            static_cast<QDialog*>(modal)->reject();
          }
        },
        dialog);
  }

  // Keeps the event loop turning until every expected window has been answered.
  bool WaitUntilDone(int milliseconds = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!Done() && clock.elapsed() < milliseconds) {
      QTest::qWait(5);
    }
    return Done();
  }
  // Every expected window taken, and each answer under way (not merely
  // queued behind the poll that took it).
  bool Done() const { return steps_.empty() && queued_ == 0; }

  // The modal windows answered so far, in order.
  std::vector<SeenModal> seen;

  std::size_t BoxCount() const {
    return static_cast<std::size_t>(std::count_if(
        seen.begin(), seen.end(), [](const SeenModal& s) { return s.kind == "box"; }));
  }

  // The texts of the boxes answered so far, "title|text;" each.
  std::string Boxes() const {
    std::string all;
    for (const SeenModal& s : seen) {
      if (s.kind == "box") {
        all += s.title.toStdString() + "|" + s.text.toStdString() + ";";
      }
    }
    return all;
  }

  static void PressKey(QWidget* window, Qt::Key key) {
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr || target->window() != window->window()) {
      target = window;
    }
    QTest::keyClick(target, key);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      if (widget->isWindow() && widget->isModal()) {
        fresh_.push_back({widget, {}});
        fresh_.back().shown.start();
        poll_.start();
      }
    }
    return false;
  }

 private:
  struct Step {
    QString what;
    Action act;
    QPointer<QWidget> only;  // a particular window, or any of the kind
  };
  struct Fresh {
    QPointer<QWidget> window;
    QElapsedTimer shown;
  };

  void Expect(const QString& what, Action act, QWidget* only = nullptr) {
    steps_.push_back({what, std::move(act), only});
    poll_.start();
  }

  void Record(QFileDialog* dialog) {
    seen.push_back({"file",
                    dialog->windowTitle(),
                    {},
                    dialog->nameFilters(),
                    dialog->defaultSuffix(),
                    dialog->acceptMode() == QFileDialog::AcceptSave,
                    dialog->selectedNameFilter(),
                    dialog->directory().absolutePath()});
  }

  bool Matches(const Step& step, QWidget* modal) const {
    if (step.only != nullptr) {
      return modal == step.only;
    }
    return modal->inherits(step.what.toLatin1().constData());
  }

  void Poll() {
    std::erase_if(fresh_,
                  [](const Fresh& f) { return f.window.isNull() || !f.window->isVisible(); });
    if (steps_.empty() && fresh_.empty()) {
      poll_.stop();
      return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    const auto fresh = std::find_if(fresh_.begin(), fresh_.end(),
                                    [modal](const Fresh& f) { return f.window == modal; });
    if (modal == nullptr || fresh == fresh_.end()) {
      return;
    }
    const auto step = std::find_if(steps_.begin(), steps_.end(),
                                   [&](const Step& s) { return Matches(s, modal); });
    if (step == steps_.end() && modal->inherits("QProgressDialog")) {
      return;  // long work's progress goes when the work ends
    }
    if (step == steps_.end()) {
      // Nothing expects this window: report it and close it, so that a test
      // fails instead of waiting forever for a person.
      if (fresh->shown.elapsed() > 5000) {
        const auto* box = qobject_cast<QMessageBox*>(modal);
        ADD_FAILURE() << "unexpected modal window '" << modal->windowTitle().toStdString() << "' "
                      << (box ? box->text().toStdString() : std::string());
        fresh_.erase(fresh);
        QTimer::singleShot(0, modal, [window = QPointer<QWidget>(modal)] {
          if (auto* dialog = qobject_cast<QDialog*>(window.data())) {
            dialog->reject();
          }
        });
      }
      return;
    }
    // A user answers what has the focus; give the window manager time to
    // hand it over, but do not hang when there is none.
    if (!modal->isActiveWindow() && fresh->shown.elapsed() < 3000) {
      return;
    }
    fresh_.erase(fresh);
    Step taken = std::move(*step);
    steps_.erase(step);
    // Run outside this timer's slot, so that a window the step opens gets
    // its own answers from later polls.
    ++queued_;
    QTimer::singleShot(0, this, [this, taken, window = QPointer<QWidget>(modal)] {
      --queued_;
      if (window) {
        taken.act(window);
      }
    });
  }

  QTimer poll_;
  std::deque<Step> steps_;
  std::vector<Fresh> fresh_;
  int queued_ = 0;  // answers taken whose action has not started yet
};

}  // namespace glyphmill::testing
