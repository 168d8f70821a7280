#pragma once
// Work off the GUI thread: a piece of work runs on a thread of the worker's
// own, and its result is handed back on the GUI thread, to a function of
// the window's, in the order the work was given. The window stays
// responsive meanwhile; the worker waits for its work in hand when it goes.

#include <QObject>
#include <QThreadPool>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace glyphmill {

class Worker : public QObject {
 public:
  explicit Worker(QObject* parent = nullptr) : QObject(parent) { pool_.setMaxThreadCount(1); }
  ~Worker() override { pool_.waitForDone(); }

  template <typename Result>
  void Run(std::function<Result()> work, std::function<void(Result&)> done) {
    ++pending_;
    const auto delay = delay_;
    pool_.start([this, delay, work = std::move(work), done = std::move(done)] {
      if (delay.count() > 0) {
        std::this_thread::sleep_for(delay);
      }
      auto result = std::make_shared<Result>(work());
      QMetaObject::invokeMethod(
          this,
          [this, done, result] {
            --pending_;
            done(*result);
          },
          Qt::QueuedConnection);
    });
  }

  // True while work is in hand or its result not yet handed back.
  bool Busy() const { return pending_ > 0; }

  // For tests: each piece of work takes this much longer, so that a test
  // can click while it runs.
  void SetDelayForTests(std::chrono::milliseconds delay) { delay_ = delay; }

 private:
  QThreadPool pool_;
  int pending_ = 0;  // touched on the GUI thread only
  std::chrono::milliseconds delay_{0};
};

}  // namespace glyphmill
