// Run under a display (xvfb-run -a bench/window/window_bench).
//
// FirstFrame/skin: Create of the sample skin window to its first presented
// frame. FirstFrame/gtk: a GTK 3 window with the same widgets (labels,
// buttons, a scroll box) from creation to its first drawn frame. Both run in
// one process on one display, so the ratio is what counts.
//
// HoverRepaint: the pointer moves onto one button; counters give the share of
// the window's pixels each repaint presented (goal: the button's rectangle).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <string>

#include "controls/control.h"
#include "platform/backend.h"
#include "platform/message_queue.h"
#include "platform/utf8.h"
#include "platform/window.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/window/layout_builder.h"
#include "ui_foundation/window/window_impl_base.h"

#ifdef DSKM_BENCH_WITH_GTK
#include <gtk/gtk.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
// Summed over every skin iteration and turned into the first_paint_ms counter, then reset.
double g_paint_ms = 0;

class SampleForm : public ui::WindowImplBase {
 public:
  // Time spent in WM_PAINT (layout, paint, present), for the breakdown.
  double paint_ms = 0;
  // Only WM_PAINT is timed; every other message is forwarded untouched.
  platform::LRESULT OnWindowMessage(platform::UINT message, platform::WPARAM wparam,
                                    platform::LPARAM lparam) override {
    if (message != platform::WM_PAINT) return WindowImplBase::OnWindowMessage(message, wparam, lparam);
    const auto start = Clock::now();
    const platform::LRESULT result = WindowImplBase::OnWindowMessage(message, wparam, lparam);
    // Adds time only while PresentCount is at most 1 after the paint. Paints up to and including
    // the first presented frame count; later ones do not.
    if (PresentCount() <= 1) paint_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return result;
  }
  std::wstring WindowClassName() const override { return L"Duskmere_bench"; }
  std::wstring SkinFolder() override { return L"demo"; }
  std::wstring SkinFile() override { return L"demo.xml"; }
};

std::string ResourceRoot() {
  char path[PATH_MAX];
  // readlink does not NUL-terminate, so the string is built from n, with one byte of the buffer
  // left spare.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return std::string();
  std::string dir(path, static_cast<size_t>(n));
  // Walks up one directory at a time until resources/themes/sample/global.xml is readable.
  // /x/bin/window_bench tries /x/bin, then /x, then the root; an emptied path ends with "".
  while (!dir.empty()) {
    dir.erase(dir.rfind('/'));
    if (access((dir + "/resources/themes/sample/global.xml").c_str(), R_OK) == 0)
      return dir + "/resources/";
  }
  return std::string();
}

// Set only after a full Setup, so both skin benchmarks share one backend start and a failed Setup
// is retried.
bool g_ready = false;

bool Setup() {
  if (g_ready) return true;
  // The backend comes up before the resource lookup, and LayoutBuilder is installed before
  // SharedResources is initialised with the found root.
  if (!platform::InitializeBackend(platform::Backend::kX11)) return false;
  const std::string root = ResourceRoot();
  if (root.empty()) return false;
  ui::LayoutBuilder::Install();
  ui::SharedResources::Initialize(platform::Utf8ToWide(root), nullptr, L"themes/sample",
                                  L"lang/none");
  g_ready = true;
  return true;
}

void Pump() {
  platform::MSG msg;
  // Drains every queued message without blocking.
  while (platform::PeekMessageW(&msg, nullptr, 0, 0, platform::PM_REMOVE)) {
    platform::TranslateMessage(&msg);
    platform::DispatchMessageW(&msg);
  }
}

// Pumps until |done| or two seconds pass.
template <typename Done>
bool PumpUntil(Done done) {
  // Returns false if the deadline passes before done is true. A condition already true on entry
  // returns true without pumping.
  const auto limit = Clock::now() + std::chrono::seconds(2);
  while (!done()) {
    if (Clock::now() > limit) return false;
    Pump();
    // Waits up to 1 ms for new input between pumps, so the loop does not spin.
    if (!done()) platform::MsgWaitForMultipleObjectsEx(0, nullptr, 1, platform::QS_ALLINPUT, 0);
  }
  return true;
}

void BM_FirstFrameSkin(benchmark::State& state) {
  if (!Setup()) {
    state.SkipWithError("no display or no sample skin");
    return;
  }
  double create_ms = 0;
  // Each iteration creates and destroys a fresh window. The reported time runs from before new to
  // the first present.
  for (auto _ : state) {
    const auto start = Clock::now();
    auto* form = new SampleForm();
    platform::HWND hwnd = form->Create(nullptr, L"bench", platform::WS_POPUP, 0);
    if (!hwnd) {
      state.SkipWithError("create failed");
      return;
    }
    // Covers only construction and Create, not showing or presenting.
    create_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    form->Show(true, false);
    const bool shown = PumpUntil([&] { return form->PresentCount() > 0; });
    const auto end = Clock::now();
    g_paint_ms += form->paint_ms;
    platform::DestroyWindow(hwnd);  // The form deletes itself.
    Pump();
    if (!shown) {
      state.SkipWithError("no frame presented");
      return;
    }
    // Manual time, so the destroy and the final pump after end are left out.
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  // How much of it building the tree took (parse, controls, attributes).
  state.counters["create_ms"] = benchmark::Counter(create_ms, benchmark::Counter::kAvgIterations);
  // And the first paint itself (layout, paint, present); the rest is the display's round trips.
  state.counters["first_paint_ms"] =
      benchmark::Counter(g_paint_ms, benchmark::Counter::kAvgIterations);
  // Reset so a repeated run of this benchmark starts from zero.
  g_paint_ms = 0;
}
BENCHMARK(BM_FirstFrameSkin)->Name("FirstFrame/skin")->UseManualTime()->Unit(benchmark::kMillisecond);

#ifdef DSKM_BENCH_WITH_GTK
gboolean OnDrawn(GtkWidget*, cairo_t*, gpointer data) {
  *static_cast<bool*>(data) = true;
  return FALSE;
}

void BM_FirstFrameGtk(benchmark::State& state) {
  // Fails without a display instead of aborting the process.
  if (!gtk_init_check(nullptr, nullptr)) {
    state.SkipWithError("no display for GTK");
    return;
  }
  for (auto _ : state) {
    const auto start = Clock::now();
    bool drawn = false;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 548, 408);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    GtkWidget* outer = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* caption = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_box_pack_start(GTK_BOX(caption), gtk_label_new("Duskmere sample"), TRUE, TRUE, 0);
    for (const char* b : {"_", "[]", "x"})
      gtk_box_pack_start(GTK_BOX(caption), gtk_button_new_with_label(b), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(outer), caption, FALSE, FALSE, 0);
    GtkWidget* body = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 16);
    GtkWidget* left = gtk_box_new(GTK_ORIENTATION_VERTICAL, 10);
    gtk_box_pack_start(GTK_BOX(left), gtk_label_new("Labels and buttons"), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(left), gtk_label_new("A label that ends with an ellipsis."), FALSE,
                       FALSE, 0);
    gtk_box_pack_start(GTK_BOX(left), gtk_button_new_with_label("OK"), FALSE, FALSE, 0);
    GtkWidget* disabled = gtk_button_new_with_label("Disabled");
    gtk_widget_set_sensitive(disabled, FALSE);
    gtk_box_pack_start(GTK_BOX(left), disabled, FALSE, FALSE, 0);
    GtkWidget* progress = gtk_progress_bar_new();
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress), 0.6);
    gtk_box_pack_start(GTK_BOX(left), progress, FALSE, FALSE, 0);
    GtkWidget* slider = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
    gtk_box_pack_start(GTK_BOX(left), slider, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(body), left, FALSE, FALSE, 0);
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    GtkWidget* list = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    for (int i = 1; i <= 14; ++i) {
      const std::string text = "Row " + std::to_string(i);
      gtk_box_pack_start(GTK_BOX(list), gtk_label_new(text.c_str()), FALSE, FALSE, 6);
    }
    gtk_container_add(GTK_CONTAINER(scroll), list);
    gtk_box_pack_start(GTK_BOX(body), scroll, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(outer), body, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), outer);
    g_signal_connect_after(window, "draw", G_CALLBACK(OnDrawn), &drawn);
    gtk_widget_show_all(window);
    const auto limit = Clock::now() + std::chrono::seconds(2);
    while (!drawn && Clock::now() < limit) g_main_context_iteration(nullptr, TRUE);
    const auto end = Clock::now();
    gtk_widget_destroy(window);
    // Non-blocking iterations drain what the destroy left queued before the next window.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (!drawn) {
      state.SkipWithError("GTK drew nothing");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}
BENCHMARK(BM_FirstFrameGtk)->Name("FirstFrame/gtk")->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

void BM_HoverRepaint(benchmark::State& state) {
  if (!Setup()) {
    state.SkipWithError("no display or no sample skin");
    return;
  }
  auto* form = new SampleForm();
  platform::HWND hwnd = form->Create(nullptr, L"bench", platform::WS_POPUP, 0);
  if (!hwnd) {
    state.SkipWithError("create failed");
    return;
  }
  form->Show(true, false);
  // Let the fade-in finish so only the hover repaints.
  PumpUntil([] { return false; });
  ui::Control* button = form->FindControlByName(L"btn_ok");
  if (!button) {
    state.SkipWithError("no button");
    return;
  }
  const platform::RECT b = button->GetPos();
  const platform::RECT c = form->GetClientRect();
  // The two areas are the denominators for every share counter below.
  const double window_area = double(c.right - c.left) * (c.bottom - c.top);
  const double button_area = double(b.right - b.left) * (b.bottom - b.top);
  const auto at = [](int x, int y) {
    // Packs x into the low 16 bits and y into the high 16 bits; (10, 20) gives 0x0014000A.
    return static_cast<platform::LPARAM>((y & 0xFFFF) << 16 | (x & 0xFFFF));
  };
  double presented = 0;
  double largest = 0;
  int presents = 0;
  for (auto _ : state) {
    // Two moves per iteration: 3 px inside the button's top-left corner, then to a point 20 px in
    // from the client's bottom-right corner.
    for (platform::LPARAM point : {at(b.left + 3, b.top + 3), at(c.right - 20, c.bottom - 20)}) {
      const int before = form->PresentCount();
      platform::SendMessageW(hwnd, platform::WM_MOUSEMOVE, 0, point);
      // Waits for at least one present caused by the move.
      PumpUntil([&] { return form->PresentCount() > before; });
      // Let the hot fade run out.
      const auto settle = Clock::now() + std::chrono::milliseconds(400);
      // Starting from before, the present already awaited above is counted on the first pass.
      int seen = before;
      while (Clock::now() < settle) {
        Pump();
        // Presents are counted by changes of PresentCount between pumps. Several presents in one
        // pump count once, with the last rectangle.
        if (form->PresentCount() != seen) {
          seen = form->PresentCount();
          const platform::RECT r = form->LastPresentedRect();
          const double area = double(r.right - r.left) * (r.bottom - r.top);
          presented += area;
          largest = std::max(largest, area);
          ++presents;
        }
        platform::MsgWaitForMultipleObjectsEx(0, nullptr, 5, platform::QS_ALLINPUT, 0);
      }
    }
  }
  state.counters["presents"] = presents;
  // With 4 presents totalling 20000 px² on a 200000 px² window, the mean share is 0.025. Zero
  // presents report 0.
  state.counters["mean_share_of_window"] = presents ? presented / presents / window_area : 0;
  state.counters["largest_share_of_window"] = largest / window_area;
  state.counters["button_share_of_window"] = button_area / window_area;
  platform::DestroyWindow(hwnd);
  Pump();
}
// Three iterations, each with two moves, six hovers in all.
BENCHMARK(BM_HoverRepaint)->Name("HoverRepaint")->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
