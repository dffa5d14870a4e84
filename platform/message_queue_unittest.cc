/*
 * Exercises the message queue through its public calls only. Every window is a message-only window
 * of one process-wide test class, whose procedure looks up a per-handle std::function. Tests drive
 * delivery with PeekMessageW, GetMessageW and MsgWaitForMultipleObjectsEx. Cross-thread cases use
 * std::async or std::thread as the other party and synchronise by waiting on queue status rather
 * than sleeping, so a lost wake-up shows up as a hang or a watchdog failure. A handler returns -2
 * to fall through to DefWindowProcW.
 */
#include "platform/message_queue.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace platform {
namespace {

// Private message numbers above WM_USER, so the handlers can tell them from system messages they
// pass on.
constexpr UINT kPing = WM_USER + 1;
constexpr UINT kPong = WM_USER + 2;

// Window procedures of the test, by handle; set before the window gets messages.
std::mutex g_handlers_mu;
// Shared by every thread that owns a test window, hence the mutex. g_creating is thread_local so a
// window created on a worker binds the worker's handler.
std::map<HWND, std::function<LRESULT(UINT, WPARAM, LPARAM)>> g_handlers;
thread_local std::function<LRESULT(UINT, WPARAM, LPARAM)> g_creating;

LRESULT CALLBACK_Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  std::function<LRESULT(UINT, WPARAM, LPARAM)> handler;
  {
    std::lock_guard<std::mutex> lock(g_handlers_mu);
    // A new handle has no entry on its first message (sent during CreateWindowExW). It is bound to
    // g_creating then and kept, so later messages need no g_creating.
    auto it = g_handlers.find(hwnd);
    if (it != g_handlers.end()) {
      handler = it->second;
    } else if (g_creating) {
      g_handlers[hwnd] = g_creating;
      handler = g_creating;
    }
  }
  if (handler) {
    // Only -2 means default; every other value, including 0 and -1, is returned as is, which
    // CreationCanBeRefused relies on.
    LRESULT result = handler(message, wparam, lparam);
    if (result != -2)
      return result;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

const wchar_t* TestClass() {
  // A static local initialiser registers the class once per process. The registration result is
  // ignored and the literal name is returned.
  static const wchar_t* name = [] {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = CALLBACK_Proc;
    wc.lpszClassName = L"QueueTestWindow";
    RegisterClassExW(&wc);
    return L"QueueTestWindow";
  }();
  return name;
}

// A message-only window whose procedure is `handler` (-2 means "default").
HWND MakeWindow(std::function<LRESULT(UINT, WPARAM, LPARAM)> handler) {
  // g_creating is set only for the duration of the creation, so a later window does not inherit
  // this handler.
  g_creating = std::move(handler);
  HWND hwnd = CreateWindowExW(0, TestClass(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              nullptr, nullptr);
  g_creating = nullptr;
  return hwnd;
}

// Runs GetMessage/Dispatch until a message of `message` was dispatched.
MSG PumpUntil(UINT message) {
  MSG msg;
  // Every message is dispatched, not only the awaited one. If WM_QUIT ends the loop first, msg
  // holds the quit.
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    DispatchMessageW(&msg);
    if (msg.message == message)
      return msg;
  }
  return msg;
}

void DrainQueue() {
  MSG msg;
  // Removes without dispatching. Sent messages are still delivered by the peeks themselves.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST(MessageQueueTest, SentMessagesAreDeliveredBeforePostedOnes) {
  std::vector<UINT> order;
  HWND hwnd = MakeWindow([&](UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message >= WM_USER)
      order.push_back(message);
    return message == kPong ? 42 : -2;
  });
  ASSERT_TRUE(hwnd);
  // The post is queued before the send exists, yet the peek must deliver the send first: the
  // recorded order is kPong then kPing.
  ASSERT_TRUE(PostMessageW(hwnd, kPing, 0, 0));
  // std::launch::async guarantees a separate thread. sender.get() completes only once this thread
  // has handled the send.
  auto sender = std::async(std::launch::async, [hwnd] { return SendMessageW(hwnd, kPong, 0, 0); });
  // Wait until the send is queued, without taking anything.
  ASSERT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_SENDMESSAGE,
                                        MWMO_INPUTAVAILABLE),
            WAIT_OBJECT_0);
  EXPECT_TRUE(GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, kPing);  // The sent one never comes back from the peek.
  DispatchMessageW(&msg);
  // The sender gets 42 only because the peek before it already ran the handler for kPong.
  EXPECT_EQ(sender.get(), 42);
  EXPECT_EQ(order, (std::vector<UINT>{kPong, kPing}));
  DestroyWindow(hwnd);
}

TEST(MessageQueueTest, PostedMessagesKeepTheirOrderAndFilters) {
  HWND a = MakeWindow([](UINT, WPARAM, LPARAM) -> LRESULT { return -2; });
  HWND b = MakeWindow([](UINT, WPARAM, LPARAM) -> LRESULT { return -2; });
  // Four posts: a with 1, b with 2, a with 3, and a thread message with 4.
  ASSERT_TRUE(PostMessageW(a, kPing, 1, 0));
  ASSERT_TRUE(PostMessageW(b, kPing, 2, 0));
  ASSERT_TRUE(PostMessageW(a, kPong, 3, 0));
  ASSERT_TRUE(PostMessageW(nullptr, kPing, 4, 0));  // Thread message.
  MSG msg;
  // Window filter, then message range, then no-remove.
  ASSERT_TRUE(PeekMessageW(&msg, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  // The range selects a's kPong (wParam 3) but PM_NOREMOVE leaves it queued.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, kPong, kPong, PM_NOREMOVE));
  EXPECT_EQ(msg.wParam, 3u);
  // A handle of -1 selects only thread messages, so wParam 4 comes back with a null hwnd.
  ASSERT_TRUE(PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 4u);
  EXPECT_EQ(msg.hwnd, nullptr);
  std::vector<WPARAM> rest;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    rest.push_back(msg.wParam);
  // What remains comes out in post order: 1, then 3, which the non-removing peek left in place.
  EXPECT_EQ(rest, (std::vector<WPARAM>{1, 3}));
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST(MessageQueueTest, PostFromAnotherThreadWakesASleepingWait) {
  HWND hwnd = MakeWindow([](UINT, WPARAM, LPARAM) -> LRESULT { return -2; });
  std::atomic<bool> waiting{false};
  std::thread poster([&] {
    while (!waiting.load())
      std::this_thread::yield();
    PostMessageW(hwnd, kPing, 7, 0);
  });
  // The poster may post before the wait begins. MWMO_INPUTAVAILABLE makes the wait succeed either
  // way, because unread input counts.
  waiting = true;
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE),
            WAIT_OBJECT_0);
  poster.join();
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, kPing);
  EXPECT_EQ(msg.wParam, 7u);
  DestroyWindow(hwnd);
}

// Once everything is read the owner's peeks, status reads and waits skip the
// lock; each kind of news from another thread must still reach them.
TEST(MessageQueueTest, AnIdleQueueSeesEveryKindOfNews) {
  HWND hwnd = MakeWindow([](UINT message, WPARAM, LPARAM) -> LRESULT {
    return message == kPong ? 5 : -2;
  });
  const struct {
    const char* name;
    std::function<void()> news;
    // Three kinds of news come from another thread: a post, a timer started with a 10 ms period,
    // and a send answered with 5.
    UINT expected;  // 0: nothing to take; the news was delivered by the peek.
  } cases[] = {
      {"post", [hwnd] { PostMessageW(hwnd, kPing, 0, 0); }, kPing},
      {"timer", [hwnd] { SetTimer(hwnd, 9, 10, nullptr); }, WM_TIMER},
      {"send", [hwnd] { EXPECT_EQ(SendMessageW(hwnd, kPong, 0, 0), 5); }, 0},
  };
  for (const auto& c : cases) {
    // Each round starts from an empty queue whose new-kind bits were cleared by the status read,
    // and the first peek confirms that nothing is pending.
    DrainQueue();
    GetQueueStatus(QS_ALLINPUT);
    MSG msg;
    ASSERT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) << c.name;
    auto other = std::async(std::launch::async, c.news);
    // The time-out is a watchdog, not a measurement.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 10000, QS_ALLINPUT, MWMO_INPUTAVAILABLE),
              WAIT_OBJECT_0)
        << c.name;
    // The low word lists the kinds present now, so it must be nonzero after the wake.
    EXPECT_NE(GetQueueStatus(QS_ALLINPUT) & 0xFFFF, 0u) << c.name;
    if (c.expected) {
      ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << c.name;
      EXPECT_EQ(msg.message, c.expected) << c.name;
    } else {
      // In the send round the peek runs the handler (the sender gets 5) but has nothing to return.
      EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << c.name;
    }
    // Joins the async, so a send is known to be answered before the next round. KillTimer is
    // harmless in rounds that started no timer.
    other.get();
    KillTimer(hwnd, 9);
  }
  DrainQueue();
  // The quit is posted after draining, so it is the only thing the peek can return.
  PostQuitMessage(3);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  DestroyWindow(hwnd);
}

TEST(MessageQueueTest, CrossThreadSendIsAnsweredWhileTheSenderAnswersSendsToItself) {
  // The worker's window is sent to from this thread while the worker is itself
  // blocked in a send to this thread: both must be answered, not deadlock.
  HWND theirs = nullptr;
  HWND mine = MakeWindow([&](UINT message, WPARAM wparam, LPARAM) -> LRESULT {
    if (message != kPing)
      return -2;
    // Trace: the worker sends kPing with 5; this thread's handler sends kPong with 5 to the
    // worker, which answers 5 * 10 = 50 while blocked in its own send; adding 1 gives 51 back to
    // the worker.
    return SendMessageW(theirs, kPong, wparam, 0) + 1;  // 5 * 10 + 1
  });
  ASSERT_TRUE(mine);
  std::promise<HWND> worker_window;
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    HWND w = MakeWindow([](UINT message, WPARAM wparam, LPARAM) -> LRESULT {
      return message == kPong ? static_cast<LRESULT>(wparam * 10) : -2;
    });
    worker_window.set_value(w);
    EXPECT_EQ(SendMessageW(mine, kPing, 5, 0), 51);
    while (!stop.load()) {
      MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, 0);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    }
    // The window is left for the thread's end to take away.
  });
  theirs = worker_window.get_future().get();
  // Waits until the worker's send has arrived here, without taking anything.
  ASSERT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_SENDMESSAGE,
                                        MWMO_INPUTAVAILABLE),
            WAIT_OBJECT_0);
  MSG msg;
  // The nested send to the worker happens inside this peek, through mine's handler.
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // Delivers the send.
  stop = true;
  // The WM_NULL post wakes the worker from its unbounded wait so it reads stop and exits.
  PostMessageW(theirs, WM_NULL, 0, 0);
  worker.join();
  // A send to a window whose thread has ended fails instead of hanging.
  EXPECT_FALSE(IsWindow(theirs));
  EXPECT_EQ(SendMessageW(theirs, kPong, 1, 0), 0);
  DestroyWindow(mine);
}

TEST(MessageQueueTest, SendToOwnThreadCallsTheProcedureAtOnce) {
  int calls = 0;
  HWND hwnd = MakeWindow([&](UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == kPing)
      ++calls;
    return message == kPing ? 9 : -2;
  });
  EXPECT_EQ(SendMessageW(hwnd, kPing, 0, 0), 9);
  EXPECT_EQ(calls, 1);
  // A same-thread send leaves nothing queued: the low word of the status is 0.
  EXPECT_EQ(GetQueueStatus(QS_ALLINPUT) & 0xFFFF, 0u);
  DestroyWindow(hwnd);
}

TEST(MessageQueueTest, QuitComesAfterPostedMessagesWithItsExitCode) {
  HWND hwnd = MakeWindow([](UINT, WPARAM, LPARAM) -> LRESULT { return -2; });
  PostMessageW(hwnd, kPing, 0, 0);
  PostQuitMessage(7);
  MSG msg;
  ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, kPing);
  // WM_QUIT ignores the range filter, so modal loops end as well.
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, kPong, kPong, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  // GetMessageW returns false for the quit, with PostQuitMessage's 7 in wParam. The next peek
  // finds nothing, so the quit is taken once.
  EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(hwnd);
}

TEST(MessageQueueTest, TimersRespectTheMinimumPeriodAndRestart) {
  HWND hwnd = MakeWindow([](UINT, WPARAM, LPARAM) -> LRESULT { return -2; });
  auto start = std::chrono::steady_clock::now();
  // The returned value is the id passed in, here 5.
  ASSERT_EQ(SetTimer(hwnd, 5, 1, nullptr), 5u);  // 1 ms is raised to 10 ms.
  MSG msg = PumpUntil(WM_TIMER);
  // The first WM_TIMER comes no sooner than the raised 10 ms period.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));
  EXPECT_EQ(msg.hwnd, hwnd);
  EXPECT_EQ(msg.wParam, 5u);

  // Restarting the same id replaces the period: a one-hour timer restarted at
  // 10 ms fires, and there is still one timer only.
  ASSERT_EQ(SetTimer(hwnd, 6, 3600 * 1000, nullptr), 6u);
  ASSERT_EQ(SetTimer(hwnd, 6, 10, nullptr), 6u);
  // Killing 5 means the next WM_TIMER can only come from 6, which fires only because its hour-long
  // period was replaced.
  ASSERT_TRUE(KillTimer(hwnd, 5));
  msg = PumpUntil(WM_TIMER);
  EXPECT_EQ(msg.wParam, 6u);
  ASSERT_TRUE(KillTimer(hwnd, 6));
  // A second kill of the same id fails.
  EXPECT_FALSE(KillTimer(hwnd, 6));
  // Thirty quiet milliseconds show that no timer is left.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 30, QS_ALLINPUT, MWMO_INPUTAVAILABLE),
            WAIT_TIMEOUT);
  DestroyWindow(hwnd);
}

TEST(MessageQueueTest, ADueTimerIsReportedOnceNotQueuedRepeatedly) {
  HWND hwnd = MakeWindow([](UINT, WPARAM, LPARAM) -> LRESULT { return -2; });
  SetTimer(hwnd, 1, 10, nullptr);
  // Let several periods pass unread.
  while (MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_TIMER, 0) != WAIT_OBJECT_0) {
  }
  // About three more 10 ms periods pass, yet exactly one WM_TIMER is returned.
  std::this_thread::sleep_for(std::chrono::milliseconds(35));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(hwnd);
}

TEST(MessageQueueTest, TimerProcedureAndThreadTimers) {
  // Static so the captureless lambda, which must convert to a TIMERPROC function pointer, can
  // reach it.
  static std::atomic<int> fired{0};
  fired = 0;
  // A thread timer with id 0 still gets a nonzero id, which WM_TIMER carries in wParam.
  UINT_PTR id = SetTimer(nullptr, 0, 10, [](HWND hwnd, UINT message, UINT_PTR, DWORD) {
    EXPECT_EQ(hwnd, nullptr);
    EXPECT_EQ(message, WM_TIMER);
    ++fired;
  });
  ASSERT_NE(id, 0u);
  MSG msg = PumpUntil(WM_TIMER);
  EXPECT_EQ(msg.wParam, id);
  // The procedure ran once, through DispatchMessageW inside PumpUntil.
  EXPECT_EQ(fired.load(), 1);
  EXPECT_TRUE(KillTimer(nullptr, id));
  // An unknown handle yields 0 instead of a timer.
  EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(0x4444), 1, 10, nullptr), 0u);  // Not a window.
}

TEST(MessageQueueTest, FilterHookConsumesWhatItChooses) {
  std::vector<UINT> seen;
  MessageFilterHook previous = SetMessageFilterHook([&](MSG* msg, int code) {
    seen.push_back(msg->message);
    // Only code 0x5001 with kPing is consumed, but seen shows that every call reaches the hook.
    return code == 0x5001 && msg->message == kPing;
  });
  // No earlier test on this thread installed a hook, so the previous one is empty.
  EXPECT_FALSE(previous);
  MSG ping;
  ping.message = kPing;
  MSG pong;
  pong.message = kPong;
  EXPECT_TRUE(CallMsgFilterW(&ping, 0x5001));
  EXPECT_FALSE(CallMsgFilterW(&pong, 0x5001));
  EXPECT_FALSE(CallMsgFilterW(&ping, 1));
  EXPECT_EQ(seen, (std::vector<UINT>{kPing, kPong, kPing}));
  // Clearing the hook returns the one installed above, which is non-empty.
  EXPECT_TRUE(SetMessageFilterHook(nullptr));
  EXPECT_FALSE(CallMsgFilterW(&ping, 0x5001));
}

TEST(MessageQueueTest, WatchedDescriptorWakesTheWaitAndRunsOnThisThread) {
  int fds[2];
  // The read end is non-blocking, so the callback's read loop stops when the pipe is empty instead
  // of blocking.
  ASSERT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
  HWND hwnd = MakeWindow([](UINT, WPARAM, LPARAM) -> LRESULT { return -2; });
  std::thread::id callback_thread;
  int id = WatchFd(fds[0], [&] {
    callback_thread = std::this_thread::get_id();
    char byte;
    while (read(fds[0], &byte, 1) == 1)
      PostMessageW(hwnd, kPing, static_cast<WPARAM>(byte), 0);
  });
  ASSERT_NE(id, 0);
  // The write comes from another thread. Only the watched descriptor can wake this thread's pump
  // for it.
  std::thread writer([&] { ASSERT_EQ(write(fds[1], "x", 1), 1); });
  MSG msg = PumpUntil(kPing);
  writer.join();
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>('x'));
  EXPECT_EQ(callback_thread, std::this_thread::get_id());
  UnwatchFd(id);
  // After UnwatchFd, a byte in the pipe no longer wakes the 20 ms wait. The 'y' stays unread.
  ASSERT_EQ(write(fds[1], "y", 1), 1);
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE),
            WAIT_TIMEOUT);
  close(fds[0]);
  close(fds[1]);
  DestroyWindow(hwnd);
}

TEST(MessageQueueTest, QueueStatusReportsNewAndPresentKinds) {
  HWND hwnd = MakeWindow([](UINT, WPARAM, LPARAM) -> LRESULT { return -2; });
  DrainQueue();
  // Reading the status clears the new-kind bits, so the next post is reported as both new and
  // present.
  GetQueueStatus(QS_ALLINPUT);
  PostMessageW(hwnd, kPing, 0, 0);
  DWORD status = GetQueueStatus(QS_POSTMESSAGE);
  EXPECT_EQ(status, (QS_POSTMESSAGE << 16) | QS_POSTMESSAGE);
  // Seen now: still present, no longer new. A wait for new input times out; a
  // wait for available input does not.
  EXPECT_EQ(GetQueueStatus(QS_POSTMESSAGE), QS_POSTMESSAGE);
  // With flags 0 the wait looks only for new input. The post has been seen already, so a zero
  // time-out wait times out.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0), WAIT_TIMEOUT);
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE),
            WAIT_OBJECT_0);
  // The post does not match a QS_TIMER mask even when unread input counts.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_TIMER, MWMO_INPUTAVAILABLE),
            WAIT_TIMEOUT);
  int handle = 0;
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &handle, 0, QS_ALLINPUT, 0), WAIT_FAILED);
  DrainQueue();
  EXPECT_EQ(GetQueueStatus(QS_ALLINPUT) & 0xFFFF, 0u);
  DestroyWindow(hwnd);
}

TEST(MessageQueueTest, WindowLifecycle) {
  std::vector<UINT> seen;
  void* param_seen = nullptr;
  int param = 0;
  // g_creating is set directly here, rather than through MakeWindow, because the handler must see
  // the CREATESTRUCTW of this creation.
  g_creating = [&](UINT message, WPARAM, LPARAM lparam) -> LRESULT {
    if (message == WM_NCCREATE || message == WM_CREATE || message == WM_DESTROY ||
        message == WM_NCDESTROY)
      seen.push_back(message);
    if (message == WM_CREATE)
      param_seen = reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams;
    return -2;
  };
  HWND hwnd = CreateWindowExW(0, TestClass(), L"t", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              nullptr, &param);
  g_creating = nullptr;
  ASSERT_TRUE(hwnd);
  // lpCreateParams carries CreateWindowExW's last argument.
  EXPECT_EQ(param_seen, &param);
  PostMessageW(hwnd, kPing, 0, 0);
  SetTimer(hwnd, 1, 10, nullptr);
  // Another thread can not destroy it.
  std::thread([hwnd] { EXPECT_FALSE(DestroyWindow(hwnd)); }).join();
  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(DestroyWindow(hwnd));
  EXPECT_EQ(seen, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
  // Its queued message and timer went with it; later posts and sends fail.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 30, QS_ALLINPUT, MWMO_INPUTAVAILABLE),
            WAIT_TIMEOUT);
  EXPECT_FALSE(PostMessageW(hwnd, kPing, 0, 0));
  EXPECT_EQ(SendMessageW(hwnd, kPing, 0, 0), 0);
  EXPECT_EQ(SetTimer(hwnd, 1, 10, nullptr), 0u);
}

TEST(MessageQueueTest, CreationCanBeRefused) {
  struct Case {
    UINT refusing_message;
    LRESULT answer;
  };
  // Returning 0 from WM_NCCREATE or -1 from WM_CREATE refuses creation. WM_NCDESTROY is still
  // delivered in both cases.
  for (Case c : {Case{WM_NCCREATE, 0}, Case{WM_CREATE, -1}}) {
    bool destroyed = false;
    HWND hwnd = MakeWindow([&](UINT message, WPARAM, LPARAM) -> LRESULT {
      if (message == c.refusing_message)
        return c.answer;
      if (message == WM_NCDESTROY)
        destroyed = true;
      return -2;
    });
    EXPECT_EQ(hwnd, nullptr) << c.refusing_message;
    EXPECT_TRUE(destroyed) << c.refusing_message;
  }
  EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            nullptr, nullptr),
            nullptr);
  WNDCLASSEXW wc;
  wc.lpszClassName = TestClass();
  wc.lpfnWndProc = CALLBACK_Proc;
  // The test class is already registered by TestClass() above, so this second registration fails.
  EXPECT_EQ(RegisterClassExW(&wc), 0);  // Already registered.
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  wc.lpfnWndProc = nullptr;
  wc.lpszClassName = L"Other";
  EXPECT_EQ(RegisterClassExW(&wc), 0);  // No procedure.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(MessageQueueTest, ClassCanNotBeUnregisteredWhileInUse) {
  WNDCLASSEXW wc;
  wc.lpszClassName = L"ShortLived";
  // The default procedure serves as the class procedure, so the window needs no test handler.
  wc.lpfnWndProc = DefWindowProcW;
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND hwnd = CreateWindowExW(0, L"ShortLived", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              nullptr, nullptr);
  ASSERT_TRUE(hwnd);
  EXPECT_FALSE(UnregisterClassW(L"ShortLived", nullptr));
  // WM_CLOSE through the default procedure destroys the window.
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_TRUE(UnregisterClassW(L"ShortLived", nullptr));
  // Once unregistered, the name can be registered again and then unregistered once more.
  EXPECT_NE(RegisterClassExW(&wc), 0);
  EXPECT_TRUE(UnregisterClassW(L"ShortLived", nullptr));
  EXPECT_FALSE(UnregisterClassW(L"ShortLived", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
}

// A class read back and registered under another name with a procedure of its
// own (a super-class) keeps every other setting; the last error is per thread.
TEST(MessageQueueTest, ClassInfoReadsBackWhatWasRegistered) {
  int cursor = 0;
  WNDCLASSEXW wc;
  wc.lpszClassName = L"Base";
  wc.lpfnWndProc = DefWindowProcW;
  wc.style = CS_DBLCLKS;
  wc.hCursor = &cursor;
  ATOM atom = RegisterClassExW(&wc);
  ASSERT_NE(atom, 0);
  WNDCLASSEXW read;
  ASSERT_EQ(GetClassInfoExW(nullptr, L"Base", &read), atom);
  EXPECT_EQ(read.lpfnWndProc, &DefWindowProcW);
  EXPECT_EQ(read.style, CS_DBLCLKS);
  EXPECT_EQ(read.hCursor, &cursor);
  EXPECT_STREQ(read.lpszClassName, L"Base");
  read.lpszClassName = L"Derived";
  read.lpfnWndProc = CALLBACK_Proc;
  // The copy registers under a new name with its own procedure, keeping the style and cursor read
  // back from Base.
  EXPECT_NE(RegisterClassExW(&read), 0);
  EXPECT_EQ(GetClassInfoExW(nullptr, L"Missing", &read), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
  // A fresh thread starts with ERROR_SUCCESS, showing that the last error is kept per thread.
  std::thread([] { EXPECT_EQ(GetLastError(), ERROR_SUCCESS); }).join();
  EXPECT_TRUE(UnregisterClassW(L"Derived", nullptr));
  EXPECT_TRUE(UnregisterClassW(L"Base", nullptr));
  // The tick count is the clock of the messages' time stamps.
  DWORD before = GetTickCount();
  PostMessageW(nullptr, WM_USER, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  // Unsigned subtraction stays correct across the 2^32 wrap. The stamp must fall within a second
  // of the tick count taken before.
  EXPECT_LE(static_cast<DWORD>(msg.time - before), 1000u);
}

}  // namespace
}  // namespace platform
