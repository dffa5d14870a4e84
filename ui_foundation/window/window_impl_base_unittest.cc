/*
 * Drives TestForm windows on the headless platform through their whole life. Each test writes a
 * layout into a temporary skin, creates and shows the form and pumps messages. It then checks hit
 * testing, painted pixels, surface and image memory, the shadow box, sizing, failed creation,
 * min/max limits and centring. gone_ is set when a form deletes itself, so TearDown destroys only
 * windows that still exist before releasing shared resources.
 */
#include "ui_foundation/window/window_impl_base.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "controls/box.h"
#include "controls/control.h"
#include "controls/layout.h"
#include "platform/headless.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "ui_foundation/image_info.h"
#include "ui_foundation/test_compressed_png.h"
#include "ui_foundation/window/window_test_support.h"

namespace ui {
namespace {

using namespace platform;
using test::At;
using test::Pump;
using test::SkinDir;
using test::TestForm;

class WindowImplBaseTest : public testing::Test {
 protected:
  void SetUp() override { skin_.Initialize(); }
  void TearDown() override {
    if (form_ && !gone_) DestroyWindow(form_->GetHWND());
    SharedResources::ReleaseAll();
  }

  // Creates a form over |layout| at (100, 100).
  HWND Open(const std::string& layout, const std::wstring& file = L"form.xml") {
    // The layout is always written as skin/form.xml; another |file| lets a test open a name that
    // does not exist.
    skin_.Write("skin/form.xml", layout);
    form_ = new TestForm(file);
    form_->gone_ = &gone_;
    HWND hwnd = form_->Create(nullptr, L"form", WS_POPUP, 0, true, RECT{100, 100, 400, 300});
    if (!hwnd) {
      form_ = nullptr;  // It deleted itself.
      return nullptr;
    }
    // Pumped so creation, sizing and the first paint finish before any check.
    form_->Show(true, true);
    Pump();
    return hwnd;
  }
  // WM_NCHITTEST at a client point.
  LRESULT HitTest(int x, int y) {
    // WM_NCHITTEST takes screen coordinates, so the client point is converted and packed with At.
    POINT p{x, y};
    ClientToScreen(form_->GetHWND(), &p);
    return SendMessageW(form_->GetHWND(), WM_NCHITTEST, 0, At(p.x, p.y));
  }

  SkinDir skin_{"frame"};
  TestForm* form_ = nullptr;
  bool gone_ = false;
};

TEST_F(WindowImplBaseTest, HitTestingWithShadowSizingBorderAndCaption) {
  ASSERT_NE(Open("<Window size=\"300,200\" sizebox=\"4,4,4,4\" caption=\"0,0,0,30\">"
                 "<VBox><Control name=\"bar\" height=\"30\"/><Control/></VBox></Window>"),
            nullptr);
  // 300 x 200 plus a 14-pixel shadow on each side.
  EXPECT_EQ(form_->GetClientRect(), (RECT{0, 0, 328, 228}));
  // Frame is x 14..314, y 14..214 with border 4: x 14 and 15 lie in [14, 18), x 10 is shadow;
  // caption rows are y 14..43, but y 15 is caught first by the top border.
  struct Case {
    int x, y;
    LRESULT expected;
  } cases[] = {
      {15, 100, HTLEFT},        {10, 100, HTCLIENT},     {14, 100, HTLEFT},
      {312, 100, HTRIGHT},      {318, 100, HTCLIENT},    {100, 15, HTTOP},
      {15, 15, HTTOPLEFT},      {313, 15, HTTOPRIGHT},   {100, 212, HTBOTTOM},
      {15, 212, HTBOTTOMLEFT},  {313, 212, HTBOTTOMRIGHT}, {100, 5, HTCLIENT},
      {100, 30, HTCAPTION},     {100, 43, HTCAPTION},    {100, 44, HTCLIENT},
      {100, 100, HTCLIENT},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HitTest(c.x, c.y), c.expected) << c.x << "," << c.y;

  // Maximised: no resize borders, no shadow band.
  SendMessageW(form_->GetHWND(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  // Maximised, the frame is the whole client area: x 1 has no border and y 10 is inside the
  // 30-pixel caption.
  EXPECT_TRUE(IsZoomed(form_->GetHWND()));
  EXPECT_EQ(form_->ShadowCorner(), (RECT{0, 0, 0, 0}));
  EXPECT_EQ(HitTest(1, 100), HTCLIENT);
  EXPECT_EQ(HitTest(100, 10), HTCAPTION);
}

// Nested boxes and labels paint inside one another; what each leaves on the
// surface (clips, origins) must not hide what is painted after it.
TEST_F(WindowImplBaseTest, NestedPaintsLeaveTheSurfaceAsTheyFoundIt) {
  // Pixels index as row * width + column: (150, 10) is in the 30-pixel HBox, (150, 40) in label z
  // at y 30..49, (150, 80) only in the VBox.
  skin_.Write("global.xml",
              "<Global><TextColor name=\"a\" value=\"#FF102030\"/>"
              "<TextColor name=\"b\" value=\"#FF405060\"/></Global>");
  skin_.Initialize();
  ASSERT_NE(Open("<Window shadowattached=\"false\" size=\"200,100\"><VBox bkcolor=\"a\">"
                 "<HBox height=\"30\" bkcolor=\"b\"><Label text=\"x\" width=\"20\"/>"
                 "<Button text=\"y\" width=\"20\"/></HBox><Label text=\"z\" width=\"stretch\" height=\"20\" bkcolor=\"b\"/>"
                 "</VBox></Window>"),
            nullptr);
  const headless::Presented p = headless::PresentedOf(form_->GetHWND());
  ASSERT_EQ(p.width, 200);
  EXPECT_EQ(p.pixels[10 * 200 + 150], 0xFF405060u);
  EXPECT_EQ(p.pixels[40 * 200 + 150], 0xFF405060u);  // Painted after the row.
  EXPECT_EQ(p.pixels[80 * 200 + 150], 0xFF102030u);
}

// A window's surface lives in the port's memory; one that lets it go once
// presented (as a shadow does) holds no pixels between paints, and painting
// a part of it later draws it whole again.
TEST_F(WindowImplBaseTest, ASurfaceLetGoIsPaintedWholeAgain) {
  skin_.Write("global.xml",
              "<Global><TextColor name=\"a\" value=\"#FF102030\"/>"
              "<TextColor name=\"b\" value=\"#FF405060\"/></Global>");
  skin_.Initialize();
  const HWND hwnd = Open("<Window shadowattached=\"false\" size=\"200,100\"><HBox bkcolor=\"a\">"
                         "<Control name=\"left\" width=\"50\" bkcolor=\"b\"/><Control name=\"right\"/>"
                         "</HBox></Window>");
  ASSERT_NE(hwnd, nullptr);
  // Waits up to 2 seconds for the fade-in to reach full opacity.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (form_->WindowAlpha() != 255 && std::chrono::steady_clock::now() < limit) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Pump();
  ASSERT_EQ(form_->WindowAlpha(), 255);
  // A kept surface holds 4 bytes per pixel: 200 x 100 x 4 = 80000.
  EXPECT_EQ(headless::SurfaceMemoryOf(hwnd), 200u * 100 * 4);

  // Not kept, the surface is released after each present.
  form_->SetSurfaceKept(false);
  Control* right = form_->FindControlByName(L"right");
  right->SetBkColor(L"b");
  Pump();
  EXPECT_EQ(headless::SurfaceMemoryOf(hwnd), 0u);
  right->SetBkColor(L"a");  // Invalidates the right part only.
  Pump();
  EXPECT_EQ(form_->LastPresentedRect(), (RECT{0, 0, 200, 100}));
  EXPECT_EQ(headless::SurfaceMemoryOf(hwnd), 0u);
  const headless::Presented p = headless::PresentedOf(hwnd);
  ASSERT_EQ(p.width, 200);
  // (20, 50) lies in the 50-wide left control, (150, 50) in the right one.
  EXPECT_EQ(p.pixels[50 * 200 + 20], 0xFF405060u);
  EXPECT_EQ(p.pixels[50 * 200 + 150], 0xFF102030u);

  // Kept again: a paint presents only what changed.
  form_->SetSurfaceKept(true);
  right->SetBkColor(L"b");
  Pump();
  right->SetBkColor(L"a");
  Pump();
  // Kept, only the right control's rectangle is presented.
  EXPECT_EQ(form_->LastPresentedRect(), right->GetPos());
  EXPECT_EQ(headless::SurfaceMemoryOf(hwnd), 200u * 100 * 4);
  EXPECT_EQ(headless::PresentedOf(hwnd).pixels[50 * 200 + 20], 0xFF405060u);

  // Kept, it still goes once the window has presented nothing for a while;
  // the next change draws it whole again, and it stays while in use.
  const auto idle_limit = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(ui::Window::kSurfaceIdleMs + 1000);
  while (headless::SurfaceMemoryOf(hwnd) != 0 && std::chrono::steady_clock::now() < idle_limit) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(headless::SurfaceMemoryOf(hwnd), 0u);
  right->SetBkColor(L"b");
  Pump();
  EXPECT_EQ(form_->LastPresentedRect(), (RECT{0, 0, 200, 100}));
  EXPECT_EQ(headless::SurfaceMemoryOf(hwnd), 200u * 100 * 4);
  EXPECT_EQ(headless::PresentedOf(hwnd).pixels[50 * 200 + 20], 0xFF405060u);
  EXPECT_EQ(headless::PresentedOf(hwnd).pixels[50 * 200 + 150], 0xFF405060u);
  right->SetBkColor(L"a");
  Pump();
  EXPECT_EQ(form_->LastPresentedRect(), right->GetPos());
  EXPECT_EQ(headless::SurfaceMemoryOf(hwnd), 200u * 100 * 4);
}

// An idle window also lets its big pictures go; its next change decodes
// them again and draws the same pixels.
TEST_F(WindowImplBaseTest, AnIdleWindowLetsItsBigPictureGo) {
  // A 256 x 256 gradient PNG stored compressed, so its cached image must be decoded to hold
  // pixels.
  constexpr int kSide = 256;
  const std::vector<uint32_t> pixels = test::Gradient(kSide, kSide, 0xFF);
  skin_.Write("skin/big.png", test::CompressedPng(kSide, kSide, pixels));
  const HWND hwnd = Open("<Window shadowattached=\"false\" size=\"256,256\"><VBox>"
                         "<Control name=\"picture\" bkimage=\"big.png\"/></VBox></Window>");
  ASSERT_NE(hwnd, nullptr);
  const std::shared_ptr<ImageInfo> picture =
      SharedResources::FindCachedImage(skin_.Theme() + L"skin/big.png");
  ASSERT_NE(picture, nullptr);
  // Waits past the idle timeout for the cached image to drop its decoded pixels.
  const auto limit = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(ui::Window::kSurfaceIdleMs + 2000);
  while (picture->HoldsPixels() && std::chrono::steady_clock::now() < limit) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(picture->HoldsPixels());
  EXPECT_EQ(headless::SurfaceMemoryOf(hwnd), 0u);

  form_->FindControlByName(L"picture")->Invalidate();
  Pump();
  EXPECT_TRUE(picture->HoldsPixels());
  const headless::Presented p = headless::PresentedOf(hwnd);
  ASSERT_EQ(p.width, kSide);
  // Samples the first pixel, row 1 column 1, row 128 column 77 and the last pixel.
  for (int i : {0, 1, 257, kSide * kSide / 2 + 77, kSide * kSide - 1})
    EXPECT_EQ(p.pixels[i], pixels[i]) << i;
}

TEST_F(WindowImplBaseTest, TabStaysInARichEditThatWantsIt) {
  // No shadow, so client and frame coincide: in the 40-pixel caption row the edit spans x 0..99,
  // the button 100..199 and a plain Control the rest.
  ASSERT_NE(Open("<Window shadowattached=\"false\" size=\"300,200\" caption=\"0,0,0,40\">"
                 "<VBox><HBox height=\"40\"><RichEdit name=\"edit\" width=\"100\"/>"
                 "<Button name=\"button\" width=\"100\" height=\"40\"/><Control/></HBox>"
                 "<Control name=\"other\"/></VBox></Window>"),
            nullptr);
  // With wanttab on, Tab keeps focus in the edit; off, focus moves on.
  Control* edit = form_->FindControlByName(L"edit");
  edit->SetAttribute(L"wanttab", L"true");
  form_->SetFocusControl(edit);
  SendMessageW(form_->GetHWND(), WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(form_->FocusControl(), edit);
  edit->SetAttribute(L"wanttab", L"false");
  SendMessageW(form_->GetHWND(), WM_KEYDOWN, VK_TAB, 0);
  EXPECT_NE(form_->FocusControl(), edit);
  // The caption does not drag over the edit or the button, only elsewhere.
  EXPECT_EQ(HitTest(50, 20), HTCLIENT);
  EXPECT_EQ(HitTest(150, 20), HTCLIENT);
  EXPECT_EQ(HitTest(250, 20), HTCAPTION);
}

TEST_F(WindowImplBaseTest, WithoutCaptionNothingDrags) {
  ASSERT_NE(Open("<Window size=\"300,200\" shadowattached=\"false\"><VBox/></Window>"), nullptr);
  // With no caption attribute every sampled row, down to the bottom edge, is plain client.
  for (int y : {0, 10, 100, 199}) EXPECT_EQ(HitTest(150, y), HTCLIENT) << y;
}

TEST_F(WindowImplBaseTest, ShadowBandGoesWhileMaximisedAndComesBack) {
  ASSERT_NE(Open("<Window size=\"300,200\"><VBox name=\"root\"/></Window>"), nullptr);
  // The root is the shadow box with the VBox as first item; the VBox has no positive width, so
  // stretch passes through.
  auto* shadow = dynamic_cast<Box*>(form_->GetRoot());
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->GetItemAt(0), form_->FindControlByName(L"root"));
  EXPECT_EQ(shadow->GetLayout()->GetPadding(), (RECT{14, 14, 14, 14}));
  EXPECT_EQ(shadow->GetFixedWidth(), kLengthStretch);

  // Maximising removes the padding, fits the window to the work area and lets the VBox fill the
  // client; restoring brings the 14-pixel band back.
  SendMessageW(form_->GetHWND(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  Pump();
  EXPECT_EQ(shadow->GetLayout()->GetPadding(), (RECT{0, 0, 0, 0}));
  MONITORINFO info;
  GetMonitorInfoW(MonitorFromWindow(form_->GetHWND(), MONITOR_DEFAULTTONEAREST), &info);
  EXPECT_EQ(form_->GetWindowRect(), info.rcWork);
  EXPECT_EQ(form_->FindControlByName(L"root")->GetPos(), form_->GetClientRect());

  SendMessageW(form_->GetHWND(), WM_SYSCOMMAND, SC_RESTORE, 0);
  Pump();
  EXPECT_EQ(shadow->GetLayout()->GetPadding(), (RECT{14, 14, 14, 14}));
  EXPECT_EQ(form_->ShadowCorner(), (RECT{14, 14, 14, 14}));
}

TEST_F(WindowImplBaseTest, FixedRootSizesTheShadowBox) {
  // 120 + 14 + 14 = 148 and 80 + 14 + 14 = 108.
  ASSERT_NE(Open("<Window><VBox width=\"120\" height=\"80\"/></Window>"), nullptr);
  EXPECT_EQ(form_->GetRoot()->GetFixedWidth(), 148);
  EXPECT_EQ(form_->GetRoot()->GetFixedHeight(), 108);
}

TEST_F(WindowImplBaseTest, AutoSizedRootSizesTheWindow) {
  // 40 + 30 = 70 is measured on creation; without a shadow the window matches the root.
  ASSERT_NE(Open("<Window shadowattached=\"false\"><VBox width=\"150\" height=\"auto\">"
                 "<Control height=\"40\"/><Control height=\"30\"/></VBox></Window>"),
            nullptr);
  const RECT r = form_->GetWindowRect();
  EXPECT_EQ(r.right - r.left, 150);
  EXPECT_EQ(r.bottom - r.top, 70);
}

TEST_F(WindowImplBaseTest, MissingOrBrokenLayoutShowsTheMessageAndFailsCreation) {
  const size_t before = headless::MessageBoxes().size();
  // An unclosed VBox and a missing file each show a message box, fail creation and make the form
  // delete itself.
  EXPECT_EQ(Open("<Window><VBox></Window>"), nullptr);
  EXPECT_TRUE(gone_);
  gone_ = false;
  EXPECT_EQ(Open("", L"nosuch.xml"), nullptr);
  EXPECT_TRUE(gone_);
  const auto boxes = headless::MessageBoxes();
  ASSERT_EQ(boxes.size(), before + 2);
  EXPECT_EQ(boxes.back().caption, L"Tessel");
  // The text holds the full path: theme directory, skin folder and file.
  EXPECT_EQ(boxes.back().text, L"Failed to load xml file " + skin_.Theme() + L"skin/nosuch.xml");
  EXPECT_EQ(boxes.back().owner, nullptr);
}

TEST_F(WindowImplBaseTest, MinMaxInfoTakesTheLimitsThatWereGiven) {
  ASSERT_NE(Open("<Window size=\"300,200\" mininfo=\"200,0\" maxinfo=\"0,500\"><VBox/></Window>"),
            nullptr);
  // Caller values 1 and 9999 show which limits were replaced: 200 + 28 gives 228 and 500 + 28
  // gives 528, while the zero entries keep the caller's values.
  MINMAXINFO info{};
  info.ptMinTrackSize = POINT{1, 1};
  info.ptMaxTrackSize = POINT{9999, 9999};
  SendMessageW(form_->GetHWND(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize, (POINT{228, 1}));
  EXPECT_EQ(info.ptMaxTrackSize, (POINT{9999, 528}));
  MONITORINFO monitor;
  GetMonitorInfoW(MonitorFromWindow(form_->GetHWND(), MONITOR_DEFAULTTONEAREST), &monitor);
  EXPECT_EQ(info.ptMaxSize, (POINT{monitor.rcWork.right - monitor.rcWork.left,
                                   monitor.rcWork.bottom - monitor.rcWork.top}));
}

TEST_F(WindowImplBaseTest, CenterOnOwnerStaysOnTheWorkArea) {
  ASSERT_NE(Open("<Window size=\"300,200\"><VBox/></Window>"), nullptr);
  // No owner, so the form centres on its work area; the expected values repeat the integer
  // halving.
  form_->CenterOnOwner();
  MONITORINFO monitor;
  GetMonitorInfoW(MonitorFromWindow(form_->GetHWND(), MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& w = monitor.rcWork;
  const RECT r = form_->GetWindowRect();
  EXPECT_EQ(r.left, (w.left + w.right) / 2 - (r.right - r.left) / 2);
  EXPECT_EQ(r.top, (w.top + w.bottom) / 2 - (r.bottom - r.top) / 2);
}

}  // namespace
}  // namespace ui
