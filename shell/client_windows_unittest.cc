// The client's three windows on the headless desktop, over a small skin with
// every name they rely on but no browser element: docking through moves, the
// two messages and what they open and hide, titles from the URL, the game
// window's borders and buttons, and the close buttons.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "controls/box.h"
#include "controls/control.h"
#include "controls/label.h"
#include "controls/test_clock.h"
#include "platform/input.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "shell/basic_form.h"
#include "shell/cef_form.h"
#include "shell/cef_game_form.h"
#include "shell/client_paths.h"
#include "shell/client_windows.h"
#include "ui_foundation/window/window_test_support.h"

namespace {

using namespace platform;

// A minimal global skin: one default font, enough for the layouts to build.
constexpr char kGlobal[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Global><Font id="f" name="system" size="12" default="true"/></Global>)";

// The launcher's 40-pixel caption row holds the two buttons the close test clicks.
constexpr char kLauncher[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window shadowattached="false" size="900,600" caption="0,0,0,40">
  <VBox bkcolor="#FF203040">
    <HBox height="40"><Control/><Button name="btn_other" width="30" height="30"/><Button name="btn_close" width="30" height="30"/></HBox>
  </VBox>
</Window>)";

// The login window's 500x360 size is what ExpectDocked checks; cef_control is a plain Control
// here.
constexpr char kLogin[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window shadowattached="false" size="500,360">
  <VBox bkcolor="#FFFFFFFF"><Button name="btn_refresh" width="40" height="20"/><Control name="cef_control"/></VBox>
</Window>)";

// The game skin has the title label, the maximise and restore buttons, and three sizing strips
// that start at 2 pixels.
constexpr char kGame[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window shadowattached="false" size="800,600" caption="0,0,0,32">
  <VBox>
    <HBox height="32"><Label name="label_title"/><Button name="maxbtn" width="30" height="30"/>
      <Button name="restorebtn" width="30" height="30"/><Button name="btn_close" width="30" height="30"/></HBox>
    <HBox><Control name="size_left" width="2"/><Control name="cef_control"/><Control name="size_right" width="2"/></HBox>
    <Control name="size_bottom" height="2"/>
  </VBox>
</Window>)";

constexpr char kShadow[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window shadowattached="false"><Box mouse="false"/></Window>)";

class ClientWindowsTest : public testing::Test {
 protected:
  void SetUp() override {
    skin_.Write("global.xml", kGlobal);
    // The cef and shadow folders are made before the skin files are written into them.
    for (const char* folder : {"cef", "shadow"})
      mkdir((root_ + folder).c_str(), 0755);
    skin_.Write("cef/basic.xml", kLauncher);
    skin_.Write("cef/cef.xml", kLogin);
    skin_.Write("cef/game.xml", kGame);
    skin_.Write("shadow/shadow.xml", kShadow);
    skin_.Initialize();
    // The launcher is created, moved to 100,50 and shown; by the time Settle returns its login
    // window exists, which the first test asserts.
    launcher_ = new BasicForm();
    launcher_hwnd_ = launcher_->Create(nullptr, kLauncherClassName,
                                       WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX, 0);
    ASSERT_NE(launcher_hwnd_, nullptr);
    SetWindowPos(launcher_hwnd_, nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    launcher_->Show(true, true);
    Settle();
  }
  void TearDown() override {
    // Game and login go first while the launcher still exists, since their handles are found
    // through it; IsWindow skips any handle already destroyed.
    for (HWND h : {game_hwnd(), login_hwnd(), launcher_hwnd_})
      if (h && IsWindow(h)) DestroyWindow(h);
    Settle();
    ui::SharedResources::ReleaseAll();
  }
  // Runs queued messages, moves the manual clock ms forward so due timers fire, then runs whatever
  // those timers posted.
  void Settle(int ms = 400) {
    Pump();
    timers_.Advance(ms);
    Pump();
  }
  // Runs the queue as the UI loop would, noting a quit instead of ending.
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // WM_QUIT is recorded instead of ending the pump, so the close test can see that the loop
      // was asked to end while the rest of the queue still drains.
      if (msg.message == WM_QUIT) {
        quit_seen_ = true;
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  HWND login_hwnd() const {
    // Both accessors return null once the launcher window no longer exists, before the launcher
    // object is touched.
    CefForm* login = launcher_ && IsWindow(launcher_hwnd_) ? launcher_->login_window() : nullptr;
    return login ? login->GetHWND() : nullptr;
  }
  HWND game_hwnd() const {
    CefGameForm* game = launcher_ && IsWindow(launcher_hwnd_) ? launcher_->game_window() : nullptr;
    return game ? game->GetHWND() : nullptr;
  }
  RECT Rect(HWND h) const {
    RECT r{};
    GetWindowRect(h, &r);
    return r;
  }
  void StartGame(const std::wstring& url) {
    // Posted rather than sent, so the launcher handles it inside Settle like a queued message; the
    // new string passes to the launcher.
    PostMessageW(launcher_hwnd_, kStartGameMessage, 0,
                 reinterpret_cast<LPARAM>(new std::wstring(url)));
    Settle();
  }
  // Presses and releases the left button over |control| of |form|.
  void Click(ui::Window* form, const std::wstring& name) {
    ui::Control* control = form->FindControlByName(name);
    ASSERT_NE(control, nullptr) << "no " << std::string(name.begin(), name.end());
    const RECT r = control->GetPos();
    // Aims at the centre of the control's rectangle: a 30x30 button at 840,5 is hit at 855,20.
    const LPARAM at = ui::test::At((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(form->GetHWND(), WM_MOUSEMOVE, 0, at);
    SendMessageW(form->GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(form->GetHWND(), WM_LBUTTONUP, 0, at);
    Settle();
  }
  void ExpectDocked() {
    const RECT l = Rect(launcher_hwnd_);
    const RECT d = Rect(login_hwnd());
    // With the launcher at 100,50, a docked login window sits at 434,232 and keeps its 500x360
    // skin size.
    EXPECT_EQ(d.left, l.left + kLoginDockX);
    EXPECT_EQ(d.top, l.top + kLoginDockY);
    EXPECT_EQ(d.right - d.left, 500);
    EXPECT_EQ(d.bottom - d.top, 360);
  }

  ui::test::SkinDir skin_{"client"};
  std::string root_ = testing::TempDir() + "window_test_client/theme/";
  ui::test::ManualTimers timers_;
  BasicForm* launcher_ = nullptr;
  HWND launcher_hwnd_ = nullptr;
  bool quit_seen_ = false;
};

TEST_F(ClientWindowsTest, LoginWindowIsOwnedHiddenAndFollowsEveryMoveWhileTheLauncherShows) {
  ASSERT_NE(login_hwnd(), nullptr);
  EXPECT_EQ(GetParent(login_hwnd()), launcher_hwnd_);
  // Placed while hidden, then shown: docked all the same.
  ExpectDocked();
  EXPECT_EQ(launcher_->base_url(), L"http://www.portal.localhost:18080/game/s/wdAccess/?name=dskm");

  // The moves include the origin and a spot partly off screen, where docking still adds the same
  // offset.
  for (POINT to : {POINT{300, 200}, POINT{0, 0}, POINT{-50, 700}}) {
    SetWindowPos(launcher_hwnd_, nullptr, to.x, to.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Settle();
    ExpectDocked();
    EXPECT_TRUE(IsWindowVisible(login_hwnd()));
  }

  // A hidden launcher's moves leave the login window where it was.
  launcher_->Show(false, false);
  const RECT before = Rect(login_hwnd());
  SetWindowPos(launcher_hwnd_, nullptr, 640, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Settle();
  const RECT after = Rect(login_hwnd());
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
}

TEST_F(ClientWindowsTest, EnteringAServerOpensTheGameAndItsCloseButtonBringsTheLauncherBack) {
  SetWindowPos(launcher_hwnd_, nullptr, 120, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Settle();
  // Two parts follow the first '|', so the title becomes "A-B".
  StartGame(L"http://h/p?m=game|A|B");
  const HWND game = game_hwnd();
  ASSERT_NE(game, nullptr);
  EXPECT_TRUE(IsWindowVisible(game));
  // The game window opens maximised, and both the launcher and its login window are hidden while
  // it shows.
  EXPECT_TRUE(IsZoomed(game));
  EXPECT_FALSE(IsWindowVisible(launcher_hwnd_));
  EXPECT_FALSE(IsWindowVisible(login_hwnd()));
  CefGameForm* form = launcher_->game_window();
  EXPECT_EQ(form->game_url(), L"http://h/p?m=game|A|B");
  EXPECT_EQ(GetWindowTextW(game), L"A-B");
  auto* label = dynamic_cast<ui::Label*>(form->FindControlByName(L"label_title"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetText(), L"A-B");

  // A second start while one is open: a second window, the newest named.
  StartGame(L"http://h/p?m=game");
  ASSERT_NE(game_hwnd(), nullptr);
  EXPECT_NE(game_hwnd(), game);
  // This URL has no '|', so the window gets kClientWindowTitle.
  EXPECT_EQ(GetWindowTextW(game_hwnd()), L"Duskmere");
  DestroyWindow(game_hwnd());
  Settle();

  ASSERT_TRUE(IsWindow(game));
  // form was taken before the second start, so the click goes to the first window's close button.
  Click(form, L"btn_close");
  Settle();
  EXPECT_FALSE(IsWindow(game));
  EXPECT_TRUE(IsWindowVisible(launcher_hwnd_));
  EXPECT_TRUE(IsWindowVisible(login_hwnd()));
  ExpectDocked();
}

TEST_F(ClientWindowsTest, GameWindowClosedAnotherWayStillBringsTheLauncherBack) {
  StartGame(L"http://h/p?m=game|A|B");
  const HWND game = game_hwnd();
  ASSERT_NE(game, nullptr);
  // WM_CLOSE instead of the button, so the launcher's return has to follow from the window closing
  // itself.
  PostMessageW(game, WM_CLOSE, 0, 0);
  Settle();
  EXPECT_FALSE(IsWindow(game));
  EXPECT_TRUE(IsWindowVisible(launcher_hwnd_));
  EXPECT_TRUE(IsWindowVisible(login_hwnd()));
}

TEST_F(ClientWindowsTest, GameBordersAndFrameButtonsFollowMaximiseAndRestore) {
  StartGame(L"http://h/p?m=game|A|B");
  CefGameForm* form = launcher_->game_window();
  ASSERT_NE(form, nullptr);
  ui::Control* max = form->FindControlByName(L"maxbtn");
  ui::Control* restore = form->FindControlByName(L"restorebtn");
  // Gives the two side strips' widths and the bottom strip's height as "left,right,bottom".
  auto borders = [&] {
    return std::to_string(form->FindControlByName(L"size_left")->GetFixedWidth()) + "," +
           std::to_string(form->FindControlByName(L"size_right")->GetFixedWidth()) + "," +
           std::to_string(form->FindControlByName(L"size_bottom")->GetFixedHeight());
  };
  EXPECT_FALSE(max->IsVisible());
  EXPECT_TRUE(restore->IsVisible());
  // Maximised from the start: the restore button shows and each strip is 1 pixel.
  EXPECT_EQ(borders(), "1,1,1");

  ShowWindow(form->GetHWND(), SW_RESTORE);
  Settle();
  EXPECT_TRUE(max->IsVisible());
  EXPECT_FALSE(restore->IsVisible());
  // Restored: the maximise button shows and the strips are back to the skin's 2 pixels.
  EXPECT_EQ(borders(), "2,2,2");

  // Maximising again thins the borders and leaves the buttons alone.
  ShowWindow(form->GetHWND(), SW_MAXIMIZE);
  Settle();
  EXPECT_EQ(borders(), "1,1,1");
  EXPECT_TRUE(max->IsVisible());
}

TEST_F(ClientWindowsTest, LauncherCloseButtonClosesBothWindowsAndEndsTheLoop) {
  const HWND login = login_hwnd();
  // btn_other is clicked first to show that another caption button neither destroys the launcher
  // nor posts a quit.
  Click(launcher_, L"btn_other");
  EXPECT_TRUE(IsWindow(launcher_hwnd_));
  EXPECT_FALSE(quit_seen_);
  Click(launcher_, L"btn_close");
  Settle();
  // The login handle was kept from before the close, because login_hwnd() gives null once the
  // launcher is gone.
  EXPECT_FALSE(IsWindow(login));
  EXPECT_FALSE(IsWindow(launcher_hwnd_));
  EXPECT_TRUE(quit_seen_);
}

TEST(PageTextTest, OnlyValidUtf8BecomesText) {
  struct Case {
    std::string in;
    std::wstring out;
  } cases[] = {
      {"\"hello\"", L"\"hello\""},
      {"\xE6\x9A\x97\xE6\xB3\xBD", L"\u6697\u6CFD"},
      {"\xF0\x9F\x8E\xAE", L"\U0001F3AE"},
      {"", L""},
      {"ok\xFF", L""},          // Not a lead byte.
      {"\xC0\xAF", L""},        // Overlong.
      {"\xED\xA0\x80", L""},    // A surrogate.
      {"\xE6\x9A", L""},        // Cut short.
      {"\xF4\x90\x80\x80", L""},  // Above U+10FFFF.
  };
  // The invalid cases each break one rule of the strict check, and each gives an empty string, not
  // a partial conversion.
  for (const Case& c : cases)
    EXPECT_EQ(PageTextToWide(c.in), c.out) << c.in;
}

TEST(BrowserDataDirTest, BesideTheProgramWhenWritableElseInThePlayersCache) {
  const std::string base = testing::TempDir() + "client_paths/";
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base + "app");
  // The arguments are the program folder, XDG_CACHE_HOME and HOME, in the order main passes them.
  EXPECT_EQ(BrowserDataDir(base + "app/", nullptr, nullptr), base + "app/cef_temp/");
  EXPECT_TRUE(std::filesystem::is_directory(base + "app/cef_temp"));

  // A folder that cannot hold cef_temp (a file stands in the way).
  std::filesystem::create_directories(base + "ro");
  FILE* f = std::fopen((base + "ro/cef_temp").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // With the program folder unusable, an absolute XDG folder wins and HOME is not used.
  EXPECT_EQ(BrowserDataDir(base + "ro/", (base + "xdg").c_str(), "/nonexistent"),
            base + "xdg/duskmere/cef_temp/");
  EXPECT_EQ(BrowserDataDir(base + "ro/", nullptr, (base + "home").c_str()),
            base + "home/.cache/duskmere/cef_temp/");
  // A relative XDG value is passed over in favour of HOME's .cache folder.
  EXPECT_EQ(BrowserDataDir(base + "ro/", "relative", (base + "home").c_str()),
            base + "home/.cache/duskmere/cef_temp/");
  // With neither variable set the result is empty, which main treats as fatal.
  EXPECT_EQ(BrowserDataDir(base + "ro/", nullptr, nullptr), "");
}

}  // namespace
