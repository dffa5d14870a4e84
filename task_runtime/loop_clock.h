// The loop clock: all loop times are signed 64-bit microsecond counts.

#ifndef TASK_RUNTIME_LOOP_CLOCK_H_
#define TASK_RUNTIME_LOOP_CLOCK_H_

#include <cstdint>

namespace nbase {

using TimeTicks = int64_t;   // µs since an arbitrary start
using TimeDelta = int64_t;   // µs

// Microseconds since an arbitrary start, with millisecond resolution.
// Never decreases. Any thread.
TimeTicks NowTicks();

constexpr TimeDelta DelayFromMilliseconds(int64_t ms) { return ms * 1000; }

// Extends a 32-bit millisecond counter that wraps every 2^32 ms to 64 bits.
// Not thread-safe on its own; NowTicks guards its instance with a lock.
class TickExtender {
 public:
  // Returns the extended count in ms for a fresh 32-bit reading.
  int64_t Extend(uint32_t tick);

 private:
  uint32_t last_tick_ = 0;
  int64_t rollover_ms_ = 0;
};

}  // namespace nbase

#endif  // TASK_RUNTIME_LOOP_CLOCK_H_
