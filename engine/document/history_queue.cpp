#include "document/history_queue.h"

namespace qs {

void TaskQueue::enqueue(Step step) {
  pending_.push_back(std::move(step));
  if (!running_) pump();
}

void TaskQueue::pump() {
  while (!running_ && !pending_.empty()) {
    Step step = std::move(pending_.front());
    pending_.pop_front();
    running_ = true;
    struct Run {
      bool synchronous = true;
      bool done = false;
    };
    auto run = std::make_shared<Run>();
    auto alive = alive_;
    step([this, run, alive] {
      if (run->done) return;
      run->done = true;
      // A step that finished inside its own call is followed by the loop.
      if (run->synchronous || !*alive) return;
      running_ = false;
      pump();
    });
    run->synchronous = false;
    if (!run->done) return;  // the step finishes later and pumps then
    running_ = false;
  }
}

}  // namespace qs
