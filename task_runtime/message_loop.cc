/*
 * Runs one thread's tasks. Any thread may post: under one spin lock, a task lands in an immediate
 * or a delayed incoming vector. The loop thread then moves them into its own work queue, a
 * due-time heap and a deferred queue, and its pump drains these one task at a time through
 * RunImmediateWork, RunDueDelayedWork and RunIdleWork. Run pushes a NestingState for each active
 * run, so a non-nestable task reached in a nested run waits until the outermost run is idle.
 * ExecuteTask clears nestable_tasks_allowed_ while a task runs, and only a nested Run sets it
 * again. Shutdown discards the queues, notifies observers, detaches the proxy and closes posting.
 */
#include "task_runtime/message_loop.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>

#include "task_runtime/default_message_pump.h"
#include "task_runtime/message_loop_proxy.h"

namespace nbase {

namespace {

// The loop most recently constructed on this thread; Shutdown clears it only if it still points at
// the loop being shut down.
thread_local MessageLoop* g_current_loop = nullptr;

// The delayed queue treats 0 as "immediate", and the sum must not overflow.
TimeTicks DueTimeAfter(TimeDelta delay) {
  // Example: now = 5000 and delay = 300 give 5300. A delay that would carry the sum past the
  // maximum yields the maximum, and a sum below 1 is raised to 1 so it never reads as immediate.
  TimeTicks now = NowTicks();
  if (delay > 0 && now > std::numeric_limits<TimeTicks>::max() - delay)
    return std::numeric_limits<TimeTicks>::max();
  return std::max<TimeTicks>(1, now + delay);
}

}  // namespace

// Ties on due time go to the lower order number, the task that entered the delayed queue first, so
// equal-time tasks keep their arrival order.
bool MessageLoop::DelayedOrder::operator()(const QueuedTask& a,
                                           const QueuedTask& b) const {
  // std heaps keep the greatest on top: "greater" here means due earlier.
  if (a.due_time != b.due_time)
    return a.due_time > b.due_time;
  return a.order_number > b.order_number;
}

MessageLoop::MessageLoop()
    : MessageLoop(Type::kDefault, std::make_shared<DefaultMessagePump>()) {}

MessageLoop::MessageLoop(Type type, std::shared_ptr<MessagePump> pump)
    : type_(type), pump_(std::move(pump)) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(loop_thread_checker_);  // Binds it.
  // Overwrites any loop already current here, so the last loop constructed on a thread is its
  // current one.
  g_current_loop = this;
  // The proxy holds a raw pointer to this loop until Shutdown detaches it.
  proxy_ = MessageLoopProxy::Create(this);
}

MessageLoop::~MessageLoop() {
  Shutdown();
}

void MessageLoop::Shutdown() {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(loop_thread_checker_);
  if (shut_down_)
    return;
  shut_down_ = true;

  // Destroying a task may post new ones; the bound keeps a task that keeps
  // re-posting from holding the thread forever.
  for (int pass = 0; pass < 100; ++pass) {
    // Empties the local queues first. RefillWorkQueue only swaps in incoming work once the work
    // queue is exhausted, so this lets it pull everything posted so far.
    DiscardQueuedTasks();
    RefillWorkQueue();
    // Continues only while the delayed heap had something to destroy, since destroying it may have
    // posted more. At the 100-pass bound the remainder is left for the closed-queue cleanup below.
    if (!DiscardQueuedTasks())
      break;
  }

  // Observers run after the queued tasks are gone, but while posting is still open and the proxy
  // still forwards.
  destruction_observers_.Notify(
      [](DestructionObserver* o) { o->OnLoopDestroying(); });

  // Under the proxy's lock: once this returns, no cross-thread post is still inside a call into
  // this loop, and every later proxy post returns false.
  proxy_->DetachLoop();
  proxy_.reset();

  // Another loop created on this thread later may be current, or this one
  // may have outlived a loop created before it: only our own entry goes.
  if (g_current_loop == this)
    g_current_loop = nullptr;

  // From here on posts are refused, so what is left can be freed without a
  // destructor posting into a queue that is going away.
  std::vector<QueuedTask> leftovers;
  {
    std::lock_guard<SpinLock> lock(incoming_lock_);
    closed_ = true;
    leftovers.swap(incoming_queue_);
    for (QueuedTask& task : incoming_delayed_)
      leftovers.push_back(std::move(task));
    incoming_delayed_.clear();
    has_incoming_delayed_.store(false, std::memory_order_relaxed);
  }
  // Done outside incoming_lock_: a destructor that posts takes that lock in EnqueueIncoming and is
  // then turned away by closed_.
  leftovers.clear();
  // One more pass over the local queues, which no post can reach any more.
  DiscardQueuedTasks();
}

// static
MessageLoop* MessageLoop::ForCurrentThread() {
  return g_current_loop;
}

void MessageLoop::PostTask(Closure task) {
  PostInternal(std::move(task), 0, false, true);
}

void MessageLoop::PostDelayedTask(Closure task, TimeDelta delay) {
  PostInternal(std::move(task), delay, true, true);
}

void MessageLoop::PostTopLevelTask(Closure task) {
  PostInternal(std::move(task), 0, false, false);
}

void MessageLoop::PostTopLevelDelayedTask(Closure task, TimeDelta delay) {
  PostInternal(std::move(task), delay, true, false);
}

void MessageLoop::PostInternal(Closure task, TimeDelta delay, bool delayed,
                               bool nestable) {
  QueuedTask queued;
  // Only the delayed variants get a due time, and DueTimeAfter keeps it at 1 or more, since 0
  // marks an immediate task. So PostDelayedTask with delay 0 still goes to the delayed queue.
  queued.due_time = delayed ? DueTimeAfter(delay) : 0;
  queued.nestable = nestable;
  queued.task = std::move(task);
  EnqueueIncoming(std::move(queued));
}

void MessageLoop::EnqueueIncoming(QueuedTask&& task) {
  std::shared_ptr<MessagePump> pump;
  {
    std::lock_guard<SpinLock> lock(incoming_lock_);
    if (closed_)
      return;  // The caller's task dies outside the lock.
    // A nonzero due time routes the task to the delayed incoming vector, so the loop thread can
    // time it before the current immediate batch ends.
    std::vector<QueuedTask>& queue = task.due_time != 0 ? incoming_delayed_ : incoming_queue_;
    bool was_empty = queue.empty();
    queue.push_back(std::move(task));
    // Release pairs with the acquire in TakeIncomingDelayed, so the loop thread can check for
    // delayed arrivals without taking the lock.
    if (&queue == &incoming_delayed_)
      has_incoming_delayed_.store(true, std::memory_order_release);
    // Each vector wakes the pump only when it goes from empty to non-empty: three immediate posts
    // before the loop takes them give one WakeForWork.
    if (!was_empty)
      return;  // The pump was already woken for this batch.
    // Copies the shared pointer so that WakeForWork is called after the lock is released.
    pump = pump_;
  }
  pump->WakeForWork();
}

void MessageLoop::TakeIncomingDelayed() {
  // A stale false only postpones the tasks to the next call; the common case of no delayed
  // arrivals skips the lock.
  if (!has_incoming_delayed_.load(std::memory_order_acquire))
    return;
  std::vector<QueuedTask> delayed;
  {
    std::lock_guard<SpinLock> lock(incoming_lock_);
    delayed.swap(incoming_delayed_);
    has_incoming_delayed_.store(false, std::memory_order_relaxed);
  }
  // Each task is timed separately, so whichever one becomes the heap top asks the pump for its
  // wake time.
  for (QueuedTask& task : delayed)
    TimeDelayedTask(std::move(task));
}

void MessageLoop::TimeDelayedTask(QueuedTask task) {
  TimeTicks due = task.due_time;
  // This is the order number AddToDelayedQueue is about to assign; matching both due time and
  // order number on the top afterwards shows whether this task is now first. Example: with the top
  // due at 30, a new task due at 10 becomes top and the pump wakes at 10; a later task due at 20
  // does not.
  int32_t order = static_cast<int32_t>(next_sequence_number_);
  AddToDelayedQueue(std::move(task));
  const QueuedTask& top = delayed_queue_.front();
  if (top.due_time == due && top.order_number == order)
    pump_->WakeAtTime(due);  // It became the first due.
}

void MessageLoop::RefillWorkQueue() {
  // Delayed arrivals are taken on every call, even mid-batch, so a timer is timed at once and not
  // after a long immediate batch.
  TakeIncomingDelayed();
  // While the current batch has tasks left nothing new is taken, so a task posted during a task
  // runs only after the whole batch.
  if (work_head_ < work_queue_.size())
    return;
  // Drops the moved-from entries of the finished batch before the swap.
  work_queue_.clear();
  work_head_ = 0;
  std::lock_guard<SpinLock> lock(incoming_lock_);
  if (!incoming_queue_.empty())
    work_queue_.swap(incoming_queue_);
}

bool MessageLoop::IsOutermostRun() const {
  // With no active run, or in the first run, top-level tasks may run.
  return !run_state_ || run_state_->nesting_depth == 1;
}

void MessageLoop::Run(WinMessagePump::Dispatcher* dispatcher) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(loop_thread_checker_);
  NestingState state;
  // Depth counts active runs: 1 for the first Run, and one more for each Run called from inside a
  // task.
  state.nesting_depth = run_state_ ? run_state_->nesting_depth + 1 : 1;
  state.dispatcher = dispatcher;
  // The state lives on this stack frame. The previous pointer is restored on return, so the outer
  // run resumes with its own quit flag.
  NestingState* previous = run_state_;
  run_state_ = &state;
  // A nested run started from inside a task must be able to run tasks.
  bool allowed = nestable_tasks_allowed_;
  nestable_tasks_allowed_ = true;
  // The cast relies on a kUI loop having been built with a WinMessagePump; other loop types ignore
  // the dispatcher.
  if (dispatcher && type_ == Type::kUI)
    static_cast<WinMessagePump*>(pump_.get())
        ->RunWithDispatcher(this, dispatcher);
  else
    pump_->Run(this);
  // Restores the flag that the enclosing task left cleared, so after the nested run returns the
  // pump cannot start another task inside that task.
  nestable_tasks_allowed_ = allowed;
  run_state_ = previous;
}

void MessageLoop::QuitOnceIdle() {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(loop_thread_checker_);
  // Only the innermost run is marked; RunIdleWork acts on the mark when it has no deferred task to
  // run.
  if (run_state_)
    run_state_->quit_pending = true;
}

void MessageLoop::AddTaskObserver(TaskObserver* observer) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(loop_thread_checker_);
  task_observers_.AddObserver(observer);
}

void MessageLoop::RemoveTaskObserver(TaskObserver* observer) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(loop_thread_checker_);
  task_observers_.RemoveObserver(observer);
}

void MessageLoop::AddDestructionObserver(DestructionObserver* observer) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(loop_thread_checker_);
  destruction_observers_.AddObserver(observer);
}

void MessageLoop::RemoveDestructionObserver(DestructionObserver* observer) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(loop_thread_checker_);
  destruction_observers_.RemoveObserver(observer);
}

void MessageLoop::AddToDelayedQueue(QueuedTask task) {
  // Numbers are assigned on entry into the heap, not at posting time, and wrap through uint32.
  task.order_number = static_cast<int32_t>(next_sequence_number_++);
  delayed_queue_.push_back(std::move(task));
  std::push_heap(delayed_queue_.begin(), delayed_queue_.end(), DelayedOrder());
}

bool MessageLoop::RunImmediateWork() {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(loop_thread_checker_);
  // False while a task is executing, so a pump driven from within a task, outside a nested Run,
  // starts no other task.
  if (!nestable_tasks_allowed_)
    return false;
  for (;;) {
    RefillWorkQueue();
    if (work_head_ >= work_queue_.size())
      return false;
    // Runs at most one task per call and returns true, so the pump calls again.
    QueuedTask task = std::move(work_queue_[work_head_++]);
    // A task with a due time found in the work queue is moved into the delayed heap, and the scan
    // goes on.
    if (task.due_time != 0) {
      TimeDelayedTask(std::move(task));
      continue;
    }
    if (task.nestable || IsOutermostRun()) {
      ExecuteTask(task);
      return true;
    }
    // A top-level task met in a nested run waits in the deferred queue, and the scan continues
    // with the next task.
    deferred_queue_.push_back(std::move(task));
  }
}

bool MessageLoop::RunDueDelayedWork(TimeTicks* next_due_time) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(loop_thread_checker_);
  if (!nestable_tasks_allowed_ || delayed_queue_.empty()) {
    // Nothing to report: the cached time is reset, and 0 tells the pump there is no delayed wake.
    recent_time_ = 0;
    *next_due_time = 0;
    return false;
  }
  TimeTicks t = delayed_queue_.front().due_time;
  // The clock is read only when the top is later than the last reading. Example: with recent_time_
  // = 1000, a top due at 900 runs without a read. A top due at 1500 reads the clock; at now = 1200
  // it reports 1500 and returns false.
  if (t > recent_time_) {
    recent_time_ = NowTicks();
    if (t > recent_time_) {
      *next_due_time = t;
      return false;
    }
  }
  std::pop_heap(delayed_queue_.begin(), delayed_queue_.end(), DelayedOrder());
  QueuedTask task = std::move(delayed_queue_.back());
  delayed_queue_.pop_back();
  // When the heap is now empty, *next_due_time is left as it was.
  if (!delayed_queue_.empty())
    *next_due_time = delayed_queue_.front().due_time;
  if (task.nestable || IsOutermostRun()) {
    ExecuteTask(task);
    return true;
  }
  // A top-level task that came due in a nested run is deferred; the result is false because
  // nothing ran.
  deferred_queue_.push_back(std::move(task));
  return false;
}

bool MessageLoop::RunIdleWork() {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(loop_thread_checker_);
  // Deferred tasks run only in the outermost run, one per call, in the order they were deferred.
  if (IsOutermostRun() && deferred_head_ < deferred_queue_.size()) {
    QueuedTask task = std::move(deferred_queue_[deferred_head_++]);
    // Once the head reaches the end the vector is reset, so it does not keep growing.
    if (deferred_head_ == deferred_queue_.size()) {
      deferred_queue_.clear();
      deferred_head_ = 0;
    }
    ExecuteTask(task);
    return true;
  }
  // Reached only when this call ran no deferred task, so pending deferred work delays the quit.
  if (run_state_ && run_state_->quit_pending)
    pump_->Quit();
  return false;
}

void MessageLoop::ExecuteTask(QueuedTask& task) {
  // Stops the pump from starting another task within this one, unless a nested Run turns it back
  // on.
  nestable_tasks_allowed_ = false;
  task_observers_.Notify([](TaskObserver* o) { o->WillRunTask(); });
  // An empty closure is skipped, but observers still see a WillRunTask/DidRunTask pair for it.
  if (task.task)
    task.task();
  task_observers_.Notify([](TaskObserver* o) { o->DidRunTask(); });
  nestable_tasks_allowed_ = true;
}

bool MessageLoop::DiscardQueuedTasks() {
  // Taken out first: a destroyed task may post, which must not touch a queue
  // being walked.
  std::vector<QueuedTask> work;
  work.swap(work_queue_);
  size_t head = work_head_;
  work_head_ = 0;
  // Starts at the saved head: entries before it already ran and were moved from.
  for (size_t i = head; i < work.size(); ++i) {
    if (work[i].due_time != 0)
      AddToDelayedQueue(std::move(work[i]));
    else
      work[i].task = nullptr;
  }
  work.clear();

  std::vector<QueuedTask> deferred;
  // Deferred tasks are destroyed with the swapped-out vector.
  deferred.swap(deferred_queue_);
  deferred_head_ = 0;
  deferred.clear();

  // True tells Shutdown that destructors may have posted more delayed tasks.
  bool had_delayed = !delayed_queue_.empty();
  std::vector<QueuedTask> delayed;
  delayed.swap(delayed_queue_);
  // Top first, the order they would have run in.
  while (!delayed.empty()) {
    std::pop_heap(delayed.begin(), delayed.end(), DelayedOrder());
    delayed.pop_back();
  }
  return had_delayed;
}

}  // namespace nbase
