// The process-wide scheduler of millisecond timers with weakly bound
// callbacks, for animations and repeating buttons.
//
// One platform timer serves every timer: a thread of its own ticks every
// 16 ms while something is due within a second, and otherwise sleeps until
// the next due time; each tick posts message kTimerTickMessage to a hidden
// message-only window of class kTimerWindowClass on the thread that created
// the manager (the UI thread), whose procedure runs Poll there.
//
// Threads: every call on the UI thread (the one that first used the
// manager); the tick thread only posts the message.
#ifndef CONTROLS_TIMER_MANAGER_H_
#define CONTROLS_TIMER_MANAGER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <vector>

#include "platform/thread_checker.h"
#include "platform/win32_types.h"
#include "task_runtime/weak_callback.h"

namespace ui {

class TickThread;

constexpr platform::UINT kTimerTickMessage = 0x2B0F;
constexpr wchar_t kTimerWindowClass[] = L"UI_ANIMATION_TIMERMANAGER_H_";
// Period of the fast ticking, in ms.
constexpr int kFastTickMs = 16;

// A high-resolution counter: Counter() ticks, Frequency() ticks per second.
class TimerClock {
 public:
  virtual ~TimerClock() = default;
  virtual int64_t Frequency() const = 0;
  virtual int64_t Counter() const = 0;
};

class TimerManager {
 public:
  // Created on first use on the calling thread; lives until process exit.
  static TimerManager* GetInstance();

  TimerManager(const TimerManager&) = delete;
  TimerManager& operator=(const TimerManager&) = delete;

  // Schedules |callback| to run |elapse_ms| from now; |repeat| -1 repeats for
  // ever, n >= 2 fires n times in all, 0 or 1 once. The callback runs only
  // while |owner| is alive; cancel by invalidating the owner's flag
  // (WeakCallbackFlag::Cancel).
  void ScheduleTimer(std::weak_ptr<nbase::WeakFlag> owner, std::function<void()> callback,
                     int elapse_ms, int repeat);
  void ScheduleTimer(nbase::SupportWeakCallback* owner, std::function<void()> callback,
                     int elapse_ms, int repeat) {
    ScheduleTimer(owner->AcquireWeakFlag(), std::move(callback), elapse_ms, repeat);
  }

  // Runs every due timer, then sets the platform timer for what remains.
  // The hidden window runs it on each tick.
  void Poll();

  // The time source of timers and animation players. Replacing it (a
  // controlled clock for tests, a replay) keeps pending timers' due values.
  const TimerClock& clock() const { return *clock_; }
  void SetClock(std::unique_ptr<TimerClock> clock);

  // Period of the running platform timer in ms, 0 when none runs.
  int platform_period_ms() const { return platform_period_ms_; }
  bool fast_ticking() const { return fast_ticking_; }
  size_t pending_count() const { return timers_.size(); }

 private:
  struct Record {
    std::function<void()> callback;
    int64_t interval = 0;
    int repeat = 0;
    int64_t due = 0;
    std::weak_ptr<nbase::WeakFlag> owner;
  };
  struct Later {
    bool operator()(const Record& a, const Record& b) const { return a.due > b.due; }
  };

  TimerManager();
  ~TimerManager();
  void SetPlatformTimer(int period_ms);
  void KillPlatformTimer();

  std::priority_queue<Record, std::vector<Record>, Later> timers_;
  std::unique_ptr<TimerClock> clock_;
  int64_t frequency_ = 0;
  bool fast_ticking_ = true;
  int platform_period_ms_ = 0;
  platform::HWND window_ = nullptr;
  std::unique_ptr<TickThread> tick_thread_;
  platform::ThreadChecker thread_checker_;
};

}  // namespace ui

#endif  // CONTROLS_TIMER_MANAGER_H_
