// The player's journey with the real program on a real X server: the client
// folder copied to a path with a space in it, pointed at the local portal by
// its config.ini alone, and driven with the pointer as a player would. Each
// step leaves a screenshot under the build tree's "test-artifacts".
#include "shell/client_test_support.h"

namespace client_test {
namespace {

class JourneyTest : public ClientTest {};

TEST_F(JourneyTest, LauncherLoginGameAndBackThenQuitWithNothingLeft) {
  StartClient();
  Desktop::Found launcher, login;
  auto docked = [&] {
    launcher = desktop_.Find("Duskmere", pid_);
    login = desktop_.Find("Game_login", pid_);
    return launcher.viewable && login.viewable && login.x == launcher.x + 334 &&
           login.y == launcher.y + 182;
  };
  ASSERT_TRUE(WaitFor(docked)) << "launcher " << launcher.x << "," << launcher.y << " login "
                               << login.x << "," << login.y << " viewable " << login.viewable;
  ASSERT_TRUE(WaitFor([&] { return portal_.LastPath("www.portal.localhost") == "/game/s/wdAccess/"; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  Shot start;
  Shoot("1-launcher", &start);

  // Dragging the launcher by its caption drags the login window along.
  desktop_.Drag(launcher.x + 60, launcher.y + 20, -70, 40);
  const int moved_x = launcher.x - 70, moved_y = launcher.y + 40;
  ASSERT_TRUE(WaitFor([&] { return docked() && launcher.x == moved_x && launcher.y == moved_y; }))
      << "launcher at " << launcher.x << "," << launcher.y << " login at " << login.x << ","
      << login.y;
  Shot moved;
  Shoot("2-moved", &moved);

  const int qx = login.width / 4, qy = login.height / 4;
  const int pays = portal_.RequestCount("pay.portal.localhost");
  // A refused page stays refused: nothing is fetched, nothing changes.
  desktop_.Click(login.x + 3 * qx, login.y + qy + 20);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_EQ(portal_.RequestCount("pay.portal.localhost"), pays);

  // The page's "ShowMessageBox" shows a toast.
  desktop_.Click(login.x + 3 * qx, login.y + 3 * qy);
  EXPECT_TRUE(WaitFor([&] { return desktop_.CountUnnamedViewable(pid_) > 0; }, 5000));
  Shot toast;
  Shoot("3-toast", &toast);
  // It goes by itself after its time.
  EXPECT_TRUE(WaitFor([&] { return desktop_.CountUnnamedViewable(pid_) == 0; }, 6000));

  // Entering a server: the game window, maximised, titled from the URL.
  desktop_.Click(login.x + qx, login.y + qy + 20);
  Desktop::Found game;
  ASSERT_TRUE(WaitFor([&] {
    game = desktop_.Find("\xE6\x9A\x97\xE6\xB3\xBD-S1", pid_);
    return game.viewable;
  }));
  int screen_w = 0, screen_h = 0;
  desktop_.ScreenSize(&screen_w, &screen_h);
  EXPECT_GE(game.width, screen_w * 9 / 10);
  EXPECT_GE(game.height, screen_h * 8 / 10);
  ASSERT_TRUE(WaitFor([&] {
    return !desktop_.Find("Duskmere", pid_).viewable && !desktop_.Find("Game_login", pid_).viewable;
  }));
  ASSERT_TRUE(WaitFor([&] { return portal_.RequestCount("dskm.portal.localhost") > 0; }));
  // The page's alert, confirm and prompt open no dialog; its script goes on.
  EXPECT_TRUE(WaitFor([&] {
    return portal_.LastPath("dskm.portal.localhost").rfind("/wd/done/", 0) == 0;
  })) << portal_.LastPath("dskm.portal.localhost");
  EXPECT_EQ(desktop_.CountUnnamedViewable(pid_), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  Shot game_shot;
  Shoot("4-game", &game_shot);

  // Its close button (the caption's right end) brings the launcher back,
  // the login page fetched again and docked.
  const int logins = portal_.RequestCount("www.portal.localhost");
  game = desktop_.Settled("\xE6\x9A\x97\xE6\xB3\xBD-S1", pid_);
  desktop_.Click(game.x + game.width - 18, game.y + 14);
  const bool back_in_launcher = WaitFor(
      [&] { return docked() && !desktop_.Find("\xE6\x9A\x97\xE6\xB3\xBD-S1", pid_).viewable; });
  if (!back_in_launcher) {
    Shot failed;
    Shoot("5-not-back", &failed);
  }
  ASSERT_TRUE(back_in_launcher);
  EXPECT_TRUE(WaitFor([&] { return portal_.RequestCount("www.portal.localhost") > logins; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  Shot back;
  Shoot("5-back", &back);
  // The launcher looks as it did before the game (same place as after the drag).
  EXPECT_LT(MeanDifference(moved, back, launcher.x, launcher.y, launcher.width, launcher.height), 6.0);

  // A popup goes to the desktop's browser (and, by the portal's rules, into
  // the login window too).
  desktop_.Click(login.x + qx, login.y + 3 * qy);
  EXPECT_TRUE(WaitFor([&] { return ReadFile(opened_log_).find("/notice.html") != std::string::npos; }))
      << ReadFile(opened_log_);

  // Closing the launcher ends the program, its web processes with it.
  const std::vector<pid_t> web = WebProcessesOf(pid_);
  EXPECT_FALSE(web.empty());
  desktop_.AskToClose(launcher.xid);
  EXPECT_EQ(WaitForExit(10000), 0);
  for (pid_t p : web)
    EXPECT_TRUE(WaitFor([&] { return !Alive(p); }, 5000)) << "web process " << p << " left";
}


// What a player sees when the installation is damaged: one clear message,
// then the program ends on its own once it is answered.
class DamagedInstallTest : public ClientTest {
 protected:
  // Waits for the message box called |caption|, answers it, and returns
  // the exit status; -1 when no box came or the program did not end.
  int AnswerMessageAndWait(const std::string& caption) {
    Desktop::Found box;
    if (!WaitFor([&] { return (box = desktop_.Find(caption, pid_)).viewable; }))
      return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shot shot;
    Shoot("message", &shot);
    EXPECT_FALSE(desktop_.Find("Duskmere", pid_).viewable);
    desktop_.AskToClose(box.xid);
    return WaitForExit(10000);
  }
};

TEST_F(DamagedInstallTest, MissingBrowserRuntimeFolder) {
  fs::remove_all(client_dir_ / "cef");
  StartClient();
  EXPECT_EQ(AnswerMessageAndWait("\xE6\x8F\x90\xE7\xA4\xBA"), 0);  // "提示"
}

TEST_F(DamagedInstallTest, MissingLauncherLayout) {
  fs::remove(client_dir_ / "resources/themes/default/cef/basic.xml");
  StartClient();
  EXPECT_EQ(AnswerMessageAndWait("Tessel"), 0);
}

TEST_F(DamagedInstallTest, BrowserRuntimeThatCannotStartEndsTheProgramWithNoWindow) {
  // The runtime's toolkit finds no display of the kind it is told to use,
  // while the program's own windows would open.
  StartClient({"GDK_BACKEND=wayland", "WAYLAND_DISPLAY=dskm-none"});
  int status = -1;
  bool window_seen = false;
  EXPECT_TRUE(WaitFor([&] {
    window_seen = window_seen || desktop_.Find("Duskmere", pid_).viewable ||
                  desktop_.Find("Game_login", pid_).viewable;
    return (status = WaitForExit(0)) != -1;
  }, 15000));
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(window_seen);
  EXPECT_EQ(portal_.RequestCount("www.portal.localhost"), 0);
}

TEST_F(DamagedInstallTest, MissingOrMalformedConfigStillOpensTheLauncher) {
  for (const char* config : {"", "\xFF\xFE\x00garbage\n[dskm\nuid"}) {
    if (*config)
      WriteFile(client_dir_ / "config.ini", config);
    else
      fs::remove(client_dir_ / "config.ini");
    StartClient();
    // No portal hosts of ours: the defaults, where nothing answers here;
    // the launcher still comes, its login window with the engine's error.
    EXPECT_TRUE(WaitFor([&] {
      return desktop_.Find("Duskmere", pid_).viewable && desktop_.Find("Game_login", pid_).viewable;
    }));
    desktop_.AskToClose(desktop_.Find("Duskmere", pid_).xid);
    EXPECT_EQ(WaitForExit(10000), 0);
  }
}

}  // namespace
}  // namespace client_test
