/*
 * Checks that a ThreadChecker binds to whichever thread calls it first, refuses the others, and
 * rebinds after DetachFromThread; debug builds only, since release checkers always answer true.
 */
#include "platform/thread_checker.h"

#include <thread>

#include <gtest/gtest.h>

namespace platform {
namespace {

#ifndef NDEBUG
TEST(ThreadCheckerTest, BindsToTheFirstCallerUntilDetached) {
  ThreadChecker checker;  // Built here, used first elsewhere: that thread owns it.
  bool other_first = false;
  std::thread([&] { other_first = checker.CalledOnValidThread(); }).join();
  EXPECT_TRUE(other_first);
  EXPECT_FALSE(checker.CalledOnValidThread());
  checker.DetachFromThread();
  EXPECT_TRUE(checker.CalledOnValidThread());
  bool other_after = true;
  std::thread([&] { other_after = checker.CalledOnValidThread(); }).join();
  EXPECT_FALSE(other_after);
}
#endif

}  // namespace
}  // namespace platform
