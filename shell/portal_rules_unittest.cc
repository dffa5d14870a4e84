/*
 * Tests the login and game navigation rules against a table of URLs, and the system-browser
 * launcher through a recording xdg-open. SystemBrowserTest puts a script first in PATH that writes
 * each argument it gets on its own line into a FIFO, and ReadRecord collects those lines. A test
 * therefore sees exactly what the opener was given, and reading the record also lets the script
 * finish.
 */
#include "shell/portal_rules.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "shell/system_browser.h"

namespace {

TEST(PortalRulesTest, LoginNavigation) {
  // Short hosts keep the table readable; the rules with the default hosts are checked after it.
  PortalHosts hosts;
  hosts.portal_host = L"www.p.test";
  hosts.payment_host = L"pay.p.test";
  hosts.game_host = L"dskm.p.test";
  using V = NavigationVerdict;
  // The rows show that a host named only in a query still matches, that "/kefu" without a trailing
  // slash and "/news/kefu/" are allowed, and that upper case never matches.
  const struct {
    const wchar_t* url;
    NavigationVerdict verdict;
  } cases[] = {
      {L"http://www.p.test/game/s/wdAccess/?name=dskm&uid=1", V::kAllow},
      {L"http://dskm.p.test/wd/index?m=game&s=3", V::kStartGame},
      {L"http://pay.p.test/?m=game", V::kStartGame},  // Row 1 wins.
      {L"http://www.p.test/mg/s/new_server/?m=game", V::kStartGame},
      {L"http://x.test/?room=games", V::kStartGame},
      {L"http://x.test/?M=GAME", V::kAllow},
      {L"http://www.p.test/mg/s/new_server/list", V::kRefuse},
      {L"http://www.p.test/kefu/help", V::kRefuse},
      {L"http://www.p.test/kefu", V::kAllow},
      {L"http://www.p.test/news/kefu/", V::kAllow},
      {L"https://pay.p.test/order", V::kRefuse},
      {L"http://other.test/?next=pay.p.test", V::kRefuse},
      {L"http://dskm.p.test/wd/", V::kAllow},
      {L"http://dskm.p.test/", V::kRefuse},
      {L"http://dskm.p.test/news/wd/", V::kRefuse},
      {L"http://other.test/?u=dskm.p.test", V::kRefuse},
      {L"http://DSKM.p.test/", V::kAllow},  // Case-sensitive.
      {L"about:blank", V::kAllow},
      {L"", V::kAllow},
  };
  // Each URL goes into its own failure message, so a failing row names itself.
  for (const auto& c : cases)
    EXPECT_EQ(ClassifyLoginNavigation(c.url, hosts), c.verdict) << c.url;

  // An empty host setting must not turn into "refuse everything".
  EXPECT_EQ(ClassifyLoginNavigation(L"http://x.test/", PortalHosts{L"", L"", L""}),
            V::kAllow);
  // The default hosts are the demo portal's.
  EXPECT_EQ(ClassifyLoginNavigation(L"http://pay.portal.localhost:18080/"), V::kRefuse);
  // This relies on the process-wide hosts being the defaults; the config test restores them after
  // changing them.
  EXPECT_EQ(ClassifyLoginNavigation(L"http://dskm.portal.localhost:18080/wd/g"), V::kAllow);
}

TEST(PortalRulesTest, GameWindowAllowsEverything) {
  EXPECT_EQ(ClassifyGameNavigation(L"http://pay.portal.localhost:18080/"),
            NavigationVerdict::kAllow);
  EXPECT_TRUE(HandleGamePopup(L"http://anything.test/"));
}

// Puts a recording "xdg-open" first in PATH; the script writes its
// arguments, one per line, into a FIFO the test reads.
class SystemBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/system_browser_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fifo_ = dir_ + "/record";
    // The FIFO makes the script block until a reader opens it, so its output arrives only when
    // ReadRecord asks for it.
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    const std::string script = dir_ + "/xdg-open";
    // printf '%s\n' on each "$@" element prints every argument on one line unchanged, so spaces
    // and quotes inside an argument would show if the launcher split it.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                          << fifo_ << "'\n";
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    const char* path = getenv("PATH");
    saved_path_ = path ? path : "";
    // The test folder is put first, so this script is found before any other xdg-open; the
    // original PATH is kept for TearDown.
    setenv("PATH", (dir_ + ":" + saved_path_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    unlink(fifo_.c_str());
    unlink((dir_ + "/xdg-open").c_str());
    rmdir(dir_.c_str());
  }
  // What the script received. Polling a FIFO nobody has opened for writing
  // waits for the first writer; its last close then reads as the end.
  std::string ReadRecord() {
    // O_NONBLOCK lets the open return without a writer; poll then does the waiting.
    const int fd = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
      return "<no fifo>";
    std::string record;
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 30000) <= 0)  // A watchdog, not a wait for timing.
        break;
      char buffer[256];
      const ssize_t n = read(fd, buffer, sizeof(buffer));
      // Zero means every writer has closed: the script has finished writing.
      if (n <= 0)
        break;
      record.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return record;
  }

  static int ThreadCount() {
    int count = 0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      // The count follows the "Threads:" label, which is 8 characters; stoi skips the whitespace
      // before the number.
      if (line.rfind("Threads:", 0) == 0)
        count = std::stoi(line.substr(8));
    }
    return count;
  }

  std::string dir_;
  std::string fifo_;
  std::string saved_path_;
};

TEST_F(SystemBrowserTest, PassesTheUrlAsOneArgument) {
  const std::wstring url = L"http://x.test/a b?q=1&r=$(touch /tmp/pwned);'\"|\u4E2D";
  const pid_t pid = SpawnUrlOpener(url);
  ASSERT_GT(pid, 0);
  // Space, "$(...)", quotes and "|" reach the script as literal text in one argument, and the
  // non-ASCII character arrives UTF-8 encoded.
  EXPECT_EQ(ReadRecord(), "http://x.test/a b?q=1&r=$(touch /tmp/pwned);'\"|\xE4\xB8\xAD\n");
  int status = 0;
  // SpawnUrlOpener leaves the opener as a direct child, so the test reaps it; exit status 0 means
  // the script ran to its end.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(SystemBrowserTest, LoginPopupOpensOutsideAndLoadsInPlace) {
  // The upper-case scheme passes because the prefix check ignores ASCII case.
  EXPECT_TRUE(HandleLoginPopup(L"HTTPS://pay.portal.localhost:18080/order"));
  EXPECT_EQ(ReadRecord(), "HTTPS://pay.portal.localhost:18080/order\n");
}

// The opener is still running (blocked on the record) when these checks run:
// no thread of ours waits for it and it is no child of ours.
TEST_F(SystemBrowserTest, OpenerLeavesNoThreadAndNoChild) {
  const int threads = ThreadCount();
  // The intermediate child is reaped inside the call and the opener is handed to another parent,
  // so no thread is added and no child is left to wait for.
  EXPECT_TRUE(OpenInDefaultBrowser(L"http://x.test/popup"));
  EXPECT_EQ(ThreadCount(), threads);
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  // Read last: until now the opener stays blocked on the FIFO, still running while the checks
  // above run.
  EXPECT_EQ(ReadRecord(), "http://x.test/popup\n");
}

TEST_F(SystemBrowserTest, OnlyWebAddressesLeaveTheClient) {
  for (const wchar_t* url : {L"file:///etc/passwd", L"/usr/bin/xterm", L"--help",
                             L"javascript:alert(1)", L"httpx://a", L""}) {
    EXPECT_FALSE(IsWebAddress(url)) << url;
    // A non-web address is never passed to the opener, so no script runs and nothing is written to
    // the FIFO.
    EXPECT_EQ(SpawnUrlOpener(url), -1) << url;
    EXPECT_TRUE(HandleLoginPopup(url)) << url;  // Still loads in place.
  }
  EXPECT_TRUE(IsWebAddress(L"http://a"));
  EXPECT_TRUE(IsWebAddress(L"Https://a"));
}

TEST_F(SystemBrowserTest, MissingOpenerIsIgnored) {
  // With only a nonexistent folder in PATH, posix_spawnp fails and FindOpener finds nothing, yet
  // the login popup still returns true.
  setenv("PATH", "/nonexistent", 1);
  EXPECT_EQ(SpawnUrlOpener(L"http://x.test/"), -1);
  EXPECT_FALSE(OpenInDefaultBrowser(L"http://x.test/"));
  EXPECT_TRUE(HandleLoginPopup(L"http://x.test/"));
}

}  // namespace
