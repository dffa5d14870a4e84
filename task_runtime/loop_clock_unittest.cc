/*
 * Checks that TickExtender carries across 32-bit wraps, and that NowTicks never decreases and
 * reports whole milliseconds in microseconds.
 */
#include "task_runtime/loop_clock.h"

#include <gtest/gtest.h>

namespace nbase {
namespace {

TEST(LoopClockTest, ExtenderCarriesAcrossTheWrap) {
  struct Case {
    uint32_t tick;
    int64_t expected_ms;
  };
  // Each wrap adds 2^32: after 0xFFFFFFFF, tick 0 gives 0x100000000. A repeated tick is not below
  // the last one, so it adds nothing.
  const Case cases[] = {
      {0xFFFFFFF0u, 0xFFFFFFF0ll},
      {0xFFFFFFFFu, 0xFFFFFFFFll},
      {0x00000000u, 0x100000000ll},
      {0x00000005u, 0x100000005ll},
      {0x00000005u, 0x100000005ll},  // same tick: no spurious carry
      {0xFFFFFFFEu, 0x1FFFFFFFEll},
      {0x00000001u, 0x200000001ll},  // second wrap
  };
  TickExtender extender;
  int64_t previous = -1;
  for (const Case& c : cases) {
    int64_t ms = extender.Extend(c.tick);
    EXPECT_EQ(c.expected_ms, ms) << std::hex << c.tick;
    EXPECT_GE(ms, previous);
    previous = ms;
  }
}

TEST(LoopClockTest, NowTicksIsMicrosecondsAndNeverGoesBack) {
  TimeTicks previous = NowTicks();
  for (int i = 0; i < 10000; ++i) {
    TimeTicks now = NowTicks();
    ASSERT_GE(now, previous);
    // NowTicks multiplies an extended millisecond count by 1000, so every reading is a multiple of
    // 1000 µs.
    ASSERT_EQ(0, now % 1000);
    previous = now;
  }
  EXPECT_EQ(500000, DelayFromMilliseconds(500));
}

}  // namespace
}  // namespace nbase
