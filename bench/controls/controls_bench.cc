// Headless; run bench/controls/controls_bench.
//
// Tree: a column of 50 rows, each row 7 cells (401 boxes), holding 300
// labels of 20 to 40 characters and 300 buttons with nine-grid images (the
// label and button of the family, with a SetPos counter on top).
//
// SurfaceMemcpy: copying one 1920 x 1080 surface; the reference.
// LayoutAndPaint: the whole tree laid out afresh and painted into a
//   1920 x 1080 surface (counter fps; ratio_to_memcpy is its time over the
//   memcpy's; the _cpu counters use this thread's CPU time instead).
// RelayoutAfterFixedWidth: SetFixedWidth on one label deep in the tree, then
//   the window's layout pass; counter visited = controls whose SetPos ran.
// HoverOneButton: one button turns hot; counter pixels = area the window is
//   asked to repaint, button_pixels = the button's own area.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "controls/box.h"
#include "controls/button.h"
#include "controls/control.h"
#include "controls/label.h"
#include "platform/message_queue.h"
#include "platform/rect.h"
#include "platform/utf8.h"
#include "platform/window.h"
#include "ui_foundation/render/render_interfaces.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/test_image_writer.h"
#include "ui_foundation/window/window.h"

namespace {

int g_visits = 0;
double g_memcpy_seconds = 0;
double g_memcpy_cpu_seconds = 0;

// CPU time of this thread: on a machine shared with other work the wall
// clock measures the neighbours as much as the code.
double ThreadCpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

template <typename Base>
class Counted : public Base {
 public:
  void SetPos(platform::RECT rect) override {
    ++g_visits;
    Base::SetPos(rect);
  }
};

using BenchLabel = Counted<ui::Label>;
using BenchButton = Counted<ui::Button>;

class BenchWindow : public ui::Window {
 public:
  std::wstring WindowClassName() const override { return L"DskmControlsBench"; }
};

struct Fixture {
  Fixture() {
    char dir_template[] = "/tmp/dskm_controls_bench_XXXXXX";
    dir = mkdtemp(dir_template);
    ui::SharedResources::Initialize(platform::Utf8ToWide(dir) + L"/", nullptr, L"", L"");
    ui::SharedResources::RegisterTextColor(L"panel", L"#FFF0F0F0");
    // Labels draw in the default text colour; unregistered it is transparent
    // and no text would be drawn at all.
    ui::SharedResources::RegisterTextColor(ui::SharedResources::DefaultTextColorName(),
                                           L"#FF202020");
    std::vector<ui::test::Argb> pixels(32 * 32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        pixels[y * 32 + x] = (x < 4 || y < 4 || x >= 28 || y >= 28) ? 0xFF3060A0 : 0xFFE0E8F0;
    ui::test::WriteFile(dir + "/button.png", ui::test::EncodePng(32, 32, pixels));
    ui::test::WriteFile(dir + "/button_hot.png", ui::test::EncodePng(32, 32, pixels));

    window = std::make_unique<BenchWindow>();
    hwnd = window->Create(nullptr, L"bench", platform::WS_POPUP, 0, false,
                          platform::RECT{0, 0, 1920, 1080});
    auto root = std::make_unique<Counted<ui::VBox>>();
    root->ApplyAttributeText(L"bkcolor=\"panel\"");
    std::vector<ui::Box*> cells;
    for (int r = 0; r < 50; ++r) {
      auto row = std::make_unique<Counted<ui::HBox>>();
      row->ApplyAttributeText(L"height=\"21\" childmargin=\"2\"");
      for (int c = 0; c < 7; ++c) {
        auto cell = std::make_unique<Counted<ui::VBox>>();
        cells.push_back(cell.get());
        row->Add(std::move(cell));
      }
      root->Add(std::move(row));
    }
    for (int k = 0; k < 600; ++k) {
      ui::Box* cell = cells[k % cells.size()];
      if (k % 2 == 0) {
        std::wstring text = L"Label number " + std::to_wstring(k) + L" of the tree";
        text.resize(20 + k % 21, L'x');
        auto label = std::make_unique<BenchLabel>();
        label->SetText(text);
        label->ApplyAttributeText(L"width=\"stretch\" height=\"10\"");
        if (k == 300)
          deep_label = label.get();
        cell->Add(std::move(label));
      } else {
        auto button = std::make_unique<BenchButton>();
        button->ApplyAttributeText(
            L"width=\"stretch\" height=\"10\" normalimage=\"file='button.png' corner='4,4,4,4'\" "
            L"hotimage=\"file='button_hot.png' corner='4,4,4,4'\"");
        if (k == 301)
          hover_button = button.get();
        cell->Add(std::move(button));
      }
    }
    this->root = root.get();
    window->AttachRoot(root.release());
    this->root->SetPos({0, 0, 1920, 1080});
    surface = ui::SharedResources::RenderFactory()->CreateRenderContext();
    surface->Resize(1920, 1080);
  }

  std::string dir;
  std::unique_ptr<BenchWindow> window;
  platform::HWND hwnd = nullptr;
  ui::Box* root = nullptr;
  ui::Control* deep_label = nullptr;
  ui::Control* hover_button = nullptr;
  std::unique_ptr<ui::IRenderContext> surface;
};

Fixture& Tree() {
  static Fixture* fixture = new Fixture();
  return *fixture;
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

void LayoutAndPaint(benchmark::State& state) {
  Fixture& f = Tree();
  bool narrow = false;
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = ThreadCpuSeconds();
  int64_t n = 0;
  for (auto _ : state) {
    // Another size each frame, so every box really places its children.
    narrow = !narrow;
    const platform::RECT full{0, 0, narrow ? 1919 : 1920, 1080};
    f.root->SetPos(full);
    // No clearing: the root's opaque background covers the surface, as a
    // window's surface is reused between frames.
    f.root->Paint(f.surface.get(), {0, 0, 1920, 1080});
    ++n;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / n;
  const double cpu_seconds = (ThreadCpuSeconds() - cpu_start) / n;
  state.counters["fps"] = 1.0 / seconds;
  state.counters["fps_cpu"] = 1.0 / cpu_seconds;
  if (g_memcpy_seconds > 0) {
    state.counters["ratio_to_memcpy"] = seconds / g_memcpy_seconds;
    state.counters["cpu_ratio_to_memcpy"] = cpu_seconds / g_memcpy_cpu_seconds;
  }
}
BENCHMARK(LayoutAndPaint)->Unit(benchmark::kMillisecond);

void RelayoutAfterFixedWidth(benchmark::State& state) {
  Fixture& f = Tree();
  int width = 100;
  int visited = 0;
  for (auto _ : state) {
    width = width == 100 ? 120 : 100;
    f.deep_label->SetFixedWidth(width, true, false);
    g_visits = 0;
    f.window->Paint();
    visited = g_visits;
  }
  state.counters["visited"] = visited;
}
BENCHMARK(RelayoutAfterFixedWidth);

void HoverOneButton(benchmark::State& state) {
  Fixture& f = Tree();
  int64_t pixels = 0;
  for (auto _ : state) {
    platform::ValidateRect(f.hwnd, nullptr);
    f.hover_button->SendEvent(ui::kEventMouseEnter);
    platform::RECT dirty{};
    platform::GetUpdateRect(f.hwnd, &dirty, false);
    pixels = int64_t{platform::RectWidth(dirty)} * platform::RectHeight(dirty);
    f.hover_button->SendEvent(ui::kEventMouseLeave);
  }
  const platform::RECT pos = f.hover_button->GetPos();
  state.counters["pixels"] = static_cast<double>(pixels);
  state.counters["button_pixels"] =
      static_cast<double>(int64_t{platform::RectWidth(pos)} * platform::RectHeight(pos));
}
BENCHMARK(HoverOneButton);

}  // namespace

BENCHMARK_MAIN();
