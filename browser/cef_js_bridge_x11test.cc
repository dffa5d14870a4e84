// The bridge end to end: a real page of the local portal, the page-process
// library's script object, and native functions on a UI thread.
#include "browser/cef_js_bridge.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

#include "gtest/gtest.h"
#include "browser/runtime/browser_impl.h"
#include "browser/runtime/runtime_test_support.h"
#include "browser/ui_thread_test_support.h"
#include "platform/x11/x11_test_support.h"

namespace {

using browser_test::WaitUntil;
using cef_test::Narrow;

class BridgeClient : public CefRefCounted<CefClient>,
                     public CefLifeSpanHandler,
                     public CefDisplayHandler,
                     public CefLoadHandler,
                     public CefRequestHandler {
 public:
  explicit BridgeClient(nim_comp::CefJSBridge* bridge) : bridge_(bridge) {}
  void AddRef() const override { CefRefCounted<CefClient>::AddRef(); }
  bool Release() const override { return CefRefCounted<CefClient>::Release(); }
  bool HasOneRef() const override { return CefRefCounted<CefClient>::HasOneRef(); }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser>, CefTerminationStatus) override {
    ++terminations;
  }
  std::atomic<int> terminations{0};

  void OnAfterCreated(CefRefPtr<CefBrowser> b) override {
    std::lock_guard lock(mutex_);
    browser_ = b;
  }
  void OnBeforeClose(CefRefPtr<CefBrowser>) override {
    std::lock_guard lock(mutex_);
    browser_ = nullptr;
  }
  void OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) override {
    std::lock_guard lock(mutex_);
    title_ = Narrow(title);
  }
  void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int) override { ++loads; }
  // Reported on the runtime's thread as a document commits: a test can hold
  // that thread there, while the new document has no line yet.
  void OnAddressChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString&) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(commit_pause_ms.load()));
  }
  std::atomic<int> commit_pause_ms{0};
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>, CefProcessId,
                                CefRefPtr<CefProcessMessage> message) override {
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    if (message->GetName() == nim_comp::kCallCppFunctionMessage) {
      bridge_->RunNativeFunction(args->GetString(0), args->GetString(1), args->GetInt(2), browser);
      return true;
    }
    if (message->GetName() == nim_comp::kExecuteCppCallbackMessage) {
      bridge_->OnScriptFunctionResult(args->GetInt(1), args->GetString(0));
      return false;
    }
    if (message->GetName() == nim_comp::kFocusedNodeChangedMessage) {
      std::lock_guard lock(mutex_);
      focus_reports_.push_back(args->GetBool(0));
      return true;
    }
    return false;
  }
  CefRefPtr<CefBrowser> browser() {
    std::lock_guard lock(mutex_);
    return browser_;
  }
  std::string title() {
    std::lock_guard lock(mutex_);
    return title_;
  }
  std::vector<bool> focus_reports() {
    std::lock_guard lock(mutex_);
    return focus_reports_;
  }
  std::atomic<int> loads{0};

 private:
  nim_comp::CefJSBridge* bridge_;
  std::mutex mutex_;
  CefRefPtr<CefBrowser> browser_;
  std::string title_;
  std::vector<bool> focus_reports_;
};

class CefJSBridgeTest : public platform::x11test::X11Test {
 public:
  static void SetUpTestSuite() {
    X11Test::SetUpTestSuite();
    ASSERT_TRUE(suite_.Start());
  }
  static void TearDownTestSuite() { suite_.Stop(); }

 protected:
  void SetUp() override {
    X11Test::SetUp();
    ASSERT_TRUE(ui_.Start(nbase::kDefaultLoop));
    ASSERT_TRUE(WaitUntil([&] { return ui_.running(); }));
    ui_thread_ids_.clear();
    bridge_.RegisterNativeFunction("Echo", [this](const std::string& params,
                                                  const nim_comp::NativeReply& reply) {
      RecordThread();
      reply(false, params);
    }, nullptr);
    bridge_.RegisterNativeFunction("Hold", [this](const std::string&,
                                                  const nim_comp::NativeReply& reply) {
      std::lock_guard lock(held_mutex_);
      held_.push_back(reply);
    }, nullptr);
    bridge_.RegisterNativeFunction("Garbled", [](const std::string&,
                                                 const nim_comp::NativeReply& reply) {
      reply(false, "{not json");
    }, nullptr);
    // Answers twice, from two threads at once.
    bridge_.RegisterNativeFunction("Twice", [](const std::string&,
                                               const nim_comp::NativeReply& reply) {
      std::thread other([reply] { reply(false, "{\"n\":2}"); });
      reply(false, "{\"n\":1}");
      other.join();
    }, nullptr);
    client_ = new BridgeClient(&bridge_);
    platform::HWND host = Make(platform::RECT{100, 100, 500, 400}, 0xFF202020);
    ShowAndWait(host);
    CefWindowInfo info;
    info.SetAsChild(platform::GetNativeWindowId(host), CefRect{0, 0, 400, 300});
    ASSERT_TRUE(cef_browser_host_create_browser(info, client_.get(), cef_runtime::FromUtf8(Url()), {}));
    ASSERT_TRUE(WaitUntil([&] { return client_->browser() && client_->loads > 0; }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return client_->title() == "jsbridge"; }));
    // Answers from the UI thread take the page's line from here on.
    ASSERT_TRUE(WaitUntil([&] { return LineOpen(); }));
  }
  void TearDown() override {
    if (auto b = client_->browser())
      b->GetHost()->CloseBrowser(true);
    WaitUntil([&] { return !client_->browser(); });
    client_ = nullptr;
    ui_.StopAndJoin();
    {
      std::lock_guard lock(held_mutex_);
      held_.clear();
    }
    X11Test::TearDown();
  }
  std::string Url() {
    return "http://www.portal.localhost:" + std::to_string(suite_.portal->port()) +
           "/jsbridge.html";
  }
  void Run(const std::string& script) {
    client_->browser()->GetMainFrame()->ExecuteJavaScript(cef_runtime::FromUtf8(script), L"", 1);
  }
  // Runs `script` and waits for the title it sets.
  std::string RunForTitle(const std::string& script, const std::string& prefix, int ms = 5000) {
    Run("document.title = 'waiting';");
    WaitUntil([&] { return client_->title() == "waiting"; });
    Run(script);
    WaitUntil([&] { return client_->title().rfind(prefix, 0) == 0; }, ms);
    return client_->title();
  }
  bool LineOpen() {
    CefRefPtr<CefBrowser> b = client_->browser();
    auto* impl = dynamic_cast<cef_runtime::BrowserImpl*>(b.get());
    return impl && impl->line_open();
  }
  // Ends the page's process, and shows the page again in a new one.
  void KillPageProcessAndReload() {
    Run("report('before the end');");
    ASSERT_TRUE(WaitUntil([&] { return client_->title() == "before the end"; }));
    int ended = client_->terminations;
    for (pid_t pid : cef_test::PageProcesses())
      kill(pid, SIGKILL);
    // The engine must know first: a reload before that goes to the dead one.
    ASSERT_TRUE(WaitUntil([&] { return client_->terminations > ended; }));
    EXPECT_FALSE(LineOpen());
    int loads = client_->loads;
    client_->browser()->Reload();
    ASSERT_TRUE(WaitUntil([&] { return client_->loads > loads && client_->title() == "jsbridge"; },
                          20000));
    ASSERT_TRUE(WaitUntil([&] { return LineOpen(); }));
  }
  size_t HeldCount() {
    std::lock_guard lock(held_mutex_);
    return held_.size();
  }
  nim_comp::NativeReply Held(size_t i) {
    std::lock_guard lock(held_mutex_);
    return held_.at(i);
  }
  void RecordThread() {
    std::lock_guard lock(held_mutex_);
    ui_thread_ids_.push_back(nbase::ThreadRegistry::CurrentManagedId());
  }

  static inline cef_test::Suite suite_;
  browser_test::UiThread ui_;
  nim_comp::CefJSBridge bridge_;
  CefRefPtr<BridgeClient> client_;
  std::mutex held_mutex_;
  std::vector<nim_comp::NativeReply> held_;
  std::vector<int> ui_thread_ids_;
};

TEST_F(CefJSBridgeTest, CallsWithAndWithoutParametersAndUnknownNames) {
  struct Case {
    const char* script;
    const char* expected;
  } cases[] = {
      {"NimCefWebInstance.call('Echo', {a: 1}, (e, r) => report('r ' + e + ' ' + JSON.stringify(r)))",
       "r false {\"a\":1}"},
      {"NimCefWebInstance.call('Echo', (e, r) => report('r ' + e + ' ' + JSON.stringify(r)))",
       "r false {}"},
      {"NimCefWebInstance.call('Echo', 'käse \"q\"', (e, r) => report('r ' + e + ' ' + r))",
       "r false käse \"q\""},
      {"NimCefWebInstance.call('Nope', (e, r) => report('r ' + e + ' ' + JSON.stringify(r)))",
       "r true {\"message\":\"Function does not exist.\"}"},
      // An answer the page's parser rejects arrives as undefined.
      {"NimCefWebInstance.call('Garbled', (e, r) => report('r ' + e + ' ' + typeof r))",
       "r false undefined"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RunForTitle(c.script, "r "), c.expected) << c.script;
  std::lock_guard lock(held_mutex_);
  for (int id : ui_thread_ids_)
    EXPECT_EQ(id, nbase::kUiThreadId);
}

TEST_F(CefJSBridgeTest, BadArgumentsThrowTheirTexts) {
  struct Case {
    const char* call;
    const char* expected;
  } cases[] = {
      {"NimCefWebInstance.call('Echo', {a: 1}, 5)", "x Invalid arguments."},
      {"NimCefWebInstance.call('Echo')", "x Invalid arguments."},
      // Parameters with no JSON text.
      {"NimCefWebInstance.call('Echo', undefined, () => 0)", "x Invalid arguments."},
      {"NimCefWebInstance.call(5, () => 0)", "x Invalid arguments."},
      {"NimCefWebInstance.register('f')", "x Invalid arguments."},
      {"NimCefWebInstance.register(1, () => 0)", "x Invalid arguments."},
      {"NimCefWebInstance.register('twice', () => 0); NimCefWebInstance.register('twice', () => 0)",
       "x Failed to register function."},
  };
  for (const Case& c : cases) {
    std::string script = std::string("try { ") + c.call +
                         "; report('x none'); } catch (x) { report('x ' + errorText(x)); }";
    EXPECT_EQ(RunForTitle(script, "x "), c.expected) << c.call;
  }
  // The page goes on working after every refusal.
  EXPECT_EQ(RunForTitle("NimCefWebInstance.call('Echo', {b: 2}, (e, r) => report('r ' + r.b))", "r "),
            "r 2");
}

TEST_F(CefJSBridgeTest, AnswersReachTheirOwnCallbacksInOrderAndOnce) {
  EXPECT_EQ(RunForTitle("var got = [];"
                        "NimCefWebInstance.call('Echo', {n: 1}, (e, r) => got.push(r.n));"
                        "NimCefWebInstance.call('Echo', {n: 2}, (e, r) => {"
                        "  got.push(r.n); setTimeout(() => report('o ' + got.join(',')), 100); });",
                        "o "),
            "o 1,2");
}

TEST_F(CefJSBridgeTest, AnAnswerGivenTwiceIsTakenOnce) {
  EXPECT_EQ(RunForTitle("var calls = 0;"
                        "NimCefWebInstance.call('Twice', (e, r) => {"
                        "  calls++; setTimeout(() => report('t ' + calls + ' ' + e), 300); });",
                        "t "),
            "t 1 false");
}

TEST_F(CefJSBridgeTest, ScriptFunctionsAnswerWithObjectsOnly) {
  Run("NimCefWebInstance.register('Sum', (p) => ({s: p.a + p.b}));"
      "NimCefWebInstance.register('Num', (p) => 42);"
      "report('registered');");
  ASSERT_TRUE(WaitUntil([&] { return client_->title() == "registered"; }));
  std::mutex m;
  std::vector<std::string> results;
  auto record = [&](const std::string& r) {
    std::lock_guard lock(m);
    results.push_back(r);
  };
  auto browser = client_->browser();
  ASSERT_TRUE(ui_.Run([&] {
    EXPECT_TRUE(bridge_.CallScriptFunction("Num", "{}", record, browser));
    EXPECT_TRUE(bridge_.CallScriptFunction("Missing", "{}", record, browser));
    EXPECT_TRUE(bridge_.CallScriptFunction("Sum", "{\"a\":2,\"b\":3}", record, browser));
  }));
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard lock(m);
    return !results.empty();
  }));
  // A later round trip proves nothing else was on its way.
  EXPECT_EQ(RunForTitle("NimCefWebInstance.call('Echo', (e, r) => report('r done'))", "r "),
            "r done");
  std::lock_guard lock(m);
  EXPECT_EQ(results, std::vector<std::string>{"{\"s\":5}"});
  EXPECT_EQ(bridge_.pending_native_callback_count(), 2u);
}

TEST_F(CefJSBridgeTest, ReloadDropsCallbacksAndFunctionsOfTheOldPage) {
  Run("NimCefWebInstance.register('Sum', (p) => ({s: 1}));"
      "NimCefWebInstance.call('Hold', (e, r) => report('late answer'));");
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard lock(held_mutex_);
    return held_.size() == 1;
  }));
  int loads = client_->loads;
  client_->browser()->Reload();
  ASSERT_TRUE(WaitUntil([&] { return client_->loads > loads && client_->title() == "jsbridge"; },
                        10000));
  {
    std::lock_guard lock(held_mutex_);
    held_[0](false, "{}");  // For a context that is gone.
  }
  std::atomic<int> answers{0};
  auto browser = client_->browser();
  ASSERT_TRUE(ui_.Run([&] {
    bridge_.CallScriptFunction("Sum", "{}", [&](const std::string&) { ++answers; }, browser);
  }));
  // The new page registers the same name without a clash, and works.
  EXPECT_EQ(RunForTitle("NimCefWebInstance.register('Sum', (p) => ({s: 2}));"
                        "NimCefWebInstance.call('Echo', (e, r) => report('r fresh'))",
                        "r "),
            "r fresh");
  EXPECT_EQ(answers.load(), 0);
  EXPECT_NE(client_->title(), "late answer");
}

TEST_F(CefJSBridgeTest, FramesKeepTheirOwnFunctionsAndCallbacks) {
  EXPECT_EQ(RunForTitle("var f = document.createElement('iframe');"
                        "f.onload = () => report('f loaded');"
                        "f.src = '/frame_child.html'; document.body.appendChild(f);",
                        "f "),
            "f loaded");
  // The same name registers once per frame.
  EXPECT_EQ(RunForTitle("try {"
                        "  NimCefWebInstance.register('F', () => ({}));"
                        "  frames[0].NimCefWebInstance.register('F', () => ({}));"
                        "  report('x ok');"
                        "} catch (x) { report('x ' + errorText(x)); }",
                        "x "),
            "x ok");
  // A frame's call is answered in that frame.
  EXPECT_EQ(RunForTitle("frames[0].NimCefWebInstance.call('Echo', {f: 1},"
                        "  (e, r) => top.report('r frame ' + r.f))",
                        "r "),
            "r frame 1");
  // Navigated away: its pending callback is dropped, a late answer harms nothing.
  Run("frames[0].NimCefWebInstance.call('Hold', (e, r) => top.report('late answer'));");
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard lock(held_mutex_);
    return held_.size() == 1;
  }));
  EXPECT_EQ(RunForTitle("f.onload = () => report('f moved'); f.src = '/title.html';", "f "),
            "f moved");
  {
    std::lock_guard lock(held_mutex_);
    held_[0](false, "{}");
  }
  EXPECT_EQ(RunForTitle("NimCefWebInstance.call('Echo', (e, r) => report('r main'))", "r "),
            "r main");
  EXPECT_NE(client_->title(), "late answer");
}

TEST_F(CefJSBridgeTest, FocusChangesAreReportedOnce) {
  Run("document.getElementById('a').focus();");
  ASSERT_TRUE(WaitUntil([&] { return client_->focus_reports().size() == 1; }));
  Run("document.getElementById('b').focus();");
  Run("document.getElementById('c').focus();");
  ASSERT_TRUE(WaitUntil([&] { return client_->focus_reports().size() >= 2; }));
  // Let anything extra arrive before counting.
  RunForTitle("NimCefWebInstance.call('Echo', (e, r) => report('r sync'))", "r ");
  EXPECT_EQ(client_->focus_reports(), (std::vector<bool>{true, false}));
}

TEST_F(CefJSBridgeTest, HugeArgumentsTravelWhole) {
  EXPECT_EQ(RunForTitle("NimCefWebInstance.call('Echo', {s: 'x'.repeat(10 * 1024 * 1024)},"
                        "  (e, r) => report('r ' + e + ' ' + r.s.length))",
                        "r ", 30000),
            "r false 10485760");
}

TEST_F(CefJSBridgeTest, ARemovedFrameLeavesNothingBehind) {
  EXPECT_EQ(RunForTitle("var f = document.createElement('iframe');"
                        "f.onload = () => report('f loaded');"
                        "f.src = '/frame_child.html'; document.body.appendChild(f);",
                        "f "),
            "f loaded");
  Run("var kept = frames[0].NimCefWebInstance;"
      "kept.register('Gone', () => ({gone: 1}));"
      "kept.call('Hold', (e, r) => report('late answer'));");
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard lock(held_mutex_);
    return held_.size() == 1;
  }));
  EXPECT_EQ(RunForTitle("f.remove(); report('f removed')", "f "), "f removed");
  {
    std::lock_guard lock(held_mutex_);
    held_[0](false, "{}");
  }
  // Its pending answer was dropped with it; the object the page kept refuses
  // further calls.
  EXPECT_EQ(RunForTitle("try { kept.call('Echo', {k: 1}, (e, r) => report('r kept ' + e)); }"
                        "catch (x) { report('r refused ' + errorText(x)); }",
                        "r "),
            "r refused Failed to call function Echo.");
  EXPECT_EQ(RunForTitle("NimCefWebInstance.call('Echo', (e, r) => report('r main'))", "r "),
            "r main");
  EXPECT_NE(client_->title(), "late answer");
}

// The UI thread's own timers keep their beat while the flood's calls queue
// up there: a thread that drained every call before a timer's turn would
// leave one gap as long as the flood.
TEST_F(CefJSBridgeTest, TenThousandCallsInFlightAnsweredInOrderWhileATimerTicks) {
  using Clock = std::chrono::steady_clock;
  struct Ticks {
    std::mutex mutex;
    std::vector<Clock::time_point> times;
    bool stop = false;
  };
  auto ticks = std::make_shared<Ticks>();
  auto tick = std::make_shared<std::function<void()>>();
  *tick = [ticks, weak = std::weak_ptr<std::function<void()>>(tick)] {
    std::lock_guard lock(ticks->mutex);
    if (ticks->stop)
      return;
    ticks->times.push_back(Clock::now());
    if (auto again = weak.lock())
      nbase::ThreadRegistry::PostDelayedTask(nbase::kUiThreadId, [again] { (*again)(); },
                                             nbase::DelayFromMilliseconds(16));
  };
  ASSERT_TRUE(ui_.Run([&] { (*tick)(); }));
  Clock::time_point start = Clock::now();
  EXPECT_EQ(RunForTitle("flood('Echo', 10000)", "flood ", 60000), "flood 10000 bad 0");
  Clock::time_point end = Clock::now();
  std::vector<Clock::time_point> times;
  {
    std::lock_guard lock(ticks->mutex);
    ticks->stop = true;
    times = ticks->times;
  }
  times.push_back(end);
  Clock::duration worst{};
  for (size_t i = 1; i < times.size(); ++i) {
    if (times[i] > start)
      worst = std::max(worst, times[i] - std::max(times[i - 1], start));
  }
  RecordProperty("flood_ms",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count()));
  RecordProperty("worst_timer_gap_ms",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(worst).count()));
  // Loose for a loaded machine; the benchmark carries the figure.
  EXPECT_LT(worst, std::chrono::milliseconds(250));
}

// A page that reads nothing for a while holds up neither the thread that
// answers it nor what is sent after the long answer.
TEST_F(CefJSBridgeTest, ATenMegabyteAnswerWaitsForABusyPageWithoutHoldingItsSender) {
  std::string big = "{\"s\":\"" + std::string(10 * 1024 * 1024, 'x') + "\"}";
  // What giving such an answer costs the sender in this build on this
  // machine, with the page reading: the page stays busy well beyond that.
  Run("NimCefWebInstance.call('Hold', (e, r) => report('warm ' + r.s.length));");
  ASSERT_TRUE(WaitUntil([&] { return HeldCount() == 1; }));
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(ui_.Run([&] { Held(0)(false, big); }));
  auto cost = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
  ASSERT_TRUE(WaitUntil([&] { return client_->title() == "warm 10485760"; }, 30000));
  long long busy_ms = std::max<long long>(4000, 3 * cost + 1000);
  Run("var order = [], busy_end = 0;"
      "NimCefWebInstance.call('Hold', (e, r) => order.push('big:' + r.s.length));"
      "NimCefWebInstance.call('Hold', (e, r) => {"
      "  order.push('small:' + r.n); report('order ' + order.join(' ') + ' ' + busy_end); });"
      "var t = Date.now(); while (Date.now() - t < " + std::to_string(busy_ms) + ") {}"
      "busy_end = Date.now();");
  ASSERT_TRUE(WaitUntil([&] { return HeldCount() == 3; }));
  ASSERT_TRUE(ui_.Run([&] {
    Held(1)(false, big);
    Held(2)(false, "{\"n\":2}");
  }));
  auto answered = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  EXPECT_TRUE(WaitUntil([&] { return client_->title().rfind("order ", 0) == 0; }, 30000));
  std::string title = client_->title();
  size_t last = title.rfind(' ');
  EXPECT_EQ(title.substr(0, last), "order big:10485760 small:2");
  long long busy_end = std::atoll(title.c_str() + last + 1);
  // The UI thread was done with both answers while the page still ran its
  // script: they waited in the line, not in the sender.
  EXPECT_LT(answered, busy_end);
}

// Messages sent from one thread reach the page in the order sent, while the
// page's new document first has no line (they go the engine's way) and then
// gets one.
TEST_F(CefJSBridgeTest, MessagesFromTheUiThreadKeepTheirOrderAsTheLineArrives) {
  struct Sender {
    std::mutex mutex;
    bool stop = false;
    int next = 0;
    int first_on_line = -1;  // The first number sent while the line was open again.
    bool saw_closed = false;
  };
  auto sender = std::make_shared<Sender>();
  auto browser = client_->browser();
  auto send = std::make_shared<std::function<void()>>();
  *send = [this, sender, browser, weak = std::weak_ptr<std::function<void()>>(send)] {
    {
      std::lock_guard lock(sender->mutex);
      if (sender->stop)
        return;
      for (int i = 0; i < 20; ++i) {
        bool open = LineOpen();
        sender->saw_closed = sender->saw_closed || !open;
        if (open && sender->saw_closed && sender->first_on_line < 0)
          sender->first_on_line = sender->next;
        bridge_.CallScriptFunction("Seq", "{\"n\":" + std::to_string(sender->next++) + "}",
                                   nullptr, browser);
      }
    }
    if (auto again = weak.lock())
      nbase::ThreadRegistry::PostDelayedTask(nbase::kUiThreadId, [again] { (*again)(); },
                                             nbase::DelayFromMilliseconds(1));
  };
  // Messages pile up on their way to the runtime's thread while the new
  // document has no line; the line then comes while some still wait.
  client_->commit_pause_ms = 100;
  ASSERT_TRUE(ui_.Run([&] { (*send)(); }));
  // A document that takes every number from its first script on.
  std::string page =
      "<title>seq</title><script>var first = -1, last = -1, bad = 0, seen = 0;"
      "NimCefWebInstance.register('Seq', function (p) {"
      "  if (first < 0) first = p.n; if (p.n <= last) bad++; last = p.n; seen++; });"
      "</script>";
  std::string url = "data:text/html,";
  for (unsigned char c : page) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", c);
    url += std::isalnum(c) ? std::string(1, static_cast<char>(c)) : std::string(hex);
  }
  client_->browser()->GetMainFrame()->LoadURL(cef_runtime::FromUtf8(url));
  bool switched = WaitUntil([&] {
    std::lock_guard lock(sender->mutex);
    return sender->first_on_line >= 0 && sender->next > sender->first_on_line + 2000;
  }, 20000);
  int first_on_line;
  {
    std::lock_guard lock(sender->mutex);
    sender->stop = true;
    first_on_line = sender->first_on_line;
  }
  client_->commit_pause_ms = 0;
  ASSERT_TRUE(switched);
  std::string result = RunForTitle("document.title = 'r ' + bad + ' ' + first + ' ' + seen", "r ");
  int bad = -1, first = -1, seen = -1;
  ASSERT_EQ(std::sscanf(result.c_str(), "r %d %d %d", &bad, &first, &seen), 3) << result;
  EXPECT_EQ(bad, 0);
  // The document took numbers sent before its line existed, and after.
  EXPECT_GE(first, 0);
  EXPECT_LT(first, first_on_line);
  EXPECT_GT(seen, first_on_line - first);
}

// A page process killed while answers are on their way: nothing crashes or
// hangs, an answer meant for the dead page never reaches the new one (whose
// callbacks start from the same numbers), and the new page gets a line and
// answers of its own.
TEST_F(CefJSBridgeTest, AKilledPageProcessLeavesNoAnswerForTheNextPage) {
  // A fresh process: its callbacks are numbered from 0.
  KillPageProcessAndReload();
  Run("NimCefWebInstance.call('Hold', (e, r) => report('got ' + r.who));"
      "NimCefWebInstance.call('Hold', (e, r) => report('got ' + r.who));"
      "var t = Date.now(); while (Date.now() - t < 3000) {}");
  ASSERT_TRUE(WaitUntil([&] { return HeldCount() == 2; }));
  // A long answer is still in the line when the process dies.
  ASSERT_TRUE(ui_.Run([&] {
    Held(1)(false, "{\"who\":\"" + std::string(8 * 1024 * 1024, 'x') + "\"}");
  }));
  KillPageProcessAndReload();
  Run("NimCefWebInstance.call('Hold', (e, r) => report('got ' + r.who));");
  ASSERT_TRUE(WaitUntil([&] { return HeldCount() == 3; }));
  ASSERT_TRUE(ui_.Run([&] { Held(0)(false, "{\"who\":\"old\"}"); }));
  EXPECT_EQ(RunForTitle("NimCefWebInstance.call('Echo', (e, r) => report('r sync'))", "r "),
            "r sync");
  ASSERT_TRUE(ui_.Run([&] { Held(2)(false, "{\"who\":\"new\"}"); }));
  EXPECT_TRUE(WaitUntil([&] { return client_->title() == "got new"; })) << client_->title();
}

// A document shown again from the back-forward cache (no new script context
// announces it) has its bridge back, and its line.
TEST_F(CefJSBridgeTest, APageShownAgainFromHistoryCallsAgain) {
  Run("window.kept = 'kept'; NimCefWebInstance.register('Back', (p) => ({b: 1}));");
  int loads = client_->loads;
  Run("location.href = '/title.html';");
  ASSERT_TRUE(WaitUntil([&] { return client_->loads > loads && client_->title() != "jsbridge"; },
                        10000));
  ASSERT_TRUE(WaitUntil([&] { return LineOpen(); }));
  client_->browser()->GoBack();
  ASSERT_TRUE(WaitUntil([&] { return client_->title() == "jsbridge"; }, 10000));
  ASSERT_TRUE(WaitUntil([&] { return LineOpen(); }));
  std::string title = RunForTitle(
      "try { NimCefWebInstance.call('Echo', {e: 1}, (e, r) => report('r back ' + r.e + ' ' +"
      "  window.kept)); } catch (x) { report('r threw ' + errorText(x)); }",
      "r ");
  // Without the cache the page loads anew; both must work.
  RecordProperty("from_cache", title == "r back 1 kept" ? 1 : 0);
  EXPECT_TRUE(title == "r back 1 kept" || title == "r back 1 undefined") << title;
  // Its functions went with its first showing; it can register them again.
  EXPECT_EQ(RunForTitle("try { NimCefWebInstance.register('Back', (p) => ({b: 2}));"
                        "  report('x ok'); } catch (x) { report('x ' + errorText(x)); }",
                        "x "),
            "x ok");
}

}  // namespace
