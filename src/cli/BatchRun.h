#pragma once
// Runs the jobs of a command line on several threads: each worker takes the
// next job in turn (largest first), so at most `workers` pictures are in
// memory at once, and every job's outcome lands at its own place whatever
// order they finish in.

#include <functional>
#include <vector>

#include "cli/ConvertJob.h"

namespace glyphmill {

using JobRunner = std::function<JobOutcome(const Job&)>;
// Called as each job finishes, one call at a time.
using JobDone = std::function<void(std::size_t index, const JobOutcome& outcome)>;

std::vector<JobOutcome> RunJobs(const std::vector<Job>& jobs, int workers, const JobRunner& run,
                                const JobDone& done);

// The order to start the jobs in: the largest input files first, so that no
// worker is left with a large picture while the others have finished.
std::vector<std::size_t> LargestFirst(const std::vector<Job>& jobs);

}  // namespace glyphmill
