// Run under a display (xvfb-run -a bench/window_addons/toast_bench), or
// without one on the headless backend.
//
// OpenClose: a toast opened over an owner window, shown, and closed until
// its native window is gone. Counters: toasts a second (goal: 500 in 5 s
// and more), and the resident size gained over the run (goal: none).
#include <benchmark/benchmark.h>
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
  for (auto _ : state) {
    if (n == 50) rss_before = RssKb();  // Caches have filled up by now.
    HWND toast = nim_comp::Toast::Open(L"Toast " + std::to_wstring(n++), owner_hwnd);
    Pump();
    PostMessageW(toast, WM_CLOSE, 0, 0);
    Pump();
  }
  state.counters["toasts_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
  state.counters["rss_gain_kB"] = rss_before ? static_cast<double>(RssKb() - rss_before) : 0;
  DestroyWindow(owner_hwnd);
  Pump();
  ui::SharedResources::ReleaseAll();
}
BENCHMARK(OpenClose)->Iterations(550)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
