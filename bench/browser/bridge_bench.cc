// Script bridge round trips (page call -> native function on the UI thread ->
// page callback) beside the runtime layer's own process-message round trip
// (page process -> browser process -> page process, no script per trip), in
// the same run. Each side runs in a child process (the toolkit starts once per
// process) that prints its figures on one line. Needs a display.
//   bridge: per-call latency of sequential calls (median, p99, from batches of
//           50 so the page clock's resolution does not matter), calls per
//           second, and 10,000 calls in flight answered in order;
//   raw:    mean latency of sequential process-message round trips.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "browser/cef_js_bridge.h"
#include "browser/runtime/cef_app.h"
#include "browser/runtime/runtime_strings.h"
#include "platform/backend.h"
#include "platform/window.h"
#include "task_runtime/framework_thread.h"
#include "task_runtime/thread_registry.h"
#include "tools/demo_portal/demo_portal.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCalls = 10000;
constexpr int kRawTrips = 3000;
constexpr int kFlood = 10000;

class UiThread : public nbase::FrameworkThread {
 public:
  UiThread() : FrameworkThread("ui") {}
  ~UiThread() override { StopAndJoin(); }

 protected:
  void OnThreadInit() override { nbase::ThreadRegistry::EnrollThread(nbase::kUiThreadId); }
  void OnThreadCleanup() override { nbase::ThreadRegistry::WithdrawThread(); }
};

class Client : public CefRefCounted<CefClient>, public CefLifeSpanHandler, public CefLoadHandler,
               public CefDisplayHandler {
 public:
  explicit Client(nim_comp::CefJSBridge* bridge) : bridge_(bridge) {}
  void AddRef() const override { CefRefCounted<CefClient>::AddRef(); }
  bool Release() const override { return CefRefCounted<CefClient>::Release(); }
  bool HasOneRef() const override { return CefRefCounted<CefClient>::HasOneRef(); }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  void OnAfterCreated(CefRefPtr<CefBrowser> b) override { browser = b; }
  void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int) override {
    Set([&] { loaded = true; });
  }
  void OnTitleChange(CefRefPtr<CefBrowser>, const CefString& t) override {
    Set([&] { title = cef_runtime::ToUtf8(t); });
  }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> b, CefRefPtr<CefFrame> frame, CefProcessId,
                                CefRefPtr<CefProcessMessage> message) override {
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    if (message->GetName() == nim_comp::kCallCppFunctionMessage) {
      bridge_->RunNativeFunction(args->GetString(0), args->GetString(1), args->GetInt(2), b);
      return true;
    }
    if (message->GetName() == L"Ping") {
      CefRefPtr<CefProcessMessage> pong = CefProcessMessage::Create(L"Pong");
      pong->GetArgumentList()->SetInt(0, args->GetInt(0));
      pong->GetArgumentList()->SetString(1, args->GetString(1));
      frame->SendProcessMessage(PID_RENDERER, pong);
      return true;
    }
    return false;
  }
  template <typename F>
  void Set(F f) {
    std::lock_guard lock(mutex);
    f();
    cv.notify_all();
  }
  template <typename P>
  void Wait(P p) {
    std::unique_lock lock(mutex);
    cv.wait(lock, p);
  }
  CefRefPtr<CefBrowser> browser;
  std::mutex mutex;
  std::condition_variable cv;
  bool loaded = false;
  std::string title;

 private:
  nim_comp::CefJSBridge* bridge_;
};

constexpr char kSequential[] = R"((function () {
  var n = %d, batch = 50, lat = [], i = 0, t0 = performance.now(), tb = t0;
  function next() {
    NimCefWebInstance.call('Echo', {i: i}, function (e, r) {
      i++;
      if (i %% batch === 0) { var now = performance.now(); lat.push((now - tb) / batch); tb = now; }
      if (i < n) { next(); return; }
      var total = performance.now() - t0;
      lat.sort(function (a, b) { return a - b; });
      document.title = 'seq ' + lat[lat.length >> 1] + ' ' + lat[Math.floor(lat.length * 0.99)] +
          ' ' + (n / (total / 1000));
    });
  }
  next();
})())";

int ChildMain(const std::string& kind, const std::string& url, const std::string& runtime_dir) {
  platform::InitializeBackend(platform::Backend::kX11);
  platform::WNDCLASSEXW wc{};
  wc.lpfnWndProc = platform::DefWindowProcW;
  wc.lpszClassName = L"BridgeBenchHost";
  platform::RegisterClassExW(&wc);
  platform::HWND host = platform::CreateWindowExW(0, L"BridgeBenchHost", L"bench",
                                                  platform::WS_POPUP, 0, 0, 400, 300, nullptr,
                                                  nullptr, nullptr, nullptr);
  platform::ShowWindow(host, platform::SW_SHOWNORMAL);
  UiThread ui;
  ui.Start(nbase::kDefaultLoop);
  nim_comp::CefJSBridge bridge;
  bridge.RegisterNativeFunction(
      "Echo", [](const std::string& p, const nim_comp::NativeReply& reply) { reply(false, p); },
      nullptr);
  char tmpl[] = "/tmp/dskm_bridge_bench_XXXXXX";
  std::string dir = mkdtemp(tmpl);
  CefSettings settings;
  settings.no_sandbox = 1;
  settings.multi_threaded_message_loop = 1;
  settings.cache_path = cef_runtime::FromUtf8(dir + "/CefLocalStorage");
  settings.runtime_dir = cef_runtime::FromUtf8(runtime_dir);
  CefRefPtr<Client> client = new Client(&bridge);
  if (!cef_initialize(CefMainArgs(), settings, nullptr, nullptr))
    return 1;
  CefWindowInfo info;
  info.SetAsChild(platform::GetNativeWindowId(host), CefRect{0, 0, 400, 300});
  cef_browser_host_create_browser(info, client.get(), cef_runtime::FromUtf8(url), {});
  client->Wait([&] { return client->loaded && client->browser; });
  auto run = [&](const std::string& code, const std::string& prefix) {
    client->Set([&] { client->title.clear(); });
    auto t0 = Clock::now();
    client->browser->GetMainFrame()->ExecuteJavaScript(cef_runtime::FromUtf8(code), L"", 1);
    client->Wait([&] { return client->title.rfind(prefix, 0) == 0; });
    return std::make_pair(std::chrono::duration<double, std::milli>(Clock::now() - t0).count(),
                          client->title);
  };
  if (kind == "raw") {
    double ms = run("DskmTest.run(" + std::to_string(kRawTrips) + ")", "done ").first;
    std::printf("%f %f\n", ms / kRawTrips, kRawTrips / (ms / 1000.0));
  } else {
    char code[2048];
    std::snprintf(code, sizeof code, kSequential, kCalls);
    std::string seq = run(code, "seq ").second.substr(4);
    auto flood = run("flood('Echo', " + std::to_string(kFlood) + ")", "flood ");
    bool intact = flood.second == "flood " + std::to_string(kFlood) + " bad 0";
    std::printf("%s %f %d\n", seq.c_str(), kFlood / (flood.first / 1000.0), intact ? 1 : 0);
  }
  std::fflush(stdout);
  cef_shutdown();
  ui.StopAndJoin();
  std::string rm = "rm -rf '" + dir + "'";
  (void)std::system(rm.c_str());
  return 0;
}

demo_portal::DemoPortal* portal = nullptr;
std::string self_path;

std::vector<double> Child(const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0)
    return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<std::string> copy = args;
  std::vector<char*> argv{self_path.data()};
  for (auto& a : copy)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawn(&pid, self_path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string out;
  char buf[256];
  ssize_t n;
  while (rc == 0 && (n = read(fds[0], buf, sizeof(buf))) > 0)
    out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  if (rc == 0)
    waitpid(pid, nullptr, 0);
  std::istringstream in(out);
  std::vector<double> values;
  double v;
  while (in >> v)
    values.push_back(v);
  return values;
}

std::string PageUrl(const char* page) {
  return "http://www.portal.localhost:" + std::to_string(portal->port()) + page;
}

// Both sides in every iteration, so they share the machine's load.
void BridgeRoundTrip(benchmark::State& state) {
  double median = 0, p99 = 0, rate = 0, flood_rate = 0, raw = 0, raw_rate = 0, intact = 1;
  for (auto _ : state) {
    auto r = Child({"--child", "raw", PageUrl("/bridge.html")});
    auto b = Child({"--child", "bridge", PageUrl("/jsbridge.html")});
    if (r.size() < 2 || b.size() < 5) {
      state.SkipWithError("child failed");
      return;
    }
    state.SetIterationTime(b[0] / 1000.0);
    median += b[0];
    p99 += b[1];
    rate += b[2];
    flood_rate += b[3];
    intact = intact && b[4] == 1;
    raw += r[0];
    raw_rate += r[1];
  }
  double n = static_cast<double>(state.iterations());
  state.counters["median_ms"] = median / n;
  state.counters["p99_ms"] = p99 / n;
  state.counters["calls_per_s"] = rate / n;
  state.counters["raw_mean_ms"] = raw / n;
  state.counters["raw_per_s"] = raw_rate / n;
  state.counters["median_vs_raw"] = median / raw;
  state.counters["flood_per_s"] = flood_rate / n;
  state.counters["flood_intact"] = intact;
}

BENCHMARK(BridgeRoundTrip)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "--child") {
    std::string kind = argv[2];
    return ChildMain(kind, argv[3],
                     kind == "raw" ? DSKM_ECHO_PAGE_PROCESS_DIR : DSKM_PAGE_PROCESS_DIR);
  }
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  self_path.assign(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  portal = new demo_portal::DemoPortal();
  std::string error;
  if (!portal->Start(0, std::string(DSKM_SOURCE_DIR) + "/tools/demo_portal/site", &error)) {
    std::fprintf(stderr, "portal: %s\n", error.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  portal->Stop();
  return 0;
}
