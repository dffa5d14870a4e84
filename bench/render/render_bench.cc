// Prints one table: each case's time, its rate and its cost in surface
// memcpys measured in the same run. Single thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui_foundation/render/render_factory_cairo.h"
#include "ui_foundation/render/render_interfaces.h"
#include "ui_foundation/shared_resources.h"

namespace {

// Size of the render surface and of the buffer the memcpy case fills.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Best per-call time in microseconds over several batches of ~100 ms.
double TimeIt(const std::function<void()>& body) {
  using Clock = std::chrono::steady_clock;
  // After one untimed call the batch doubles until a batch takes over 100 ms, then seven batches
  // of that size are timed and the lowest per-call average is returned; a 3 ms body stops at 64
  // calls, since 32 took only 96 ms.
  body();  // Warm up (and fill caches, where the case keeps them).
  int batch = 1;
  for (;;) {
    auto start = Clock::now();
    for (int i = 0; i < batch; ++i)
      body();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (ms > 100)
      break;
    batch *= 2;
  }
  // Starts far above any real time so the first round always replaces it.
  double best = 1e300;
  for (int round = 0; round < 7; ++round) {
    auto start = Clock::now();
    for (int i = 0; i < batch; ++i)
      body();
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    best = std::min(best, us / batch);
  }
  return best;
}

// Colour bytes are scaled by alpha, stored premultiplied with alpha in the fourth byte; with_alpha
// ramps alpha from 64 at the border by 48 per pixel inward, capped at 255 from 4 pixels in, and
// seed shifts the shade pattern so the four buttons differ.
std::unique_ptr<ui::IBitmap> MakeImage(ui::IRenderFactory& factory, int width, int height,
                                       bool with_alpha, uint32_t seed) {
  std::unique_ptr<ui::IBitmap> bitmap = factory.CreateBitmap();
  bitmap->Create(width, height);
  uint8_t* bits = bitmap->PixelBits();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Rows are addressed by Stride, which need not equal width * 4.
      uint8_t* p = bits + static_cast<size_t>(y) * bitmap->Stride() + x * 4;
      const int edge = std::min({x, y, width - 1 - x, height - 1 - y});
      const uint8_t a = with_alpha ? static_cast<uint8_t>(std::min(255, 64 + edge * 48)) : 255;
      const uint8_t shade = static_cast<uint8_t>((x * 3 + y * 5 + seed) & 0xFF);
      p[0] = static_cast<uint8_t>(shade * a / 255);
      p[1] = static_cast<uint8_t>((255 - shade) * a / 255);
      p[2] = static_cast<uint8_t>((shade / 2 + 64) * a / 255);
      p[3] = a;
    }
  }
  // Follows the direct pixel writes, as the pixels-changed case below does before each draw.
  bitmap->MarkDirty();
  return bitmap;
}

struct Row {
  std::string name;
  double us;
};

}  // namespace

int main() {
  ui::RenderFactory_Cairo factory;
  ui::SharedResources::RegisterFont(L"label", L"system", 13, false, false, false, true);

  std::unique_ptr<ui::IRenderContext> context = factory.CreateRenderContext();
  context->Resize(kWidth, kHeight);
  // Holds kWidth * kHeight * 4 bytes, the amount the memcpy case reads from the surface.
  std::vector<uint8_t> copy(static_cast<size_t>(kWidth) * kHeight * 4);
  const platform::RECT screen = {0, 0, kWidth, kHeight};

  auto background = MakeImage(factory, 64, 64, false, 7);
  std::vector<std::unique_ptr<ui::IBitmap>> buttons;
  for (uint32_t i = 0; i < 4; ++i)
    buttons.push_back(MakeImage(factory, 48, 32, true, 40 * i));

  struct Control {
    platform::RECT rect;
    int image;
    std::wstring text;
  };
  std::vector<Control> controls;
  const int sizes[][2] = {{96, 30}, {120, 36}, {80, 28}, {150, 32}};
  // Ten columns 188 pixels apart and twenty rows 52 apart: control 199 has size {150, 32} and
  // spans 1712..1862 by 1008..1040, inside the surface.
  for (int i = 0; i < 200; ++i) {
    const int col = i % 10, row = i / 10;
    const int* size = sizes[i % 4];
    const int left = 20 + col * 188, top = 20 + row * 52;
    controls.push_back({{left, top, left + size[0], top + size[1]}, i % 4,
                        L"按钮 Button " + std::to_wstring(i)});
  }
  const uint32_t label_style = ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE |
                               ui::DT_END_ELLIPSIS;

  auto full_repaint = [&] {
    context->DrawImage(screen, background.get(), false, screen, {0, 0, 64, 64},
                       {8, 8, 8, 8});
    for (const Control& c : controls) {
      // The clip confines each button's image and label to its rect and is cleared before the next
      // button.
      context->SetClip(c.rect);
      context->DrawImage(c.rect, buttons[c.image].get(), true, c.rect, {0, 0, 48, 32},
                         {6, 6, 6, 6});
      // Inset 4 pixels left and right within the button.
      platform::RECT label = {c.rect.left + 4, c.rect.top, c.rect.right - 4, c.rect.bottom};
      context->DrawText(label, c.text, 0xFF202020u, L"label", label_style);
      context->ClearClip();
    }
    benchmark::ClobberMemory();
  };

  const std::wstring line = L"The quick brown fox jumps over 懒狗 twice";  // 40 characters.
  const platform::RECT line_rect = {100, 100, 900, 130};
  int counter = 0;

  std::vector<Row> rows;
  // Measured first; every row's memcpys column divides by this time.
  const double memcpy_us = TimeIt([&] {
    std::memcpy(copy.data(), context->PixelBits(), copy.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  });
  rows.push_back({"memcpy of the 1920x1080 surface (limit)", memcpy_us});
  rows.push_back({"full repaint: background + 200 buttons + 200 labels", TimeIt(full_repaint)});
  rows.push_back({"  background nine-grid 1920x1080 only", TimeIt([&] {
                    context->DrawImage(screen, background.get(), false, screen,
                                       {0, 0, 64, 64}, {8, 8, 8, 8});
                    benchmark::ClobberMemory();
                  })});
  rows.push_back({"nine-grid 64x64 -> 800x600 (prepared)", TimeIt([&] {
                    context->DrawImage(screen, background.get(), true, {0, 0, 800, 600},
                                       {0, 0, 64, 64}, {8, 8, 8, 8});
                    benchmark::ClobberMemory();
                  })});
  // Differs from the case above only by MarkDirty before each draw, so the two rows show what
  // marking the pixels as changed costs.
  rows.push_back({"nine-grid 64x64 -> 800x600 (pixels changed each time)", TimeIt([&] {
                    background->MarkDirty();
                    context->DrawImage(screen, background.get(), true, {0, 0, 800, 600},
                                       {0, 0, 64, 64}, {8, 8, 8, 8});
                    benchmark::ClobberMemory();
                  })});
  rows.push_back({"DrawText 40 characters (same line)", TimeIt([&] {
                    context->DrawText(line_rect, line, 0xFF000000u, L"label",
                                      ui::DT_SINGLELINE | ui::DT_VCENTER);
                    benchmark::ClobberMemory();
                  })});
  rows.push_back({"DrawText 40 characters (new line each time)", TimeIt([&] {
                    std::wstring text = line;
                    // The last six characters become a number from 100000 to 999999, keeping the
                    // length at 40 while the text changes on every call until counter wraps after
                    // 900000 calls.
                    text.replace(text.size() - 6, 6, std::to_wstring(100000 + counter++ % 900000));
                    context->DrawText(line_rect, text, 0xFF000000u, L"label",
                                      ui::DT_SINGLELINE | ui::DT_VCENTER);
                    benchmark::ClobberMemory();
                  })});

  std::printf("%-58s %12s %12s %10s\n", "case", "us/op", "ops/s", "memcpys");
  // memcpys is the case's time over one surface copy, so 2.5 means the cost of two and a half
  // copies.
  for (const Row& r : rows)
    std::printf("%-58s %12.1f %12.0f %10.2f\n", r.name.c_str(), r.us, 1e6 / r.us,
                r.us / memcpy_us);
  ui::SharedResources::ReleaseFonts();
  return 0;
}
