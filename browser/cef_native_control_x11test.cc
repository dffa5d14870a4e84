// A browser control in a skin window on a real X server: the page appears
// where the layout puts the control, follows the layout, shrinks away with
// the control and comes back; loads wait for the browser; fragment-only
// changes of the main address are not reported as such.
#include "browser/cef_native_control.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "browser/cef_manager.h"
#include "browser/runtime/runtime_test_support.h"
#include "browser/ui_thread_test_support.h"
#include "controls/box.h"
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

// A window with an empty box "slot" to take a control.
constexpr char kOtherSkin[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="500,400">
  <VBox>
    <Control height="70"/>
    <HBox name="slot"/>
  </VBox>
</Window>
)";

class BrowserForm : public ui::WindowImplBase {
 public:
  explicit BrowserForm(std::wstring skin = L"cef.xml") : skin_(std::move(skin)) {}
  std::wstring WindowClassName() const override { return L"DskmBrowserFormX11"; }
  std::wstring SkinFolder() override { return L"cef"; }
  std::wstring SkinFile() override { return skin_; }
  ui::Control* MakeCustomControl(const std::wstring& name) override {
    return name == L"CefControl" ? new CefNativeControl() : nullptr;
  }

 private:
  std::wstring skin_;
};

struct Geometry {
  int x = -1, y = -1, w = -1, h = -1;
  bool mapped = false;
  bool operator==(const Geometry&) const = default;
};

// The X server's view of a window: position in its parent, size, mapped.
Geometry GeometryOf(uint64_t id);
// The window's parent on the X server (0 when it has none or is gone).
uint64_t ParentOf(uint64_t id);
// Shown top-level windows of the engine's developer tools.
int DeveloperToolsWindows();
// Asks them to close, as a window manager's close button does.
void CloseDeveloperToolsByHand();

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
    std::ofstream(theme + "/cef/other.xml") << kOtherSkin;
    // One UI thread for every test: the port keeps the desktop's input state
    // for the first thread that touches it.
    ui_thread_ = new UiThread();
    ASSERT_TRUE(ui_thread_->Start(nbase::kUiLoop));
  }
  static void TearDownTestSuite() {
    delete ui_thread_;
    ui_thread_ = nullptr;
    suite_.Stop();
    std::string rm = "rm -rf '" + skin_root_ + "'";
    (void)system(rm.c_str());
  }

  void SetUp() override {
    ASSERT_TRUE(ui_.running());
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
    ui_.Run([&] {
      if (hwnd_)
        platform::DestroyWindow(hwnd_);
    });
    // Every browser of a test closes before the next test starts: the runtime
    // manager counts them for the whole program.
    WaitUntil([&] {
      int n = -1;
      ui_.Run([&] { n = CefManager::Instance()->browser_count(); });
      return n == 0;
    });
    ui_.Run([] { ui::SharedResources::ReleaseAll(); });
  }
  // Loads `path` and waits for the page to report `title`.
  ::testing::AssertionResult LoadAndWait(const std::string& path, const std::wstring& title) {
    std::atomic<bool> seen{false};
    ui_.Run([&] {
      control_->AttachTitleChange([&seen, title](const std::wstring& t) {
        if (t == title)
          seen = true;
      });
      control_->LoadUrl(Url(path));
    });
    bool ok = WaitUntil([&] { return seen.load(); }, 20000);
    ui_.Run([&] { control_->AttachTitleChange(nullptr); });
    if (!ok)
      return ::testing::AssertionFailure() << path << " never showed its title";
    return ::testing::AssertionSuccess();
  }
  // The page's title after running `script` in it, which sets it.
  std::wstring TitleAfter(const std::wstring& script) {
    std::mutex m;
    std::wstring last;
    ui_.Run([&] {
      control_->AttachTitleChange([&](const std::wstring& t) {
        std::lock_guard lock(m);
        last = t;
      });
      control_->handler()->GetBrowser()->GetMainFrame()->ExecuteJavaScript(script, L"", 1);
    });
    WaitUntil([&] {
      std::lock_guard lock(m);
      return !last.empty();
    });
    ui_.Run([&] { control_->AttachTitleChange(nullptr); });
    std::lock_guard lock(m);
    return last;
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
  static inline UiThread* ui_thread_ = nullptr;
  UiThread& ui_ = *ui_thread_;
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
  platform::HWND hwnd = nullptr;
  CefNativeControl* control = nullptr;
  ui_.Run([&] {
    // A window of its own, asked in the task that makes it: its browser
    // cannot exist yet.
    auto* form = new BrowserForm();
    hwnd = form->Create(nullptr, L"fresh", platform::WS_POPUP, 0, false,
                        platform::RECT{100, 80, 600, 480});
    form->Show(true, true);
    control = static_cast<CefNativeControl*>(form->FindControlByName(L"cef"));
    control->AttachDeveloperToolsChange([&](bool shown) { reports.push_back(shown); });
    shown_at_once = control->AttachDeveloperTools(nullptr);
  });
  EXPECT_FALSE(shown_at_once);
  ASSERT_TRUE(WaitUntil([&] {
    size_t n = 0;
    ui_.Run([&] { n = reports.size(); });
    return n == 1;
  }, 20000));
  ui_.Run([&] {
    EXPECT_TRUE(control->IsDeveloperToolsShown());
    EXPECT_TRUE(control->AttachDeveloperTools(nullptr));
    control->DetachDeveloperTools();
    control->DetachDeveloperTools();
    EXPECT_FALSE(control->IsDeveloperToolsShown());
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
    platform::DestroyWindow(hwnd);
  });
}

TEST_F(CefNativeControlTest, MutingReachesTheEngine) {
  ASSERT_TRUE(LoadAndWait("/index.html", L"Portal"));
  auto muted = [&] {
    bool m = false;
    ui_.Run([&] { m = control_->handler()->GetBrowserHost()->IsAudioMuted(); });
    return m;
  };
  EXPECT_FALSE(muted());
  ui_.Run([&] { control_->MuteAudio(true); });
  EXPECT_TRUE(WaitUntil(muted));
  ui_.Run([&] { control_->MuteAudio(false); });
  EXPECT_TRUE(WaitUntil([&] { return !muted(); }));
}

TEST_F(CefNativeControlTest, BackAndForwardMoveThroughHistory) {
  struct State {
    bool loading, back, forward;
    bool operator==(const State&) const = default;
  };
  std::mutex m;
  std::vector<State> states;
  std::vector<std::wstring> titles;
  ui_.Run([&] {
    control_->AttachLoadingStateChange([&](bool loading, bool back, bool forward) {
      std::lock_guard lock(m);
      states.push_back({loading, back, forward});
    });
  });
  ASSERT_TRUE(LoadAndWait("/index.html", L"Portal"));
  ASSERT_TRUE(LoadAndWait("/target.html", L"Target"));
  auto settled = [&](State expected) {
    return WaitUntil([&] {
      std::lock_guard lock(m);
      return !states.empty() && states.back() == expected;
    }, 10000);
  };
  EXPECT_TRUE(settled({false, true, false}));
  ui_.Run([&] { control_->NavigateForward(); });  // Nothing ahead: nothing happens.
  ui_.Run([&] { control_->NavigateBack(); });
  EXPECT_TRUE(settled({false, false, true}));
  EXPECT_EQ(TitleAfter(L"document.title = 'at ' + location.pathname"), L"at /index.html");
  ui_.Run([&] { control_->NavigateBack(); });  // Nothing behind.
  ui_.Run([&] { control_->NavigateForward(); });
  EXPECT_TRUE(settled({false, true, false}));
  EXPECT_EQ(TitleAfter(L"document.title = 'at ' + location.pathname"), L"at /target.html");
}

TEST_F(CefNativeControlTest, MovedToAnotherWindowTheBrowserFollows) {
  ASSERT_TRUE(LoadAndWait("/index.html", L"Portal"));
  ASSERT_TRUE(WaitUntil([&] { return OverControl(); })) << Describe();
  const uint64_t browser_window = BrowserWindow();
  BrowserForm* other = nullptr;
  platform::HWND other_hwnd = nullptr;
  ui_.Run([&] {
    other = new BrowserForm(L"other.xml");
    other_hwnd = other->Create(nullptr, L"other", platform::WS_POPUP, 0, false,
                               platform::RECT{200, 120, 700, 520});
    other->Show(true, true);
    // Out of the first window without destroying it, into the second's box.
    auto* box = static_cast<ui::Box*>(control_->GetParent());
    box->SetOwnsChildren(false);
    box->Remove(control_);
    box->SetOwnsChildren(true);
    auto* target = static_cast<ui::Box*>(other->FindControlByName(L"slot"));
    target->Add(std::unique_ptr<ui::Control>(control_));
  });
  EXPECT_EQ(BrowserWindow(), browser_window);
  ASSERT_TRUE(WaitUntil([&] { return ParentOf(browser_window) == platform::GetNativeWindowId(other_hwnd); }));
  ASSERT_TRUE(WaitUntil([&] { return OverControl(); })) << Describe();
  // The first window goes; the browser lives on in the second and still works.
  ui_.Run([&] { platform::DestroyWindow(hwnd_); });
  hwnd_ = other_hwnd;
  WaitUntil([] { return false; }, 300);
  EXPECT_EQ(TitleAfter(L"document.title = 'alive'"), L"alive");
  EXPECT_TRUE(OverControl()) << Describe();
}

TEST_F(CefNativeControlTest, DeveloperToolsWindowFollowsTheShownFlag) {
  ASSERT_TRUE(LoadAndWait("/index.html", L"Portal"));
  std::vector<bool> reports;
  ui_.Run([&] {
    control_->AttachDeveloperToolsChange([&](bool shown) { reports.push_back(shown); });
    EXPECT_TRUE(control_->AttachDeveloperTools(nullptr));
  });
  ASSERT_TRUE(WaitUntil([] { return DeveloperToolsWindows() == 1; }, 20000));
  // Closed by hand: the control does not hear of it, so asking again does nothing.
  CloseDeveloperToolsByHand();
  ASSERT_TRUE(WaitUntil([] { return DeveloperToolsWindows() == 0; }));
  ui_.Run([&] {
    EXPECT_TRUE(control_->IsDeveloperToolsShown());
    EXPECT_TRUE(control_->AttachDeveloperTools(nullptr));
  });
  WaitUntil([] { return false; }, 1000);
  EXPECT_EQ(DeveloperToolsWindows(), 0);
  // Once cleared, they open again.
  ui_.Run([&] {
    control_->DetachDeveloperTools();
    EXPECT_FALSE(control_->IsDeveloperToolsShown());
    EXPECT_TRUE(control_->AttachDeveloperTools(nullptr));
  });
  EXPECT_TRUE(WaitUntil([] { return DeveloperToolsWindows() == 1; }, 20000));
  ui_.Run([&] { control_->DetachDeveloperTools(); });
  EXPECT_TRUE(WaitUntil([] { return DeveloperToolsWindows() == 0; }));
  ui_.Run([&] { EXPECT_EQ(reports, (std::vector<bool>{true, false, true, false})); });
}

TEST_F(CefNativeControlTest, DestroyedControlLetsAPendingQuitFinish) {
  ASSERT_TRUE(LoadAndWait("/index.html", L"Portal"));
  int count = -1;
  ui_.Run([&] {
    count = CefManager::Instance()->browser_count();
    CefManager::Instance()->QuitWhenBrowsersClosed(3);
  });
  EXPECT_EQ(count, 1);
  // The browser is alive: the request keeps polling.
  WaitUntil([] { return false; }, 700);
  ASSERT_TRUE(ui_.running());
  ui_.Run([&] { platform::DestroyWindow(hwnd_); });
  hwnd_ = nullptr;
  EXPECT_TRUE(WaitUntil([&] { return !ui_.running(); }, 3000));
  EXPECT_EQ(CefManager::Instance()->browser_count(), 0);
  // A fresh loop for the rest of the test's clean-up. The quit ends the
  // suite's UI thread, so this test comes last.
  ui_.StopAndJoin();
  ASSERT_TRUE(ui_.Start(nbase::kUiLoop));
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

uint64_t ParentOf(uint64_t id) {
  Display* d = XOpenDisplay(nullptr);
  if (!d)
    return 0;
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!id || !XQueryTree(d, static_cast<::Window>(id), &root, &parent, &children, &n))
    parent = 0;
  if (children)
    XFree(children);
  XCloseDisplay(d);
  return parent;
}

// Viewable windows whose name tells they show the engine's inspector, down to
// `depth` levels under `w` (a window manager's frames add one).
void FindInspectors(Display* d, ::Window w, int depth, std::vector<::Window>* found) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable)
    return;
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    if (std::string(name).find("Inspector") != std::string::npos)
      found->push_back(w);
    XFree(name);
  }
  if (depth == 0)
    return;
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n))
    return;
  for (unsigned i = 0; i < n; ++i)
    FindInspectors(d, children[i], depth - 1, found);
  if (children)
    XFree(children);
}

std::vector<::Window> Inspectors(Display* d) {
  std::vector<::Window> found;
  FindInspectors(d, DefaultRootWindow(d), 2, &found);
  return found;
}

int DeveloperToolsWindows() {
  Display* d = XOpenDisplay(nullptr);
  if (!d)
    return -1;
  int n = static_cast<int>(Inspectors(d).size());
  XCloseDisplay(d);
  return n;
}

void CloseDeveloperToolsByHand() {
  Display* d = XOpenDisplay(nullptr);
  if (!d)
    return;
  Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
  for (::Window w : Inspectors(d)) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(del);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
  }
  XFlush(d);
  XCloseDisplay(d);
}

}  // namespace
}  // namespace nim_comp
