#include "task_runtime/win_ui_message_pump.h"

#include <algorithm>
#include <vector>

#include "platform/message_queue.h"

namespace nbase {

using namespace platform;

namespace {

// Pumps alive on this thread: a message carrying a pump pointer is trusted
// only if it names one of them.
thread_local std::vector<WinUIMessagePump*> g_thread_pumps;

constexpr DWORD HighWord(DWORD value) { return value >> 16; }

}  // namespace

WinUIMessagePump::WinUIMessagePump() {
  WNDCLASSEXW wc;
  wc.lpfnWndProc = &WinUIMessagePump::WndProc;
  wc.lpszClassName = kWindowClassName;
  // Fails harmlessly when another pump of the process registered it.
  RegisterClassExW(&wc);
  message_hwnd_ = CreateWindowExW(0, kWindowClassName, nullptr, 0, 0, 0, 0, 0,
                                  HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!message_hwnd_) {
    // The last other pump may have unregistered it meanwhile.
    RegisterClassExW(&wc);
    message_hwnd_ = CreateWindowExW(0, kWindowClassName, nullptr, 0, 0, 0, 0,
                                    0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  }
  g_thread_pumps.push_back(this);
}

WinUIMessagePump::~WinUIMessagePump() {
  std::erase(g_thread_pumps, this);
  if (message_hwnd_) {
    KillTimer(message_hwnd_, timer_id());
    DestroyWindow(message_hwnd_);
  }
  // Refused while other pumps still have windows of the class.
  UnregisterClassW(kWindowClassName, nullptr);
}

void WinUIMessagePump::WakeForWork() {
  if (have_work_.exchange(1) != 0)
    return;  // One kick in flight is enough.
  if (!PostMessageW(message_hwnd_, kMsgRunWork,
                    reinterpret_cast<WPARAM>(this), 0))
    have_work_.store(0);  // Nothing in flight; let a later post retry.
}

// static
uint32_t WinUIMessagePump::TimerPeriodForDelay(int64_t delay_ms) {
  if (delay_ms < static_cast<int64_t>(kMinTimerPeriodMs))
    return kMinTimerPeriodMs;
  return static_cast<uint32_t>(
      std::min<int64_t>(delay_ms, static_cast<int64_t>(kMaxWaitMs)));
}

void WinUIMessagePump::WakeAtTime(TimeTicks time) {
  delayed_work_time_ = time;
  // Restarting the same timer id replaces its period.
  SetTimer(message_hwnd_, timer_id(), TimerPeriodForDelay(CurrentDelayMs()),
           nullptr);
  timer_armed_ = true;
}

void WinUIMessagePump::StopTimer() {
  // Most passes have no timer to stop; spare the queue a call for them.
  if (!timer_armed_)
    return;
  KillTimer(message_hwnd_, timer_id());
  timer_armed_ = false;
}

void WinUIMessagePump::PumpLoop() {
  Delegate* delegate = state_->delegate;
  for (;;) {
    DWORD status = GetQueueStatus(QS_SENDMESSAGE);
    MSG msg;
    bool more_work;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      more_work = HandleMessage(msg);
    else
      more_work = (HighWord(status) & QS_SENDMESSAGE) != 0;
    if (state_->quit_requested)
      break;

    more_work |= delegate->RunImmediateWork();
    if (state_->quit_requested)
      break;

    more_work |= delegate->RunDueDelayedWork(&delayed_work_time_);
    if (more_work && delayed_work_time_ == 0)
      StopTimer();
    if (state_->quit_requested)
      break;
    if (more_work)
      continue;

    more_work = delegate->RunIdleWork();
    if (state_->quit_requested)
      break;
    if (more_work)
      continue;

    SleepUntilWork();
  }
}

void WinUIMessagePump::SleepUntilWork() {
  DWORD result = MsgWaitForMultipleObjectsEx(
      0, nullptr, WaitTimeFromDelay(CurrentDelayMs()), QS_ALLINPUT,
      MWMO_INPUTAVAILABLE);
  if (result != WAIT_OBJECT_0)
    return;
  // Mouse input that the queue reports but no peek can see would make the
  // wait return at once for ever; wait for a real message instead.
  DWORD status = GetQueueStatus(QS_MOUSE);
  MSG msg;
  if ((HighWord(status) & QS_MOUSE) &&
      !PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE))
    WaitMessage();
}

bool WinUIMessagePump::HandleMessage(const MSG& msg) {
  if (msg.message == WM_QUIT) {
    state_->quit_requested = true;
    PostQuitMessage(static_cast<int>(msg.wParam));
    return false;
  }
  if (msg.message == kMsgRunWork && msg.hwnd == message_hwnd_ &&
      msg.wParam == reinterpret_cast<WPARAM>(this))
    return HandleKickMessage();

  MSG filtered = msg;
  if (CallMsgFilterW(&filtered, kPumpFilterCode))
    return true;  // Consumed by a hook.

  NotifyWillDispatch(msg);
  if (state_->dispatcher) {
    if (!state_->dispatcher->Dispatch(msg))
      state_->quit_requested = true;
  } else {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  NotifyDidDispatch(msg);
  return true;
}

bool WinUIMessagePump::HandleKickMessage() {
  // The kick is spent; give the next message its turn so a stream of tasks
  // cannot starve window messages.
  MSG msg;
  bool have_message = PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
  have_work_.store(0);
  if (!have_message)
    return false;
  WakeForWork();
  return HandleMessage(msg);
}

void WinUIMessagePump::HandleWorkMessage() {
  // Only a foreign (modal) loop dispatches the kick to the window.
  if (!state_) {
    have_work_.store(0);
    return;
  }
  HandleKickMessage();
  if (state_->delegate->RunImmediateWork())
    WakeForWork();  // The next task gets a turn too.
}

void WinUIMessagePump::HandleTimerMessage() {
  StopTimer();
  if (!state_)
    return;
  state_->delegate->RunDueDelayedWork(&delayed_work_time_);
  if (delayed_work_time_ != 0)
    WakeAtTime(delayed_work_time_);
}

void WinUIMessagePump::NotifyWillDispatch(const MSG& msg) {
  observers_.Notify([&msg](UIObserver* o) { o->WillDispatchMessage(msg); });
}

void WinUIMessagePump::NotifyDidDispatch(const MSG& msg) {
  observers_.Notify([&msg](UIObserver* o) { o->DidDispatchMessage(msg); });
}

// static
WinUIMessagePump* WinUIMessagePump::PumpFor(HWND hwnd, WPARAM wparam) {
  for (WinUIMessagePump* pump : g_thread_pumps) {
    if (reinterpret_cast<WPARAM>(pump) == wparam && pump->message_hwnd_ == hwnd)
      return pump;
  }
  return nullptr;
}

// static
LRESULT WinUIMessagePump::WndProc(HWND hwnd, UINT message, WPARAM wparam,
                                  LPARAM lparam) {
  if (message == kMsgRunWork || message == WM_TIMER) {
    if (WinUIMessagePump* pump = PumpFor(hwnd, wparam)) {
      if (message == kMsgRunWork)
        pump->HandleWorkMessage();
      else
        pump->HandleTimerMessage();
    }
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace nbase
