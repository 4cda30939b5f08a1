// A queue of asynchronous steps that run strictly one after another: a
// step starts when every step queued before it has finished, whether that
// one succeeded or failed.
#pragma once

#include <deque>
#include <functional>
#include <memory>

namespace qs {

class TaskQueue {
 public:
  // A step receives the function it calls once when it has finished.
  using Step = std::function<void(std::function<void()> finished)>;

  TaskQueue() : alive_(std::make_shared<bool>(true)) {}
  ~TaskQueue() { *alive_ = false; }
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  void enqueue(Step step);
  bool idle() const { return !running_ && pending_.empty(); }
  size_t pending() const { return pending_.size() + (running_ ? 1 : 0); }

 private:
  void pump();

  std::deque<Step> pending_;
  bool running_ = false;
  std::shared_ptr<bool> alive_;
};

}  // namespace qs
