/*
 * Threads draw positions from one atomic counter into a size-sorted list of job indexes, until it
 * runs out.
 */
#include "cli/BatchRun.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <thread>

namespace glyphmill {

std::vector<JobOutcome> RunJobs(const std::vector<Job>& jobs, int workers, const JobRunner& run,
                                const JobDone& done) {
  std::vector<JobOutcome> outcomes(jobs.size());
  const std::vector<std::size_t> order = LargestFirst(jobs);
  std::atomic<std::size_t> next{0};
  std::mutex reporting;
  const auto work = [&] {
    for (std::size_t n = next++; n < jobs.size(); n = next++) {
      const std::size_t i = order[n];
      // Needs no lock: each position is drawn once, so no two threads write the same slot.
      outcomes[i] = run(jobs[i]);
      const std::lock_guard lock(reporting);
      done(i, outcomes[i]);
    }
  };
  // 8 workers with 3 jobs make 3 threads; 0 workers count as 1.
  const auto count = std::min(static_cast<std::size_t>(std::max(workers, 1)), jobs.size());
  if (count <= 1) {
    work();
    return outcomes;
  }
  std::vector<std::jthread> threads;
  for (std::size_t t = 0; t < count; ++t) {
    threads.emplace_back(work);
  }
  // Must precede the return, which could move outcomes away while threads still write to it.
  threads.clear();  // each joins
  return outcomes;
}

std::vector<std::size_t> LargestFirst(const std::vector<Job>& jobs) {
  std::vector<std::uintmax_t> sizes;
  sizes.reserve(jobs.size());
  for (const Job& job : jobs) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(job.input, error);
    // A size that cannot be read counts as 0, so that job sorts towards the end.
    sizes.push_back(error ? 0 : size);
  }
  std::vector<std::size_t> order(jobs.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Sizes 5, 9, 5 give 1, 0, 2: ties keep the given order.
  std::ranges::stable_sort(order, std::greater{}, [&sizes](std::size_t i) { return sizes[i]; });
  return order;
}

}  // namespace glyphmill
