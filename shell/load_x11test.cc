// The real client under load on a composited desktop: a hundred trips from
// the launcher to the game and back, and the page processes killed again and
// again. Figures (memory, X resources, times) are printed for the record.
// These take minutes, so they run on the openbox + picom desktop only.
#include <regex>

#include "shell/client_test_support.h"

namespace client_test {
namespace {

// The sanitizer keeps freed memory aside and runs everything slower: under
// it the trips are fewer and memory is reported, not bounded.
#ifdef __SANITIZE_ADDRESS__
constexpr int kTrips = 30;
constexpr bool kBoundMemory = false;
#else
constexpr int kTrips = 100;
constexpr bool kBoundMemory = true;
#endif

// Resident memory of |pid| in KiB.
long RssKib(pid_t pid) {
  std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0)
      return std::atol(line.c_str() + 6);
  }
  return -1;
}

struct XResources {
  long windows = 0, pixmaps = 0, bytes = 0;
};

// What the X server holds for the connections of |pid| (each window of ours
// carries the process id), as "xrestop" reports it.
XResources XResourcesOf(pid_t pid) {
  XResources total;
  FILE* pipe = popen("xrestop -b -m 1 2>/dev/null", "r");
  if (!pipe)
    return total;
  std::string text;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
    text.append(buffer, n);
  pclose(pipe);
  const std::regex header(R"(\( PID:\s*(\d+)\s*\):)");
  bool ours = false;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (line.find("( PID:") != std::string::npos) {
      ours = std::regex_search(line, m, header) && std::stoi(m[1]) == pid;
      continue;
    }
    if (!ours)
      continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
      continue;
    const std::string key = line.substr(0, colon);
    const long value = std::atol(line.c_str() + colon + 1 + (line[colon + 2] == '~' ? 2 : 1));
    if (key.find("windows") != std::string::npos)
      total.windows += value;
    else if (key.find("pixmaps") != std::string::npos)
      total.pixmaps += value;
    else if (key.find("total bytes") != std::string::npos)
      total.bytes += value;
  }
  return total;
}

class LoadTest : public ClientTest {
 protected:
  void SetUp() override {
    const char* mode = std::getenv("DSKM_X11_MODE");
    if (!mode || std::string(mode) != "picom")
      GTEST_SKIP() << "load runs on the composited openbox desktop only";
    ClientTest::SetUp();
  }

  // Starts the client and waits for the launcher with its login window docked.
  void StartAndDock() {
    StartClient();
    ASSERT_TRUE(WaitFor([&] { return Docked(); })) << "no docked login window";
  }
  bool Docked() {
    launcher_ = desktop_.Find("Duskmere", pid_);
    login_ = desktop_.Find("Game_login", pid_);
    return launcher_.viewable && login_.viewable && login_.x == launcher_.x + 334 &&
           login_.y == launcher_.y + 182;
  }
  static constexpr char kGameTitle[] = "\xE6\x9A\x97\xE6\xB3\xBD-S1";  // 暗泽-S1
  Desktop::Found Game() { return desktop_.Find(kGameTitle, pid_); }

  // Launcher → game → launcher once; false when a step did not come.
  bool RoundTrip() {
    const int games = portal_.RequestCount("dskm.portal.localhost");
    desktop_.Click(login_.x + login_.width / 4, login_.y + login_.height / 4 + 20);
    Desktop::Found game;
    if (!WaitFor([&] { return (game = Game()).viewable; }, 15000))
      return false;
    if (!WaitFor([&] { return portal_.RequestCount("dskm.portal.localhost") > games; }, 15000))
      return false;
    const int logins = portal_.RequestCount("www.portal.localhost");
    game = desktop_.Settled(kGameTitle, pid_);
    desktop_.Click(game.x + game.width - 18, game.y + 14);
    const bool back =
        WaitFor([&] { return Docked() && !Game().viewable; }, 15000) &&
        WaitFor([&] { return portal_.RequestCount("www.portal.localhost") > logins; }, 15000);
    // The page is fetched; let it lay out before the next click lands on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    return back;
  }

  Desktop::Found launcher_, login_;
};

TEST_F(LoadTest, HundredTripsToTheGameLeakNothingAndTheProgramEndsAtOnce) {
  StartAndDock();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  long rss_at_10 = 0;
  XResources x_at_10;
  for (int trip = 1; trip <= kTrips; ++trip) {
    if (!RoundTrip()) {
      Shot shot;
      Shoot("trip-failed", &shot);
      FAIL() << "trip " << trip << ": game " << Game().viewable << ", docked " << Docked();
    }
    if (trip == 10) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      rss_at_10 = RssKib(pid_);
      x_at_10 = XResourcesOf(pid_);
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long rss_at_end = RssKib(pid_);
  const XResources x_at_end = XResourcesOf(pid_);
  std::printf("after 10 trips: RSS %ld KiB, X %ld windows %ld pixmaps %ld bytes\n", rss_at_10,
              x_at_10.windows, x_at_10.pixmaps, x_at_10.bytes);
  std::printf("after %d trips: RSS %ld KiB, X %ld windows %ld pixmaps %ld bytes\n", kTrips,
              rss_at_end, x_at_end.windows, x_at_end.pixmaps, x_at_end.bytes);
  if (kBoundMemory)
    EXPECT_LT(rss_at_end - rss_at_10, 16 * 1024) << "RSS grew from trip 10 on";
  EXPECT_LE(x_at_end.windows, x_at_10.windows + 2);
  EXPECT_LE(x_at_end.pixmaps, x_at_10.pixmaps + 4);

  // One page process for the login page; every game's went with its window.
  const std::vector<pid_t> web = WebProcessesOf(pid_);
  EXPECT_LE(web.size(), 2u);
  const auto asked = Clock::now();
  desktop_.AskToClose(launcher_.xid);
  EXPECT_EQ(WaitForExit(10000), 0);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
  std::printf("closed to exited: %lld ms\n", static_cast<long long>(ms));
  EXPECT_LT(ms, 1000);
  for (pid_t p : web)
    EXPECT_TRUE(WaitFor([&] { return !Alive(p); }, 5000)) << "page process " << p << " left";
}

TEST_F(LoadTest, PageProcessesKilledTwentyTimesLeaveTheClientWorking) {
  StartAndDock();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long rss_before = RssKib(pid_);
  for (int round = 1; round <= 20; ++round) {
    // Every page process killed while the game runs: the game's and the
    // login page's behind the hidden launcher.
    const int games = portal_.RequestCount("dskm.portal.localhost");
    desktop_.Click(login_.x + login_.width / 4, login_.y + login_.height / 4 + 20);
    ASSERT_TRUE(WaitFor([&] { return Game().viewable; }, 15000)) << "round " << round;
    ASSERT_TRUE(WaitFor([&] { return portal_.RequestCount("dskm.portal.localhost") > games; }));
    std::vector<pid_t> web;
    ASSERT_TRUE(WaitFor([&] { return !(web = WebProcessesOf(pid_)).empty(); })) << "round " << round;
    for (pid_t p : web)
      kill(p, SIGKILL);
    ASSERT_TRUE(WaitFor([&] {
      for (pid_t p : web)
        if (Alive(p))
          return false;
      return true;
    }));
    ASSERT_TRUE(Alive(pid_)) << "the client died in round " << round;

    // The game window still answers its close button, and the launcher
    // comes back with its login window (the engine brings the page back).
    Desktop::Found game = desktop_.Settled(kGameTitle, pid_);
    desktop_.Click(game.x + game.width - 18, game.y + 14);
    ASSERT_TRUE(WaitFor([&] { return Docked() && !Game().viewable; }, 15000)) << "round " << round;
    ASSERT_TRUE(WaitFor([&] { return !WebProcessesOf(pid_).empty(); })) << "round " << round;
    // And the launcher still follows the pointer, its login window with it.
    const int dx = round % 2 ? 30 : -30;
    desktop_.Drag(launcher_.x + 60, launcher_.y + 20, dx, 0);
    const int want = launcher_.x + dx;
    ASSERT_TRUE(WaitFor([&] { return Docked() && launcher_.x == want; })) << "round " << round;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long rss_after = RssKib(pid_);
  std::printf("RSS before %ld KiB, after 20 kills %ld KiB\n", rss_before, rss_after);
  if (kBoundMemory)
    EXPECT_LT(rss_after - rss_before, 30 * 1024);
  desktop_.AskToClose(launcher_.xid);
  EXPECT_EQ(WaitForExit(10000), 0);
}

}  // namespace
}  // namespace client_test
