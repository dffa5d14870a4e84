// The browser side of the bridge against recording browsers: which function
// a call finds, what the page is sent back, and when nothing is sent.
#include "browser/cef_js_bridge.h"

#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "browser/runtime/runtime_strings.h"
#include "browser/ui_thread_test_support.h"

namespace nim_comp {
namespace {

using browser_test::WaitUntil;

// What reached the page: "Name arg0 arg1 ...".
class Recorder {
 public:
  // Locked because answers are recorded from the UI thread while the test thread reads them.
  void Add(const std::string& s) {
    std::lock_guard lock(mutex_);
    sent_.push_back(s);
  }
  // Returns a copy, so callers read a snapshot without holding the lock.
  std::vector<std::string> sent() {
    std::lock_guard lock(mutex_);
    return sent_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> sent_;
};

// Example: ExecuteJsCallback with 3, false and a text gives "ExecuteJsCallback 3 false <text>".
// Any argument type other than bool, int or string shows as "?".
std::string Describe(CefRefPtr<CefProcessMessage> m) {
  std::string s = cef_runtime::ToUtf8(m->GetName());
  CefRefPtr<CefListValue> args = m->GetArgumentList();
  for (size_t i = 0; i < args->GetSize(); ++i) {
    switch (args->GetType(i)) {
      case VTYPE_BOOL: s += args->GetBool(i) ? " true" : " false"; break;
      case VTYPE_INT: s += " " + std::to_string(args->GetInt(i)); break;
      case VTYPE_STRING: s += " " + cef_runtime::ToUtf8(args->GetString(i)); break;
      default: s += " ?"; break;
    }
  }
  return s;
}

// Stands in for a main frame with no browser and no script context; the browser half of the bridge
// only sends through it.
class PageFrame : public CefRefCounted<CefFrame> {
 public:
  explicit PageFrame(Recorder* r) : recorder_(r) {}
  bool IsValid() override { return true; }
  bool IsMain() override { return true; }
  int64_t GetIdentifier() override { return 0; }
  CefString GetURL() override { return {}; }
  CefRefPtr<CefBrowser> GetBrowser() override { return nullptr; }
  void LoadURL(const CefString&) override {}
  void ExecuteJavaScript(const CefString&, const CefString&, int) override {}
  void SendProcessMessage(CefProcessId, CefRefPtr<CefProcessMessage> m) override {
    recorder_->Add(Describe(m));
  }
  CefRefPtr<CefV8Context> GetV8Context() override { return nullptr; }

 private:
  Recorder* recorder_;
};

class PageBrowser : public CefRefCounted<CefBrowser> {
 public:
  explicit PageBrowser(int id) : id_(id) {}
  CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> b) override { return b && b->GetIdentifier() == id_; }
  bool CanGoBack() override { return false; }
  bool CanGoForward() override { return false; }
  void GoBack() override {}
  void GoForward() override {}
  bool IsLoading() override { return false; }
  void Reload() override {}
  void StopLoad() override {}
  // Returns a new frame on each call, all writing to this browser's recorder, so answers are
  // recorded per browser whichever frame object sent them.
  CefRefPtr<CefFrame> GetMainFrame() override { return new PageFrame(&recorder); }
  Recorder recorder;

 private:
  int id_;
};

// Example: tag "a" with params {"x":1} answers {"by":"a","params":{"x":1}}, so each reply names
// the registration that ran.
NativeFunction Answer(const std::string& tag) {
  return [tag](const std::string& params, const NativeReply& reply) {
    reply(false, "{\"by\":\"" + tag + "\",\"params\":" + params + "}");
  };
}

class CefJSBridgeBrowserTest : public ::testing::Test {
 protected:
  // Each test gets a fresh UI thread, and the native functions run there.
  void SetUp() override { ASSERT_TRUE(ui_.Start(nbase::kDefaultLoop)); }
  void TearDown() override { ui_.StopAndJoin(); }
  // The call as the runtime's thread makes it; waits for one answer.
  std::string Call(PageBrowser* b, const std::string& name, int id) {
    // Counting from the current size lets one browser be called several times. The last entry is
    // the answer, or the result is "nothing" after 2000 ms.
    size_t before = b->recorder.sent().size();
    bridge_.RunNativeFunction(cef_runtime::FromUtf8(name), L"{\"x\":1}", id, b);
    if (!WaitUntil([&] { return b->recorder.sent().size() > before; }, 2000))
      return "nothing";
    return b->recorder.sent().back();
  }

  browser_test::UiThread ui_;
  CefJSBridge bridge_;
  CefRefPtr<PageBrowser> a_ = new PageBrowser(1);
  CefRefPtr<PageBrowser> b_ = new PageBrowser(2);
};

TEST_F(CefJSBridgeBrowserTest, CallsFindTheirBrowsersFunctionBeforeTheSharedOne) {
  EXPECT_TRUE(bridge_.RegisterNativeFunction("Own", Answer("a"), a_));
  // A null browser registers the function shared by every browser.
  EXPECT_TRUE(bridge_.RegisterNativeFunction("Both", Answer("every"), nullptr));
  EXPECT_TRUE(bridge_.RegisterNativeFunction("Both", Answer("a"), a_));
  // Twice for the same browser: refused without replace, kept with it.
  EXPECT_FALSE(bridge_.RegisterNativeFunction("Own", Answer("a2"), a_));
  // Reported as accepted, yet the call a few lines down still answers with tag a, because the
  // first registration stays.
  EXPECT_TRUE(bridge_.RegisterNativeFunction("Own", Answer("a3"), a_, true));

  const std::string missing = std::string("ExecuteJsCallback 7 true ") + kFunctionDoesNotExist;
  EXPECT_EQ(std::string(kFunctionDoesNotExist).size(), 38u);
  EXPECT_EQ(Call(a_.get(), "Own", 3), "ExecuteJsCallback 3 false {\"by\":\"a\",\"params\":{\"x\":1}}");
  // Browser 2 has no Own of its own and there is no shared one, so the error JSON comes back with
  // has-error true.
  EXPECT_EQ(Call(b_.get(), "Own", 7), missing);
  // Browser 1's own Both wins over the shared one; browser 2 on the next call falls back to the
  // shared one.
  EXPECT_EQ(Call(a_.get(), "Both", 4), "ExecuteJsCallback 4 false {\"by\":\"a\",\"params\":{\"x\":1}}");
  EXPECT_EQ(Call(b_.get(), "Both", 5),
            "ExecuteJsCallback 5 false {\"by\":\"every\",\"params\":{\"x\":1}}");
  EXPECT_EQ(Call(b_.get(), "Nope", 7), missing);
}

TEST_F(CefJSBridgeBrowserTest, NoUiThreadMeansNoCallAndNoAnswer) {
  bool called = false;
  bridge_.RegisterNativeFunction("F", [&](const std::string&, const NativeReply&) { called = true; },
                                 a_);
  ui_.StopAndJoin();
  // Still true, because the function was found; the task posted to the stopped UI thread just
  // never runs.
  EXPECT_TRUE(bridge_.RunNativeFunction(L"F", L"{}", 1, a_));
  EXPECT_FALSE(WaitUntil([&] { return !a_->recorder.sent().empty(); }, 200));
  EXPECT_FALSE(called);
}

TEST_F(CefJSBridgeBrowserTest, ScriptResultsReachTheirCallbackOnceOnTheUiThread) {
  std::mutex m;
  std::vector<std::string> got;
  int thread = -2;
  ASSERT_TRUE(ui_.Run([&] {
    EXPECT_TRUE(bridge_.CallScriptFunction("Sum", "{\"a\":1}", [&](const std::string& r) {
      std::lock_guard lock(m);
      got.push_back(r);
      thread = nbase::ThreadRegistry::CurrentManagedId();
    }, a_, -1));
  }));
  // The first id handed out is 0, and the default frame id goes out as -1.
  EXPECT_EQ(a_->recorder.sent(), std::vector<std::string>{"CallJsFunction Sum {\"a\":1} 0 -1"});
  EXPECT_EQ(bridge_.pending_native_callback_count(), 1u);
  bridge_.OnScriptFunctionResult(5, L"{}");  // Nobody waits for 5.
  bridge_.OnScriptFunctionResult(0, L"{\"s\":1}");
  bridge_.OnScriptFunctionResult(0, L"{\"s\":2}");  // Already answered.
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard lock(m);
    return !got.empty();
  }));
  // Queues an empty task behind any second callback, so a callback that was wrongly posted would
  // have run before the checks below.
  ui_.Run([] {});
  std::lock_guard lock(m);
  EXPECT_EQ(got, std::vector<std::string>{"{\"s\":1}"});
  // The callback ran on the UI thread, not on the thread that delivered the answer.
  EXPECT_EQ(thread, nbase::kUiThreadId);
  // Answered entries are gone, so nothing is left waiting.
  EXPECT_EQ(bridge_.pending_native_callback_count(), 0u);
}

}  // namespace
}  // namespace nim_comp
