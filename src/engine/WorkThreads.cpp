#include "engine/WorkThreads.h"

#include <cstddef>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>
#define GLYPHMILL_OWN_STACKS 1
#endif

namespace glyphmill {
namespace {

struct Task {
  void (*body)(const void* context, int t);
  const void* context;
  int t;
};

#if defined(GLYPHMILL_OWN_STACKS)

// Each helper's stack: the engine's work keeps its data on the heap and
// calls no deeper than a few frames, so this is ample (sanitised builds
// included); pages never touched cost nothing.
constexpr std::size_t kStackBytes = std::size_t{1} << 20;

void* RunTask(void* task) noexcept {
  const Task& run = *static_cast<const Task*>(task);
  run.body(run.context, run.t);
  return nullptr;
}

// The helpers' stacks, one after the other in one mapping, each with a
// page below it that faults on touch, so that a stack that overflows stops
// the program instead of writing into its neighbour's.
class Stacks {
 public:
  explicit Stacks(int count)
      : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))),
        stride_(kStackBytes + page_),
        bytes_(stride_ * static_cast<std::size_t>(count)) {
    void* block = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED) {
      return;
    }
    block_ = static_cast<char*>(block);
    for (int i = 0; i < count; ++i) {
      mprotect(block_ + stride_ * static_cast<std::size_t>(i), page_, PROT_NONE);
    }
  }
  ~Stacks() {
    if (block_ != nullptr) {
      munmap(block_, bytes_);
    }
  }
  Stacks(const Stacks&) = delete;
  Stacks& operator=(const Stacks&) = delete;

  // Starts a thread running `task` on stack i; false if none could be
  // started.
  bool Start(int i, Task& task, pthread_t& thread) const {
    if (block_ == nullptr) {
      return false;
    }
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
      return false;
    }
    const bool started =
        pthread_attr_setstack(&attributes, block_ + stride_ * static_cast<std::size_t>(i) + page_,
                              kStackBytes) == 0 &&
        pthread_create(&thread, &attributes, RunTask, &task) == 0;
    pthread_attr_destroy(&attributes);
    return started;
  }

 private:
  std::size_t page_;
  std::size_t stride_;
  std::size_t bytes_;
  char* block_ = nullptr;
};

#endif

}  // namespace

void RunEach(int count, void (*body)(const void* context, int t), const void* context) {
  if (count <= 1) {
    body(context, 0);
    return;
  }
  const auto helpers = static_cast<std::size_t>(count - 1);
  std::vector<Task> tasks(helpers);
  for (std::size_t i = 0; i < helpers; ++i) {
    tasks[i] = {body, context, static_cast<int>(i) + 1};
  }
#if defined(GLYPHMILL_OWN_STACKS)
  const Stacks stacks(static_cast<int>(helpers));
  std::vector<pthread_t> threads(helpers);
  std::vector<bool> started(helpers, false);
  for (std::size_t i = 0; i < helpers; ++i) {
    started[i] = stacks.Start(static_cast<int>(i), tasks[i], threads[i]);
  }
  body(context, 0);
  // A share no thread could be started for is the calling thread's too.
  for (std::size_t i = 0; i < helpers; ++i) {
    if (started[i]) {
      pthread_join(threads[i], nullptr);
    } else {
      body(context, tasks[i].t);
    }
  }
#else
  std::vector<std::thread> threads;
  threads.reserve(helpers);
  for (const Task& task : tasks) {
    threads.emplace_back(task.body, task.context, task.t);
  }
  body(context, 0);
  for (std::thread& thread : threads) {
    thread.join();
  }
#endif
}

}  // namespace glyphmill
