/*
 * Runs weakly owned timers on the UI thread from one priority queue ordered by due counter value.
 * ScheduleTimer converts milliseconds to clock ticks and queues a record. A tick thread posts a
 * message to a hidden message-only window, whose procedure calls Poll on the singleton. Poll fires
 * due records and re-queues repeating ones, then picks the next tick period. That period is the
 * fast one while the nearest timer is under a second away, or else one wait to just past its due
 * time; with an empty queue there is no ticking.
 */
#include "controls/timer_manager.h"

#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/message_queue.h"

namespace ui {

namespace {

// Microseconds of the monotonic clock.
class SteadyClock : public TimerClock {
 public:
  // One tick per microsecond, matching Counter's unit.
  int64_t Frequency() const override { return 1000000; }
  int64_t Counter() const override {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

TimerManager* g_instance = nullptr;

}  // namespace

// The platform timer: a thread that posts the tick message every period.
// A tick is not posted again while the previous one waits in the queue, so a
// busy UI thread is not flooded.
class TickThread {
 public:
  explicit TickThread(platform::HWND window) : window_(window) {
    thread_ = std::thread([this] { Run(); });
  }
  ~TickThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  // 0 stops the ticking; any other period restarts it from now.
  void SetPeriod(int period_ms) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      period_ms_ = period_ms;
      // Bumping the generation ends a running wait, so the new period counts from now.
      ++generation_;
    }
    wake_.notify_one();
  }

  // Called from Poll on the UI thread; it lets the next tick be posted.
  void TickHandled() { pending_.store(false, std::memory_order_release); }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_) {
      if (period_ms_ == 0) {
        // With no period, the thread sleeps until SetPeriod or destruction notifies it.
        wake_.wait(lock);
        continue;
      }
      const uint64_t generation = generation_;
      const auto period = std::chrono::milliseconds(period_ms_);
      // True on quit or on a period change, in which case the loop runs again without posting.
      if (wake_.wait_for(lock, period, [&] { return quit_ || generation_ != generation; }))
        continue;
      // Posts only when no earlier tick is still unhandled; the flag stays set until TickHandled
      // clears it.
      if (!pending_.exchange(true, std::memory_order_acq_rel))
        platform::PostMessageW(window_, kTimerTickMessage, 0, 0);
    }
  }

  platform::HWND window_;
  std::mutex mutex_;
  std::condition_variable wake_;
  int period_ms_ = 0;
  uint64_t generation_ = 0;
  bool quit_ = false;
  std::atomic<bool> pending_{false};
  std::thread thread_;
};

namespace {

platform::LRESULT TimerWindowProc(platform::HWND hwnd, platform::UINT message,
                                  platform::WPARAM wparam, platform::LPARAM lparam) {
  if (message == kTimerTickMessage && g_instance) {
    g_instance->Poll();
    // Any other message goes to default handling.
    return 1;
  }
  return platform::DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

TimerManager* TimerManager::GetInstance() {
  // Lives until process exit, as the platform timer's window does.
  if (!g_instance)
    g_instance = new TimerManager();
  return g_instance;
}

TimerManager::TimerManager() : clock_(std::make_unique<SteadyClock>()) {
  // Cached for ScheduleTimer and Poll; SetClock refreshes it.
  frequency_ = clock_->Frequency();
  platform::WNDCLASSEXW wc;
  wc.lpfnWndProc = &TimerWindowProc;
  wc.lpszClassName = kTimerWindowClass;
  platform::RegisterClassExW(&wc);
  window_ = platform::CreateWindowExW(0, kTimerWindowClass, L"", 0, 0, 0, 0, 0,
                                      platform::HWND_MESSAGE, nullptr, nullptr, nullptr);
  // The thread starts last, once the window it posts to exists.
  tick_thread_ = std::make_unique<TickThread>(window_);
}

TimerManager::~TimerManager() = default;

void TimerManager::SetClock(std::unique_ptr<TimerClock> clock) {
  assert(thread_checker_.CalledOnValidThread());
  if (!clock)
    return;
  clock_ = std::move(clock);
  frequency_ = clock_->Frequency();
}

void TimerManager::ScheduleTimer(std::weak_ptr<nbase::WeakFlag> owner,
                                 std::function<void()> callback, int elapse_ms, int repeat) {
  assert(thread_checker_.CalledOnValidThread());
  Record record;
  record.callback = std::move(callback);
  // Multiplying before dividing keeps precision: at 1,000,000 ticks per second, 16 ms is 16000
  // ticks.
  record.interval = frequency_ * elapse_ms / 1000;
  record.repeat = repeat;
  record.due = clock_->Counter() + record.interval;
  record.owner = std::move(owner);
  timers_.push(std::move(record));
  // A slow or stopped platform timer could oversleep a new short timer, so fast ticking resumes
  // here; Poll lengthens the period again if nothing is near.
  if (platform_period_ms_ == 0 || !fast_ticking_) {
    SetPlatformTimer(kFastTickMs);
    fast_ticking_ = true;
  }
}

void TimerManager::Poll() {
  assert(thread_checker_.CalledOnValidThread());
  // Cleared first so that ticks can resume while the callbacks below run.
  if (tick_thread_)
    tick_thread_->TickHandled();
  const int64_t now = clock_->Counter();
  while (!timers_.empty() && timers_.top().due <= now) {
    // Copied out and popped before the callback runs, because the callback may schedule timers and
    // change the queue.
    Record record = timers_.top();
    timers_.pop();
    // A record whose owner is gone is dropped without running.
    if (!record.owner.expired())
      record.callback();
    // The callback may have cancelled its own owner: it is not repeated then.
    if (record.owner.expired())
      continue;
    bool again = false;
    if (record.repeat == -1) {
      again = true;
    } else if (record.repeat >= 2) {
      again = true;
      --record.repeat;
    }
    if (again) {
      // A repeat counts from this poll's time, not from the due time that was passed.
      record.due = now + record.interval;
      timers_.push(std::move(record));
    }
  }
  if (timers_.empty()) {
    KillPlatformTimer();
    return;
  }
  const int64_t remaining = timers_.top().due - now;
  if (remaining >= frequency_) {
    // Sleeps until just past due: 2,500,000 ticks at 1,000,000 per second gives 2502 ms.
    SetPlatformTimer(static_cast<int>(remaining * 1000 / frequency_ + 2));
    fast_ticking_ = false;
  } else if (!fast_ticking_) {
    SetPlatformTimer(kFastTickMs);
    fast_ticking_ = true;
  }
}

void TimerManager::SetPlatformTimer(int period_ms) {
  platform_period_ms_ = period_ms;
  if (tick_thread_)
    tick_thread_->SetPeriod(period_ms);
}

void TimerManager::KillPlatformTimer() {
  platform_period_ms_ = 0;
  if (tick_thread_)
    tick_thread_->SetPeriod(0);
}

}  // namespace ui
