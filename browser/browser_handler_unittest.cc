/*
 * Tests drive a BrowserHandler as the runtime would: runtime-facing calls such as OnAfterCreated,
 * OnBeforeClose and OnTitleChange come from the test thread, while creating the handler, setting
 * its delegate and reading its browser list run on a UiThread through ui_.Run. FakeBrowser,
 * FakeFrame and RecordingDelegate each log what is asked of them as strings, and the assertions
 * compare those logs in order. Delegate slots arrive posted, so tests poll with WaitUntil on the
 * browser list size or the delegate log before checking.
 */
#include "browser/browser_handler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "browser/cef_manager.h"
#include "browser/ui_thread_test_support.h"

namespace nim_comp {
namespace {

using browser_test::UiThread;
using browser_test::WaitUntil;

// Declared ahead because FakeFrame keeps a FakeBrowser pointer, and its GetBrowser and LoadURL are
// defined only after FakeBrowser is complete.
class FakeBrowser;

// The main frame of a FakeBrowser; loads are recorded by the browser.
class FakeFrame : public CefRefCounted<CefFrame> {
 public:
  // The browser is held as a raw pointer with no reference, so a frame must not outlive the
  // browser that made it.
  explicit FakeFrame(FakeBrowser* b) : browser_(b) {}
  bool IsValid() override { return true; }
  bool IsMain() override { return true; }
  int64_t GetIdentifier() override { return 0; }
  CefString GetURL() override { return {}; }
  CefRefPtr<CefBrowser> GetBrowser() override;
  void LoadURL(const CefString& url) override;
  void ExecuteJavaScript(const CefString&, const CefString&, int) override {}
  void SendProcessMessage(CefProcessId, CefRefPtr<CefProcessMessage>) override {}
  CefRefPtr<CefV8Context> GetV8Context() override { return nullptr; }

 private:
  FakeBrowser* browser_;
};

// A browser that records what is asked of it and its host.
class FakeBrowser : public CefRefCounted<CefBrowser>, public CefBrowserHost {
 public:
  // The id is what IsSame compares and what RecordingDelegate prints, e.g. "created 1".
  explicit FakeBrowser(int id) : id_(id) {}
  // CefBrowser:
  CefRefPtr<CefBrowserHost> GetHost() override { return this; }
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> b) override { return b && b->GetIdentifier() == id_; }
  bool CanGoBack() override { return false; }
  bool CanGoForward() override { return false; }
  void GoBack() override {}
  void GoForward() override {}
  bool IsLoading() override { return false; }
  void Reload() override { Note("reload"); }
  void StopLoad() override {}
  // Each call makes a new frame; LoadURL on any of them logs "load <url>" on this browser, which
  // is how the popup test sees in-place loads.
  CefRefPtr<CefFrame> GetMainFrame() override { return new FakeFrame(this); }
  // CefBrowserHost:
  CefRefPtr<CefBrowser> GetBrowser() override { return this; }
  // The log tells a forced close ("close force") from a plain one ("close").
  void CloseBrowser(bool force) override { Note(force ? "close force" : "close"); }
  CefWindowHandle GetWindowHandle() override { return 0; }
  void WasHidden(bool hidden) override { Note(hidden ? "hidden" : "shown"); }
  void SetFocus(bool) override {}
  void SetAudioMuted(bool) override {}
  bool IsAudioMuted() override { return false; }
  void ShowDevTools() override {}
  void CloseDevTools() override {}
  CefRefPtr<CefClient> GetClient() override { return nullptr; }

  // Returns a copy taken under the lock, because Note can run on the UI thread while the test
  // thread reads.
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  void Note(const std::string& s) {
    std::lock_guard lock(mutex_);
    calls_.push_back(s);
  }

 private:
  int id_;
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

CefRefPtr<CefBrowser> FakeFrame::GetBrowser() { return browser_; }
void FakeFrame::LoadURL(const CefString& url) {
  browser_->Note("load " + std::string(url.begin(), url.end()));
}

class RecordingDelegate : public BrowserHandler::HandlerDelegate {
 public:
  void OnAfterCreated(CefRefPtr<CefBrowser> b) override {
    Note("created " + std::to_string(b->GetIdentifier()));
  }
  void RefreshBrowserPosition() override { Note("position"); }
  void OnBeforeClose(CefRefPtr<CefBrowser> b) override {
    Note("before close " + std::to_string(b->GetIdentifier()));
  }
  void OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) override {
    // The suffix records which thread ran the slot, so a test can check that the handler posted it
    // to kUiThreadId.
    Note("title " + std::string(title.begin(), title.end()) +
         (nbase::ThreadRegistry::CurrentManagedId() == nbase::kUiThreadId ? " on ui" : " elsewhere"));
  }
  // Whatever this returns decides whether the handler loads the popup's address in place; the test
  // flips allow_popup between calls, hence the atomic.
  bool OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString&) override {
    return allow_popup;
  }
  void OnCallCppFunction(const CefString& f, const CefString& p, int id,
                         CefRefPtr<CefBrowser>) override {
    Note("call " + std::string(f.begin(), f.end()) + " " + std::string(p.begin(), p.end()) + " " +
         std::to_string(id));
  }
  void OnExecuteCppCallback(int id, const CefString& r) override {
    Note("callback " + std::to_string(id) + " " + std::string(r.begin(), r.end()));
  }
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  void Note(const std::string& s) {
    std::lock_guard lock(mutex_);
    calls_.push_back(s);
  }
  std::atomic<bool> allow_popup{true};

 private:
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

class BrowserHandlerTest : public ::testing::Test {
 protected:
  // The handler's constructor and SetDelegate belong to the UI thread, so both run inside ui_.Run
  // after the loop starts.
  void SetUp() override {
    ASSERT_TRUE(ui_.Start(nbase::kDefaultLoop));
    ui_.Run([&] {
      handler_ = new BrowserHandler();
      delegate_ = std::make_unique<RecordingDelegate>();
      handler_->SetDelegate(delegate_.get());
    });
  }
  void TearDown() override {
    ui_.Run([&] {
      // The delegate is detached before it is destroyed, and the handler's last test reference is
      // dropped on the UI thread.
      handler_->SetDelegate(nullptr);
      delegate_.reset();
      handler_ = nullptr;
    });
  }
  // As the runtime does: created, then the creation task runs on the UI thread.
  void Create(CefRefPtr<FakeBrowser> b) {
    // The list size is read first so the wait below can tell when the creation task has run on the
    // UI thread: the list then holds exactly one more browser.
    size_t before = 0;
    ui_.Run([&] { before = handler_->browser_list_size(); });
    handler_->OnAfterCreated(b.get());
    ASSERT_TRUE(WaitUntil([&] {
      size_t n = 0;
      ui_.Run([&] { n = handler_->browser_list_size(); });
      return n == before + 1;
    }));
  }
  // Searches a snapshot of the log, so a slot landing mid-search does not disturb it.
  bool Has(const std::string& call) {
    auto c = delegate_->calls();
    return std::find(c.begin(), c.end(), call) != c.end();
  }

  UiThread ui_;
  CefRefPtr<BrowserHandler> handler_;
  std::unique_ptr<RecordingDelegate> delegate_;
};

// Queued tasks run once the first browser exists, after the delegate's "created" and "position"
// slots and in the order they were queued; a task whose returned unregister callback was called
// never runs.
TEST_F(BrowserHandlerTest, QueuedWorkRunsOnceAfterTheDelegateHeardOfTheBrowser) {
  ui_.Run([&] {
    handler_->AddAfterCreatedTask([&] { delegate_->Note("task 1"); });
    auto withdraw = handler_->AddAfterCreatedTask([&] { delegate_->Note("withdrawn"); });
    handler_->AddAfterCreatedTask([&] { delegate_->Note("task 2"); });
    withdraw();
  });
  int count_before = 0;
  ui_.Run([&] { count_before = CefManager::Instance()->browser_count(); });
  CefRefPtr<FakeBrowser> one = new FakeBrowser(1);
  Create(one);
  // The withdrawn task is absent, and tasks 1 and 2 keep their queue order.
  EXPECT_EQ(delegate_->calls(),
            (std::vector<std::string>{"created 1", "position", "task 1", "task 2"}));
  // Work queued now waits for the next browser.
  ui_.Run([&] { handler_->AddAfterCreatedTask([&] { delegate_->Note("task 3"); }); });
  // Work queued after a browser exists waits for the next creation rather than running at once.
  EXPECT_FALSE(Has("task 3"));
  Create(new FakeBrowser(2));
  EXPECT_TRUE(Has("task 3"));
  // Each creation adds one to the manager's browser count, so two creations add two.
  ui_.Run([&] { EXPECT_EQ(CefManager::Instance()->browser_count(), count_before + 2); });
  // Creating browser 2 hides browser 1, and that is the only call browser 1 receives.
  EXPECT_EQ(one->calls(), (std::vector<std::string>{"hidden"}));
}

// With browsers 1 and 2 open, closing the current one (2) makes 1 current again, and browser 1 is
// shown and reloaded after having been hidden at 2's creation.
TEST_F(BrowserHandlerTest, ClosingTheCurrentBrowserShowsAndReloadsTheOneBefore) {
  CefRefPtr<FakeBrowser> one = new FakeBrowser(1), two = new FakeBrowser(2);
  Create(one);
  Create(two);
  handler_->OnBeforeClose(two.get());
  ASSERT_TRUE(WaitUntil([&] { return Has("before close 2"); }));
  ui_.Run([&] {
    EXPECT_TRUE(handler_->GetBrowser()->IsSame(one.get()));
    EXPECT_EQ(handler_->browser_list_size(), 1u);
  });
  EXPECT_EQ(one->calls(), (std::vector<std::string>{"hidden", "shown", "reload"}));
  // Closing a browser that is not current changes nothing else.
  handler_->OnBeforeClose(one.get());
  // Once the only remaining browser is closed, GetBrowser returns null.
  ASSERT_TRUE(WaitUntil([&] { return Has("before close 1"); }));
  ui_.Run([&] { EXPECT_FALSE(handler_->GetBrowser()); });
}

// OnBeforePopup returns true in every case, so the runtime never opens a window; the log shows the
// one case where it loads in place: a browser exists, the delegate allows it and the URL is not
// empty.
TEST_F(BrowserHandlerTest, PopupsLoadInPlaceOrNotAtAllAndNeverOpenAWindow) {
  CefRefPtr<FakeBrowser> b = new FakeBrowser(1);
  // No browser yet: nothing to load into.
  EXPECT_TRUE(handler_->OnBeforePopup(b.get(), b->GetMainFrame(), L"http://a/", L"", false));
  Create(b);
  EXPECT_TRUE(handler_->OnBeforePopup(b.get(), b->GetMainFrame(), L"http://a/", L"", false));
  delegate_->allow_popup = false;
  // With the delegate refusing, neither this URL nor the empty one below is loaded.
  EXPECT_TRUE(handler_->OnBeforePopup(b.get(), b->GetMainFrame(), L"http://b/", L"", false));
  EXPECT_TRUE(handler_->OnBeforePopup(b.get(), b->GetMainFrame(), L"", L"", false));
  EXPECT_EQ(b->calls(), (std::vector<std::string>{"load http://a/"}));
}

TEST_F(BrowserHandlerTest, PostedEventsRunOnTheUiThreadAndStopWithTheDelegate) {
  CefRefPtr<FakeBrowser> b = new FakeBrowser(1);
  // Called from the test thread, yet the log must read "title T on ui".
  handler_->OnTitleChange(b.get(), L"T");
  ASSERT_TRUE(WaitUntil([&] { return Has("title T on ui"); }));
  // A delegate destroyed with events in flight hears nothing more.
  ui_.Run([&] {
    // The slot is posted and the delegate destroyed within the same UI task, so the slot can only
    // come due after the delegate is gone and must be skipped by its weak binding.
    handler_->OnTitleChange(b.get(), L"late");
    delegate_.reset();
  });
  // The empty task gives the posted slot its turn; the test passes by getting past it without the
  // destroyed delegate being reached.
  ui_.Run([] {});
  SUCCEED();
}

TEST_F(BrowserHandlerTest, AnswersTheRuntimeDirectly) {
  struct Callback : CefRefCounted<CefRequestCallback> {
    void Continue(bool allow) override { answer = allow ? 1 : 0; }
    void Cancel() override { answer = 0; }
    // Stays -1 unless the handler answers through Continue or Cancel.
    int answer = -1;
  };
  // 20971520 equals kMaxQuotaBytes (20 * 1024 * 1024) and is granted, one byte more is refused,
  // and zero is granted; OnQuotaRequest returns true each time.
  for (auto [size, granted] : {std::pair<int64_t, int>{20971520, 1}, {20971521, 0}, {0, 1}}) {
    CefRefPtr<Callback> c = new Callback();
    EXPECT_TRUE(handler_->OnQuotaRequest(nullptr, L"http://a/", size, c.get()));
    EXPECT_EQ(c->answer, granted) << size;
  }
  bool suppress = false;
  // Dialogs are not shown: false comes back and suppress_message is set to true.
  EXPECT_FALSE(handler_->OnJSDialog(nullptr, L"", JSDIALOGTYPE_ALERT, L"x", L"", nullptr, suppress));
  EXPECT_TRUE(suppress);
  EXPECT_TRUE(handler_->OnConsoleMessage(nullptr, L"m", L"s", 1));
}

// FocusedNodeChanged sets the editable flag from its bool at index 0 and returns true;
// CallCppFunction passes name, params and id (indices 0 to 2) to the delegate and returns true;
// ExecuteCppCallback passes the id at index 1 and the result at index 0 but returns false, as does
// an unknown name.
TEST_F(BrowserHandlerTest, BridgeMessagesFollowTheirTable) {
  CefRefPtr<FakeBrowser> b = new FakeBrowser(1);
  auto message = [](const wchar_t* name) { return CefProcessMessage::Create(name); };
  auto focus = message(L"FocusedNodeChanged");
  focus->GetArgumentList()->SetBool(0, true);
  EXPECT_TRUE(handler_->OnProcessMessageReceived(b.get(), b->GetMainFrame(), PID_RENDERER, focus));
  EXPECT_TRUE(handler_->IsFocusedNodeEditable());
  auto call = message(L"CallCppFunction");
  call->GetArgumentList()->SetString(0, L"ShowMessageBox");
  call->GetArgumentList()->SetString(1, L"{}");
  call->GetArgumentList()->SetInt(2, 7);
  EXPECT_TRUE(handler_->OnProcessMessageReceived(b.get(), b->GetMainFrame(), PID_RENDERER, call));
  auto reply = message(L"ExecuteCppCallback");
  reply->GetArgumentList()->SetString(0, L"{\"ok\":1}");
  reply->GetArgumentList()->SetInt(1, 3);
  EXPECT_FALSE(handler_->OnProcessMessageReceived(b.get(), b->GetMainFrame(), PID_RENDERER, reply));
  EXPECT_FALSE(handler_->OnProcessMessageReceived(b.get(), b->GetMainFrame(), PID_RENDERER, message(L"Other")));
  EXPECT_EQ(delegate_->calls(),
            (std::vector<std::string>{"call ShowMessageBox {} 7", "callback 3 {\"ok\":1}"}));
}

}  // namespace
}  // namespace nim_comp
