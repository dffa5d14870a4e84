// Pumping the calling thread's queue from display tests and benchmarks, so
// that windows answer what the test makes happen while it waits.
#ifndef PLATFORM_TEST_PUMP_H_
#define PLATFORM_TEST_PUMP_H_

#include <chrono>
#include <functional>

#include "platform/message_queue.h"

namespace platform::testpump {

inline void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Pumps until |condition| holds; false after the deadline.
inline bool WaitFor(const std::function<bool()>& condition, int deadline_ms = 5000) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    Pump();
    MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, 0);
  }
  return true;
}

}  // namespace platform::testpump

#endif  // PLATFORM_TEST_PUMP_H_
