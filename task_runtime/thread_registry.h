// Finds framework threads by small integer ids chosen by the application, so
// any thread (including ones the framework does not own) can post to them.
//
// A thread is found from its first EnrollThread until its last
// WithdrawThread; a thread that ends still enrolled is withdrawn before its
// loop is destroyed, so a lookup never reaches a dead loop.

#ifndef TASK_RUNTIME_THREAD_REGISTRY_H_
#define TASK_RUNTIME_THREAD_REGISTRY_H_

#include <memory>

#include "task_runtime/closure.h"
#include "task_runtime/loop_clock.h"

namespace nbase {

class FrameworkThread;
class MessageLoopProxy;

// The UI thread's id: the one thread every part of the program posts to.
inline constexpr int kUiThreadId = 0;

class ThreadRegistry {
 public:
  ThreadRegistry() = delete;

  // On a thread running a framework thread's body. Enrolling the same id
  // again from the same thread counts; an id held by another thread fails.
  static bool EnrollThread(int id);
  // One per successful EnrollThread; the last one removes the id. On the
  // enrolled thread.
  static bool WithdrawThread();

  // Any thread. Empty when the id is not enrolled or its thread has no loop.
  static std::shared_ptr<MessageLoopProxy> GetLoopProxy(int id);
  // False (closure dropped, never run) when the id is not enrolled or its
  // loop is gone.
  static bool PostTask(int id, Closure task);
  static bool PostDelayedTask(int id, Closure task, TimeDelta delay);

  // The calling thread's id, or -1.
  static int CurrentManagedId();

 private:
  friend class FrameworkThread;

  // The calling thread's framework thread begins or ends its body.
  static void BeginThreadBody(FrameworkThread* thread);
  static void EndThreadBody();
  // Drops any enrolment of the calling thread, whatever its count.
  static void WithdrawAll();
};

}  // namespace nbase

#endif  // TASK_RUNTIME_THREAD_REGISTRY_H_
