// The browser layer beside a bare WebKitGTK program doing the same work:
//   start to first page: from cef_initialize (bare: gtk_init) to the load end
//     of a page of the local portal, each in a fresh process;
//   memory: RSS of the program and PSS of it and its page processes, once the
//     page is loaded;
//   process messages: page -> browser process -> page round trips per second.
// Each measurement runs in a child process of its own (the toolkit starts once
// per process); the child prints its figures on one line. Needs a display.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <thread>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "browser/runtime/cef_app.h"
#include "browser/runtime/runtime_strings.h"
#include "platform/backend.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "tools/demo_portal/demo_portal.h"

// Passed to posix_spawn in Child, so each child runs with the parent's environment, display
// settings included.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// Trips per "msgs" run on both sides; the page script is started with this count and its end is
// seen as the title "done 2000". RoundTrips divides it by the run's time: 2000 trips in 400 ms
// give 5000 per second.
constexpr int kRoundTrips = 2000;

// Milliseconds from a to b, positive when b is the later point.
double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

long StatusKb(pid_t pid, const char* key, const char* file) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0)
      return std::atol(line.c_str() + std::strlen(key));
  }
  return 0;
}

// Every thread's children: the engine starts page processes from its own.
std::vector<pid_t> Children() {
  std::vector<pid_t> out;
  // Each thread has its own children file listing the processes it started, so reading only the
  // main thread's would miss page processes launched from the engine's threads.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream in(task.path() / "children");
    pid_t pid;
    while (in >> pid)
      out.push_back(pid);
  }
  return out;
}

// "rss_kb pss_kb": this process's RSS; PSS of it and its page processes.
std::string Memory() {
  // PSS splits shared pages among the processes using them, so summing it over the program and its
  // page processes counts each shared page once.
  long pss = StatusKb(getpid(), "Pss:", "smaps_rollup");
  for (pid_t child : Children()) {
    std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
    std::string name;
    std::getline(comm, name);
    // Only children whose name contains this text count; Linux cuts a process name to 15
    // characters, so the text stops short of a full name. Other children are left out of the sum.
    if (name.find("WebProces") != std::string::npos)
      pss += StatusKb(child, "Pss:", "smaps_rollup");
  }
  // Answers "rss pss" in kB: RSS of this process alone, PSS summed as above.
  return std::to_string(StatusKb(getpid(), "VmRSS:", "status")) + " " + std::to_string(pss);
}

void Settle() {
  // Pumps the default GLib context for 500 ms without blocking, sleeping 5 ms whenever nothing was
  // pending, so the bare side's memory is read after its page process has settled, as OursChild
  // sleeps before reading.
  auto end = Clock::now() + std::chrono::milliseconds(500);
  while (Clock::now() < end)
    g_main_context_iteration(nullptr, FALSE) || (g_usleep(5000), true);
}

// Bare ------------------------------------------------------------------------

struct Bare {
  // Quit by the load and title handlers below, each of which gets a pointer to this struct as user
  // data.
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  Clock::time_point loaded;
  std::string want_title;
};

// Mode "start" prints "ms rss pss" once the page has loaded; any other mode runs kRoundTrips echo
// trips and prints their time in ms.
int BareChild(const std::string& mode, const std::string& url, const std::string& ext_dir) {
  Bare bare;
  // Taken before gtk_init, so toolkit start-up is part of the time to first page.
  auto start = Clock::now();
  gtk_init(nullptr, nullptr);
  // Stores its data in a fresh folder, as the layer's browsers do.
  char tmpl[] = "/tmp/dskm_bench_bare_XXXXXX";
  // mkdtemp replaces the X's with a name of its own, so every run starts with empty data and cache
  // folders.
  std::string dir = mkdtemp(tmpl);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", (dir + "/data").c_str(), "base-cache-directory",
      (dir + "/cache").c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  // Web extensions are loaded only for message runs, so the start measurement carries none.
  if (mode == "msgs")
    webkit_web_context_set_web_extensions_directory(context, ext_dir.c_str());
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_window_resize(GTK_WINDOW(window), 400, 300);
  gtk_widget_show_all(window);
  // The unary plus turns each captureless lambda into a plain function pointer, which G_CALLBACK
  // needs; the last argument is the user data passed to it.
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, Bare* b) {
                     if (e == WEBKIT_LOAD_FINISHED) {
                       b->loaded = Clock::now();
                       g_main_loop_quit(b->loop);
                     }
                   }), &bare);
  webkit_web_view_load_uri(view, url.c_str());
  g_main_loop_run(bare.loop);
  std::string rm = "rm -rf '" + dir + "'";
  if (mode == "start") {
    Settle();
    std::printf("%f %s\n", Ms(start, bare.loaded), Memory().c_str());
    (void)std::system(rm.c_str());
    return 0;
  }
  // Connected only after the load, so message runs alone echo. Each message's parameters go back
  // to the page as "Pong"; returning TRUE marks the message as handled.
  g_signal_connect(view, "user-message-received",
                   G_CALLBACK(+[](WebKitWebView* v, WebKitUserMessage* m, gpointer) {
                     GVariant* params = webkit_user_message_get_parameters(m);
                     WebKitUserMessage* pong = webkit_user_message_new("Pong", params);
                     webkit_web_view_send_message_to_page(v, pong, nullptr, nullptr, nullptr);
                     return TRUE;
                   }), nullptr);
  bare.want_title = "done " + std::to_string(kRoundTrips);
  // The run ends when the page sets the title "done 2000"; other titles are ignored.
  g_signal_connect(view, "notify::title", G_CALLBACK(+[](GObject* v, GParamSpec*, Bare* b) {
                     const char* t = webkit_web_view_get_title(WEBKIT_WEB_VIEW(v));
                     if (t && b->want_title == t)
                       g_main_loop_quit(b->loop);
                   }), &bare);
  std::string code = "RawTest.run(" + std::to_string(kRoundTrips) + ")";
  // The time spans all trips plus the title notice that ends them.
  auto t0 = Clock::now();
  webkit_web_view_evaluate_javascript(view, code.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
  g_main_loop_run(bare.loop);
  std::printf("%f\n", Ms(t0, Clock::now()));
  (void)std::system(rm.c_str());
  return 0;
}

// Ours ------------------------------------------------------------------------

class Client : public CefRefCounted<CefClient>, public CefLifeSpanHandler, public CefLoadHandler,
               public CefDisplayHandler {
 public:
  void AddRef() const override { CefRefCounted<CefClient>::AddRef(); }
  bool Release() const override { return CefRefCounted<CefClient>::Release(); }
  bool HasOneRef() const override { return CefRefCounted<CefClient>::HasOneRef(); }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  // Stored without the lock; OursChild reads it only after done_load is set.
  void OnAfterCreated(CefRefPtr<CefBrowser> b) override { browser = b; }
  void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int) override {
    Signal([&] { loaded = Clock::now(); done_load = true; });
  }
  void OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) override {
    if (title == L"done " + std::to_wstring(kRoundTrips))
      Signal([&] { done_run = true; });
  }
  // Every process message is answered as "Pong", whatever its name, with its int and string
  // arguments copied.
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, CefProcessId,
                                CefRefPtr<CefProcessMessage> message) override {
    CefRefPtr<CefProcessMessage> pong = CefProcessMessage::Create(L"Pong");
    pong->GetArgumentList()->SetInt(0, message->GetArgumentList()->GetInt(0));
    pong->GetArgumentList()->SetString(1, message->GetArgumentList()->GetString(1));
    frame->SendProcessMessage(PID_RENDERER, pong);
    return true;
  }
  template <typename F>
  void Signal(F f) {
    std::lock_guard lock(mutex);
    f();
    cv.notify_all();
  }
  // Blocks without a time limit until the given member flag turns true.
  void Wait(bool& flag) {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return flag; });
  }
  CefRefPtr<CefBrowser> browser;
  std::mutex mutex;
  std::condition_variable cv;
  bool done_load = false, done_run = false;
  Clock::time_point loaded;
};

int OursChild(const std::string& mode, const std::string& url, const std::string& runtime_dir) {
  platform::InitializeBackend(platform::Backend::kX11);
  platform::WNDCLASSEXW wc{};
  wc.lpfnWndProc = platform::DefWindowProcW;
  wc.lpszClassName = L"BenchHost";
  platform::RegisterClassExW(&wc);
  platform::HWND host = platform::CreateWindowExW(0, L"BenchHost", L"bench", platform::WS_POPUP, 0,
                                                  0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  platform::ShowWindow(host, platform::SW_SHOWNORMAL);
  char tmpl[] = "/tmp/dskm_bench_XXXXXX";
  std::string dir = mkdtemp(tmpl);
  CefSettings settings;
  settings.no_sandbox = 1;
  settings.multi_threaded_message_loop = 1;
  settings.cache_path = cef_runtime::FromUtf8(dir + "/CefLocalStorage");
  settings.runtime_dir = cef_runtime::FromUtf8(runtime_dir);
  CefRefPtr<Client> client = new Client();
  // Taken just before cef_initialize; window creation and settings lie outside the measured span.
  auto start = Clock::now();
  if (!cef_initialize(CefMainArgs(), settings, nullptr, nullptr))
    return 1;
  CefWindowInfo info;
  info.SetAsChild(platform::GetNativeWindowId(host), CefRect{0, 0, 400, 300});
  cef_browser_host_create_browser(info, client.get(), cef_runtime::FromUtf8(url), {});
  client->Wait(client->done_load);
  if (mode == "start") {
    // With the multi-threaded message loop the runtime runs on its own threads, so a plain sleep
    // lets the page processes settle here.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::printf("%f %s\n", Ms(start, client->loaded), Memory().c_str());
  } else {
    auto t0 = Clock::now();
    client->browser->GetMainFrame()->ExecuteJavaScript(
        L"DskmTest.run(" + std::to_wstring(kRoundTrips) + L")", L"", 1);
    client->Wait(client->done_run);
    std::printf("%f\n", Ms(t0, Clock::now()));
  }
  // Pushes the figures into the pipe before shutdown begins.
  std::fflush(stdout);
  cef_shutdown();
  std::string rm = "rm -rf '" + dir + "'";
  (void)std::system(rm.c_str());
  return 0;
}

// Parent ----------------------------------------------------------------------

demo_portal::DemoPortal* portal = nullptr;
// Path of this executable from /proc/self/exe; each child is spawned from it.
std::string self_path;

std::string PageUrl(const char* page) {
  return "http://www.portal.localhost:" + std::to_string(portal->port()) + page;
}

// Runs this program as a child with `args`; its output's numbers.
std::vector<double> Child(const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0)
    return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout becomes the pipe's write end, and its copy of the read end is closed.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv{self_path.data()};
  std::vector<std::string> copy = args;
  for (auto& a : copy)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawn(&pid, self_path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write end; otherwise read would never see end of file, even after the
  // child exits.
  close(fds[1]);
  std::string out;
  char buf[256];
  ssize_t n;
  // Reads until the child closes its output; a failed spawn skips reading and waiting and returns
  // no values.
  while (rc == 0 && (n = read(fds[0], buf, sizeof(buf))) > 0)
    out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  if (rc == 0)
    waitpid(pid, nullptr, 0);
  // Whitespace-separated numbers: "812.5 250000 310000" gives three values. Parsing stops at the
  // first token that is not a number.
  std::istringstream in(out);
  std::vector<double> values;
  double v;
  while (in >> v)
    values.push_back(v);
  return values;
}

// Each iteration is a fresh process. Its own load time becomes the iteration time in seconds,
// while RSS and PSS keep only the last iteration's values, turned from kB into MiB: 307200 kB
// shows as 300.
void StartToFirstPage(benchmark::State& state, const char* kind) {
  double rss = 0, pss = 0;
  for (auto _ : state) {
    auto v = Child({"--child", kind, "start", PageUrl("/index.html")});
    if (v.size() < 3) {
      state.SkipWithError("child failed");
      return;
    }
    state.SetIterationTime(v[0] / 1000.0);
    rss = v[1];
    pss = v[2];
  }
  state.counters["rss_MiB"] = rss / 1024.0;
  state.counters["pss_MiB"] = pss / 1024.0;
}

void RoundTrips(benchmark::State& state, const char* kind) {
  for (auto _ : state) {
    auto v = Child({"--child", kind, "msgs", PageUrl("/bridge.html")});
    if (v.empty()) {
      state.SkipWithError("child failed");
      return;
    }
    state.SetIterationTime(v[0] / 1000.0);
    // Overwritten each iteration, so the last run's rate is the one reported.
    state.counters["round_trips_per_s"] = kRoundTrips / (v[0] / 1000.0);
  }
}

// Manual time: eight fresh processes per start variant, three per message variant.
BENCHMARK_CAPTURE(StartToFirstPage, bare, "bare")->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartToFirstPage, ours, "ours")->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RoundTrips, bare, "bare")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RoundTrips, ours, "ours")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // A child gets kind, mode and URL; anything else runs the parent.
  if (argc >= 5 && std::string(argv[1]) == "--child") {
    std::string kind = argv[2], mode = argv[3], url = argv[4];
    if (kind == "bare")
      return BareChild(mode, url, DSKM_RAW_EXTENSION_DIR);
    return OursChild(mode, url, mode == "msgs" ? DSKM_ECHO_PAGE_PROCESS_DIR : DSKM_PAGE_PROCESS_DIR);
  }
  char buffer[4096];
  // readlink does not end the name with a NUL, so only the n bytes it returns are taken; a failure
  // leaves the path empty.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  self_path.assign(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  portal = new demo_portal::DemoPortal();
  std::string error;
  // PageUrl later reads the port the portal reports, so it must be running before any benchmark
  // starts.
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
