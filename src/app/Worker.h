#pragma once
// Work off the GUI thread. The window's threads live in one WorkPool; each
// part of the window that works in the background has a Worker, a lane of
// that pool: its pieces of work run one at a time, in the order given, and
// each result is handed back on the GUI thread, to a function of the
// window's, in that order. The window stays responsive meanwhile; a worker
// that goes drops its pieces not yet begun and waits for the one in hand.

#include <QObject>
#include <QThreadPool>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace glyphmill {

// The threads of the window's work, shared by its workers: at most one a
// worker, so that a long piece in one lane (counting a long animation's
// frames) never holds up another (the preview). It outlives the workers.
class WorkPool {
 public:
  WorkPool() { threads_.setMaxThreadCount(0); }
  ~WorkPool() { threads_.waitForDone(); }
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  QThreadPool& Threads() { return threads_; }
  void Join() { threads_.setMaxThreadCount(threads_.maxThreadCount() + 1); }
  void Leave() { threads_.setMaxThreadCount(threads_.maxThreadCount() - 1); }

 private:
  QThreadPool threads_;
};

class Worker : public QObject {
 public:
  explicit Worker(WorkPool& pool, QObject* parent = nullptr)
      : QObject(parent), pool_(pool), lane_(std::make_shared<Lane>()) {
    pool_.Join();
  }
  ~Worker() override {
    {
      std::unique_lock lock(lane_->mutex);
      lane_->waiting.clear();
      lane_->idle.wait(lock, [this] { return !lane_->running; });
    }
    pool_.Leave();
  }

  template <typename Result>
  void Run(std::function<Result()> work, std::function<void(Result&)> done) {
    ++pending_;
    const auto delay = delay_;
    Give([this, delay, work = std::move(work), done = std::move(done)] {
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
  // Shared with the pool's thread that runs the lane, which may still be
  // finishing its last piece when the worker has gone.
  struct Lane {
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<std::function<void()>> waiting;
    bool running = false;  // a thread of the pool is working through `waiting`
  };

  void Give(std::function<void()> piece) {
    const std::lock_guard lock(lane_->mutex);
    lane_->waiting.push_back(std::move(piece));
    if (lane_->running) {
      return;  // the lane's thread takes it after the pieces before it
    }
    lane_->running = true;
    pool_.Threads().start([lane = lane_] { WorkThrough(*lane); });
  }

  static void WorkThrough(Lane& lane) {
    std::unique_lock lock(lane.mutex);
    while (!lane.waiting.empty()) {
      const std::function<void()> piece = std::move(lane.waiting.front());
      lane.waiting.pop_front();
      lock.unlock();
      piece();
      lock.lock();
    }
    lane.running = false;
    lane.idle.notify_all();
  }

  WorkPool& pool_;
  std::shared_ptr<Lane> lane_;
  int pending_ = 0;  // touched on the GUI thread only
  std::chrono::milliseconds delay_{0};
};

}  // namespace glyphmill
