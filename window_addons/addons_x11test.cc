// The shadow and toast windows on a real X server, bare and under composited
// desktops: what the screen shows around the owner, and that a burst of
// toasts leaves no memory or windows behind.
#include <spawn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/message_queue.h"
#include "platform/test_pump.h"
#include "platform/utf8.h"
#include "platform/window.h"
#include "ui_foundation/shared_resources.h"
#include "window_addons/shadow_wnd.h"
#include "window_addons/toast.h"

extern char** environ;

namespace nim_comp {
namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

// A sanitizer keeps freed memory in quarantine and slows everything down:
// sizes and pace mean nothing there (it reports leaks itself at exit).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr uint32_t kBackdrop = 0xB4C8DC;  // A light blue-grey, 0x00RRGGBB.

class ShadowedForm : public ShadowWndBase {
 public:
  std::wstring WindowClassName() const override { return L"DskmShadowedX11"; }
  std::wstring SkinFolder() override { return L"shadow"; }
  std::wstring SkinFile() override { return L"owner_demo.xml"; }
};

using platform::testpump::Pump;
using platform::testpump::WaitFor;

// A file of this process's own: the test runs in every desktop mode at once.
std::string ScratchFile(const std::string& extension) {
  return testing::TempDir() + "addons_x11test." + std::to_string(getpid()) + "." + extension;
}

// Runs a program (no shell), its output to |out| when given, while our queue
// keeps being pumped.
bool RunProgram(const std::vector<std::string>& args, const std::string& out = "") {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!out.empty())
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000);
  return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The screen's pixels in |r| as 0x00RRGGBB.
std::vector<uint32_t> Screen(const RECT& r) {
  const std::string file = ScratchFile("rgb");
  const std::string geometry = std::to_string(r.right - r.left) + "x" +
                               std::to_string(r.bottom - r.top) + "+" + std::to_string(r.left) +
                               "+" + std::to_string(r.top);
  std::vector<uint32_t> out;
  const bool ran = RunProgram({"import", "-silent", "-window", "root", "-crop", geometry,
                               "-depth", "8", "rgb:" + file});
  FILE* f = ran ? std::fopen(file.c_str(), "rb") : nullptr;
  if (f) {
    unsigned char px[3];
    while (std::fread(px, 1, 3, f) == 3) out.push_back(px[0] << 16 | px[1] << 8 | px[2]);
    std::fclose(f);
  }
  std::remove(file.c_str());
  return out;
}

uint32_t ScreenAt(int x, int y) {
  const std::vector<uint32_t> p = Screen(RECT{x, y, x + 1, y + 1});
  return p.empty() ? 0xFFFFFFFF : p[0];
}

int Channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// An opaque window of one colour under everything, so that the shadow has
// something to fall on that is not black.
LRESULT BackdropProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PAINT) {
    RECT r;
    GetClientRect(hwnd, &r);
    std::vector<uint32_t> px(static_cast<size_t>(r.right) * r.bottom, 0xFF000000u | kBackdrop);
    PresentSurface(hwnd, reinterpret_cast<const uint8_t*>(px.data()), r.right, r.bottom,
                   r.right * 4, nullptr, 255);
    ValidateRect(hwnd, nullptr);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

long RssKb() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  long pages = 0, resident = 0;
  if (f) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Reads a program's output into lines; none when it failed.
std::vector<std::string> OutputOf(const std::vector<std::string>& args) {
  const std::string file = ScratchFile("out");
  std::vector<std::string> lines;
  const bool ran = RunProgram(args, file);
  FILE* f = ran ? std::fopen(file.c_str(), "r") : nullptr;
  if (f) {
    char buffer[1024];
    while (std::fgets(buffer, sizeof(buffer), f)) lines.emplace_back(buffer);
    std::fclose(f);
  }
  std::remove(file.c_str());
  return lines;
}

// Windows on the server (ours and the desktop's), counted from outside.
int ServerWindows() {
  const std::vector<std::string> tree = OutputOf({"xwininfo", "-root", "-tree"});
  return tree.empty() ? -1 : static_cast<int>(tree.size());
}

std::string Hex(uint64_t id) {
  char text[32];
  std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(id));
  return text;
}

// The child of the root holding a window (its frame under a window manager),
// and the root's children bottom first, as the server stacks them. xwininfo
// gives up when a window goes while it looks: 0 and nothing then.
uint64_t TopLevel(uint64_t id) {
  for (int depth = 0; depth < 8; ++depth) {
    unsigned long long root = 0, parent = 0;
    for (const std::string& line : OutputOf({"xwininfo", "-children", "-id", Hex(id)})) {
      std::sscanf(line.c_str(), " Root window id: %llx", &root);
      std::sscanf(line.c_str(), " Parent window id: %llx", &parent);
    }
    if (!root) return 0;
    if (parent == root) return id;
    id = parent;
  }
  return 0;
}
std::vector<uint64_t> Stacking() {
  std::vector<uint64_t> ids;
  bool listing = false;
  for (const std::string& line : OutputOf({"xwininfo", "-root", "-children"})) {
    unsigned long long id;
    if (line.find("child") != std::string::npos) listing = true;
    else if (listing && std::sscanf(line.c_str(), " 0x%llx", &id) == 1) ids.push_back(id);
  }
  std::reverse(ids.begin(), ids.end());  // Listed topmost first.
  return ids;
}
int StackIndex(const std::vector<uint64_t>& stacking, uint64_t id) {
  auto it = std::find(stacking.begin(), stacking.end(), id);
  return it == stacking.end() ? -1 : static_cast<int>(it - stacking.begin());
}

// Whether `below` lies right below the frame of `above` on the server; none
// while the server's tree changes too fast to tell.
std::optional<bool> RightBelow(HWND below, HWND above, std::string* where) {
  const uint64_t top = TopLevel(GetNativeWindowId(above));
  const std::vector<uint64_t> stacking = Stacking();
  const int lower = StackIndex(stacking, GetNativeWindowId(below));
  const int upper = StackIndex(stacking, top);
  *where = std::to_string(lower) + " below " + std::to_string(upper);
  if (lower < 0 || upper < 0) return std::nullopt;
  return lower == upper - 1;
}

// Our connection's resources on the server as xrestop counts them (windows,
// GCs, pixmaps, pictures, the others, pixmap bytes), by the client that holds
// `window`; empty when xrestop is missing.
std::map<std::string, long> ServerResources(uint64_t window) {
  std::map<std::string, long> out;
  unsigned long long base = 0, mask = 0;
  bool ours = false;
  for (const std::string& line : OutputOf({"xrestop", "-b", "-m", "1"})) {
    if (line.find("( PID:") != std::string::npos) {
      ours = false;
      base = mask = 0;
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    std::string value = line.substr(colon + 1);
    value.erase(std::remove(value.begin(), value.end(), '~'), value.end());
    if (name == "res_base") {
      base = std::strtoull(value.c_str(), nullptr, 16);
    } else if (name == "res_mask") {
      mask = std::strtoull(value.c_str(), nullptr, 16);
      ours = mask && (window & ~mask) == base;
    } else if (ours) {
      out[name] = std::strtol(value.c_str(), nullptr, 10);
    }
  }
  return out;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class AddonsX11Test : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    setvbuf(stdout, nullptr, _IONBF, 0);
    ASSERT_TRUE(InitializeBackend(Backend::kX11)) << "no X server";
  }
  void SetUp() override {
    const char* m = std::getenv("DSKM_X11_MODE");
    mode_ = m ? m : "bare";
    ui::SharedResources::Initialize(Utf8ToWide(DSKM_SOURCE_DIR) + L"/resources/", nullptr,
                                    L"themes/sample", L"lang/none");
    WNDCLASSEXW wc;
    wc.lpfnWndProc = BackdropProc;
    wc.lpszClassName = L"DskmAddonsBackdrop";
    RegisterClassExW(&wc);
    backdrop_ = CreateWindowExW(0, L"DskmAddonsBackdrop", L"backdrop", WS_POPUP, 0, 0, 900, 700,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(backdrop_, nullptr);
    ShowWindow(backdrop_, SW_SHOWNOACTIVATE);
    form_ = new ShadowedForm();
    hwnd_ = form_->Create(nullptr, L"owner", WS_POPUP, 0, true, RECT{});
    ASSERT_NE(hwnd_, nullptr);
    SetWindowPos(hwnd_, nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    form_->Show(true, true);
    ASSERT_TRUE(WaitFor([&] { return form_->PresentCount() > 0 && form_->WindowAlpha() == 255; }));
    WaitFor([] { return false; }, 500);
  }
  void TearDown() override {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    if (backdrop_) DestroyWindow(backdrop_);
    Pump();
    ui::SharedResources::ReleaseAll();
  }

  std::string mode_;
  HWND backdrop_ = nullptr;
  ShadowedForm* form_ = nullptr;
  HWND hwnd_ = nullptr;
};

TEST_F(AddonsX11Test, ShadowAroundTheOwnerAndAToastOverIt) {
  const RECT owner = form_->GetWindowRect();
  const HWND shadow = form_->shadow() ? form_->shadow()->GetHWND() : nullptr;
  ASSERT_NE(shadow, nullptr);
  const bool composited = IsCompositionActive() != 0;
  EXPECT_EQ(composited, mode_ != "bare") << mode_;
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(shadow) == (composited ? 1 : 0); }));

  if (composited) {
    // Right behind its owner on the server, also after the owner was hidden
    // and shown again (showing alone would put the shadow on top).
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      if (round) {
        ShowWindow(hwnd_, SW_HIDE);
        ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(shadow); }));
        ShowWindow(hwnd_, SW_SHOWNORMAL);
      }
      // The window manager frames the owner anew each time it maps it.
      std::string where;
      EXPECT_TRUE(WaitFor([&] { return RightBelow(shadow, hwnd_, &where) == true; })) << where;
      WaitFor([] { return false; }, 300);
      std::optional<bool> still;
      WaitFor([&] { return (still = RightBelow(shadow, hwnd_, &where)).has_value(); });
      EXPECT_EQ(still, true) << where;
    }
  }

  HWND toast = Toast::Open(L"The server will restart in five minutes.", hwnd_);
  ASSERT_NE(toast, nullptr);
  // A window manager may place the toast itself as it maps it; the toast goes
  // back over its owner on its own.
  RECT t{};
  const auto centre_gap = [&] {
    const RECT o = form_->GetWindowRect();
    GetWindowRect(toast, &t);
    return std::abs((t.left + t.right) / 2 - (o.left + o.right) / 2);
  };
  EXPECT_TRUE(WaitFor([&] { return centre_gap() <= 1; })) << centre_gap();
  WaitFor([] { return false; }, 800);
  const std::string shot = testing::TempDir() + "addons_" + mode_ + ".png";
  RunProgram({"import", "-silent", "-window", "root", "-crop", "900x700+0+0", shot});
  std::printf("screenshot: %s\n", shot.c_str());

  // Just outside the owner's left edge, half-way down: a soft shadow over the
  // backdrop where a compositor blends it; the plain backdrop where none does.
  // Never a dark band.
  const int y = (owner.top + owner.bottom) / 2;
  const uint32_t near_edge = ScreenAt(owner.left - 2, y);
  const uint32_t far_out = ScreenAt(owner.left - 40, y);
  EXPECT_EQ(far_out, kBackdrop);
  for (int shift : {0, 8, 16}) {
    const int band = Channel(near_edge, shift), bg = Channel(kBackdrop, shift);
    if (composited) {
      EXPECT_LT(band, bg - 8) << std::hex << near_edge;
      EXPECT_GT(band, bg / 3) << std::hex << near_edge;
    } else {
      EXPECT_EQ(band, bg) << std::hex << near_edge;
    }
  }

  // The toast sits over the owner's centre, in its own dark colour.
  EXPECT_LE(centre_gap(), 1) << t.left << "," << t.top << " owner " << form_->GetWindowRect().left
                             << "," << form_->GetWindowRect().top;
  const uint32_t toast_px = ScreenAt((t.left + t.right) / 2, t.bottom - 20);
  EXPECT_LT(Channel(toast_px, 16), 0x50) << std::hex << toast_px;
  EXPECT_GT(Channel(toast_px, 0), Channel(toast_px, 16)) << std::hex << toast_px;
}

// On a bare desktop the shadow comes when a compositor starts and goes when
// it stops, without the owner doing anything.
TEST_F(AddonsX11Test, ShadowFollowsACompositorStartingAndStopping) {
  if (mode_ != "bare") GTEST_SKIP() << "a compositor already runs";
  const HWND shadow = form_->shadow() ? form_->shadow()->GetHWND() : nullptr;
  ASSERT_NE(shadow, nullptr);
  ASSERT_FALSE(IsWindowVisible(shadow));
  const RECT owner = form_->GetWindowRect();
  const int y = (owner.top + owner.bottom) / 2;

  const char* argv[] = {"picom", "--backend", "xrender", nullptr};
  pid_t picom;
  ASSERT_EQ(posix_spawnp(&picom, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  const bool shown = WaitFor([&] { return IsWindowVisible(shadow) != 0; }, 8000);
  WaitFor([] { return false; }, 500);
  const uint32_t with = ScreenAt(owner.left - 2, y);
  kill(picom, SIGTERM);
  int status = 0;
  WaitFor([&] { return waitpid(picom, &status, WNOHANG) == picom; }, 5000);
  ASSERT_TRUE(shown);
  EXPECT_LT(Channel(with, 0), Channel(kBackdrop, 0) - 8) << std::hex << with;

  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(shadow); }, 8000));
  WaitFor([] { return false; }, 300);
  EXPECT_EQ(ScreenAt(owner.left - 2, y), kBackdrop);
}

// Toasts opened and closed in a burst leave no memory, windows or pixmaps
// behind: the process's size, the server's window count and our resources on
// the server come back.
TEST_F(AddonsX11Test, FiveHundredToastsLeaveNothingBehind) {
  auto burst = [&](int count) {
    for (int i = 0; i < count; ++i) {
      HWND toast = Toast::Open(L"Toast " + std::to_wstring(i), hwnd_);
      ASSERT_NE(toast, nullptr);
      Pump();
      PostMessageW(toast, WM_CLOSE, 0, 0);
      Pump();
      ASSERT_FALSE(IsWindow(toast)) << i;
    }
  };
  burst(50);  // Caches (fonts, images, shared memory) fill up first.
  WaitFor([] { return false; }, 300);
  const long rss_before = RssKb();
  const int windows_before = ServerWindows();
  const std::map<std::string, long> resources_before = ServerResources(GetNativeWindowId(hwnd_));

  const auto start = Clock::now();
  const double cpu_start = CpuSeconds();
  burst(500);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = CpuSeconds() - cpu_start;
  WaitFor([] { return false; }, 300);
  const long rss_after = RssKb();
  // A window manager may still be taking down the frames of the last toasts,
  // and xrestop gives up on a client that changes while it looks: both are
  // given time to settle, and a leak stays.
  int windows_after = -1;
  WaitFor([&] { return (windows_after = ServerWindows()) == windows_before; }, 10000);
  std::map<std::string, long> resources_after;
  WaitFor([&] {
    resources_after = ServerResources(GetNativeWindowId(hwnd_));
    return resources_after == resources_before;
  }, 5000);
  std::printf("500 toasts in %.2f s (%.2f s of it on our CPU); RSS %ld -> %ld kB; server "
              "windows %d -> %d\n",
              seconds, cpu, rss_before, rss_after, windows_before, windows_after);
  std::string counts;
  for (const auto& [name, count] : resources_after) {
    auto before = resources_before.find(name);
    const long was = before == resources_before.end() ? -1 : before->second;
    counts += " " + name + " " + std::to_string(was) + "->" + std::to_string(count) + ";";
  }
  std::printf("our resources on the server (xrestop):%s\n",
              counts.empty() ? " not counted, no xrestop" : counts.c_str());
  // A window manager answers every map and unmap; the pace is ours only on a
  // bare server.
  if (mode_ == "bare" && !kSanitized) {
    EXPECT_LT(seconds, 5.0);
  }
  if (!kSanitized) {
    EXPECT_LT(rss_after - rss_before, 4096);
  }
  EXPECT_EQ(windows_after, windows_before);
  // Every kind, bytes included; the X server answers in whole counts.
  EXPECT_EQ(resources_after, resources_before);
}

}  // namespace
}  // namespace nim_comp
