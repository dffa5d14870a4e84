/*
 * Exercises the UI pump on a real thread message queue: kick coalescing across threads, timer and
 * wait bounds, task order under cross-thread posts, tasks interleaved with window messages,
 * delayed work, WM_QUIT, the filter hook, observers, a refusing dispatcher and tasks run inside a
 * foreign modal loop. A helper window sends its WM_USER-and-up messages to a per-test callback,
 * and a helper counts queued kicks without losing them.
 */
#include "task_runtime/win_ui_message_pump.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/message_queue.h"
#include "task_runtime/message_loop_proxy.h"
#include "task_runtime/ui_message_loop.h"

namespace nbase {
namespace {

using namespace platform;

constexpr UINT kTestMessage = WM_USER + 50;
constexpr UINT kModalMessage = WM_USER + 51;

// Set by the newest TestWindow and cleared by any TestWindow's destructor.
std::function<void(UINT, WPARAM)>* g_window_handler = nullptr;

LRESULT TestWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // System messages below WM_USER, and anything that arrives while no handler is set, go straight
  // to DefWindowProcW.
  if (g_window_handler && message >= WM_USER)
    (*g_window_handler)(message, wparam);
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// A message-only window whose WM_USER+ messages go to `handler`.
class TestWindow {
 public:
  explicit TestWindow(std::function<void(UINT, WPARAM)> handler)
      : handler_(std::move(handler)) {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = &TestWndProc;
    wc.lpszClassName = L"TaskRuntimeTestWindow";
    RegisterClassExW(&wc);
    hwnd_ = CreateWindowExW(0, wc.lpszClassName, nullptr, 0, 0, 0, 0, 0,
                            HWND_MESSAGE, nullptr, nullptr, nullptr);
    g_window_handler = &handler_;
  }
  ~TestWindow() {
    // Cleared before DestroyWindow so that messages sent while the window is destroyed do not
    // reach the test's handler.
    g_window_handler = nullptr;
    DestroyWindow(hwnd_);
  }
  HWND hwnd() const { return hwnd_; }

 private:
  std::function<void(UINT, WPARAM)> handler_;
  HWND hwnd_ = nullptr;
};

// Takes every queued kick off the queue and puts them back; returns how
// many there were.
int CountQueuedKicks(WinUIMessagePump* pump) {
  std::vector<MSG> kicks;
  MSG msg;
  // Filtering on the pump's window and on kMsgRunWork leaves every other message in the queue.
  while (PeekMessageW(&msg, pump->message_hwnd(), WinUIMessagePump::kMsgRunWork,
                      WinUIMessagePump::kMsgRunWork, PM_REMOVE))
    kicks.push_back(msg);
  // Reposted kicks go to the end of the queue, behind any messages that were ahead of them.
  for (const MSG& k : kicks)
    PostMessageW(k.hwnd, k.message, k.wParam, k.lParam);
  return static_cast<int>(kicks.size());
}

TEST(WinUIMessagePumpTest, OneKickInFlightPerPump) {
  WinUIMessagePump pump;
  ASSERT_NE(nullptr, pump.message_hwnd());
  // Five wakes from another thread plus one here still leave a single kick: have_work_ stays 1
  // until the pump consumes the kick, and nothing runs this pump.
  std::thread([&] {
    for (int i = 0; i < 5; ++i)
      pump.WakeForWork();
  }).join();
  pump.WakeForWork();
  EXPECT_EQ(1, CountQueuedKicks(&pump));
}

TEST(WinUIMessagePumpTest, TimerPeriodBounds) {
  // Delays below kMinTimerPeriodMs are raised to 10, and delays above kMaxWaitMs, such as 2^40 ms,
  // are cut to 0xFFFFFFFE.
  const struct {
    int64_t delay_ms;
    uint32_t period;
  } cases[] = {
      {0, 10}, {3, 10}, {10, 10}, {11, 11}, {int64_t{1} << 40, 0xFFFFFFFEu},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.period, WinUIMessagePump::TimerPeriodForDelay(c.delay_ms))
        << c.delay_ms;
  // -1 means there is no delayed work and waits without a limit; values in range pass through
  // unchanged.
  EXPECT_EQ(INFINITE, WinMessagePump::WaitTimeFromDelay(-1));
  EXPECT_EQ(0xFFFFFFFEu, WinMessagePump::WaitTimeFromDelay(int64_t{1} << 40));
  EXPECT_EQ(25u, WinMessagePump::WaitTimeFromDelay(25));
}

TEST(WinUIMessagePumpTest, CrossThreadPostsWakeTheSleepingUiLoop) {
  UIMessageLoop loop;
  auto proxy = loop.GetProxy();
  std::vector<int> seen;
  // Stays -1 unless the first task runs, so a task that never ran fails the check.
  int kicks_seen_in_batch = -1;
  std::thread poster;
  loop.PostTask([&] {
    // The loop is busy here: a whole batch posted now costs one kick.
    std::thread([&] {
      for (int i = 0; i < 100; ++i)
        proxy->PostTask([&seen, i] { seen.push_back(i); });
    }).join();
    // Counted while the task still runs, so the pump has not yet taken the one kick that the whole
    // batch of 100 posts sent.
    kicks_seen_in_batch = CountQueuedKicks(loop.ui_pump());
    // Then posts that land while the loop sleeps.
    poster = std::thread([&] {
      for (int i = 100; i < 1000; ++i) {
        // Yielding every 50 posts lets the loop drain its queue and sleep between posts, so later
        // posts have to wake it.
        if (i % 50 == 0)
          std::this_thread::yield();
        proxy->PostTask([&seen, i] { seen.push_back(i); });
      }
      // Posted last from the same thread, so it comes after every numbered task.
      proxy->PostTask([&loop] { loop.QuitOnceIdle(); });
    });
  });
  loop.Run();
  poster.join();
  EXPECT_EQ(1, kicks_seen_in_batch);
  ASSERT_EQ(1000u, seen.size());
  // The order must match the posting order across both batches.
  for (int i = 0; i < 1000; ++i)
    ASSERT_EQ(i, seen[i]);
}

TEST(WinUIMessagePumpTest, MessagesAndTasksInterleave) {
  UIMessageLoop loop;
  int messages = 0;
  TestWindow window([&](UINT message, WPARAM) {
    if (message == kTestMessage)
      ++messages;
  });
  // A task that re-posts itself must not starve window messages.
  std::function<void()> spin = [&] {
    // Each run of spin posts the next one, so the task queue never empties; the loop quits only
    // once all three window messages have been dispatched between tasks.
    if (messages < 3)
      loop.PostTask(spin);
    else
      loop.QuitOnceIdle();
  };
  loop.PostTask(spin);
  for (int i = 0; i < 3; ++i)
    PostMessageW(window.hwnd(), kTestMessage, 0, 0);
  loop.Run();
  EXPECT_EQ(3, messages);
}

TEST(WinUIMessagePumpTest, DelayedTasksRunThroughTheTimer) {
  UIMessageLoop loop;
  std::string log;
  loop.PostDelayedTask([&] { log += "b"; loop.QuitOnceIdle(); },
                       DelayFromMilliseconds(25));
  // Posted second but due first, so "a" runs before "b"; quitting from the 25 ms task ends the run
  // after both.
  loop.PostDelayedTask([&] { log += "a"; }, DelayFromMilliseconds(3));
  loop.Run();
  EXPECT_EQ("ab", log);
}

TEST(WinUIMessagePumpTest, QuitMessageEndsTheRunAndIsPostedAgain) {
  UIMessageLoop loop;
  bool after = false;
  // The pump sees this WM_QUIT with exit code 7 on its next peek and ends the run.
  loop.PostTask([] { PostQuitMessage(7); });
  loop.Run();
  loop.PostTask([&] { after = true; });  // not run: the run is over
  MSG msg;
  // The pump posted WM_QUIT again with the same code, so it is still queued after the run.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(WM_QUIT, msg.message);
  EXPECT_EQ(7u, msg.wParam);
  EXPECT_FALSE(after);
}

struct RecordingObserver : WinUIMessagePump::UIObserver {
  void WillDispatchMessage(const MSG& msg) override {
    // Logs only WM_USER-and-up messages, so WM_TIMER and other system traffic do not show; the
    // pump's own kicks never reach observers.
    if (msg.message >= WM_USER)
      log += "w" + std::to_string(msg.wParam);
  }
  void DidDispatchMessage(const MSG& msg) override {
    if (msg.message >= WM_USER)
      log += "d" + std::to_string(msg.wParam);
  }
  std::string log;
};

TEST(WinUIMessagePumpTest, FilterHookConsumesBeforeObserversAndDispatch) {
  UIMessageLoop loop;
  RecordingObserver observer;
  loop.ui_pump()->AddUIObserver(&observer);
  std::string dispatched;
  TestWindow window([&](UINT, WPARAM w) { dispatched += std::to_string(w); });
  int hook_code = 0;
  // Records the code the pump passes and reports only message 2 as consumed.
  MessageFilterHook previous = SetMessageFilterHook([&](MSG* msg, int code) {
    hook_code = code;
    return msg->message == kTestMessage && msg->wParam == 2;
  });
  for (WPARAM w = 1; w <= 3; ++w)
    PostMessageW(window.hwnd(), kTestMessage, w, 0);
  loop.PostTask([&] { loop.QuitOnceIdle(); });
  loop.Run();
  SetMessageFilterHook(previous);
  loop.ui_pump()->RemoveUIObserver(&observer);
  EXPECT_EQ(WinUIMessagePump::kPumpFilterCode, hook_code);
  // Message 2 reaches neither the window nor the observers, because the hook takes it first.
  EXPECT_EQ("13", dispatched);
  EXPECT_EQ("w1d1w3d3", observer.log);
}

TEST(WinUIMessagePumpTest, RefusingDispatcherEndsTheRunAfterObservers) {
  struct Refuser : WinMessagePump::Dispatcher {
    bool Dispatch(const MSG& msg) override {
      seen += std::to_string(msg.wParam);
      // Refusing message 2 makes the run quit once that message is fully handled.
      return msg.wParam != 2;
    }
    std::string seen;
  };
  UIMessageLoop loop;
  RecordingObserver observer;
  loop.ui_pump()->AddUIObserver(&observer);
  std::string dispatched;
  TestWindow window([&](UINT, WPARAM w) { dispatched += std::to_string(w); });
  for (WPARAM w = 1; w <= 3; ++w)
    PostMessageW(window.hwnd(), kTestMessage, w, 0);
  Refuser refuser;
  loop.Run(&refuser);
  loop.ui_pump()->RemoveUIObserver(&observer);
  EXPECT_EQ("12", refuser.seen);
  EXPECT_EQ("", dispatched);  // the dispatcher replaces DispatchMessageW
  // Observers still bracket message 2, even though its dispatch ends the run.
  EXPECT_EQ("w1d1w2d2", observer.log);
  MSG msg;
  EXPECT_TRUE(PeekMessageW(&msg, window.hwnd(), 0, 0, PM_REMOVE));  // "3"
}

TEST(WinUIMessagePumpTest, ModalLoopRunsTasksThroughTheHiddenWindow) {
  UIMessageLoop loop;
  std::string log;
  bool modal_done = false;
  TestWindow window([&](UINT message, WPARAM) {
    if (message != kModalMessage)
      return;
    // A modal loop of its own, as a dialog would run.
    loop.PostTask([&] { log += "1"; });
    loop.PostTask([&] { log += "2"; });
    loop.PostDelayedTask([&] { log += "t"; modal_done = true; },
                         DelayFromMilliseconds(15));
    MSG msg;
    // GetMessageW and DispatchMessageW here deliver the pump's kicks and WM_TIMER to its hidden
    // window, where WndProc runs one task per kick and runs delayed work on the timer.
    while (!modal_done && GetMessageW(&msg, nullptr, 0, 0)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    log += "|";
  });
  PostMessageW(window.hwnd(), kModalMessage, 0, 0);
  // Due well after the modal loop's 15 ms task, so the run does not end while the modal loop is
  // still waiting.
  loop.PostDelayedTask([&] { loop.QuitOnceIdle(); }, DelayFromMilliseconds(30));
  loop.Run();
  // Both immediate tasks and then the timer task run inside the modal loop, before it exits and
  // logs the bar.
  EXPECT_EQ("12t|", log);
}

}  // namespace
}  // namespace nbase
