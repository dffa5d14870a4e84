// The per-thread task loop.
//
// A thread that runs framework code owns one MessageLoop, created and
// destroyed on that thread. Tasks posted to it run one at a time on that
// thread:
//   - immediate tasks in posting order; a task never runs inside another one
//     (a task posted while a task runs waits for the next turn);
//   - delayed tasks once due, earliest first, equal times in the order they
//     reached the delayed queue;
//   - non-nestable ("top-level") tasks only in the outermost run: a nested
//     run defers them until the outer run is idle.
// The loop itself never sleeps: its pump drives RunImmediateWork,
// RunDueDelayedWork and RunIdleWork and decides how the thread waits.
//
// Other threads post through the proxy (GetProxy), which stays safe to hold
// after the loop is gone and then reports every post as failed.
//
// Posting wakes the pump only when the incoming queue turns non-empty; the
// loop thread swaps the whole incoming queue into its own work queue under
// one lock and runs from there unlocked.

#ifndef TASK_RUNTIME_MESSAGE_LOOP_H_
#define TASK_RUNTIME_MESSAGE_LOOP_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/thread_checker.h"
#include "task_runtime/closure.h"
#include "task_runtime/loop_clock.h"
#include "task_runtime/message_pump.h"
#include "task_runtime/observer_list.h"
#include "task_runtime/spin_lock.h"
#include "task_runtime/win_message_pump.h"

namespace nbase {

class MessageLoopProxy;

inline constexpr size_t kCacheLineSize = 64;

struct QueuedTask {
  TimeTicks due_time = 0;    // 0: as soon as possible
  int32_t order_number = 0;  // set on entry into the delayed queue
  bool nestable = true;
  Closure task;
};

// One record per active run of a loop.
struct NestingState {
  int32_t nesting_depth = 1;
  bool quit_pending = false;
  WinMessagePump::Dispatcher* dispatcher = nullptr;
};

class MessageLoop : public MessagePump::Delegate {
 public:
  enum class Type { kDefault = 0, kUI = 1, kIO = 2 };

  class TaskObserver {
   public:
    virtual ~TaskObserver() = default;
    virtual void WillRunTask() = 0;
    virtual void DidRunTask() = 0;
  };

  class DestructionObserver {
   public:
    virtual ~DestructionObserver() = default;
    // The loop is going away; its queued tasks have been destroyed.
    virtual void OnLoopDestroying() = 0;
  };

  // A task-only loop on the default pump. Must be constructed on the thread
  // that will run it; becomes that thread's current loop.
  MessageLoop();
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;
  // On the loop's thread, after the last run returned. Shuts the loop down
  // if that has not happened yet.
  ~MessageLoop() override;

  // Ends the loop's life as a target: destroys the queued tasks without
  // running them, tells the destruction observers, detaches the proxy (every
  // later post fails) and, if it is the thread's current loop, leaves the
  // thread without one. Loop thread, after the last run returned; later
  // calls do nothing.
  //
  // Posters reach the loop through the virtual EnqueueIncoming, so this must
  // happen while the whole object lives: a class derived from MessageLoop
  // calls it first thing in its own destructor, and owners (FrameworkThread)
  // call it before deleting a loop of any type.
  void Shutdown();

  // The calling thread's loop, or null.
  static MessageLoop* ForCurrentThread();

  // Posting. Any thread, but only while this object is alive; other threads
  // should post through GetProxy().
  void PostTask(Closure task);
  // Due at NowTicks() + delay (µs). Even a delay of 0 waits for the next
  // delayed-work check instead of the current immediate batch.
  void PostDelayedTask(Closure task, TimeDelta delay);
  void PostTopLevelTask(Closure task);
  void PostTopLevelDelayedTask(Closure task, TimeDelta delay);

  // Any thread while the loop lives.
  std::shared_ptr<MessageLoopProxy> GetProxy() const { return proxy_; }

  // Runs until the pump stops (quit-when-idle, WM_QUIT, a refusing
  // dispatcher). May be called from inside a task for a nested run, in which
  // nestable tasks run and top-level ones wait. A dispatcher is used by UI
  // loops only. Loop thread.
  void Run(WinMessagePump::Dispatcher* dispatcher = nullptr);

  // Makes the innermost run return once no immediate, due or deferred work
  // is left. Loop thread; does nothing when not running.
  void QuitOnceIdle();

  Type type() const { return type_; }
  // 0 when not running.
  int nesting_depth() const {
    return run_state_ ? run_state_->nesting_depth : 0;
  }

  // Observers are not owned. Loop thread.
  void AddTaskObserver(TaskObserver* observer);
  void RemoveTaskObserver(TaskObserver* observer);
  void AddDestructionObserver(DestructionObserver* observer);
  void RemoveDestructionObserver(DestructionObserver* observer);

  // MessagePump::Delegate, called by the loop's own pump:
  bool RunImmediateWork() override;
  bool RunDueDelayedWork(TimeTicks* next_due_time) override;
  bool RunIdleWork() override;

 protected:
  // For the loop types with other pumps; `pump` is created on this thread.
  MessageLoop(Type type, std::shared_ptr<MessagePump> pump);

  MessagePump* pump() const { return pump_.get(); }

  // Queues `task` and wakes the pump if the incoming queue was empty. Any
  // thread.
  virtual void EnqueueIncoming(QueuedTask&& task);

 private:
  struct DelayedOrder {
    bool operator()(const QueuedTask& a, const QueuedTask& b) const;
  };

  void PostInternal(Closure task, TimeDelta delay, bool delayed,
                    bool nestable);
  void RefillWorkQueue();
  // Moves delayed tasks posted since the last look into the delayed queue.
  void TakeIncomingDelayed();
  bool IsOutermostRun() const;
  void AddToDelayedQueue(QueuedTask task);
  // Adds `task` to the delayed queue and has the pump wake for it if it is
  // now the first due.
  void TimeDelayedTask(QueuedTask task);
  void ExecuteTask(QueuedTask& task);
  // Destroys every queued task without running it; true when the delayed
  // queue had any.
  bool DiscardQueuedTasks();

  const Type type_;
  NestingState* run_state_ = nullptr;
  std::shared_ptr<MessagePump> pump_;
  bool nestable_tasks_allowed_ = true;

  // Posting threads write this block for every task; the cache-line
  // alignment keeps the loop thread's own fields off its line.
  alignas(kCacheLineSize) SpinLock incoming_lock_;
  std::vector<QueuedTask> incoming_queue_;  // guarded by incoming_lock_
  // Delayed tasks wait apart: behind a long run of immediate tasks they would
  // not even be timed until that run is done, and a repeating timer would
  // stall for as long.
  std::vector<QueuedTask> incoming_delayed_;  // guarded by incoming_lock_
  std::atomic<bool> has_incoming_delayed_{false};
  bool closed_ = false;                     // guarded by incoming_lock_

  // FIFO: consumed from work_head_; empty once work_head_ reaches the end.
  alignas(kCacheLineSize) std::vector<QueuedTask> work_queue_;
  size_t work_head_ = 0;
  std::vector<QueuedTask> deferred_queue_;
  size_t deferred_head_ = 0;
  std::vector<QueuedTask> delayed_queue_;  // heap, top = next due
  uint32_t next_sequence_number_ = 0;      // wraps; read as int32
  TimeTicks recent_time_ = 0;

  ObserverList<TaskObserver> task_observers_;
  ObserverList<DestructionObserver> destruction_observers_;

  std::shared_ptr<MessageLoopProxy> proxy_;
  bool shut_down_ = false;

  // The run side (running, quitting, observers, the pump's calls, shutting
  // down) belongs to the thread that constructed the loop. Debug builds only.
  platform::ThreadChecker loop_thread_checker_;
};

}  // namespace nbase

#endif  // TASK_RUNTIME_MESSAGE_LOOP_H_
