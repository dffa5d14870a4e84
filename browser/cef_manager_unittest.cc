/*
 * Checks the process-wide runtime manager: how PATH gets the runtime folder, what counts as that
 * folder, when a quit request ends a UI loop, and what a runtime that fails to start does with
 * work posted to it. All tests share one manager, so each must leave the browser count at zero.
 * The failing-start test comes last.
 */
#include "browser/cef_manager.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>

#include "browser/runtime/runtime_strings.h"
#include "browser/ui_thread_test_support.h"

namespace nim_comp {
namespace {

using browser_test::UiThread;
using browser_test::WaitUntil;
using Clock = std::chrono::steady_clock;

// The separator is added only when the old PATH has content, so an empty or null value gives the
// folder alone. A 5000-character value is kept whole.
TEST(CefManagerTest, RuntimeFolderGoesFirstOnPathAndNothingOfTheOldPathIsLost) {
  EXPECT_EQ(CefManager::PrependToPath("/x/cef", "/usr/bin:/bin"), "/x/cef:/usr/bin:/bin");
  EXPECT_EQ(CefManager::PrependToPath("/x/cef", ""), "/x/cef");
  EXPECT_EQ(CefManager::PrependToPath("/x/cef", nullptr), "/x/cef");
  std::string long_path(5000, 'p');
  EXPECT_EQ(CefManager::PrependToPath("/x/cef", long_path.c_str()), "/x/cef:" + long_path);
}

// A regular file and an absent path are both rejected, so the check depends on the kind of entry,
// not only on whether it exists.
TEST(CefManagerTest, OnlyAFolderCountsAsTheRuntimeFolder) {
  char tmpl[] = "/tmp/dskm_cef_XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::ofstream(dir + "/file") << "x";
  EXPECT_TRUE(CefManager::RuntimeFolderExists(dir));
  EXPECT_FALSE(CefManager::RuntimeFolderExists(dir + "/file"));
  EXPECT_FALSE(CefManager::RuntimeFolderExists(dir + "/missing"));
  unlink((dir + "/file").c_str());
  rmdir(dir.c_str());
}

TEST(CefManagerTest, PathAndComSpecPointIntoTheFolderBesideTheProgram) {
  // The build puts the page-process library's "cef" folder beside the tests.
  setenv("PATH", "/usr/bin:/bin", 1);
  // PATH was reset just before, so its tail is known. The first entry must end in "/cef", and
  // ComSpec must name dummy_cmd.exe in that same folder.
  CefManager::AddBrowserRuntimeToPath();
  std::string path = getenv("PATH");
  std::string folder = path.substr(0, path.find(':'));
  EXPECT_TRUE(folder.size() > 4 && folder.compare(folder.size() - 4, 4, "/cef") == 0) << path;
  EXPECT_EQ(path.substr(folder.size()), ":/usr/bin:/bin");
  EXPECT_EQ(std::string(getenv("ComSpec")), folder + "/dummy_cmd.exe");
}

// With no browser counted, the first check finds zero. The loop must stop within 200 ms, well
// before a 500 ms re-check could run.
TEST(CefManagerTest, QuitsAtOnceWithoutBrowsers) {
  UiThread ui;
  ASSERT_TRUE(ui.Start(nbase::kUiLoop));
  ui.Run([] { CefManager::Instance()->QuitWhenBrowsersClosed(0); });
  EXPECT_TRUE(WaitUntil([&] { return !ui.running(); }, 200));
}

// The timeline: at 700 ms two browsers are alive; after one closes, 600 ms later one is still
// left. In both cases the loop must still run. After the last close it must end within 650 ms,
// which is one 500 ms poll plus slack.
TEST(CefManagerTest, QuitsWithinAPollAfterTheLastBrowserClosed) {
  UiThread ui;
  ASSERT_TRUE(ui.Start(nbase::kUiLoop));
  ui.Run([] {
    CefManager::Instance()->IncreaseBrowserCount();
    CefManager::Instance()->IncreaseBrowserCount();
    // Two requests keep two polls going; either ends the loop.
    CefManager::Instance()->QuitWhenBrowsersClosed(0);
    CefManager::Instance()->QuitWhenBrowsersClosed(0);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_TRUE(ui.running());
  ui.Run([] { CefManager::Instance()->DecreaseBrowserCount(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_TRUE(ui.running()) << "quit with a browser left";
  auto closed = Clock::now();
  ui.Run([] { CefManager::Instance()->DecreaseBrowserCount(); });
  ASSERT_TRUE(WaitUntil([&] { return !ui.running(); }, 2000));
  EXPECT_LT(Clock::now() - closed, std::chrono::milliseconds(650));
  EXPECT_EQ(CefManager::Instance()->browser_count(), 0);
}

// Last here: the runtime starts once per process.
TEST(CefManagerTest, ARuntimeThatCannotStartRunsNothingAskedOfItAndLetsItGo) {
  // A toolkit told to use a display that is not there.
  unsetenv("DISPLAY");
  // The runtime is pointed at a display that does not exist. StartInitialize still returns true,
  // and the failure shows up only in FinishInitialize.
  setenv("GDK_BACKEND", "wayland", 1);
  setenv("WAYLAND_DISPLAY", "dskm-none", 1);
  char tmpl[] = "/tmp/dskm_cef_XXXXXX";
  const std::string dir = std::string(mkdtemp(tmpl)) + "/";

  // The task sets bit 1 when it runs and bit 2 when it is destroyed. A final value of exactly 2
  // means it was freed without running.
  struct Task : CefTask {
    explicit Task(std::atomic<int>* state) : state(state) {}
    ~Task() override { *state |= 2; }
    void Execute() override { *state |= 1; }
    std::atomic<int>* state;
  };
  std::atomic<int> early{0};
  CefSettings settings{};
  ASSERT_TRUE(CefManager::Instance()->StartInitialize(cef_runtime::FromUtf8(dir), settings));
  // Asked for while it starts: taken, or refused once it has failed.
  cef_post_task(TID_UI, new CefRefCounted<Task>(&early));
  EXPECT_FALSE(CefManager::Instance()->FinishInitialize());
  EXPECT_FALSE(CefManager::Instance()->FinishInitialize());
  EXPECT_EQ(early.load(), 2) << "ran, or was kept";

  std::atomic<int> late{0};
  // After the failed start, a post is refused and its task is freed unrun.
  EXPECT_FALSE(cef_post_task(TID_UI, new CefRefCounted<Task>(&late)));
  EXPECT_EQ(late.load(), 2);
  EXPECT_FALSE(cef_currently_on(TID_UI));
  CefManager::Instance()->Shutdown();  // Returns: nothing left to end.
  // A second start is refused, even after the failure and Shutdown.
  EXPECT_FALSE(CefManager::Instance()->StartInitialize(cef_runtime::FromUtf8(dir), settings));
  std::string rm = "rm -rf '" + dir + "'";
  (void)system(rm.c_str());
}

}  // namespace
}  // namespace nim_comp
