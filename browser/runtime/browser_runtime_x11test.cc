// The runtime layer against real pages of the local portal, with browsers
// embedded in a window of ours on a real X server.
#include "browser/runtime/cef_app.h"

#include "gtest/gtest.h"
#include "platform/xembed.h"
#include "browser/runtime/runtime_test_support.h"
#include "platform/x11/x11_test_support.h"



namespace {

using cef_test::Narrow;
using platform::HWND;

// Records what the runtime reports, all on its thread; answers navigation and
// popups from rules set by the test.
class RecordingClient : public CefClient,
                        public CefLifeSpanHandler,
                        public CefDisplayHandler,
                        public CefJSDialogHandler,
                        public CefLoadHandler,
                        public CefRequestHandler {
 public:
  // Every handler the runtime asks for is this same object, so each kind of event goes to one
  // shared log.
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefJSDialogHandler> GetJSDialogHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }

  // Records the message name and, when the first argument is a boolean, its value. Returning true
  // marks the message handled.
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefProcessId,
                                CefRefPtr<CefProcessMessage> message) override {
    std::string arg = message->GetArgumentList()->GetType(0) == VTYPE_BOOL
                          ? (message->GetArgumentList()->GetBool(0) ? "true" : "false")
                          : "";
    Record("message " + Narrow(message->GetName()) + " " + arg);
    return true;
  }
  // Only the target URL is recorded; the runtime opens no window whatever is returned.
  bool OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& url,
                     const CefString&, bool) override {
    Record("popup " + Narrow(url));
    return true;
  }
  // The browser is stored under the mutex because the test thread reads it through browser().
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override {
    {
      std::lock_guard lock(mutex_);
      browser_ = browser;
    }
    Record("created");
  }
  void OnBeforeClose(CefRefPtr<CefBrowser>) override {
    Record("closed");
    std::lock_guard lock(mutex_);
    browser_ = nullptr;  // The browser holds its client: no cycle left behind.
  }
  void OnAddressChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& url) override {
    Record("address " + Narrow(url));
  }
  void OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) override {
    Record("title " + Narrow(title));
  }
  // Records each dialog's type number and text, and asks for the dialog to be suppressed.
  bool OnJSDialog(CefRefPtr<CefBrowser>, const CefString&, CefJSDialogType type,
                  const CefString& text, const CefString&, CefRefPtr<CefJSDialogCallback>,
                  bool& suppress) override {
    Record("dialog " + std::to_string(type) + " " + Narrow(text));
    suppress = true;
    return false;
  }
  void OnLoadingStateChange(CefRefPtr<CefBrowser>, bool loading, bool, bool) override {
    Record(loading ? "loading" : "loaded");
  }
  void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, int status) override {
    Record("end " + std::to_string(status) + " " + Narrow(frame->GetURL()));
  }
  void OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, ErrorCode code, const CefString&,
                   const CefString& url) override {
    Record("error " + std::to_string(code) + " " + Narrow(url));
  }
  // A request is refused when its URL starts with the refused_ prefix, and an empty prefix refuses
  // nothing. For example, with the pay host's "/" as the prefix, its "/index.html" is refused and
  // logged as "browse main redirect refused " plus the URL.
  bool OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request, bool, bool redirect) override {
    std::string url = Narrow(request->GetURL());
    bool refuse;
    {
      std::lock_guard lock(mutex_);
      refuse = !refused_.empty() && url.rfind(refused_, 0) == 0;
    }
    Record(std::string("browse ") + (frame->IsMain() ? "main " : "sub ") +
           (redirect ? "redirect " : "") + (refuse ? "refused " : "") + url);
    return refuse;
  }
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser>, CefTerminationStatus status) override {
    Record("terminated " + std::to_string(status));
  }

  // Replaces the prefix; later navigations are checked against the new one.
  void Refuse(const std::string& part) {
    std::lock_guard lock(mutex_);
    refused_ = part;
  }
  CefRefPtr<CefBrowser> browser() {
    std::lock_guard lock(mutex_);
    return browser_;
  }
  // Matches by prefix, so "end 200" finds an end for any URL with that status.
  bool Has(const std::string& prefix) {
    std::lock_guard lock(mutex_);
    for (const auto& e : events_) {
      if (e.rfind(prefix, 0) == 0)
        return true;
    }
    return false;
  }
  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  bool off_thread() const { return off_thread_; }

  void AddRef() const override { refs_.AddRef(); }
  // Deletes the client once its last reference is released.
  bool Release() const override {
    if (!refs_.Release())
      return false;
    delete this;
    return true;
  }
  bool HasOneRef() const override { return refs_.HasOneRef(); }

 private:
  // off_thread_ is set once any event arrives off the runtime thread, and it stays set from then
  // on.
  void Record(const std::string& event) {
    if (!cef_currently_on(TID_UI))
      off_thread_ = true;
    std::lock_guard lock(mutex_);
    events_.push_back(event);
  }
  std::mutex mutex_;
  std::vector<std::string> events_;
  std::string refused_;
  CefRefPtr<CefBrowser> browser_;
  std::atomic<bool> off_thread_{false};
  CefRefCount refs_;
};

class BrowserRuntimeTest : public platform::x11test::X11Test {
 public:
  static void SetUpTestSuite() {
    X11Test::SetUpTestSuite();
    ASSERT_TRUE(suite_.Start());
    portal_ = suite_.portal;
  }
  static void TearDownTestSuite() { suite_.Stop(); }


 protected:
  // Each host is paired with the port of the portal started for the suite.
  std::string Url(const char* host, const std::string& path) {
    return "http://" + std::string(host) + ":" + std::to_string(portal_->port()) + path;
  }
  std::string Www(const std::string& path) { return Url("www.portal.localhost", path); }

  // A host window on screen with a browser in it, loading `url`.
  CefRefPtr<RecordingClient> Open(const std::string& url, HWND* host_out = nullptr) {
    HWND host = Make(platform::RECT{100, 100, 500, 400}, 0xFF336699);
    ShowAndWait(host);
    CefRefPtr<RecordingClient> client = new RecordingClient();
    CefWindowInfo info;
    info.SetAsChild(platform::GetNativeWindowId(host), CefRect{0, 0, 400, 300});
    // Creation completes asynchronously, so the wait lasts until OnAfterCreated has stored the
    // browser.
    EXPECT_TRUE(cef_browser_host_create_browser(info, client, cef_runtime::FromUtf8(url), {}));
    EXPECT_TRUE(WaitFor([&] { return client->browser() != nullptr; }));
    // Embeds the browser's plug in the host window through XEmbed.
    if (auto b = client->browser())
      platform::XEmbedAttach(host, b->GetHost()->GetWindowHandle());
    if (host_out)
      *host_out = host;
    return client;
  }

  // A forced close, followed by waiting for the "closed" event that OnBeforeClose records.
  void Close(CefRefPtr<RecordingClient> client) {
    if (auto b = client->browser())
      b->GetHost()->CloseBrowser(true);
    EXPECT_TRUE(WaitFor([&] { return client->Has("closed"); }));
  }

  // Renders the event log one entry per line, for the messages shown when an assertion fails.
  static std::string Dump(RecordingClient* c) {
    std::string s;
    for (const auto& e : c->events())
      s += e + "\n";
    return s;
  }

  static inline demo_portal::DemoPortal* portal_ = nullptr;
  static inline cef_test::Suite suite_;
};

TEST_F(BrowserRuntimeTest, EntryPointsKeepTheirContract) {
  EXPECT_STREQ(cef_api_hash(0), "5131b8a7e8097ab4c415227c65e7385a3363b56f");
  // An answer of -1 from cef_execute_process marks the calling process as the browser process.
  EXPECT_EQ(cef_execute_process(CefMainArgs(), nullptr, nullptr), -1);
  // The runtime starts once per process.
  EXPECT_FALSE(cef_initialize(CefMainArgs(), cef_test::TestSettings(suite_.dir), nullptr, nullptr));
  // The test thread is not the runtime thread; the probe checks where a posted task actually runs.
  EXPECT_FALSE(cef_currently_on(TID_UI));
  struct Probe : CefRefCounted<CefTask> {
    void Execute() override { on_runtime = cef_currently_on(TID_UI); ran = true; }
    std::atomic<bool> ran{false}, on_runtime{false};
  };
  CefRefPtr<Probe> probe = new Probe();
  ASSERT_TRUE(cef_post_task(TID_UI, probe.get()));
  ASSERT_TRUE(WaitFor([&] { return probe->ran.load(); }));
  EXPECT_TRUE(probe->on_runtime);
}

TEST_F(BrowserRuntimeTest, LoadsAPageAndReportsItOnTheRuntimeThread) {
  auto client = Open(Www("/title.html"));
  // Waiting for the later title also proves the earlier one came through, since every title change
  // is recorded.
  ASSERT_TRUE(WaitFor([&] {
    return client->Has("title Second title") && client->Has("end 200 " + Www("/title.html"));
  })) << Dump(client.get());
  EXPECT_TRUE(client->Has("browse main " + Www("/title.html")));
  EXPECT_TRUE(client->Has("address " + Www("/title.html")));
  EXPECT_TRUE(client->Has("loading"));
  EXPECT_TRUE(client->Has("end 200 " + Www("/title.html")));
  EXPECT_TRUE(client->Has("title First title"));
  EXPECT_FALSE(client->off_thread());
  // A page the server does not have still ends, with its status.
  client->browser()->GetMainFrame()->LoadURL(cef_runtime::FromUtf8(Www("/missing.html")));
  EXPECT_TRUE(WaitFor([&] { return client->Has("end 404 "); })) << Dump(client.get());
  Close(client);
}

TEST_F(BrowserRuntimeTest, RefusedNavigationSendsNoRequest) {
  auto client = Open(Www("/"));
  ASSERT_TRUE(WaitFor([&] { return client->Has("end 200"); })) << Dump(client.get());
  // The number of requests the pay host has received so far, compared again at the end.
  int before = portal_->RequestCount("pay.portal.localhost");
  client->Refuse(Url("pay.portal.localhost", "/"));
  client->Clear();
  // The refusal ignores the decision before any request goes out, so the pay host's count must
  // stay the same.
  client->browser()->GetMainFrame()->LoadURL(cef_runtime::FromUtf8(Url("pay.portal.localhost", "/")));
  ASSERT_TRUE(WaitFor([&] { return client->Has("browse main refused"); })) << Dump(client.get());
  // A real redirect to the refused host is caught before it is followed.
  client->browser()->GetMainFrame()->LoadURL(cef_runtime::FromUtf8(
      Www("/test/redirect?to=" + Url("pay.portal.localhost", "/index.html"))));
  ASSERT_TRUE(WaitFor([&] { return client->Has("browse main redirect refused"); }))
      << Dump(client.get());
  // A condition that is never true makes WaitFor a fixed pause, giving any stray request time to
  // arrive.
  WaitFor([] { return false; }, 300);
  EXPECT_EQ(portal_->RequestCount("pay.portal.localhost"), before);
  EXPECT_FALSE(client->Has("end 200 " + Url("pay.portal.localhost", "/")));
  // The page shown is still the portal's.
  EXPECT_EQ(Narrow(client->browser()->GetMainFrame()->GetURL()), Www("/"));
  Close(client);
}

TEST_F(BrowserRuntimeTest, SubFramesAskToo) {
  // The child frame's navigation happens while the main frame is committed, so it is reported as a
  // sub-frame.
  auto client = Open(Www("/frames.html"));
  ASSERT_TRUE(WaitFor([&] { return client->Has("browse sub " + Www("/frame_child.html")); }))
      << Dump(client.get());
  client->Refuse(Www("/frame_child.html"));
  // With the child's URL now refused, the reload has to ask again for the sub-frame and get a
  // refusal.
  client->browser()->Reload();
  ASSERT_TRUE(WaitFor([&] { return client->Has("browse sub refused"); })) << Dump(client.get());
  Close(client);
}

TEST_F(BrowserRuntimeTest, PopupsNeverOpenAWindow) {
  // Both pages ask for the same target. A single page process afterwards shows that no second view
  // was made.
  for (const char* page : {"/popup_open.html", "/popup_blank.html"}) {
    auto client = Open(Www(page));
    ASSERT_TRUE(WaitFor([&] { return client->Has("popup " + Www("/target.html")); }))
        << page << "\n" << Dump(client.get());
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(cef_test::PageProcesses().size(), 1u) << page;
    EXPECT_EQ(Narrow(client->browser()->GetMainFrame()->GetURL()), Www(page));
    Close(client);
  }
}

TEST_F(BrowserRuntimeTest, ScriptDialogsAreSuppressedAndTheScriptGoesOn) {
  auto client = Open(Www("/dialogs.html"));
  // The page sets this title after its dialogs, so the script went on with their suppressed
  // answers.
  ASSERT_TRUE(WaitFor([&] { return client->Has("title after dialogs false null"); }))
      << Dump(client.get());
  EXPECT_TRUE(client->Has("dialog 0 one"));
  EXPECT_TRUE(client->Has("dialog 1 two"));
  EXPECT_TRUE(client->Has("dialog 2 three"));
  Close(client);
}

TEST_F(BrowserRuntimeTest, KeysReachThePageThroughTheEmbedderFocus) {
  HWND host;
  auto client = Open(Www("/form.html"), &host);
  ASSERT_TRUE(WaitFor([&] { return client->Has("end 200"); })) << Dump(client.get());
  // The pointer rests outside the browser.
  MoveTo(5, 5);
  platform::SetForegroundWindow(host);
  WaitFor([] { return false; }, 200);
  ASSERT_TRUE(platform::XEmbedSetFocus(client->browser()->GetHost()->GetWindowHandle(), true));
  client->browser()->GetHost()->SetFocus(true);
  WaitFor([] { return false; }, 300);
  // Presses and releases "d" then "k"; the page puts what was typed in its title.
  for (const char* name : {"d", "k"}) {
    KeySym k = XStringToKeysym(name);
    Key(k, true);
    Key(k, false);
  }
  EXPECT_TRUE(WaitFor([&] { return client->Has("title typed:dk"); })) << Dump(client.get());
  // The page-process library reported the editable focus.
  EXPECT_TRUE(client->Has("message FocusedNodeChanged true")) << Dump(client.get());
  Close(client);
}

TEST_F(BrowserRuntimeTest, MovesAndResizesByItsWindowId) {
  auto client = Open(Www("/"));
  ASSERT_TRUE(WaitFor([&] { return client->Has("end 200"); })) << Dump(client.get());
  CefWindowHandle plug = client->browser()->GetHost()->GetWindowHandle();
  // The plug is moved and resized directly by its X window id.
  ASSERT_TRUE(platform::SetForeignWindowPos(plug, 20, 30, 150, 120, platform::SWP_NOZORDER));
  // The page follows the new size.
  ASSERT_TRUE(WaitFor([&] {
    // The script runs again on every poll until the page's size matches the new window size.
    client->browser()->GetMainFrame()->ExecuteJavaScript(
        L"document.title = 'size ' + innerWidth + 'x' + innerHeight", L"", 1);
    return client->Has("title size 150x120");
  })) << Dump(client.get());
  XWindowAttributes attrs;
  ASSERT_TRUE(XGetWindowAttributes(display(), static_cast<::Window>(plug), &attrs));
  EXPECT_EQ(attrs.x, 20);
  EXPECT_EQ(attrs.y, 30);
  Close(client);
}

TEST_F(BrowserRuntimeTest, AKilledPageProcessIsReported) {
  auto client = Open(Www("/"));
  ASSERT_TRUE(WaitFor([&] { return client->Has("end 200"); })) << Dump(client.get());
  auto pids = cef_test::PageProcesses();
  ASSERT_EQ(pids.size(), 1u);
  // Killing the page process has to be reported to the client as a termination.
  kill(pids[0], SIGKILL);
  ASSERT_TRUE(WaitFor([&] { return client->Has("terminated"); })) << Dump(client.get());
  // The browser still works: a reload starts a new page process.
  client->Clear();
  // Reloading starts a new page process, and the load ends normally again.
  client->browser()->Reload();
  EXPECT_TRUE(WaitFor([&] { return client->Has("end 200"); })) << Dump(client.get());
  Close(client);
}

}  // namespace
