// What the display tests of the real client share: the X server seen from
// outside (windows by name and process, XTest input, screenshots), the
// client's folder copied and pointed at the local portal, and pages with
// big targets at known places.
#ifndef SHELL_CLIENT_TEST_SUPPORT_H_
#define SHELL_CLIENT_TEST_SUPPORT_H_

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

namespace client_test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline bool WaitFor(const std::function<bool()>& condition, int ms = 20000) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (!condition()) {
    if (Clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

inline void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void Replace(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The journey's own login and game pages: big targets at known places.
inline constexpr char kLoginPage[] = R"HTML(<!doctype html><html><head><meta charset="utf-8">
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

inline constexpr char kGamePage[] = R"(<!doctype html><html><head><meta charset="utf-8">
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
  // |name| of |pid| once it is viewable and has kept its place for a moment
  // (a window manager may still be placing or framing it).
  Found Settled(const std::string& name, pid_t pid, int ms = 15000) {
    Found last;
    WaitFor(
        [&] {
          Found now = Find(name, pid);
          const bool same = now.viewable && now.x == last.x && now.y == last.y &&
                            now.width == last.width && now.height == last.height;
          last = now;
          if (!same)
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
          return same;
        },
        ms);
    return last;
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
inline std::vector<pid_t> WebProcessesOf(pid_t pid) {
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

inline bool Alive(pid_t pid) {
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

inline bool TakeShot(const fs::path& file, Shot* shot) {
  fs::create_directories(file.parent_path());
  const std::string command = "import -window root '" + file.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0)
    return false;
  shot->pixbuf = gdk_pixbuf_new_from_file(file.c_str(), nullptr);
  return shot->pixbuf != nullptr;
}

// Mean difference of the channels over a region, 0..255.
inline double MeanDifference(const Shot& a, const Shot& b, int x, int y, int w, int h) {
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

// The client folder copied to a path with a space in it, the portal with the
// pages above, and a recording stand-in for the desktop's browser.
class ClientTest : public testing::Test {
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

  // |env|: more variables for the client, as "NAME=value".
  void StartClient(const std::vector<std::string>& env = {}) {
    const std::string path = (work_ / "bin").string() + ":" + std::getenv("PATH");
    const std::string program = (client_dir_ / "duskmere").string();
    std::vector<std::string> vars = env;
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      setenv("PATH", path.c_str(), 1);
      for (std::string& v : vars)
        putenv(v.data());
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

}  // namespace client_test

#endif  // SHELL_CLIENT_TEST_SUPPORT_H_
