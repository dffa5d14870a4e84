// The game window with the real browser runtime and skin: its page's sound
// follows the window's activation as the player switches between it and
// another window, fifty times, each within 100 ms. Its music needs no click.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "browser/cef_control_base.h"
#include "browser/runtime/runtime_test_support.h"
#include "browser/ui_thread_test_support.h"
#include "platform/backend.h"
#include "platform/utf8.h"
#include "platform/window.h"
#include "shell/cef_game_form.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/window/layout_builder.h"


namespace {

using browser_test::UiThread;
using browser_test::WaitUntil;
using Clock = std::chrono::steady_clock;

// Default handling only, so the test has a second ordinary top-level window to activate.
platform::LRESULT PlainProc(platform::HWND hwnd, platform::UINT message, platform::WPARAM wparam,
                            platform::LPARAM lparam) {
  return platform::DefWindowProcW(hwnd, message, wparam, lparam);
}

class GameWindowTest : public testing::Test {
 protected:
  // Opens the X display and starts the browser test suite once for all tests; the game URL uses
  // the port of suite_.portal.
  static void SetUpTestSuite() {
    ASSERT_TRUE(platform::InitializeBackend(platform::Backend::kX11)) << "no X server";
    ui::LayoutBuilder::Install();
    ASSERT_TRUE(suite_.Start());
  }
  static void TearDownTestSuite() { suite_.Stop(); }

  void SetUp() override {
    ASSERT_TRUE(ui_.Start(nbase::kUiLoop));
    // The '|' tail gives the window a title from percent-escaped parts, as in play.
    const std::wstring url = platform::Utf8ToWide(
        "http://dskm.portal.localhost:" + std::to_string(suite_.portal->port()) +
        "/wd/game.html?m=game&sid=1|%B0%B5%D4%F3|S1");
    ui_.Run([&] {
      ui::SharedResources::Initialize(platform::Utf8ToWide(DSKM_SOURCE_DIR "/resources/"),
                                      nullptr, L"themes/default", L"lang/zh_CN");
      platform::WNDCLASSEXW wc{};
      wc.lpfnWndProc = PlainProc;
      wc.lpszClassName = L"DskmOtherWindow";
      platform::RegisterClassExW(&wc);
      // Topmost and visible at 40,300, so it stays over the maximised game window when it is
      // activated.
      other_ = platform::CreateWindowExW(platform::WS_EX_TOPMOST, L"DskmOtherWindow", L"other",
                                         platform::WS_VISIBLE | platform::WS_POPUP, 40, 300, 240,
                                         160, nullptr, nullptr, nullptr, nullptr);
      form_ = new CefGameForm(url);
      game_ = form_->Create(nullptr, L"Game_client",
                            platform::WS_VISIBLE | platform::WS_MAXIMIZE |
                                platform::WS_OVERLAPPEDWINDOW,
                            0, false);
    });
    ASSERT_NE(game_, nullptr);
    // Waits up to 20 s for a browser host, then for a request to the page's host, so the page has
    // begun loading before any switching.
    ASSERT_TRUE(WaitUntil([&] { return Host() != nullptr; }, 20000)) << "no browser";
    ASSERT_TRUE(WaitUntil([&] { return suite_.portal->RequestCount("dskm.portal.localhost") > 0; }));
    // The game starts as the active window, as the player meets it (a window
    // manager may take a moment to say so).
    ASSERT_TRUE(WaitUntil([&] {
      platform::HWND active = nullptr;
      ui_.Run([&] {
        active = platform::GetActiveWindow();
        // Asks for the foreground again on every poll until the game is the active window.
        if (active != game_)
          platform::SetForegroundWindow(game_);
      });
      return active == game_;
    }));
  }
  void TearDown() override {
    ui_.Run([&] {
      if (platform::IsWindow(game_))
        platform::DestroyWindow(game_);
      platform::DestroyWindow(other_);
    });
    // A predicate that is never true turns WaitUntil into a plain 300 ms wait before the shared
    // resources are released and the UI thread stops.
    WaitUntil([] { return false; }, 300);
    ui_.Run([] { ui::SharedResources::ReleaseAll(); });
    ui_.StopAndJoin();
  }

  // Reads the host on the UI thread; it stays null until the game window exists and its browser
  // control has a handler.
  CefRefPtr<CefBrowserHost> Host() {
    CefRefPtr<CefBrowserHost> host;
    ui_.Run([&] {
      if (platform::IsWindow(game_) && form_->browser_control() && form_->browser_control()->handler())
        host = form_->browser_control()->handler()->GetBrowserHost();
    });
    return host;
  }

  static inline cef_test::Suite suite_;
  UiThread ui_;
  CefGameForm* form_ = nullptr;
  platform::HWND game_ = nullptr;
  platform::HWND other_ = nullptr;
};

TEST_F(GameWindowTest, SoundIsMutedWhileAnotherWindowIsActiveFiftyTimesOver) {
  CefRefPtr<CefBrowserHost> host = Host();
  std::vector<double> delays;
  for (int i = 0; i < 50; ++i) {
    // Even: to the other window (the game goes quiet); odd: back to the game.
    const bool to_other = i % 2 == 0;
    const auto asked = Clock::now();
    ui_.Run([&] { platform::SetForegroundWindow(to_other ? other_ : game_); });
    // The delay runs from the activation request to the moment IsAudioMuted matches, with a 2 s
    // limit.
    const bool followed = WaitUntil([&] { return host->IsAudioMuted() == to_other; }, 2000);
    const double ms =
        std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
    platform::HWND active = nullptr;
    platform::RECT orc{};
    ui_.Run([&] { active = platform::GetActiveWindow(); platform::GetWindowRect(other_, &orc); });
    // On a miss, the message gives the mute state, which window is active and where the other
    // window sits.
    ASSERT_TRUE(followed) << "switch " << i << ": muted " << host->IsAudioMuted() << " active "
                          << (active == game_ ? "game" : active == other_ ? "other" : "none")
                          << " other at " << orc.left << "," << orc.top;
    delays.push_back(ms);
    // The next switch begins 50 ms after this one was followed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::sort(delays.begin(), delays.end());
  // The median is the middle of the sorted delays; only the worst one is checked against 100 ms.
  std::printf("mute follows activation: median %.1f ms, worst %.1f ms over %zu switches\n",
              delays[delays.size() / 2], delays.back(), delays.size());
  EXPECT_LE(delays.back(), 100.0);
}

TEST_F(GameWindowTest, TheGamesMusicStartsWithItsPage) {
  std::mutex m;
  std::string title;
  ui_.Run([&] {
    // The callback writes title while the polling lambda reads it, so both take m.
    form_->browser_control()->AttachTitleChange([&](const std::wstring& t) {
      std::lock_guard lock(m);
      title = platform::WideToUtf8(t);
    });
  });
  // Asked of the page itself: its sound element plays, with no click.
  EXPECT_TRUE(WaitUntil(
      [&] {
        ui_.Run([&] {
          // The page sets its title to "audio true" only when an audio element exists, is not
          // paused and has advanced past 0.
          form_->browser_control()->handler()->GetBrowser()->GetMainFrame()->ExecuteJavaScript(
              L"var a = document.querySelector('audio');"
              L"document.title = 'audio ' + (a && !a.paused && a.currentTime > 0);",
              L"", 1);
        });
        // Leaves time for the script and the title change before checking; each poll runs the
        // script again until 15 s have passed.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::lock_guard lock(m);
        return title == "audio true";
      },
      15000))
      << title;
}

}  // namespace
