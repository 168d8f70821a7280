#pragma once
// Work split over threads: the cores the program may run on, or as many as
// asked.

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace glyphmill {

// The cores this process may run on: on Linux those its affinity allows
// (a container or `taskset` gives it fewer than the machine has), else
// the machine's.
inline int CoresAvailable() {
#if defined(__linux__)
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
    return std::max(1, CPU_COUNT(&cores));
  }
#endif
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// `requested` threads, or the cores available for 0; 1 to 16.
inline int ThreadCount(int requested) {
  return std::clamp(requested > 0 ? requested : CoresAvailable(), 1, 16);
}

// Runs work(first, last) over [0, count) split between the threads; the
// calling thread takes the first share.
template <typename Work>
void Split(int count, int threads, const Work& work) {
  std::vector<std::thread> helpers;
  const int share = (count + threads - 1) / threads;
  for (int t = 1; t < threads && t * share < count; ++t) {
    helpers.emplace_back(work, t * share, std::min(count, (t + 1) * share));
  }
  work(0, std::min(count, share));
  for (std::thread& helper : helpers) {
    helper.join();
  }
}

// Runs work(state, first, last) over [0, count) in pieces of `piece`, each
// thread taking the next piece when it is done with one, so that pieces
// that cost more or less (the busy and the plain rows of a picture) even
// out between the threads; `state` is each thread's own, made by make().
// The calling thread is one of them.
template <typename Make, typename Work>
void Share(int count, int threads, int piece, const Make& make, const Work& work) {
  std::atomic<int> next{0};
  const auto run = [&] {
    auto state = make();
    for (int first = next.fetch_add(piece); first < count; first = next.fetch_add(piece)) {
      work(state, first, std::min(count, first + piece));
    }
  };
  std::vector<std::thread> helpers;
  const int pieces = (count + piece - 1) / piece;
  for (int t = 1; t < std::min(threads, pieces); ++t) {
    helpers.emplace_back(run);
  }
  run();
  for (std::thread& helper : helpers) {
    helper.join();
  }
}

}  // namespace glyphmill
