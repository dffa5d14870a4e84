// A browser control in a skin window on a real X server: the page appears
// where the layout puts the control, follows the layout, shrinks away with
// the control and comes back; loads wait for the browser; fragment-only
// changes of the main address are not reported as such.
#include "browser/cef_native_control.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "browser/runtime/runtime_test_support.h"
#include "browser/ui_thread_test_support.h"
#include "platform/backend.h"
#include "platform/utf8.h"
#include "platform/window.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/window/window_impl_base.h"

namespace nim_comp {
namespace {

using browser_test::UiThread;
using browser_test::WaitUntil;

constexpr char kSkin[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="500,400">
  <VBox>
    <Control height="40"/>
    <HBox>
      <Control name="left" width="60"/>
      <CefControl name="cef" width="stretch" height="stretch"/>
      <Control width="20"/>
    </HBox>
    <Control height="30"/>
  </VBox>
</Window>
)";

class BrowserForm : public ui::WindowImplBase {
 public:
  std::wstring WindowClassName() const override { return L"DskmBrowserFormX11"; }
  std::wstring SkinFolder() override { return L"cef"; }
  std::wstring SkinFile() override { return L"cef.xml"; }
  ui::Control* MakeCustomControl(const std::wstring& name) override {
    return name == L"CefControl" ? new CefNativeControl() : nullptr;
  }
};

struct Geometry {
  int x = -1, y = -1, w = -1, h = -1;
  bool mapped = false;
  bool operator==(const Geometry&) const = default;
};

// The X server's view of a window: position in its parent, size, mapped.
Geometry GeometryOf(uint64_t id);

class CefNativeControlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setvbuf(stdout, nullptr, _IONBF, 0);
    ASSERT_TRUE(platform::InitializeBackend(platform::Backend::kX11)) << "no X server";
    ASSERT_TRUE(suite_.Start());
    skin_root_ = cef_test::MakeTempDir();
    std::string theme = skin_root_ + "/themes/t";
    std::string mk = "mkdir -p '" + theme + "/cef' && cp '" DSKM_SOURCE_DIR
                     "/resources/themes/sample/global.xml' '" + theme + "/'";
    ASSERT_EQ(system(mk.c_str()), 0);
    std::ofstream(theme + "/cef/cef.xml") << kSkin;
  }
  static void TearDownTestSuite() {
    suite_.Stop();
    std::string rm = "rm -rf '" + skin_root_ + "'";
    (void)system(rm.c_str());
  }

  void SetUp() override {
    ASSERT_TRUE(ui_.Start(nbase::kUiLoop));
    ui_.Run([&] {
      ui::SharedResources::Initialize(platform::Utf8ToWide(skin_root_) + L"/", nullptr,
                                      L"themes/t", L"lang/none");
      form_ = new BrowserForm();
      hwnd_ = form_->Create(nullptr, L"browser", platform::WS_POPUP, 0, false,
                            platform::RECT{80, 60, 580, 460});
      form_->Show(true, true);
      control_ = static_cast<CefNativeControl*>(form_->FindControlByName(L"cef"));
    });
    ASSERT_NE(control_, nullptr);
  }
  void TearDown() override {
    ui_.Run([&] { platform::DestroyWindow(hwnd_); });
    WaitUntil([] { return false; }, 300);
    ui_.Run([] { ui::SharedResources::ReleaseAll(); });
    ui_.StopAndJoin();
  }
  std::wstring Url(const std::string& path) {
    return platform::Utf8ToWide("http://www.portal.localhost:" +
                                std::to_string(suite_.portal->port()) + path);
  }
  platform::RECT ControlRect() {
    platform::RECT r{};
    ui_.Run([&] { r = control_->GetPos(); });
    return r;
  }
  uint64_t BrowserWindow() {
    uint64_t id = 0;
    ui_.Run([&] { id = control_->BrowserWindow(); });
    return id;
  }
  // The browser window lies exactly over the control and is shown.
  bool OverControl() {
    platform::RECT r = ControlRect();
    return GeometryOf(BrowserWindow()) ==
           Geometry{r.left, r.top, r.right - r.left, r.bottom - r.top, true};
  }

  std::string Describe() {
    platform::RECT r = ControlRect();
    Geometry g = GeometryOf(BrowserWindow());
    char text[160];
    snprintf(text, sizeof text, "control %ld,%ld %ldx%ld; browser %d,%d %dx%d mapped %d",
             static_cast<long>(r.left), static_cast<long>(r.top),
             static_cast<long>(r.right - r.left), static_cast<long>(r.bottom - r.top), g.x, g.y,
             g.w, g.h, g.mapped);
    return text;
  }

  static inline cef_test::Suite suite_;
  static inline std::string skin_root_;
  UiThread ui_;
  BrowserForm* form_ = nullptr;
  platform::HWND hwnd_ = nullptr;
  CefNativeControl* control_ = nullptr;
};

TEST_F(CefNativeControlTest, PageSitsOnTheControlFollowsTheLayoutAndHidesWithIt) {
  std::mutex m;
  std::vector<std::wstring> titles;
  ui_.Run([&] {
    control_->AttachTitleChange([&](const std::wstring& t) {
      std::lock_guard lock(m);
      titles.push_back(t);
    });
    // Before the browser exists: both wait, in order.
    control_->LoadUrl(Url("/index.html"));
    control_->LoadUrl(Url("/title.html"));
  });
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard lock(m);
    return !titles.empty() && titles.back() == L"Second title";
  }, 20000)) << titles.size() << " " << (titles.empty() ? "" : platform::WideToUtf8(titles.back()));
  platform::RECT r = ControlRect();
  ASSERT_GT(r.right - r.left, 100);
  ASSERT_TRUE(WaitUntil([&] { return OverControl(); })) << Describe();

  // The window grows: the layout moves the control, the page follows.
  ui_.Run([&] { platform::SetWindowPos(hwnd_, nullptr, 80, 60, 640, 500, platform::SWP_NOZORDER); });
  const long width = r.right - r.left;
  ASSERT_TRUE(WaitUntil([&] { return ControlRect().right - ControlRect().left > width; }))
      << Describe();
  EXPECT_TRUE(WaitUntil([&] { return OverControl(); })) << Describe();

  // Hidden with its control: in place, nothing left to see.
  ui_.Run([&] { control_->SetVisible(false); });
  EXPECT_TRUE(WaitUntil([&] {
    Geometry g = GeometryOf(BrowserWindow());
    return g.w <= 1 && g.h <= 1 && g.x == r.left && g.y == r.top;
  }));
  // Layout passes while hidden keep it shrunk.
  ui_.Run([&] { platform::SetWindowPos(hwnd_, nullptr, 80, 60, 600, 480, platform::SWP_NOZORDER); });
  WaitUntil([] { return false; }, 200);
  EXPECT_LE(GeometryOf(BrowserWindow()).w, 1);
  ui_.Run([&] { control_->SetVisible(true); });
  EXPECT_TRUE(WaitUntil([&] { return OverControl(); })) << Describe();
}

TEST_F(CefNativeControlTest, FragmentChangesAreNotMainAddressChanges) {
  std::mutex m;
  std::vector<std::wstring> urls, mains;
  ui_.Run([&] {
    control_->AttachAddressChange([&](const std::wstring& u) {
      std::lock_guard lock(m);
      urls.push_back(u);
    });
    control_->AttachMainAddressChange([&](const std::wstring&, const std::wstring& u) {
      std::lock_guard lock(m);
      mains.push_back(u);
    });
    control_->LoadUrl(Url("/title.html#x"));
  });
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard lock(m);
    return mains.size() == 1;
  }, 20000));
  // The page moves to another fragment of itself.
  ui_.Run([&] {
    control_->handler()->GetBrowser()->GetMainFrame()->ExecuteJavaScript(L"location.hash = 'y'",
                                                                         L"", 1);
  });
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard lock(m);
    return !urls.empty() && urls.back() == Url("/title.html#y");
  })) << urls.size() << " " << (urls.empty() ? "" : platform::WideToUtf8(urls.back()));
  ui_.Run([&] { control_->LoadUrl(Url("/index.html")); });
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard lock(m);
    return mains.size() == 2;
  }));
  std::lock_guard lock(m);
  EXPECT_EQ(mains, (std::vector<std::wstring>{Url("/title.html#x"), Url("/index.html")}));
}

TEST_F(CefNativeControlTest, DeveloperToolsWaitForTheBrowserOpenOnceAndReportClosing) {
  std::vector<bool> reports;
  bool shown_at_once = true;
  ui_.Run([&] {
    control_->AttachDeveloperToolsChange([&](bool shown) { reports.push_back(shown); });
    shown_at_once = control_->AttachDeveloperTools(nullptr);
  });
  EXPECT_FALSE(shown_at_once);
  ASSERT_TRUE(WaitUntil([&] {
    size_t n = 0;
    ui_.Run([&] { n = reports.size(); });
    return n == 1;
  }, 20000));
  ui_.Run([&] {
    EXPECT_TRUE(control_->IsDeveloperToolsShown());
    EXPECT_TRUE(control_->AttachDeveloperTools(nullptr));
    control_->DetachDeveloperTools();
    control_->DetachDeveloperTools();
    EXPECT_FALSE(control_->IsDeveloperToolsShown());
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
  });
}

}  // namespace
}  // namespace nim_comp

// Xlib last: its macros clash with the test framework's names.
#include "platform/x11/x11_test_support.h"

namespace nim_comp {
namespace {

Geometry GeometryOf(uint64_t id) {
  Geometry g;
  Display* d = XOpenDisplay(nullptr);
  if (!d)
    return g;
  XWindowAttributes a;
  if (id && XGetWindowAttributes(d, static_cast<::Window>(id), &a))
    g = Geometry{a.x, a.y, a.width, a.height, a.map_state == IsViewable};
  XCloseDisplay(d);
  return g;
}

}  // namespace
}  // namespace nim_comp
