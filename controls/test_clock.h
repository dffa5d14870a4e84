// A timer-manager clock for tests that moves only when told to.
#ifndef CONTROLS_TEST_CLOCK_H_
#define CONTROLS_TEST_CLOCK_H_

#include <cstdint>
#include <memory>

#include "controls/timer_manager.h"

namespace ui::test {

class ManualClock : public TimerClock {
 public:
  explicit ManualClock(int64_t* now) : now_(now) {}
  int64_t Frequency() const override { return 1000000; }
  int64_t Counter() const override { return *now_; }

 private:
  int64_t* now_;
};

// Installs a manual clock on the process's timer manager; Advance moves it
// and delivers a tick. Drops whatever is still pending on destruction.
class ManualTimers {
 public:
  ManualTimers() : timers_(TimerManager::GetInstance()) {
    timers_->SetClock(std::make_unique<ManualClock>(&now_));
  }
  ~ManualTimers() {
    now_ += int64_t{1} << 40;
    timers_->Poll();
  }
  void Advance(int ms) {
    now_ += int64_t{ms} * 1000;
    timers_->Poll();
  }
  TimerManager* timers() const { return timers_; }
  int64_t* now() { return &now_; }

 private:
  int64_t now_ = 1000000000;
  TimerManager* timers_;
};

}  // namespace ui::test

#endif  // CONTROLS_TEST_CLOCK_H_
