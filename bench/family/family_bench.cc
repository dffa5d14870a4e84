// Headless; run bench/family/family_bench.
//
// SurfaceMemcpy: copying one 1920 x 1080 surface; the reference.
// SmoothScrollStep/N: a scroll box of 1920 x 1080 holding N labels of 24
//   pixels in one column; each frame moves the view by one step of the
//   line-scroll animation (3 pixels, wrapping at the end) and repaints the
//   whole view, as a window does while the animation runs. Counters: fps,
//   ratio_to_memcpy (frame time over memcpy time; the _cpu forms use this
//   thread's CPU time), painted = labels painted in the last frame.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "controls/label.h"
#include "controls/scroll_box.h"
#include "platform/utf8.h"
#include "ui_foundation/render/render_interfaces.h"
#include "ui_foundation/shared_resources.h"

namespace {

double g_memcpy_seconds = 0;
double g_memcpy_cpu_seconds = 0;

double ThreadCpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

void InitResources() {
  static bool done = [] {
    char dir_template[] = "/tmp/dskm_family_bench_XXXXXX";
    const char* dir = mkdtemp(dir_template);
    ui::SharedResources::Initialize(platform::Utf8ToWide(dir ? dir : "/tmp") + L"/", nullptr,
                                    L"", L"");
    ui::SharedResources::RegisterTextColor(L"panel", L"#FFF4F4F4");
    ui::SharedResources::RegisterTextColor(L"ink", L"#FF202020");
    return true;
  }();
  (void)done;
}

void SurfaceMemcpy(benchmark::State& state) {
  std::vector<uint8_t> from(1920 * 1080 * 4, 1), to(1920 * 1080 * 4);
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = ThreadCpuSeconds();
  int64_t n = 0;
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    ++n;
  }
  g_memcpy_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / n;
  g_memcpy_cpu_seconds = (ThreadCpuSeconds() - cpu_start) / n;
}
BENCHMARK(SurfaceMemcpy);

void SmoothScrollStep(benchmark::State& state) {
  InitResources();
  const int count = static_cast<int>(state.range(0));
  ui::ScrollableBox box(std::make_unique<ui::VLayout>());
  box.ApplyAttributeText(L"bkcolor=\"panel\" vscrollbar=\"true\"");
  for (int i = 0; i < count; ++i) {
    auto label = std::make_unique<ui::Label>();
    label->ApplyAttributeText(L"height=\"24\" width=\"stretch\" normaltextcolor=\"ink\" "
                              L"textpadding=\"8,0,8,0\" align=\"vcenter\"");
    label->SetText(L"Server " + std::to_wstring(i) + L" — 服务器 " + std::to_wstring(i) +
                   L" · players online");
    box.Add(std::move(label));
  }
  box.SetPos({0, 0, 1920, 1080});
  auto surface = ui::SharedResources::RenderFactory()->CreateRenderContext();
  surface->Resize(1920, 1080);
  const int range = box.GetScrollRange().cy;
  int y = 0;
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = ThreadCpuSeconds();
  int64_t n = 0;
  for (auto _ : state) {
    y = y + 3 > range ? 0 : y + 3;
    box.SetScrollPosY(y);
    box.Paint(surface.get(), {0, 0, 1920, 1080});
    ++n;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / n;
  const double cpu_seconds = (ThreadCpuSeconds() - cpu_start) / n;
  state.counters["fps"] = 1.0 / seconds;
  state.counters["fps_cpu"] = 1.0 / cpu_seconds;
  state.counters["painted"] = static_cast<double>(box.last_painted_children());
  if (g_memcpy_seconds > 0) {
    state.counters["ratio_to_memcpy"] = seconds / g_memcpy_seconds;
    state.counters["cpu_ratio_to_memcpy"] = cpu_seconds / g_memcpy_cpu_seconds;
  }
}
BENCHMARK(SmoothScrollStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
