// The whole client beside a bare WebKitGTK program (shell_bench_bare) on the
// same pages of the local portal, round by round in turn (the order swapped
// every round), each program started fresh with empty browser data:
//   start -> login page loaded: from spawning the program until its login
//     page's onload marker reaches the portal (the client shows its login
//     window before that, docked to the launcher, so its window says nothing
//     about the page);
//   enter server -> game page loaded: from a click on the login page's enter
//     link until the game page's onload marker;
//   memory with the login page, once settled: RSS of the main process and PSS
//     of it and all its descendants (web and network processes).
// Times are medians over the rounds; the client's entries carry the ratios
// (of the medians, and the median of each round's ratio) and the spreads.
// Run by hand with the release build, under a display with a session bus as
// a desktop has (without one, every process of both programs asks X for an
// autolaunched bus), e.g.
//   scripts/with-x.sh picom dbus-run-session build/release/bench/shell/shell_bench [--rounds=N]
// Each round's figures go to stderr; --smaps=DIR keeps each round's smaps of
// the main process there; --client=DIR runs another build's portable folder
// (to compare two builds, run them in turn). The machine's other load shows in the
// spreads: compare the ratios, taken round by round.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/demo_portal/demo_portal.h"

// Xlib last: its macros clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultRounds = 10;
constexpr int kTimeoutMs = 30000;
constexpr int kSettleMs = 2000;

// The pages' onload markers go to hosts of their own, so that the portal's
// count for them says exactly when a page finished loading.
constexpr char kLoginMarkHost[] = "login-loaded.portal.localhost";
constexpr char kGameMarkHost[] = "game-loaded.portal.localhost";

// The enter link fills the page, so a click anywhere on it enters.
constexpr char kLoginPage[] = R"HTML(<!doctype html><html><head><meta charset="utf-8">
<title>login</title><style>
html,body{margin:0;height:100%;font:20px sans-serif}
#enter{position:fixed;left:0;top:0;right:0;bottom:0;display:flex;align-items:center;
justify-content:center;background:#2d5a7a;color:#fff;text-decoration:none}
</style></head><body>
<a id="enter" href="http://dskm.portal.localhost:PORT/wd/bench_game.html?m=game&sid=1|Bench|S1">enter</a>
<script>onload=function(){fetch('http://login-loaded.portal.localhost:PORT/loaded',{mode:'no-cors'})}</script>
</body></html>)HTML";

constexpr char kGamePage[] = R"HTML(<!doctype html><html><head><meta charset="utf-8">
<title>game</title><style>html,body{margin:0;height:100%;background:#123;color:#fff}</style>
</head><body><h1>game</h1>
<script>onload=function(){fetch('http://game-loaded.portal.localhost:PORT/loaded',{mode:'no-cors'})}</script>
</body></html>)HTML";

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Processes ------------------------------------------------------------------

long KibOf(pid_t pid, const char* file, const char* key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  const size_t n = std::strlen(key);
  while (std::getline(in, line)) {
    if (line.compare(0, n, key) == 0)
      return std::atol(line.c_str() + n);
  }
  return 0;
}

// Time on a processor of all of |pid|'s threads so far, in ms.
double CpuMs(pid_t pid) {
  double ns = 0;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator(
           fs::path("/proc") / std::to_string(pid) / "task", ec)) {
    ns += std::atof(ReadFile(task.path() / "schedstat").c_str());
  }
  return ns / 1e6;
}

// The desktop's share: the X server, window manager and compositor.
double DesktopCpuMs() {
  static const std::set<std::string> kDesktop = {"Xvfb", "openbox", "picom", "xfwm4"};
  double ms = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const pid_t p = std::atoi(entry.path().filename().c_str());
    if (p <= 0)
      continue;
    std::string comm = ReadFile(entry.path() / "comm");
    if (!comm.empty() && comm.back() == '\n')
      comm.pop_back();
    if (kDesktop.count(comm))
      ms += CpuMs(p);
  }
  return ms;
}

// Every live process below |pid|, children of children included.
std::vector<pid_t> Descendants(pid_t pid) {
  std::multimap<pid_t, pid_t> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const pid_t p = std::atoi(entry.path().filename().c_str());
    if (p <= 0)
      continue;
    const std::string stat = ReadFile(entry.path() / "stat");
    const size_t close = stat.rfind(')');
    char state = 0;
    int ppid = 0;
    if (close != std::string::npos &&
        std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && state != 'Z')
      children.emplace(ppid, p);
  }
  std::vector<pid_t> found;
  std::vector<pid_t> todo{pid};
  while (!todo.empty()) {
    const pid_t parent = todo.back();
    todo.pop_back();
    auto [from, to] = children.equal_range(parent);
    for (auto it = from; it != to; ++it) {
      found.push_back(it->second);
      todo.push_back(it->second);
    }
  }
  return found;
}

bool Alive(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// A started program in a process group of its own.
class Program {
 public:
  bool Start(const std::vector<std::string>& args) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    const int rc = posix_spawn(&pid_, argv[0], nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
      pid_ = -1;
    return rc == 0;
  }
  pid_t pid() const { return pid_; }
  bool Exited() {
    return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_ && (pid_ = -1, true);
  }
  // Ends it and everything it started, and waits until they are gone.
  void Stop() {
    if (pid_ <= 0)
      return;
    const std::vector<pid_t> below = Descendants(pid_);
    kill(-pid_, SIGKILL);
    for (pid_t p : below)
      kill(p, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    const auto end = Clock::now() + std::chrono::seconds(10);
    for (pid_t p : below) {
      while (Alive(p) && Clock::now() < end)
        Sleep(20);
    }
  }
  ~Program() { Stop(); }

 private:
  pid_t pid_ = -1;
};

// The X server, seen from outside ---------------------------------------------

// Top-level windows as they are mapped and unmapped, learnt from the server's
// events rather than by walking the tree, which would load the server while
// the programs start.
class Screen {
 public:
  struct Found {
    ::Window xid = 0;
    int x = 0, y = 0, width = 0, height = 0;
  };

  Screen() : display_(XOpenDisplay(nullptr)) {
    if (!display_)
      return;
    // Windows come and go while we look at them.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    root_ = DefaultRootWindow(display_);
    XSelectInput(display_, root_, SubstructureNotifyMask);
    XSync(display_, False);
  }
  ~Screen() {
    if (display_)
      XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  // The viewable top-level window of |pid| named |name|; xid 0 when none.
  Found Viewable(const std::string& name, pid_t pid) {
    Pump();
    Found found;
    for (::Window w : mapped_) {
      if (PidOf(w) != pid || NameOf(w) != name)
        continue;
      XWindowAttributes a;
      if (!XGetWindowAttributes(display_, w, &a) || a.map_state != IsViewable)
        continue;
      ::Window child;
      found.xid = w;
      XTranslateCoordinates(display_, w, root_, 0, 0, &found.x, &found.y, &child);
      found.width = a.width;
      found.height = a.height;
      break;
    }
    return found;
  }

  // A click at (x, y); returns when the button is up.
  Clock::time_point Click(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XSync(display_, False);
    Sleep(120);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XSync(display_, False);
    Sleep(60);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
    return Clock::now();
  }

  // Forgets windows gone with a program.
  void Forget() {
    Pump();
    mapped_.clear();
    pids_.clear();
  }

  // Reads the events so far; often enough that no window is mapped before
  // its own events are asked for.
  void Pump() {
    while (XPending(display_)) {
      XEvent e;
      XNextEvent(display_, &e);
      switch (e.type) {
        case CreateNotify:
          // Its own map events too: under a window manager it is mapped
          // inside a frame, no longer a child of the root.
          if (e.xcreatewindow.parent == root_) {
            const ::Window w = e.xcreatewindow.window;
            XSelectInput(display_, w, StructureNotifyMask);
            XWindowAttributes a;
            if (XGetWindowAttributes(display_, w, &a) && a.map_state != IsUnmapped)
              mapped_.insert(w);
          }
          break;
        case MapNotify:
          mapped_.insert(e.xmap.window);
          break;
        case UnmapNotify:
          mapped_.erase(e.xunmap.window);
          break;
        case DestroyNotify:
          mapped_.erase(e.xdestroywindow.window);
          pids_.erase(e.xdestroywindow.window);
          break;
        default:
          break;
      }
    }
  }

 private:

  std::string NameOf(::Window w) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(display_, w, XInternAtom(display_, "_NET_WM_NAME", False), 0, 1024,
                           False, XInternAtom(display_, "UTF8_STRING", False), &type, &format,
                           &count, &after, &data) == Success &&
        data) {
      name.assign(reinterpret_cast<char*>(data), count);
      XFree(data);
    }
    return name;
  }

  // A window's process is set before it is mapped and never changes.
  pid_t PidOf(::Window w) {
    auto it = pids_.find(w);
    if (it != pids_.end())
      return it->second;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(display_, w, XInternAtom(display_, "_NET_WM_PID", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data) {
      if (count == 1)
        pid = static_cast<pid_t>(*reinterpret_cast<long*>(data));
      XFree(data);
    }
    pids_[w] = pid;
    return pid;
  }

  Display* display_;
  ::Window root_ = 0;
  std::set<::Window> mapped_;
  std::map<::Window, pid_t> pids_;
};

// One round of one program ------------------------------------------------------

struct Sample {
  double start_ms = 0;
  double enter_ms = 0;
  double rss_kib = 0;
  double pss_kib = 0;
  double uss_kib = 0;  // Pages of the program's processes alone: steadier than PSS.
  // Processor time from the start until the login page loaded: the program's
  // processes, and the desktop's (X server, window manager, compositor).
  double program_cpu_ms = 0;
  double desktop_cpu_ms = 0;
  int processes = 0;
};

enum Kind { kBare = 0, kClient = 1 };
const char* const kKindNames[] = {"bare", "client"};
// --smaps=DIR: each round's main-process smaps go there, to compare mappings.
std::string smaps_dir;
std::string client_source = DSKM_CLIENT_DIR;

class Bench {
 public:
  bool Prepare(std::string* error) {
    if (!screen_.ok()) {
      *error = "no X server (run under scripts/with-x.sh)";
      return false;
    }
    char tmpl[] = "/tmp/dskm_shell_bench_XXXXXX";
    if (!mkdtemp(tmpl)) {
      *error = "no temporary folder";
      return false;
    }
    work_ = tmpl;
    const fs::path site = work_ / "site";
    fs::copy(fs::path(DSKM_SOURCE_DIR) / "tools/demo_portal/site", site,
             fs::copy_options::recursive);
    if (!portal_.Start(0, site.string(), error))
      return false;
    const std::string port = std::to_string(portal_.port());
    WriteFile(site / "www.portal.localhost/game/s/wdAccess/index.html",
              Replaced(kLoginPage, "PORT", port));
    WriteFile(site / "dskm.portal.localhost/wd/bench_game.html", Replaced(kGamePage, "PORT", port));

    client_dir_ = work_ / "duskmere";
    fs::copy(client_source, client_dir_, fs::copy_options::recursive);
    fs::remove_all(client_dir_ / "cef_temp");
    WriteFile(client_dir_ / "config.ini",
              "[dskm]\nuid=bench\nfilename=s1_bench\n[portal]\n"
              "portal_host=www.portal.localhost:" + port +
                  "\npayment_host=pay.portal.localhost:" + port +
                  "\ngame_host=dskm.portal.localhost:" + port + "\n");
    // What the client builds from its config.ini; the bare program gets it whole.
    login_url_ = "http://www.portal.localhost:" + port +
                 "/game/s/wdAccess/?name=dskm&uid=bench&suid=s1_bench";
    return true;
  }

  ~Bench() {
    portal_.Stop();
    if (!work_.empty())
      fs::remove_all(work_);
  }

  bool Run(Kind kind, Sample* out, std::string* error) {
    const fs::path data = kind == kClient ? client_dir_ / "cef_temp" : work_ / "bare_data";
    fs::remove_all(data);
    screen_.Forget();
    const std::string window_name = kind == kClient ? "Game_login" : "bare";
    std::vector<std::string> args;
    if (kind == kClient)
      args = {(client_dir_ / "duskmere").string()};
    else
      args = {DSKM_BARE_PROGRAM, login_url_, data.string()};

    Program program;
    const int login_marks = portal_.RequestCount(kLoginMarkHost);
    const double desktop_before = DesktopCpuMs();
    const auto start = Clock::now();
    if (!program.Start(args)) {
      *error = "cannot start " + args[0];
      return false;
    }
    Clock::time_point marker{};
    if (!Until(program, [&] {
          if (portal_.RequestCount(kLoginMarkHost) > login_marks)
            marker = Clock::now();
          return marker != Clock::time_point{};
        })) {
      *error = std::string(kKindNames[kind]) + ": the login page did not load";
      return false;
    }
    out->start_ms = Ms(start, marker);
    out->desktop_cpu_ms = DesktopCpuMs() - desktop_before;
    out->program_cpu_ms = CpuMs(program.pid());
    for (pid_t p : Descendants(program.pid()))
      out->program_cpu_ms += CpuMs(p);

    for (const auto end = Clock::now() + std::chrono::milliseconds(kSettleMs); Clock::now() < end;
         Sleep(20))
      screen_.Pump();
    out->rss_kib = static_cast<double>(KibOf(program.pid(), "status", "VmRSS:"));
    if (!smaps_dir.empty()) {
      // Read, not copied: /proc reports its files as empty.
      std::ifstream in("/proc/" + std::to_string(program.pid()) + "/smaps");
      std::ofstream(fs::path(smaps_dir) / (std::string(kKindNames[kind]) + "-" +
                                           std::to_string(++smaps_taken_) + ".smaps"))
          << in.rdbuf();
    }
    std::vector<pid_t> all = Descendants(program.pid());
    all.push_back(program.pid());
    out->processes = static_cast<int>(all.size());
    for (pid_t p : all) {
      out->pss_kib += static_cast<double>(KibOf(p, "smaps_rollup", "Pss:"));
      out->uss_kib += static_cast<double>(KibOf(p, "smaps_rollup", "Private_Clean:") +
                                          KibOf(p, "smaps_rollup", "Private_Dirty:"));
    }

    // Where the page is now, after docking and placement.
    const Screen::Found window = screen_.Viewable(window_name, program.pid());
    if (!window.xid) {
      *error = std::string(kKindNames[kind]) + ": the login window went away";
      return false;
    }
    const int game_marks = portal_.RequestCount(kGameMarkHost);
    const auto click = screen_.Click(window.x + window.width / 2, window.y + window.height / 2);
    Clock::time_point game{};
    if (!Until(program, [&] {
          if (portal_.RequestCount(kGameMarkHost) > game_marks)
            game = Clock::now();
          return game != Clock::time_point{};
        })) {
      *error = std::string(kKindNames[kind]) + ": the game page did not load";
      return false;
    }
    out->enter_ms = Ms(click, game);
    program.Stop();
    fs::remove_all(data);
    return true;
  }

 private:
  // Polls |done| until it holds, the program ends or the time is up.
  bool Until(Program& program, const std::function<bool()>& done) {
    const auto end = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (!done()) {
      screen_.Pump();
      if (Clock::now() > end || program.Exited())
        return false;
      Sleep(2);
    }
    return true;
  }

  Screen screen_;
  demo_portal::DemoPortal portal_;
  fs::path work_, client_dir_;
  std::string login_url_;
  int smaps_taken_ = 0;
};

// The rounds, run once for all the benchmarks -----------------------------------

int rounds = kDefaultRounds;

struct Results {
  std::vector<Sample> samples[2];
  std::string error;
};

const Results& AllRounds() {
  static const Results results = [] {
    Results r;
    Bench bench;
    if (!bench.Prepare(&r.error))
      return r;
    // A first round of each, not counted, brings the programs' files into the cache.
    for (int round = -1; round < rounds; ++round) {
      const Kind order[2] = {round % 2 ? kClient : kBare, round % 2 ? kBare : kClient};
      for (Kind kind : order) {
        Sample s;
        if (!bench.Run(kind, &s, &r.error))
          return r;
        std::fprintf(stderr,
                     "round %d %-6s start->login %7.1f ms  enter->game %7.1f ms  "
                     "rss %6.1f MiB  pss %6.1f MiB  uss %6.1f MiB (%d processes)  "
                     "cpu to login: program %5.0f ms desktop %5.0f ms\n",
                     round, kKindNames[kind], s.start_ms, s.enter_ms,
                     s.rss_kib / 1024, s.pss_kib / 1024, s.uss_kib / 1024, s.processes,
                     s.program_cpu_ms, s.desktop_cpu_ms);
        if (round >= 0)
          r.samples[kind].push_back(s);
      }
    }
    return r;
  }();
  return results;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::vector<double> Values(Kind kind, double Sample::*field) {
  std::vector<double> v;
  for (const Sample& s : AllRounds().samples[kind])
    v.push_back(s.*field);
  return v;
}

// Median absolute deviation, in percent of the median.
double SpreadPct(const std::vector<double>& v) {
  const double m = Median(v);
  std::vector<double> deviations;
  for (double x : v)
    deviations.push_back(std::abs(x - m));
  return m > 0 ? 100 * Median(deviations) / m : 0;
}

bool Failed(benchmark::State& state) {
  const Results& r = AllRounds();
  if (r.error.empty() && !r.samples[kBare].empty())
    return false;
  state.SkipWithError(r.error.empty() ? "no rounds" : r.error.c_str());
  return true;
}

void Time(benchmark::State& state, Kind kind, double Sample::*field) {
  if (Failed(state))
    return;
  const std::vector<double> mine = Values(kind, field);
  const double median = Median(mine);
  for (auto _ : state)
    state.SetIterationTime(median / 1000);
  state.counters["spread_pct"] = SpreadPct(mine);
  state.counters["min_ms"] = *std::min_element(mine.begin(), mine.end());
  state.counters["max_ms"] = *std::max_element(mine.begin(), mine.end());
  if (kind == kBare)
    return;
  const std::vector<double> bare = Values(kBare, field);
  std::vector<double> paired;
  for (size_t i = 0; i < mine.size(); ++i)
    paired.push_back(mine[i] / bare[i]);
  state.counters["ratio"] = median / Median(bare);
  state.counters["round_ratio"] = Median(paired);
  // The least disturbed round of each: what the machine's load hides least.
  state.counters["min_ratio"] = *std::min_element(mine.begin(), mine.end()) /
                                *std::min_element(bare.begin(), bare.end());
}

void StartToLoginLoaded(benchmark::State& state, Kind kind) {
  Time(state, kind, &Sample::start_ms);
  if (!AllRounds().samples[kind].empty()) {
    state.counters["program_cpu_ms"] = Median(Values(kind, &Sample::program_cpu_ms));
    state.counters["desktop_cpu_ms"] = Median(Values(kind, &Sample::desktop_cpu_ms));
  }
}
void EnterToGameLoaded(benchmark::State& state, Kind kind) {
  Time(state, kind, &Sample::enter_ms);
}

void MemoryWithLogin(benchmark::State& state, Kind kind) {
  if (Failed(state))
    return;
  for (auto _ : state)
    state.SetIterationTime(0);
  const struct {
    const char* name;
    double Sample::*field;
  } figures[] = {{"rss", &Sample::rss_kib}, {"pss", &Sample::pss_kib}, {"uss", &Sample::uss_kib}};
  for (const auto& f : figures) {
    const double mine = Median(Values(kind, f.field)) / 1024;
    state.counters[std::string(f.name) + "_MiB"] = mine;
    if (kind == kClient) {
      state.counters[std::string(f.name) + "_over_bare_MiB"] =
          mine - Median(Values(kBare, f.field)) / 1024;
    }
  }
}

#define DSKM_SHELL_BENCH(name)                                                            \
  BENCHMARK_CAPTURE(name, bare, kBare)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(name, client, kClient)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond)

DSKM_SHELL_BENCH(StartToLoginLoaded);
DSKM_SHELL_BENCH(EnterToGameLoaded);
DSKM_SHELL_BENCH(MemoryWithLogin);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rounds=", 9) == 0)
      rounds = std::max(1, std::atoi(argv[i] + 9));
    else if (std::strncmp(argv[i], "--smaps=", 8) == 0)
      smaps_dir = argv[i] + 8;
    else if (std::strncmp(argv[i], "--client=", 9) == 0)
      client_source = argv[i] + 9;
    else
      rest.push_back(argv[i]);
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
