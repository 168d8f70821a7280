#pragma once
// Work split over threads: the cores the program may run on, or as many as
// asked.

#include <algorithm>
#include <array>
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

// Runs body(context, t) for every t in [0, count): t = 0 on the calling
// thread, each other t on a thread of its own; returns when all are done.
// The threads are started for this and end with it, on small stacks of
// their own taken together from one mapping: a screen's share of work
// takes less than a millisecond, and the system's own thread stacks (a
// mapping each, its pages handed back at the thread's end while the other
// threads run) cost more than that.
void RunEach(int count, void (*body)(const void* context, int t), const void* context);

// Runs body(t) for every t in [0, count) as RunEach does.
template <typename Body>
void OnThreads(int count, const Body& body) {
  RunEach(
      count, [](const void* context, int t) { (*static_cast<const Body*>(context))(t); }, &body);
}

// Runs work(first, last) over [0, count) split between the threads; the
// calling thread takes the first share.
template <typename Work>
void Split(int count, int threads, const Work& work) {
  const int share = (count + threads - 1) / threads;
  const int used = count > 0 ? (count + share - 1) / share : 1;
  OnThreads(used, [&](int t) { work(t * share, std::min(count, (t + 1) * share)); });
}

// Runs each of `works` in turn as work(state, first, last) over [0, count)
// in pieces of `piece`, each thread taking the next piece when it is done
// with one, so that pieces that cost more or less (the busy and the plain
// rows of a picture) even out between the threads. A work's pieces start
// once every piece of the work before it is done: the works share one
// start of the threads. `state` is each thread's own, made by make(); the
// calling thread is one of the threads, and makes every thread's state
// before the others start: a thread's first allocation would give it a
// memory arena of its own, which costs more to set up than a screen's
// share of work takes.
template <typename Make, typename... Works>
void Share(int count, int threads, int piece, const Make& make, const Works&... works) {
  const int pieces = (count + piece - 1) / piece;
  const int used = std::max(1, std::min(threads, pieces));
  std::vector<decltype(make())> states;
  states.reserve(static_cast<std::size_t>(used));
  for (int t = 0; t < used; ++t) {
    states.push_back(make());
  }
  // Per work: the next piece to take and the pieces done.
  std::array<std::atomic<int>, sizeof...(Works)> next{};
  std::array<std::atomic<int>, sizeof...(Works)> done{};
  OnThreads(used, [&](int t) {
    auto& state = states[static_cast<std::size_t>(t)];
    std::size_t phase = 0;
    const auto run = [&](const auto& work) {
      if (phase > 0) {
        // Pieces are taken, not dealt, so the others finish the work before
        // even if this thread came late: waiting cannot stall.
        std::atomic<int>& before = done[phase - 1];
        for (int seen = before.load(); seen < pieces; seen = before.load()) {
          before.wait(seen);
        }
      }
      for (int first = next[phase].fetch_add(piece); first < count;
           first = next[phase].fetch_add(piece)) {
        work(state, first, std::min(count, first + piece));
        if (done[phase].fetch_add(1) + 1 == pieces) {
          done[phase].notify_all();
        }
      }
      ++phase;
    };
    (run(works), ...);
  });
}

}  // namespace glyphmill
