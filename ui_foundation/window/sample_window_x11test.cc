// The sample skin's frame window on a real X server (bare, and under the
// composited desktops of scripts/with-x.sh): what it presents reaches the
// screen, its caption drags it, its edge resizes it, and its buttons maximise
// and restore it. The pointer is driven with xdotool and the screen read back
// with ImageMagick, as a user's session would see it.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/control.h"
#include "platform/backend.h"
#include "platform/message_queue.h"
#include "platform/test_pump.h"
#include "platform/utf8.h"
#include "platform/window.h"
#include "ui_foundation/render/render_interfaces.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/window/control_table.h"
#include "ui_foundation/window/window_impl_base.h"

extern char** environ;

namespace ui {
namespace {

using namespace platform;

class SampleForm : public WindowImplBase {
 public:
  std::wstring WindowClassName() const override { return L"DskmSampleX11"; }
  std::wstring SkinFolder() override { return L"demo"; }
  std::wstring SkinFile() override { return L"demo.xml"; }
  void OnNativeWindowGone(HWND hwnd) override {
    if (gone) *gone = true;
    WindowImplBase::OnNativeWindowGone(hwnd);
  }
  bool* gone = nullptr;
};

using platform::testpump::Pump;
using platform::testpump::WaitFor;

// Runs a program (no shell) while our queue keeps being pumped, so that the
// window answers what the program's input makes happen.
bool Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000);
  return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One pointer gesture: press at |from|, move to |to| in steps, release.
bool DragPointer(POINT from, POINT to) {
  if (!Run({"xdotool", "mousemove", std::to_string(from.x), std::to_string(from.y)})) return false;
  if (!Run({"xdotool", "mousedown", "1"})) return false;
  WaitFor([] { return false; }, 150);
  for (int i = 1; i <= 6; ++i) {
    const int x = from.x + (to.x - from.x) * i / 6;
    const int y = from.y + (to.y - from.y) * i / 6;
    Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
    WaitFor([] { return false; }, 40);
  }
  WaitFor([] { return false; }, 200);
  return Run({"xdotool", "mouseup", "1"});
}

bool Click(POINT at) {
  return Run({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y)}) &&
         Run({"xdotool", "click", "1"});
}

// The screen's pixels in |r| as 0x00RRGGBB, read with ImageMagick.
std::vector<uint32_t> Screen(const RECT& r) {
  const std::string file = testing::TempDir() + "window_x11test.rgb";
  const std::string geometry = std::to_string(r.right - r.left) + "x" +
                               std::to_string(r.bottom - r.top) + "+" + std::to_string(r.left) +
                               "+" + std::to_string(r.top);
  std::vector<uint32_t> out;
  if (!Run({"import", "-silent", "-window", "root", "-crop", geometry, "-depth", "8",
            "rgb:" + file}))
    return out;
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return out;
  unsigned char px[3];
  while (std::fread(px, 1, 3, f) == 3) out.push_back(px[0] << 16 | px[1] << 8 | px[2]);
  std::fclose(f);
  return out;
}

class SampleWindowX11Test : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    setvbuf(stdout, nullptr, _IONBF, 0);
    ASSERT_TRUE(InitializeBackend(Backend::kX11)) << "no X server";
  }

  void SetUp() override {
    SharedResources::Initialize(platform::Utf8ToWide(DSKM_SOURCE_DIR) + L"/resources/", nullptr,
                                L"themes/sample", L"lang/none");
    form_ = new SampleForm();
    form_->gone = &gone_;
    hwnd_ = form_->Create(nullptr, L"sample", WS_POPUP, 0, true, RECT{120, 100, 0, 0});
    ASSERT_NE(hwnd_, nullptr);
    SetWindowPos(hwnd_, nullptr, 120, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    form_->Show(true, true);
    // Shown, laid out and faded in.
    ASSERT_TRUE(WaitFor([&] { return form_->PresentCount() > 0 && form_->WindowAlpha() == 255; }));
    WaitFor([] { return false; }, 300);
  }

  void TearDown() override {
    if (!gone_) DestroyWindow(hwnd_);
    Pump();
    SharedResources::ReleaseAll();
  }

  RECT Rect() const { return form_->GetWindowRect(); }
  // A screen point at client (x, y).
  POINT ScreenAt(int x, int y) const {
    POINT p{x, y};
    ClientToScreen(hwnd_, &p);
    return p;
  }

  SampleForm* form_ = nullptr;
  HWND hwnd_ = nullptr;
  bool gone_ = false;
};

TEST_F(SampleWindowX11Test, WhatIsPresentedIsWhatTheScreenShows) {
  // The frame inside the shadow band is opaque: the screen shows the surface
  // exactly (within a small tolerance for the compositor's rounding).
  const RECT shadow = form_->ShadowCorner();
  const RECT window = Rect();
  const RECT inner{window.left + shadow.left, window.top + shadow.top,
                   window.right - shadow.right, window.bottom - shadow.bottom};
  const std::vector<uint32_t> screen = Screen(inner);
  const int width = inner.right - inner.left;
  const int height = inner.bottom - inner.top;
  ASSERT_EQ(screen.size(), static_cast<size_t>(width * height));
  IRenderContext* rc = form_->GetRenderContext();
  const auto* bits = reinterpret_cast<const uint32_t*>(rc->PixelBits());
  int mismatched = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t s = bits[(y + shadow.top) * rc->Width() + x + shadow.left] & 0xFFFFFF;
      const uint32_t d = screen[y * width + x];
      for (int shift : {0, 8, 16}) {
        const int a = (s >> shift) & 0xFF, b = (d >> shift) & 0xFF;
        if (std::abs(a - b) > 8) {
          ++mismatched;
          break;
        }
      }
    }
  }
  // Corners may be rounded off by the border round; nothing else may differ.
  EXPECT_LT(mismatched, width * height / 200) << mismatched << " of " << width * height;
}

TEST_F(SampleWindowX11Test, CaptionDragsAndTheEdgeResizes) {
  const RECT before = Rect();
  const RECT shadow = form_->ShadowCorner();
  const POINT caption = ScreenAt(shadow.left + 120, shadow.top + 18);
  ASSERT_TRUE(DragPointer(caption, POINT{caption.x + 60, caption.y + 40}));
  ASSERT_TRUE(WaitFor([&] { return Rect().left == before.left + 60; }))
      << Rect().left << " " << before.left;
  EXPECT_EQ(Rect().top, before.top + 40);
  EXPECT_EQ(Rect().right - Rect().left, before.right - before.left);

  const RECT moved = Rect();
  const int width = moved.right - moved.left;
  const POINT edge = ScreenAt(width - shadow.right - 2, (moved.bottom - moved.top) / 2);
  ASSERT_TRUE(DragPointer(edge, POINT{edge.x + 50, edge.y}));
  ASSERT_TRUE(WaitFor([&] { return Rect().right - Rect().left == width + 50; }))
      << Rect().right - Rect().left;
  EXPECT_EQ(Rect().left, moved.left);
  // The tree followed the new size.
  ASSERT_TRUE(WaitFor([&] {
    return form_->GetRoot()->GetPos().right == form_->GetClientRect().right;
  }));
}

TEST_F(SampleWindowX11Test, MaximiseAndRestoreWithTheButtons) {
  Control* max_button = form_->FindControlByName(L"maxbtn");
  Control* restore_button = form_->FindControlByName(L"restorebtn");
  if (!IsButton(max_button) || !IsButton(restore_button))
    GTEST_SKIP() << "no button class in this build";
  const RECT before = Rect();
  const RECT b = max_button->GetPos();
  ASSERT_TRUE(Click(ScreenAt((b.left + b.right) / 2, (b.top + b.bottom) / 2)));
  ASSERT_TRUE(WaitFor([&] { return IsZoomed(hwnd_) != 0; }));
  MONITORINFO info;
  GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &info);
  ASSERT_TRUE(WaitFor([&] { return Rect() == info.rcWork; }));
  ASSERT_TRUE(WaitFor([&] { return restore_button->IsVisible() && !max_button->IsVisible(); }));
  EXPECT_EQ(form_->ShadowCorner(), (RECT{0, 0, 0, 0}));

  ASSERT_TRUE(WaitFor([&] { return form_->GetRoot()->GetPos() == form_->GetClientRect(); }));
  WaitFor([] { return false; }, 300);
  const RECT r = restore_button->GetPos();
  ASSERT_TRUE(Click(ScreenAt((r.left + r.right) / 2, (r.top + r.bottom) / 2)));
  ASSERT_TRUE(WaitFor([&] { return !IsZoomed(hwnd_) && Rect() == before; }));
  EXPECT_EQ(form_->ShadowCorner(), (RECT{14, 14, 14, 14}));
}

}  // namespace
}  // namespace ui
