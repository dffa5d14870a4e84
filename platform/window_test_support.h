// A fixture for tests of windows on the headless backend: a class whose
// procedure records every message and lets a test answer some of them.
#ifndef PLATFORM_WINDOW_TEST_SUPPORT_H_
#define PLATFORM_WINDOW_TEST_SUPPORT_H_

#include <functional>
#include <initializer_list>
#include <vector>

#include "gtest/gtest.h"
#include "platform/message_queue.h"
#include "platform/window.h"

namespace platform::windowtest {

// A visible top-level window whose procedure records messages and lets a test
// answer some of them.
class WindowTest : public ::testing::Test {
 protected:
  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<WindowTest*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
      self = static_cast<WindowTest*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<intptr_t>(self));
    }
    if (self) {
      self->log.push_back(MSG{hwnd, message, wparam, lparam, 0, {}});
      if (self->answer) {
        LRESULT result;
        if (self->answer(hwnd, message, wparam, lparam, &result))
          return result;
      }
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }

  void SetUp() override {
    static bool registered = [] {
      WNDCLASSEXW wc;
      wc.lpfnWndProc = Proc;
      wc.style = CS_DBLCLKS;
      wc.lpszClassName = L"WindowTest";
      return RegisterClassExW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
  }

  void TearDown() override {
    for (HWND hwnd : created)
      DestroyWindow(hwnd);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  HWND Make(RECT r, DWORD style = WS_VISIBLE, DWORD ex_style = 0, HWND owner = nullptr) {
    HWND hwnd = CreateWindowExW(ex_style, L"WindowTest", L"t", style, r.left, r.top,
                                r.right - r.left, r.bottom - r.top, owner, nullptr, nullptr, this);
    created.push_back(hwnd);
    return hwnd;
  }

  // Dispatches everything queued (input included), then forgets the log of it
  // only if asked.
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }

  std::vector<UINT> Messages(HWND hwnd, std::initializer_list<UINT> kinds) {
    std::vector<UINT> out;
    for (const auto& m : log) {
      if (m.hwnd != hwnd)
        continue;
      for (UINT k : kinds) {
        if (m.message == k)
          out.push_back(m.message);
      }
    }
    return out;
  }

  const MSG* Last(UINT message) {
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
      if (it->message == message)
        return &*it;
    }
    return nullptr;
  }

  std::vector<HWND> created;
  std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> answer;

 public:
  std::vector<MSG> log;
};

}  // namespace platform::windowtest

#endif  // PLATFORM_WINDOW_TEST_SUPPORT_H_
