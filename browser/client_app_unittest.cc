/*
 * Checks three behaviours of the application object. The command-line switches must go only to the
 * browser process. The cookie manager must get http and https. A focus report must be sent only
 * when editability changes. The focus test replaces the browser, frame and DOM node with small
 * fakes, and the fake main frame records every message sent through it.
 */
#include "browser/client_app.h"

#include <gtest/gtest.h>

namespace nim_comp {
namespace {

// An empty process type stands for the browser process; the switches must appear in exactly the
// order the code appends them.
TEST(ClientAppTest, BrowserProcessGetsTheSevenSwitchesInOrder) {
  CefRefPtr<ClientApp> app = new ClientApp();
  CefRefPtr<CefCommandLine> line = CefCommandLine::CreateCommandLine();
  app->OnBeforeCommandLineProcessing(CefString(), line);
  std::vector<CefString> expected = {
      L"--ppapi-flash-version=20.0.0.228", L"--ppapi-flash-path=PepperFlash/pepflashplayer.dll",
      L"--process-per-site",               L"--enable-webgl=1",
      L"--ignore-gpu-blacklist=1",         L"--high-dpi-support=1",
      L"--force-device-scale-factor=1",
  };
  EXPECT_EQ(line->GetArgv(), expected);
  EXPECT_TRUE(line->HasSwitch(L"process-per-site"));
  // A switch added without a value reads back as an empty string.
  EXPECT_EQ(line->GetSwitchValue(L"process-per-site"), L"");

  CefRefPtr<CefCommandLine> renderer = CefCommandLine::CreateCommandLine();
  // Any non-empty process type gets no switches.
  app->OnBeforeCommandLineProcessing(L"renderer", renderer);
  EXPECT_TRUE(renderer->GetArgv().empty());
}

TEST(ClientAppTest, CookieSchemesAreHttpAndHttpsWithTheDefaults) {
  CefRefPtr<ClientApp> app = new ClientApp();
  // A null registrar is fine here because OnRegisterCustomSchemes never uses it.
  app->OnRegisterCustomSchemes(nullptr);
  EXPECT_EQ(app->cookie_schemes(), (std::vector<CefString>{L"http", L"https"}));
  app->OnContextInitialized();
  auto schemes = CefCookieManager::GetGlobalManager(nullptr)->GetSupportedSchemes();
  // Searches rather than compares the whole list, because the default schemes are kept alongside
  // these.
  EXPECT_NE(std::find(schemes.begin(), schemes.end(), L"http"), schemes.end());
  EXPECT_NE(std::find(schemes.begin(), schemes.end(), L"https"), schemes.end());
}

// A page-process browser whose main frame records what it is sent.
class SinkFrame : public CefRefCounted<CefFrame> {
 public:
  bool IsValid() override { return true; }
  bool IsMain() override { return true; }
  int64_t GetIdentifier() override { return 0; }
  CefString GetURL() override { return {}; }
  CefRefPtr<CefBrowser> GetBrowser() override { return nullptr; }
  void LoadURL(const CefString&) override {}
  void ExecuteJavaScript(const CefString&, const CefString&, int) override {}
  // Records each target and message so the test can inspect what OnFocusedNodeChanged sent.
  void SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> m) override {
    sent.push_back({target, m});
  }
  CefRefPtr<CefV8Context> GetV8Context() override { return nullptr; }
  std::vector<std::pair<CefProcessId, CefRefPtr<CefProcessMessage>>> sent;
};

class SinkBrowser : public CefRefCounted<CefBrowser> {
 public:
  CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
  int GetIdentifier() override { return 1; }
  bool IsSame(CefRefPtr<CefBrowser> b) override { return b.get() == this; }
  bool CanGoBack() override { return false; }
  bool CanGoForward() override { return false; }
  void GoBack() override {}
  void GoForward() override {}
  bool IsLoading() override { return false; }
  void Reload() override {}
  void StopLoad() override {}
  // Hands out the recording frame, so a focus report lands in its sent list.
  CefRefPtr<CefFrame> GetMainFrame() override { return frame; }
  CefRefPtr<SinkFrame> frame = new SinkFrame();
};

class Node : public CefRefCounted<CefDOMNode> {
 public:
  explicit Node(bool editable) : editable_(editable) {}
  // Reports the fixed editability chosen at construction.
  bool IsEditable() override { return editable_; }
  CefString GetElementTagName() override { return L"INPUT"; }

 private:
  bool editable_;
};

// Trace: false matches the initial 0 and sends nothing; true sends true; true again sends nothing;
// null counts as false and sends false. That makes two messages.
TEST(ClientAppTest, FocusChangesAreReportedOnlyWhenEditabilityChanges) {
  CefRefPtr<ClientApp> app = new ClientApp();
  CefRefPtr<SinkBrowser> browser = new SinkBrowser();
  auto focus = [&](CefRefPtr<CefDOMNode> node) {
    app->OnFocusedNodeChanged(browser.get(), browser->frame.get(), node);
  };
  focus(new Node(false));  // Not editable, as before: nothing.
  focus(new Node(true));
  focus(new Node(true));   // Another text field: nothing.
  focus(nullptr);
  auto& sent = browser->frame->sent;
  ASSERT_EQ(sent.size(), 2u);
  for (auto& [target, m] : sent) {
    EXPECT_EQ(target, PID_BROWSER);
    EXPECT_EQ(m->GetName(), L"FocusedNodeChanged");
  }
  EXPECT_TRUE(sent[0].second->GetArgumentList()->GetBool(0));
  EXPECT_FALSE(sent[1].second->GetArgumentList()->GetBool(0));
}

}  // namespace
}  // namespace nim_comp
