// Script calls into native code and process messages between the page's
// process and ours, through the echo page-process library.
#include "browser/runtime/cef_app.h"

#include "gtest/gtest.h"
#include "browser/runtime/runtime_test_support.h"
#include "platform/x11/x11_test_support.h"

namespace {

using cef_test::Narrow;

// EchoClient collects what the runtime reports about one browser and answers each renderer "Ping"
// with a "Pong" carrying the same two arguments. The runtime thread writes the browser and title
// under a mutex while the test thread reads them. The suite starts the portal and the runtime once
// for the program. The test then creates a browser as a child of an X11 window and loads
// bridge.html. It drives the page through ExecuteJavaScript and waits for the page title that
// marks each outcome.
class EchoClient : public CefRefCounted<CefClient>,
                   public CefLifeSpanHandler,
                   public CefDisplayHandler {
 public:
  // All three ref-count methods use the single counter in CefRefCounted<CefClient>, so the `this`
  // handed out as a handler shares the client's lifetime.
  void AddRef() const override { CefRefCounted<CefClient>::AddRef(); }
  bool Release() const override { return CefRefCounted<CefClient>::Release(); }
  bool HasOneRef() const override { return CefRefCounted<CefClient>::HasOneRef(); }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }

  void OnAfterCreated(CefRefPtr<CefBrowser> b) override {
    // Callbacks arrive on the runtime thread while the test thread polls browser() and title(), so
    // every access takes the mutex.
    std::lock_guard lock(mutex_);
    browser_ = b;
  }
  void OnBeforeClose(CefRefPtr<CefBrowser>) override {
    std::lock_guard lock(mutex_);
    browser_ = nullptr;  // The browser holds its client: no cycle left behind.
  }
  void OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) override {
    std::lock_guard lock(mutex_);
    title_ = Narrow(title);
  }
  // Answers each Ping with a Pong of the same arguments.
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, CefProcessId source,
                                CefRefPtr<CefProcessMessage> message) override {
    // Any other message, or one from another process, returns false so it counts as unhandled.
    if (message->GetName() != L"Ping" || source != PID_RENDERER)
      return false;
    CefRefPtr<CefProcessMessage> pong = CefProcessMessage::Create(L"Pong");
    pong->GetArgumentList()->SetInt(0, message->GetArgumentList()->GetInt(0));
    pong->GetArgumentList()->SetString(1, message->GetArgumentList()->GetString(1));
    frame->SendProcessMessage(PID_RENDERER, pong);
    // The count is atomic because the test thread reads it between round trips.
    ++pings;
    return true;
  }
  CefRefPtr<CefBrowser> browser() {
    std::lock_guard lock(mutex_);
    return browser_;
  }
  std::string title() {
    std::lock_guard lock(mutex_);
    return title_;
  }
  std::atomic<int> pings{0};

 private:
  std::mutex mutex_;
  CefRefPtr<CefBrowser> browser_;
  std::string title_;
};

class ProcessMessagesTest : public platform::x11test::X11Test {
 public:
  static void SetUpTestSuite() {
    X11Test::SetUpTestSuite();
    ASSERT_TRUE(suite_.Start());
    portal_ = suite_.portal;
  }
  static void TearDownTestSuite() { suite_.Stop(); }


 protected:
  void Run(EchoClient* client, const std::string& script) {
    // browser() is null until OnAfterCreated, so this runs only after a title wait has shown that
    // the page loaded.
    client->browser()->GetMainFrame()->ExecuteJavaScript(cef_runtime::FromUtf8(script), L"", 1);
  }
  static inline demo_portal::DemoPortal* portal_ = nullptr;
  static inline cef_test::Suite suite_;
};

TEST_F(ProcessMessagesTest, ScriptReachesNativeCodeAndMessagesGoBothWays) {
  platform::HWND host = Make(platform::RECT{100, 100, 400, 300}, 0xFF202020);
  ShowAndWait(host);
  CefRefPtr<EchoClient> client = new EchoClient();
  CefWindowInfo info;
  info.SetAsChild(platform::GetNativeWindowId(host), CefRect{0, 0, 300, 200});
  std::string url = "http://www.portal.localhost:" + std::to_string(portal_->port()) + "/bridge.html";
  ASSERT_TRUE(cef_browser_host_create_browser(info, client.get(), cef_runtime::FromUtf8(url), {}));
  // The extension's native function ran in the page's first script context.
  ASSERT_TRUE(WaitFor([&] { return client->title() == "add 5"; })) << client->title();

  // Arguments keep their types and text (not ASCII) both ways.
  Run(client.get(), "DskmTest.send(42, 'h\\u00e9llo \\u6e38\\u620f')");
  ASSERT_TRUE(WaitFor([&] { return client->title() == "pong 42 h\xC3\xA9llo \xE6\xB8\xB8\xE6\x88\x8F"; }))
      << client->title();

  // Only declared native names get through the extension's function.
  Run(client.get(),
      "try { __dskm_native_0('Nope'); document.title = 'called'; }"
      " catch (e) { document.title = 'refused'; }");
  // 'Nope' is not a declared native name, so the hidden function throws and the script's catch
  // sets 'refused'.
  EXPECT_TRUE(WaitFor([&] { return client->title() == "refused"; })) << client->title();
  // The hidden native is defined without the enumerable flag, so Object.keys does not list it.
  Run(client.get(), "document.title = Object.keys(window).indexOf('__dskm_native_0') < 0 ? 'hidden' : 'listed'");
  EXPECT_TRUE(WaitFor([&] { return client->title() == "hidden"; })) << client->title();

  // A new document gets a new context with the extension again.
  client->browser()->Reload();
  // Reloading makes a new context, and the extension runs again in it, so Add works anew.
  EXPECT_TRUE(WaitFor([&] { return client->title() == "add 5"; })) << client->title();

  // run(50) sends Ping 0, and each Pong n sends Ping n+1 while n+1 < 50. Pings 0 through 49 go
  // out, which is 50, and Pong 49 sets "done 50".
  int before = client->pings;
  Run(client.get(), "DskmTest.run(50)");
  ASSERT_TRUE(WaitFor([&] { return client->title() == "done 50"; })) << client->title();
  EXPECT_EQ(client->pings - before, 50);
  client->browser()->GetHost()->CloseBrowser(true);
  // The predicate never holds, so this only lets the bounded wait pass while the forced close
  // finishes before teardown.
  WaitFor([] { return false; }, 200);
}

}  // namespace
