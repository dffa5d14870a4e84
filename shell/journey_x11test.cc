// The player's journey with the real program on a real X server: the client
// folder copied to a path with a space in it, pointed at the local portal by
// its config.ini alone, and driven with the pointer as a player would. Each
// step leaves a screenshot under the build tree's "test-artifacts".
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/demo_portal/demo_portal.h"

// Xlib last: its macros clash with the test framework's names.
#include "platform/x11/x11_test_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool WaitFor(const std::function<bool()>& condition, int ms = 20000) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (!condition()) {
    if (Clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The journey's own login and game pages: big targets at known places.
constexpr char kLoginPage[] = R"HTML(<!doctype html><html><head><meta charset="utf-8">
<title>journey login</title><style>
html,body{margin:0;height:100%;font:20px sans-serif}
.t{position:absolute;width:50%;height:50%;border:0;margin:0;padding:0;color:#fff;display:block}
#enter{left:0;top:0;background:#2d7a4f}#pay{left:50%;top:0;background:#9a4a22}
#popup{left:0;top:50%;background:#24508f}#toast{left:50%;top:50%;background:#555}
</style></head><body>
<a class="t" id="enter" href="http://dskm.portal.localhost:PORT/wd/journey_game.html?m=game&sid=1|%B0%B5%D4%F3|S1">enter</a>
<a class="t" id="pay" href="http://pay.portal.localhost:PORT/index.html">pay</a>
<button class="t" id="popup" onclick="window.open('http://www.portal.localhost:PORT/notice.html')">popup</button>
<button class="t" id="toast" onclick="NimCefWebInstance.call('ShowMessageBox','hello',function(e,r){document.title='reply '+JSON.stringify(r)})">toast</button>
</body></html>)HTML";

constexpr char kGamePage[] = R"(<!doctype html><html><head><meta charset="utf-8">
<title>journey game</title><style>html,body{margin:0;height:100%;background:#123;color:#fff}</style>
</head><body><h1>game</h1><script>
alert('a'); var c = confirm('c'); var p = prompt('p', 'x');
fetch('done/confirm-' + c + '/prompt-' + p);
</script></body></html>)";

// The X server, seen from the test: windows by name, their places, input.
class Desktop {
 public:
  // Windows come and go while the test looks at them: a request about one
  // that is gone is no error of the test's.
  Desktop() : display_(XOpenDisplay(nullptr)) {
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~Desktop() {
    if (display_)
      XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  struct Found {
    ::Window xid = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool viewable = false;
  };

  // The top-level window of |pid| named |name|; xid 0 when there is none.
  Found Find(const std::string& name, pid_t pid) {
    Found found;
    Walk(DefaultRootWindow(display_), [&](::Window w) {
      if (found.xid || NameOf(w) != name || PidOf(w) != pid)
        return;
      found.xid = w;
    });
    if (found.xid)
      Place(&found);
    return found;
  }
  // Every window of |pid| with no name that is viewable (toasts).
  int CountUnnamedViewable(pid_t pid) {
    int n = 0;
    Walk(DefaultRootWindow(display_), [&](::Window w) {
      if (PidOf(w) != pid || !NameOf(w).empty())
        return;
      Found f{w};
      Place(&f);
      n += f.viewable && f.width > 40;
    });
    return n;
  }

  void Click(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XSync(display_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XSync(display_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
  }
  void Drag(int x, int y, int dx, int dy) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XSync(display_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XSync(display_, False);
    for (int i = 1; i <= 10; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      XTestFakeMotionEvent(display_, -1, x + dx * i / 10, y + dy * i / 10, CurrentTime);
      XSync(display_, False);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
  }
  // What the desktop's close box does: the window manager's delete request.
  void AskToClose(::Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, w, False, NoEventMask, &e);
    XSync(display_, False);
  }
  void ScreenSize(int* w, int* h) {
    *w = DisplayWidth(display_, DefaultScreen(display_));
    *h = DisplayHeight(display_, DefaultScreen(display_));
  }

 private:
  void Walk(::Window w, const std::function<void(::Window)>& visit) {
    ::Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display_, w, &root, &parent, &children, &n))
      return;
    for (unsigned int i = 0; i < n; ++i) {
      visit(children[i]);
      Walk(children[i], visit);
    }
    if (children)
      XFree(children);
  }
  std::string NameOf(::Window w) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(display_, w, XInternAtom(display_, "_NET_WM_NAME", False), 0, 1024,
                           False, XInternAtom(display_, "UTF8_STRING", False), &type, &format,
                           &count, &after, &data) == Success &&
        data) {
      name.assign(reinterpret_cast<char*>(data), count);
      XFree(data);
    }
    return name;
  }
  pid_t PidOf(::Window w) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(display_, w, XInternAtom(display_, "_NET_WM_PID", False), 0, 1, False,
                           XInternAtom(display_, "CARDINAL", False), &type, &format, &count, &after, &data) == Success &&
        data) {
      if (count == 1)
        pid = static_cast<pid_t>(*reinterpret_cast<long*>(data));
      XFree(data);
    }
    return pid;
  }
  void Place(Found* f) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, f->xid, &a))
      return;
    ::Window child;
    XTranslateCoordinates(display_, f->xid, DefaultRootWindow(display_), 0, 0, &f->x, &f->y,
                          &child);
    f->width = a.width;
    f->height = a.height;
    f->viewable = a.map_state == IsViewable;
  }

  Display* display_;
};

// Web processes whose parent is |pid|.
std::vector<pid_t> WebProcessesOf(pid_t pid) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const pid_t p = std::atoi(entry.path().filename().c_str());
    if (p <= 0)
      continue;
    const std::string stat = ReadFile(entry.path() / "stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || stat.find("WebKitWebProces") == std::string::npos)
      continue;
    char state = 0;
    int ppid = 0;
    if (sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == pid &&
        state != 'Z')
      found.push_back(p);
  }
  return found;
}

bool Alive(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close != std::string::npos && stat[close + 2] != 'Z';
}

// The screen as a picture; kept as an artefact and compared region by region.
struct Shot {
  GdkPixbuf* pixbuf = nullptr;
  ~Shot() {
    if (pixbuf)
      g_object_unref(pixbuf);
  }
};

bool TakeShot(const fs::path& file, Shot* shot) {
  fs::create_directories(file.parent_path());
  const std::string command = "import -window root '" + file.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0)
    return false;
  shot->pixbuf = gdk_pixbuf_new_from_file(file.c_str(), nullptr);
  return shot->pixbuf != nullptr;
}

// Mean difference of the channels over a region, 0..255.
double MeanDifference(const Shot& a, const Shot& b, int x, int y, int w, int h) {
  const int stride_a = gdk_pixbuf_get_rowstride(a.pixbuf);
  const int stride_b = gdk_pixbuf_get_rowstride(b.pixbuf);
  const int na = gdk_pixbuf_get_n_channels(a.pixbuf);
  const int nb = gdk_pixbuf_get_n_channels(b.pixbuf);
  const guchar* pa = gdk_pixbuf_get_pixels(a.pixbuf);
  const guchar* pb = gdk_pixbuf_get_pixels(b.pixbuf);
  double sum = 0;
  long count = 0;
  for (int row = y; row < y + h; ++row) {
    for (int col = x; col < x + w; ++col) {
      for (int c = 0; c < 3; ++c)
        sum += std::abs(pa[row * stride_a + col * na + c] - pb[row * stride_b + col * nb + c]);
      count += 3;
    }
  }
  return count ? sum / count : 255;
}

class JourneyTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(desktop_.ok()) << "no X server";
    const char* mode = std::getenv("DSKM_X11_MODE");
    artefacts_ = fs::path(DSKM_ARTIFACTS_DIR) / "journey" / (mode ? mode : "display") /
                 testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(artefacts_);

    char tmpl[] = "/tmp/dskm_journey_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    work_ = tmpl;
    // The portal: the shipped pages plus the journey's own.
    site_ = work_ / "site";
    fs::copy(fs::path(DSKM_SOURCE_DIR) / "tools/demo_portal/site", site_,
             fs::copy_options::recursive);
    std::string error;
    ASSERT_TRUE(portal_.Start(0, site_.string(), &error)) << error;
    const std::string port = std::to_string(portal_.port());
    std::string login = kLoginPage;
    Replace(login, "PORT", port);
    WriteFile(site_ / "www.portal.localhost/game/s/wdAccess/index.html", login);
    WriteFile(site_ / "dskm.portal.localhost/wd/journey_game.html", kGamePage);
    WriteFile(site_ / "www.portal.localhost/notice.html", "<title>notice</title>notice");

    // The client, copied where a player might unpack it.
    client_dir_ = work_ / "my games" / "duskmere";
    fs::create_directories(client_dir_.parent_path());
    fs::copy(DSKM_CLIENT_DIR, client_dir_, fs::copy_options::recursive);
    fs::remove_all(client_dir_ / "cef_temp");
    WriteFile(client_dir_ / "config.ini",
              "[dskm]\nuid=journey\nfilename=s1_journey\n[portal]\n"
              "portal_host=www.portal.localhost:" + port +
                  "\npayment_host=pay.portal.localhost:" + port +
                  "\ngame_host=dskm.portal.localhost:" + port + "\n");
    // The desktop's browser, recording what it is asked to open.
    opened_log_ = work_ / "opened.txt";
    WriteFile(work_ / "bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" +
                                          opened_log_.string() + "'\n");
    fs::permissions(work_ / "bin/xdg-open", fs::perms::owner_all);
  }

  void TearDown() override {
    if (pid_ > 0 && Alive(pid_)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    portal_.Stop();
    fs::remove_all(work_);
  }

  void StartClient() {
    const std::string path = (work_ / "bin").string() + ":" + std::getenv("PATH");
    const std::string program = (client_dir_ / "duskmere").string();
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      setenv("PATH", path.c_str(), 1);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  // Waits for the client's process to end; its exit status, or -1.
  int WaitForExit(int ms) {
    int status = 0;
    const bool ended = WaitFor(
        [&] {
          const pid_t r = waitpid(pid_, &status, WNOHANG);
          return r == pid_;
        },
        ms);
    if (!ended)
      return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  void Shoot(const std::string& step, Shot* shot) {
    ASSERT_TRUE(TakeShot(artefacts_ / (step + ".png"), shot)) << step;
  }

  Desktop desktop_;
  demo_portal::DemoPortal portal_;
  fs::path work_, site_, client_dir_, opened_log_, artefacts_;
  pid_t pid_ = -1;
};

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

}  // namespace

namespace {

// What a player sees when the installation is damaged: one clear message,
// then the program ends on its own once it is answered.
class DamagedInstallTest : public JourneyTest {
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
