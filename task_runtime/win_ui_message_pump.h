// The UI thread's pump: interleaves window messages (posted, sent, input,
// WM_TIMER) with tasks and sleeps on the thread's message queue.
//
// One pass of PumpLoop, repeated until quit:
//   1. take one window message and handle it (sent messages are delivered by
//      the peek itself);
//   2. RunImmediateWork;
//   3. RunDueDelayedWork (a busy pass with no delayed work left kills the
//      timer);
//   4. if anything was done, next pass;
//   5. RunIdleWork; if it did something, next pass;
//   6. sleep until a message, input, a watched descriptor or the delayed
//      time.
//
// Kicks: WakeForWork posts kMsgRunWork to the pump's message-only window,
// at most one in flight. When the pump takes its own kick it handles the
// next message in its place and re-arms the kick, so tasks cannot starve
// window messages. A modal loop that dispatches the kick runs one task per
// kick through the window procedure; delayed work reaches it by WM_TIMER.
//
// WM_QUIT ends the run and is posted again, so enclosing runs end too.
// Everything but WakeForWork is for the thread that created the pump.

#ifndef TASK_RUNTIME_WIN_UI_MESSAGE_PUMP_H_
#define TASK_RUNTIME_WIN_UI_MESSAGE_PUMP_H_

#include <cstdint>

#include "platform/win32_types.h"
#include "task_runtime/observer_list.h"
#include "task_runtime/win_message_pump.h"

namespace nbase {

class WinUIMessagePump : public WinMessagePump {
 public:
  class UIObserver {
   public:
    virtual ~UIObserver() = default;
    virtual void WillDispatchMessage(const platform::MSG& msg) = 0;
    virtual void DidDispatchMessage(const platform::MSG& msg) = 0;
  };

  static constexpr platform::UINT kMsgRunWork = platform::WM_USER + 1;
  static constexpr int kPumpFilterCode = 0x5001;
  static constexpr uint32_t kMinTimerPeriodMs = 10;
  static constexpr const wchar_t* kWindowClassName =
      L"CorvaneMessagePumpWindow";

  WinUIMessagePump();
  ~WinUIMessagePump() override;

  // MessagePump:
  void WakeForWork() override;
  void WakeAtTime(TimeTicks time) override;

  // The timer period for a CurrentDelayMs value: at least 10 ms, at most
  // kMaxWaitMs.
  static uint32_t TimerPeriodForDelay(int64_t delay_ms);

  platform::HWND message_hwnd() const { return message_hwnd_; }

  void AddUIObserver(UIObserver* observer) {
    observers_.AddObserver(observer);
  }
  void RemoveUIObserver(UIObserver* observer) {
    observers_.RemoveObserver(observer);
  }

 protected:
  // WinMessagePump:
  void PumpLoop() override;

  virtual void NotifyWillDispatch(const platform::MSG& msg);
  virtual void NotifyDidDispatch(const platform::MSG& msg);

 private:
  static platform::LRESULT WndProc(platform::HWND hwnd, platform::UINT message,
                                   platform::WPARAM wparam,
                                   platform::LPARAM lparam);
  // The pump a hidden-window message names, if it is a live pump of this
  // thread owning `hwnd`.
  static WinUIMessagePump* PumpFor(platform::HWND hwnd,
                                   platform::WPARAM wparam);

  bool HandleMessage(const platform::MSG& msg);
  bool HandleKickMessage();
  void HandleWorkMessage();
  void HandleTimerMessage();
  void SleepUntilWork();
  // Kills the pump's timer if it is running.
  void StopTimer();
  platform::UINT_PTR timer_id() const {
    return reinterpret_cast<platform::UINT_PTR>(this);
  }

  platform::HWND message_hwnd_ = nullptr;
  bool timer_armed_ = false;  // Since the last WakeAtTime, not yet killed.
  ObserverList<UIObserver> observers_;
};

}  // namespace nbase

#endif  // TASK_RUNTIME_WIN_UI_MESSAGE_PUMP_H_
