// Run under a display, bare or under a window manager and compositor
// (scripts/with-x.sh bare|picom|xfwm4 bench/window_addons/toast_bench), or
// without one on the headless backend.
//
// OpenClose: a toast opened over an owner window, shown, and closed until
// its native window is gone. Counters: toasts a second (goal: 500 in 5 s
// and more), our own CPU time per toast (the rest of the time is spent
// waiting for the server), and the resident size gained over the run (goal:
// none). The label names the desktop.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend.h"
#include "platform/message_queue.h"
#include "platform/test_pump.h"
#include "platform/utf8.h"
#include "platform/window.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/window/window_impl_base.h"
#include "window_addons/toast.h"

namespace {

using namespace platform;

class OwnerForm : public ui::WindowImplBase {
 public:
  std::wstring WindowClassName() const override { return L"Duskmere_toast_bench"; }
  std::wstring SkinFolder() override { return L"demo"; }
  std::wstring SkinFile() override { return L"demo.xml"; }
};

using platform::testpump::Pump;

long RssKb() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  long pages = 0, resident = 0;
  if (f) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void OpenClose(benchmark::State& state) {
  if (std::getenv("DISPLAY")) InitializeBackend(Backend::kX11);
  ui::SharedResources::Initialize(Utf8ToWide(DSKM_SOURCE_DIR) + L"/resources/", nullptr,
                                  L"themes/sample", L"lang/none");
  auto* owner = new OwnerForm();
  HWND owner_hwnd = owner->Create(nullptr, L"owner", WS_POPUP, 0, true, RECT{100, 100, 0, 0});
  owner->Show(true, true);
  Pump();
  long rss_before = 0;
  int n = 0;
  const double cpu_start = CpuSeconds();
  for (auto _ : state) {
    if (n == 50) rss_before = RssKb();  // Caches have filled up by now.
    HWND toast = nim_comp::Toast::Open(L"Toast " + std::to_wstring(n++), owner_hwnd);
    Pump();
    PostMessageW(toast, WM_CLOSE, 0, 0);
    Pump();
  }
  state.counters["toasts_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
  state.counters["cpu_ms_per_toast"] =
      (CpuSeconds() - cpu_start) * 1000 / static_cast<double>(state.iterations());
  state.counters["rss_gain_kB"] = rss_before ? static_cast<double>(RssKb() - rss_before) : 0;
  const char* mode = std::getenv("DSKM_X11_MODE");
  state.SetLabel(!std::getenv("DISPLAY") ? "headless" : mode ? mode : "display");
  DestroyWindow(owner_hwnd);
  Pump();
  ui::SharedResources::ReleaseAll();
}
BENCHMARK(OpenClose)->Iterations(550)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
