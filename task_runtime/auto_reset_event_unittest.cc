/*
 * Tests that two signals with no waiter allow one successful Wait, and that two events passed back
 * and forth 1000 times between threads never hang, which an unbounded Wait missing a Signal would
 * cause.
 */
#include "task_runtime/auto_reset_event.h"

#include <thread>

#include <gtest/gtest.h>

namespace nbase {
namespace {

TEST(AutoResetEventTest, SignalIsConsumedByOneWait) {
  AutoResetEvent event;
  EXPECT_FALSE(event.Wait(0));
  event.Signal();
  event.Signal();  // not counted: auto-reset
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(1));
}

TEST(AutoResetEventTest, SignalFromAnotherThreadWakesAnUnboundedWait) {
  AutoResetEvent ping, pong;
  std::thread other([&] {
    for (int i = 0; i < 1000; ++i) {
      ASSERT_TRUE(ping.Wait(-1));
      pong.Signal();
    }
  });
  for (int i = 0; i < 1000; ++i) {
    ping.Signal();
    ASSERT_TRUE(pong.Wait(-1));
  }
  other.join();
}

}  // namespace
}  // namespace nbase
