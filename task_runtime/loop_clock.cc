#include "task_runtime/loop_clock.h"

#include <time.h>

#include <mutex>

namespace nbase {

namespace {

// Constant-initialised, so usable before main and from static destructors.
constinit std::mutex g_clock_lock;
constinit TickExtender g_extender;

uint32_t MonotonicMilliseconds32() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u +
                static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  // Truncating keeps the wrap handling on the path every call takes.
  return static_cast<uint32_t>(ms);
}

}  // namespace

int64_t TickExtender::Extend(uint32_t tick) {
  if (tick < last_tick_)
    rollover_ms_ += int64_t{1} << 32;
  last_tick_ = tick;
  return static_cast<int64_t>(tick) + rollover_ms_;
}

TimeTicks NowTicks() {
  std::lock_guard<std::mutex> lock(g_clock_lock);
  return g_extender.Extend(MonotonicMilliseconds32()) * 1000;
}

}  // namespace nbase
