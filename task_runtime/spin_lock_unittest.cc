/*
 * Checks that SpinLock keeps four threads from losing increments of a shared counter, and that
 * try_lock fails while the lock is held.
 */
#include "task_runtime/spin_lock.h"

#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace nbase {
namespace {

TEST(SpinLockTest, ExcludesUnderContention) {
  SpinLock lock;
  long counter = 0;  // plain: a broken lock loses updates (and TSan sees it)
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        std::lock_guard<SpinLock> guard(lock);
        ++counter;
      }
    });
  }
  for (auto& t : threads)
    t.join();
  // Four threads times 20000 increments gives 80000 only when no increment was lost.
  EXPECT_EQ(4 * 20000, counter);
}

TEST(SpinLockTest, TryLockFailsWhileHeld) {
  SpinLock lock;
  ASSERT_TRUE(lock.try_lock());
  bool other = true;
  // Run on a second thread, though the lock keeps no owner: try_lock fails on any thread while the
  // state is not kUnlocked.
  std::thread([&] { other = lock.try_lock(); }).join();
  EXPECT_FALSE(other);
  lock.unlock();
  EXPECT_TRUE(lock.try_lock());
  lock.unlock();
}

}  // namespace
}  // namespace nbase
