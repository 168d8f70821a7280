#pragma once
// Work split over threads: the machine's cores, or as many as asked.

#include <algorithm>
#include <thread>
#include <vector>

namespace glyphmill {

// `requested` threads, or the machine's cores for 0; 1 to 16.
inline int ThreadCount(int requested) {
  const int available = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return std::clamp(requested > 0 ? requested : available, 1, 16);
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

}  // namespace glyphmill
