/*
 * Converts a job on a worker, with at most one running and one waiting. Want replaces the waiting
 * job and StartWanted launches it when nothing runs. The completion callback delivers or drops the
 * result, then launches what waits.
 */
#include "app/LivePreview.h"

#include "app/Worker.h"

namespace glyphmill {

LiveResult ConvertLive(const LiveJob& job) {
  LiveResult result(job.rom);
  result.screen.SetCharset(job.convert.charset);
  result.best = job.convert.mode == ConversionMode::Best;
  result.work = job.work;
  if (job.process) {
    ProcessedAndConverted steps =
        ProcessAndConvert(job.input, *job.process, job.convert, job.background, result.screen);
    result.processed = true;
    result.work = std::move(steps.processed.work);
    result.counts = steps.processed.counts;
    result.background = steps.background;
    result.output = std::move(steps.output);
    return result;
  }
  // With no background given, the value-initialised one in the result is used.
  result.background = job.background.value_or(result.background);
  result.output = ConvertStep(result.work, job.convert, result.background, result.screen);
  return result;
}

LivePreview::LivePreview(WorkPool& work, QObject* parent)
    : QObject(parent), worker_(new Worker(work, this)) {}

void LivePreview::Want(std::function<LiveJob()> job) {
  wanted_ = std::move(job);
  ++wish_;
  StartWanted();
}

void LivePreview::Forget() {
  wanted_ = nullptr;
  // A running conversion is not stopped; its captured number just no longer matches.
  ++wish_;
}

bool LivePreview::Busy() const {
  return running_ || wanted_ != nullptr;
}

void LivePreview::StartWanted() {
  if (running_ || wanted_ == nullptr) {
    return;
  }
  const LiveJob job = wanted_();
  wanted_ = nullptr;
  running_ = true;
  worker_->Run<LiveResult>([job] { return ConvertLive(job); },
                           [this, wish = wish_](LiveResult& result) {
                             // Cleared before onResult, so a Want made inside it starts at once.
                             // If wishes 2 and 3 arrive while 1 runs, result 1 is dropped and 3
                             // starts next.
                             running_ = false;
                             if (wish == wish_ && onResult) {
                               onResult(result);
                             }
                             StartWanted();
                           });
}

}  // namespace glyphmill
