// The runtime manager, the application and the handler together, with the
// UI loop of a real X11 window: events reach the UI thread, popups load in
// place, and the program quits once its last browser closed, leaving no page
// process behind.
#include "browser/cef_manager.h"

#include "gtest/gtest.h"
#include "browser/browser_handler.h"
#include "browser/runtime/runtime_test_support.h"
#include "browser/ui_thread_test_support.h"
#include "platform/backend.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "platform/xembed.h"

namespace nim_comp {
namespace {

using browser_test::UiThread;
using browser_test::WaitUntil;
using cef_test::Narrow;

// Records each handler event as a string under a mutex, because popup notices come from a runtime
// thread while the test thread reads the list. Has and Count let the test poll for events.
class Delegate : public BrowserHandler::HandlerDelegate {
 public:
  explicit Delegate(platform::HWND host) : host_(host) {}
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override {
    // Embeds the new browser's window into the host window, so the page shows inside the test's
    // window.
    platform::XEmbedAttach(host_, browser->GetHost()->GetWindowHandle());
    Note("created");
  }
  void OnBeforeClose(CefRefPtr<CefBrowser>) override { Note("closed"); }
  void OnAddressChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& url) override {
    Note("address " + Narrow(url));
  }
  void OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) override {
    Note("title " + Narrow(title));
  }
  void OnLoadingStateChange(CefRefPtr<CefBrowser>, bool loading, bool, bool) override {
    Note(loading ? "loading" : "loaded");
  }
  void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, int status) override {
    Note("end " + std::to_string(status) + " " + Narrow(frame->GetURL()));
  }
  bool OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& url) override {
    Note("popup " + Narrow(url));  // Runtime thread.
    // With true returned, the test below expects the popup's target to load in the same browser.
    return true;
  }
  bool Has(const std::string& event) { return Count(event) > 0; }
  long Count(const std::string& event) {
    std::lock_guard lock(mutex_);
    return std::count(events_.begin(), events_.end(), event);
  }
  std::string Dump() {
    std::lock_guard lock(mutex_);
    std::string s;
    for (const auto& e : events_)
      s += e + "\n";
    return s;
  }
  std::atomic<bool> off_ui_thread{false};

 private:
  void Note(const std::string& e) {
    // The prefix check (rfind at position 0) exempts popup notices, which come from a runtime
    // thread. Any other event seen off the UI thread sets the flag the test requires to stay
    // false.
    if (e.rfind("popup", 0) != 0 && nbase::ThreadRegistry::CurrentManagedId() != nbase::kUiThreadId)
      off_ui_thread = true;
    std::lock_guard lock(mutex_);
    events_.push_back(e);
  }
  platform::HWND host_;
  std::mutex mutex_;
  std::vector<std::string> events_;
};

// The host window needs no behaviour of its own, so every message goes to the default procedure.
platform::LRESULT HostProc(platform::HWND h, platform::UINT m, platform::WPARAM w,
                           platform::LPARAM l) {
  return platform::DefWindowProcW(h, m, w, l);
}

// The browser and its page are asked for while the runtime still starts, as
// the client's first window does.
TEST(CefManagerX11Test, QuitsAfterTheLastBrowserClosedWithNoPageProcessLeft) {
  ASSERT_TRUE(platform::InitializeBackend(platform::Backend::kX11));
  demo_portal::DemoPortal portal;
  ASSERT_TRUE(cef_test::StartPortal(&portal));
  std::string dir = cef_test::MakeTempDir();
  // Every expected address is built from this base, so it depends on the portal's port.
  std::string base = "http://www.portal.localhost:" + std::to_string(portal.port());

  UiThread ui;
  ASSERT_TRUE(ui.Start(nbase::kUiLoop));
  platform::HWND host = nullptr;
  std::unique_ptr<Delegate> delegate;
  CefRefPtr<BrowserHandler> handler;
  bool started = false;
  // One UI-thread task does everything between StartInitialize and FinishInitialize, so the
  // browser is requested while the runtime is still starting. If the start fails at once, the task
  // returns and started stays false.
  ui.Run([&] {
    CefSettings settings = cef_test::TestSettings(dir);
    if (!CefManager::Instance()->StartInitialize(cef_runtime::FromUtf8(dir + "/"), settings))
      return;
    platform::WNDCLASSEXW wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = L"BrowserHost";
    platform::RegisterClassExW(&wc);
    host = platform::CreateWindowExW(0, L"BrowserHost", L"host", platform::WS_POPUP, 50, 50, 400,
                                     300, nullptr, nullptr, nullptr, nullptr);
    platform::ShowWindow(host, platform::SW_SHOWNORMAL);
    delegate = std::make_unique<Delegate>(host);
    handler = new BrowserHandler();
    handler->SetDelegate(delegate.get());
    handler->SetHostWindow(host);
    CefWindowInfo info;
    info.SetAsChild(platform::GetNativeWindowId(host), CefRect{0, 0, 400, 300});
    handler->KeepUrlForCreation(cef_runtime::FromUtf8(base + "/popup_open.html"));
    // The browser is requested with an empty address. The first page comes from the URL kept by
    // the handler, and the test expects it to be loaded exactly once.
    cef_browser_host_create_browser(info, handler.get(), CefString(), {});
    started = CefManager::Instance()->FinishInitialize();
  });
  ASSERT_TRUE(started);
  // The popup's target loads in the same browser.
  // The title may come before or after the load's end.
  ASSERT_TRUE(WaitUntil([&] {
    return delegate->Has("end 200 " + base + "/target.html") && delegate->Has("title Target");
  }, 15000)) << delegate->Dump();
  EXPECT_TRUE(delegate->Has("popup " + base + "/target.html"));
  // Loaded once, though both the runtime and the UI thread could take it.
  EXPECT_EQ(delegate->Count("address " + base + "/popup_open.html"), 1) << delegate->Dump();
  EXPECT_TRUE(delegate->Has("address " + base + "/target.html"));
  EXPECT_TRUE(delegate->Has("loaded"));
  EXPECT_FALSE(delegate->off_ui_thread);
  // The one browser must have exactly one page process.
  EXPECT_EQ(cef_test::PageProcesses().size(), 1u);

  ui.Run([&] {
    EXPECT_EQ(CefManager::Instance()->browser_count(), 1);
    // The close and the quit request run in the same task. The quit re-checks every 500 ms, so the
    // loop ends only once the close has brought the count to zero, within the 3 s allowed.
    handler->CloseAllBrowser();
    CefManager::Instance()->QuitWhenBrowsersClosed(0);
  });
  ASSERT_TRUE(WaitUntil([&] { return !ui.running(); }, 3000)) << delegate->Dump();
  EXPECT_TRUE(delegate->Has("closed"));
  EXPECT_EQ(CefManager::Instance()->browser_count(), 0);

  // Shutdown runs from the test thread after the UI loop has ended. The page process must be gone
  // within 5 s.
  CefManager::Instance()->Shutdown();
  EXPECT_TRUE(WaitUntil([] { return cef_test::PageProcesses().empty(); }, 5000));
  handler = nullptr;
  std::string rm = "rm -rf '" + dir + "'";
  (void)system(rm.c_str());
}

}  // namespace
}  // namespace nim_comp
