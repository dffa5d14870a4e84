// Script bridge round trips (page call -> native function on the UI thread ->
// page callback) beside the runtime layer's own process-message round trip
// (page process -> browser process -> page process, no script per trip).
//
// The toolkit starts once per process, so each side lives in a child process
// of its own; both children stay up for the whole run and the parent asks
// them for batches of sequential trips in turn (raw, bridge, raw, ...), so
// both see the same load of the machine. Every trip is timed in the browser
// process, on the runtime's thread, as the time between two consecutive
// arrivals of the page's message: the same point of the cycle on both sides,
// at the clock's full resolution. Needs a display:
//   scripts/with-x.sh bare build/release/bench/browser/bridge_bench
// Counters: median and p99 of each side, their ratio (the goal: at most 1.2)
// over the whole run and as the median of the rounds' own ratios,
// sequential calls per second, the CPU time the browser process spends per
// trip on each side and the bridge's while idle after its calls, and 10,000
// bridge calls in flight, six times (rate, whether every answer came back
// once and in order, and the gaps between the UI timer's 16 ms ticks
// meanwhile, and between a task timer's: p99 and worst). With --breakdown
// the bridge's median cycle is split at the moment the native function
// starts.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "browser/cef_js_bridge.h"
#include "browser/runtime/cef_app.h"
#include "browser/runtime/runtime_strings.h"
#include "controls/timer_manager.h"
#include "platform/backend.h"
#include "platform/window.h"
#include "task_runtime/framework_thread.h"
#include "task_runtime/thread_registry.h"
#include "task_runtime/weak_callback.h"
#include "tools/demo_portal/demo_portal.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBatch = 250;
constexpr int kRounds = 40;  // 10,000 trips a side.
constexpr int kFlood = 10000;
constexpr int kFloods = 6;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

class UiThread : public nbase::FrameworkThread {
 public:
  UiThread() : FrameworkThread("ui") {}
  ~UiThread() override { StopAndJoin(); }

 protected:
  void OnThreadInit() override { nbase::ThreadRegistry::EnrollThread(nbase::kUiThreadId); }
  void OnThreadCleanup() override { nbase::ThreadRegistry::WithdrawThread(); }
};

// Records when the page's messages arrive; answers "Ping" at once and hands
// "CallCppFunction" to the bridge, as the browser event handler does.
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
  void OnAfterCreated(CefRefPtr<CefBrowser> b) override {
    Set([&] { browser = b; });
  }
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
      if (timing)
        arrivals.push_back(Clock::now());
      bridge_->RunNativeFunction(args->GetString(0), args->GetString(1), args->GetInt(2), b);
      return true;
    }
    if (message->GetName() == L"Ping") {
      arrivals.push_back(Clock::now());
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
  bool Wait(P p) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(120), p);
  }
  CefRefPtr<CefBrowser> browser;
  std::mutex mutex;
  std::condition_variable cv;
  bool loaded = false;
  std::string title;
  // Runtime thread only while a batch runs; read after its end is reported.
  std::vector<Clock::time_point> arrivals;
  std::atomic<bool> timing{true};

 private:
  nim_comp::CefJSBridge* bridge_;
};

constexpr char kSequential[] = R"((function () {
  var n = %d, i = 0;
  function next() {
    NimCefWebInstance.call('Echo', {i: i}, function (e, r) {
      if (e || r.i !== i) { document.title = 'seq bad ' + i; return; }
      if (++i < n) { next(); return; }
      document.title = 'seq ' + n + ' ' + performance.now();
    });
  }
  next();
})())";

// Runs `code` in the page and waits for a title starting with `prefix`. A
// title of its own is set and seen first: a batch that ends with the title of
// the one before would not be reported. Emptying the title in the same script
// is not enough: while the runtime's thread is busy with a flood, the engine
// reports neither the empty title nor the same one set again.
std::string RunInPage(Client* client, const std::string& code, const std::string& prefix) {
  static int batch = 0;
  std::string mark = "batch " + std::to_string(++batch);
  client->browser->GetMainFrame()->ExecuteJavaScript(
      cef_runtime::FromUtf8("document.title = '" + mark + "';"), L"", 1);
  client->Wait([&] { return client->title == mark; });
  client->Set([&] { client->arrivals.clear(); });
  client->browser->GetMainFrame()->ExecuteJavaScript(cef_runtime::FromUtf8(code), L"", 1);
  client->Wait([&] { return client->title.rfind(prefix, 0) == 0; });
  std::lock_guard lock(client->mutex);
  return client->title;
}

// Gaps between consecutive arrivals, in microseconds.
std::vector<double> Gaps(const std::vector<Clock::time_point>& t) {
  std::vector<double> gaps;
  for (size_t i = 1; i < t.size(); ++i)
    gaps.push_back(Micros(t[i] - t[i - 1]));
  return gaps;
}

double Quantile(std::vector<double> v, double q) {
  if (v.empty())
    return 0;
  size_t k = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}

// Runs `task` on the UI thread and waits for it.
void RunOnUi(std::function<void()> task) {
  std::promise<void> done;
  nbase::ThreadRegistry::PostTask(nbase::kUiThreadId, [&] {
    task();
    done.set_value();
  });
  done.get_future().wait();
}

void PrintLine(const std::vector<double>& values) {
  std::string line;
  for (double v : values)
    line += std::to_string(v) + " ";
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Commands on stdin, one answer line each on stdout:
//   "trips N": N sequential round trips; the gaps between arrivals (µs);
//   "split N" (bridge): N calls; for each, arrival -> native function start
//                       and native function start -> next arrival (µs);
//   "flood N" (bridge): N calls in flight; calls per second, 1 if every
//                       answer came back once and in order, the count K of
//                       the UI timer's gaps, then the gaps (ms) between its
//                       ticks meanwhile and after them those of a task timer
//                       re-posting itself every 16 ms (the flood's start and
//                       end count as ticks, so a timer starved throughout
//                       shows as one gap);
//   "cpu": the CPU time this process used so far (µs);
//   "quit".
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
  // The client's UI thread runs the window-message loop; so does this one.
  UiThread ui;
  ui.Start(nbase::kUiLoop);
  nim_comp::CefJSBridge bridge;
  std::mutex ui_mutex;
  std::vector<Clock::time_point> ui_starts;
  std::atomic<bool> split{false};
  bridge.RegisterNativeFunction(
      "Echo",
      [&](const std::string& p, const nim_comp::NativeReply& reply) {
        if (split.load(std::memory_order_relaxed)) {
          std::lock_guard lock(ui_mutex);
          ui_starts.push_back(Clock::now());
        }
        reply(false, p);
      },
      nullptr);
  // The framework's UI timer, ticking every 16 ms on the UI thread as an
  // animation would, while a flood runs. UI thread only.
  std::shared_ptr<nbase::WeakFlag> timer_owner;
  std::vector<Clock::time_point> ticks;
  // The same beat from a delayed task that re-posts itself, as the task
  // runtime's own timers do. UI thread only.
  std::vector<Clock::time_point> task_ticks;
  bool task_timer_on = false;
  std::function<void()> task_tick = [&] {
    if (!task_timer_on)
      return;
    task_ticks.push_back(Clock::now());
    nbase::ThreadRegistry::PostDelayedTask(nbase::kUiThreadId, task_tick,
                                           nbase::DelayFromMilliseconds(ui::kFastTickMs));
  };
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("dskm_bridge_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  CefSettings settings;
  settings.no_sandbox = 1;
  settings.multi_threaded_message_loop = 1;
  settings.cache_path = cef_runtime::FromUtf8((dir / "CefLocalStorage").string());
  settings.runtime_dir = cef_runtime::FromUtf8(runtime_dir);
  CefRefPtr<Client> client = new Client(&bridge);
  if (!cef_initialize(CefMainArgs(), settings, nullptr, nullptr))
    return 1;
  CefWindowInfo info;
  info.SetAsChild(platform::GetNativeWindowId(host), CefRect{0, 0, 400, 300});
  cef_browser_host_create_browser(info, client.get(), cef_runtime::FromUtf8(url), {});
  if (!client->Wait([&] { return client->loaded && client->browser; }))
    return 1;
  std::printf("ready\n");
  std::fflush(stdout);

  char line[128];
  while (std::fgets(line, sizeof line, stdin)) {
    char command[16] = {};
    int n = 0;
    if (std::sscanf(line, "%15s %d", command, &n) < 1 || std::strcmp(command, "quit") == 0)
      break;
    if (std::strcmp(command, "trips") == 0 && kind == "raw") {
      RunInPage(client.get(), "DskmTest.run(" + std::to_string(n) + ")", "done ");
      PrintLine(Gaps(client->arrivals));
    } else if ((std::strcmp(command, "trips") == 0 || std::strcmp(command, "split") == 0) &&
               kind == "bridge") {
      bool splitting = std::strcmp(command, "split") == 0;
      {
        std::lock_guard lock(ui_mutex);
        ui_starts.clear();
      }
      split = splitting;
      char code[1024];
      std::snprintf(code, sizeof code, kSequential, n);
      std::string title = RunInPage(client.get(), code, "seq ");
      split = false;
      if (title.rfind("seq bad", 0) == 0) {
        PrintLine({});
        continue;
      }
      if (!splitting) {
        PrintLine(Gaps(client->arrivals));
        continue;
      }
      std::vector<double> out;
      std::lock_guard lock(ui_mutex);
      for (size_t i = 0; i + 1 < client->arrivals.size() && i < ui_starts.size(); ++i) {
        out.push_back(Micros(ui_starts[i] - client->arrivals[i]));
        out.push_back(Micros(client->arrivals[i + 1] - ui_starts[i]));
      }
      PrintLine(out);
    } else if (std::strcmp(command, "flood") == 0 && kind == "bridge") {
      client->timing = false;
      RunOnUi([&] {
        ticks.clear();
        timer_owner = std::make_shared<nbase::WeakFlag>();
        ui::TimerManager::GetInstance()->ScheduleTimer(
            timer_owner, [&] { ticks.push_back(Clock::now()); }, ui::kFastTickMs, -1);
        task_ticks.clear();
        task_timer_on = true;
        nbase::ThreadRegistry::PostDelayedTask(nbase::kUiThreadId, task_tick,
                                               nbase::DelayFromMilliseconds(ui::kFastTickMs));
      });
      auto t0 = Clock::now();
      std::string title =
          RunInPage(client.get(), "flood('Echo', " + std::to_string(n) + ")", "flood ");
      auto t1 = Clock::now();
      double seconds = std::chrono::duration<double>(t1 - t0).count();
      client->timing = true;
      std::vector<Clock::time_point> seen, task_seen;
      RunOnUi([&] {
        timer_owner.reset();
        seen = ticks;
        task_timer_on = false;
        task_seen = task_ticks;
      });
      for (auto* t : {&seen, &task_seen}) {
        t->insert(t->begin(), t0);
        t->push_back(t1);
      }
      std::vector<double> out{n / seconds,
                              title == "flood " + std::to_string(n) + " bad 0" ? 1.0 : 0.0,
                              static_cast<double>(seen.size() - 1)};
      for (double gap : Gaps(seen))
        out.push_back(gap / 1000);
      for (double gap : Gaps(task_seen))
        out.push_back(gap / 1000);
      PrintLine(out);
    } else if (std::strcmp(command, "cpu") == 0) {
      rusage usage;
      getrusage(RUSAGE_SELF, &usage);
      PrintLine({Micros(std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec))});
    } else {
      PrintLine({});
    }
  }
  cef_shutdown();
  ui.StopAndJoin();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return 0;
}

// A child kept running, spoken to through its standard input and output.
class Child {
 public:
  bool Start(const std::string& self, const std::vector<std::string>& args) {
    int to[2], from[2];
    if (pipe(to) != 0)
      return false;
    if (pipe(from) != 0) {
      close(to[0]);
      close(to[1]);
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from[1], 1);
    posix_spawn_file_actions_addclose(&actions, to[1]);
    posix_spawn_file_actions_addclose(&actions, from[0]);
    std::vector<std::string> copy = args;
    std::string path = self;
    std::vector<char*> argv{path.data()};
    for (auto& a : copy)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid_, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(to[0]);
    close(from[1]);
    in_ = fdopen(to[1], "w");
    out_ = fdopen(from[0], "r");
    if (rc != 0)
      pid_ = 0;
    return rc == 0 && in_ && out_ && ReadLine() == "ready";
  }
  ~Child() {
    if (in_) {
      std::fputs("quit\n", in_);
      std::fclose(in_);
    }
    if (out_)
      std::fclose(out_);
    if (pid_ > 0)
      waitpid(pid_, nullptr, 0);
  }
  std::vector<double> Ask(const std::string& command) {
    std::fprintf(in_, "%s\n", command.c_str());
    std::fflush(in_);
    std::istringstream line(ReadLine());
    std::vector<double> values;
    double v;
    while (line >> v)
      values.push_back(v);
    return values;
  }

 private:
  std::string ReadLine() {
    std::string line;
    int c;
    while ((c = std::fgetc(out_)) != EOF && c != '\n')
      line.push_back(static_cast<char>(c));
    return line;
  }
  pid_t pid_ = 0;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
};

demo_portal::DemoPortal* portal = nullptr;
std::string self_path;
bool breakdown = false;

std::string PageUrl(const char* page) {
  return "http://www.portal.localhost:" + std::to_string(portal->port()) + page;
}

double First(const std::vector<double>& v) { return v.empty() ? 0 : v[0]; }

double Mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v)
    sum += x;
  return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

void BridgeRoundTrip(benchmark::State& state) {
  Child raw, bridge;
  if (!raw.Start(self_path, {"--child", "raw", PageUrl("/bridge.html")}) ||
      !bridge.Start(self_path, {"--child", "bridge", PageUrl("/jsbridge.html")})) {
    state.SkipWithError("child failed");
    return;
  }
  // Warm both sides up: the page's script compiler, the first allocations.
  raw.Ask("trips " + std::to_string(kBatch));
  bridge.Ask("trips " + std::to_string(kBatch));
  std::vector<double> raw_gaps, bridge_gaps, round_ratios, hop, rest;
  double raw_cpu = -First(raw.Ask("cpu")), bridge_cpu = -First(bridge.Ask("cpu"));
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int round = 0; round < kRounds; ++round) {
      // Alternate which side goes first, so neither always follows the other.
      std::vector<double> r, b;
      if (round % 2 == 0) {
        r = raw.Ask("trips " + std::to_string(kBatch));
        b = bridge.Ask("trips " + std::to_string(kBatch));
      } else {
        b = bridge.Ask("trips " + std::to_string(kBatch));
        r = raw.Ask("trips " + std::to_string(kBatch));
      }
      if (r.empty() || b.empty()) {
        state.SkipWithError("a batch failed");
        return;
      }
      // Neighbours in time share the machine's load of the moment.
      round_ratios.push_back(Quantile(b, 0.5) / Quantile(r, 0.5));
      raw_gaps.insert(raw_gaps.end(), r.begin(), r.end());
      bridge_gaps.insert(bridge_gaps.end(), b.begin(), b.end());
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  raw_cpu += First(raw.Ask("cpu"));
  bridge_cpu += First(bridge.Ask("cpu"));
  // What the bridge's side costs once the calls stop: a thread left awake
  // would show here.
  double idle_cpu = -First(bridge.Ask("cpu"));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  idle_cpu += First(bridge.Ask("cpu"));
  if (breakdown) {
    for (int round = 0; round < kRounds / 4; ++round) {
      std::vector<double> s = bridge.Ask("split " + std::to_string(kBatch));
      for (size_t i = 0; i + 1 < s.size(); i += 2) {
        hop.push_back(s[i]);
        rest.push_back(s[i + 1]);
      }
    }
    state.counters["to_ui_median_us"] = Quantile(hop, 0.5);
    state.counters["ui_to_next_median_us"] = Quantile(rest, 0.5);
  }
  // A flood lasts about half a second, some thirty ticks: a few of them
  // give the timer's p99 a meaning.
  std::vector<double> flood_rates, timer_gaps, task_timer_gaps;
  bool flood_intact = true;
  for (int i = 0; i < kFloods; ++i) {
    std::vector<double> f = bridge.Ask("flood " + std::to_string(kFlood));
    size_t k = f.size() >= 3 ? static_cast<size_t>(f[2]) : 0;
    flood_intact = flood_intact && f.size() >= 3 + k && f[1] == 1.0;
    if (f.size() < 3 + k)
      continue;
    flood_rates.push_back(f[0]);
    timer_gaps.insert(timer_gaps.end(), f.begin() + 3, f.begin() + 3 + static_cast<long>(k));
    task_timer_gaps.insert(task_timer_gaps.end(), f.begin() + 3 + static_cast<long>(k), f.end());
  }
  double raw_median = Quantile(raw_gaps, 0.5);
  double bridge_median = Quantile(bridge_gaps, 0.5);
  state.counters["raw_median_us"] = raw_median;
  state.counters["raw_p99_us"] = Quantile(raw_gaps, 0.99);
  state.counters["median_us"] = bridge_median;
  state.counters["p99_us"] = Quantile(bridge_gaps, 0.99);
  state.counters["median_vs_raw"] = raw_median > 0 ? bridge_median / raw_median : 0;
  state.counters["round_ratio_median"] = Quantile(round_ratios, 0.5);
  state.counters["calls_per_s"] = 1e6 / Mean(bridge_gaps);
  state.counters["raw_per_s"] = 1e6 / Mean(raw_gaps);
  state.counters["cpu_us_per_call"] = bridge_cpu / static_cast<double>(kBatch * kRounds);
  state.counters["raw_cpu_us_per_trip"] = raw_cpu / static_cast<double>(kBatch * kRounds);
  state.counters["idle_cpu_ms_per_s"] = idle_cpu / 1000;
  state.counters["samples"] = static_cast<double>(bridge_gaps.size());
  state.counters["flood_per_s"] = Quantile(flood_rates, 0.5);
  state.counters["flood_intact"] = flood_intact ? 1 : 0;
  state.counters["flood_timer_p99_ms"] = Quantile(timer_gaps, 0.99);
  state.counters["flood_timer_max_ms"] = Quantile(timer_gaps, 1.0);
  state.counters["flood_timer_gaps"] = static_cast<double>(timer_gaps.size());
  state.counters["flood_task_timer_p99_ms"] = Quantile(task_timer_gaps, 0.99);
  state.counters["flood_task_timer_max_ms"] = Quantile(task_timer_gaps, 1.0);
}

BENCHMARK(BridgeRoundTrip)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "--child") {
    std::string kind = argv[2];
    return ChildMain(kind, argv[3],
                     kind == "raw" ? DSKM_ECHO_PAGE_PROCESS_DIR : DSKM_PAGE_PROCESS_DIR);
  }
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--breakdown") {
      breakdown = true;
      std::copy(argv + i + 1, argv + argc, argv + i);
      --argc;
      break;
    }
  }
  // A child that dies must not take the parent with it through a pipe.
  signal(SIGPIPE, SIG_IGN);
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
