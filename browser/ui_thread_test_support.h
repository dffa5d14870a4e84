// A UI thread (id kUiThreadId) of its own for tests of code that posts there.
#ifndef BROWSER_UI_THREAD_TEST_SUPPORT_H_
#define BROWSER_UI_THREAD_TEST_SUPPORT_H_

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "task_runtime/framework_thread.h"
#include "task_runtime/message_loop_proxy.h"
#include "task_runtime/thread_registry.h"

namespace browser_test {

class UiThread : public nbase::FrameworkThread {
 public:
  UiThread() : FrameworkThread("ui") {}
  ~UiThread() override { StopAndJoin(); }

  // Runs `task` on the thread and waits for it; false when the loop is gone.
  bool Run(std::function<void()> task) {
    auto proxy = message_loop_proxy();
    if (!proxy)
      return false;
    std::promise<void> done;
    if (!proxy->PostTask([&] {
          task();
          done.set_value();
        }))
      return false;
    done.get_future().wait();
    return true;
  }

  bool running() const { return message_loop_proxy() != nullptr; }

 protected:
  void OnThreadInit() override { nbase::ThreadRegistry::EnrollThread(nbase::kUiThreadId); }
  void OnThreadCleanup() override { nbase::ThreadRegistry::WithdrawThread(); }
};

// Polls `condition` every 5 ms; false after `deadline_ms`.
inline bool WaitUntil(const std::function<bool()>& condition, int deadline_ms = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace browser_test

#endif  // BROWSER_UI_THREAD_TEST_SUPPORT_H_
