// A debug-only check that an object is used on one thread. Classes documented as
// UI-thread only hold a ThreadChecker member and assert CalledOnValidThread() in their
// public methods. In release builds (NDEBUG) the checker is empty and every call is a
// constant true, so it costs nothing.
//
// The checker binds to the first thread that calls CalledOnValidThread(), not to the
// constructing thread, so an object may be built on one thread and handed to the
// thread that uses it. DetachFromThread() lets it bind again (after a hand-over).
#ifndef PLATFORM_THREAD_CHECKER_H_
#define PLATFORM_THREAD_CHECKER_H_

#include <cassert>

#ifndef NDEBUG
#include <atomic>
#include <thread>
#endif

namespace platform {

#ifndef NDEBUG

class ThreadChecker {
 public:
  ThreadChecker() = default;
  ThreadChecker(const ThreadChecker&) = delete;
  ThreadChecker& operator=(const ThreadChecker&) = delete;

  bool CalledOnValidThread() const {
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id expected{};
    if (owner_.compare_exchange_strong(expected, self, std::memory_order_relaxed)) return true;
    return expected == self;
  }
  void DetachFromThread() { owner_.store(std::thread::id{}, std::memory_order_relaxed); }

 private:
  mutable std::atomic<std::thread::id> owner_{};
};

#else

class ThreadChecker {
 public:
  constexpr bool CalledOnValidThread() const { return true; }
  void DetachFromThread() {}
};

#endif

}  // namespace platform

// Asserts in debug builds only; the argument is not evaluated in release builds.
#define DSKM_DCHECK_CALLED_ON_VALID_THREAD(checker) assert((checker).CalledOnValidThread())

#endif  // PLATFORM_THREAD_CHECKER_H_
