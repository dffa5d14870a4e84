#include "browser/cef_manager.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "browser/ui_thread_test_support.h"

namespace nim_comp {
namespace {

using browser_test::UiThread;
using browser_test::WaitUntil;
using Clock = std::chrono::steady_clock;

TEST(CefManagerTest, RuntimeFolderGoesFirstOnPathAndNothingOfTheOldPathIsLost) {
  EXPECT_EQ(CefManager::PrependToPath("/x/cef", "/usr/bin:/bin"), "/x/cef:/usr/bin:/bin");
  EXPECT_EQ(CefManager::PrependToPath("/x/cef", ""), "/x/cef");
  EXPECT_EQ(CefManager::PrependToPath("/x/cef", nullptr), "/x/cef");
  std::string long_path(5000, 'p');
  EXPECT_EQ(CefManager::PrependToPath("/x/cef", long_path.c_str()), "/x/cef:" + long_path);
}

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
  CefManager::AddBrowserRuntimeToPath();
  std::string path = getenv("PATH");
  std::string folder = path.substr(0, path.find(':'));
  EXPECT_TRUE(folder.size() > 4 && folder.compare(folder.size() - 4, 4, "/cef") == 0) << path;
  EXPECT_EQ(path.substr(folder.size()), ":/usr/bin:/bin");
  EXPECT_EQ(std::string(getenv("ComSpec")), folder + "/dummy_cmd.exe");
}

TEST(CefManagerTest, QuitsAtOnceWithoutBrowsers) {
  UiThread ui;
  ASSERT_TRUE(ui.Start(nbase::kUiLoop));
  ui.Run([] { CefManager::Instance()->QuitWhenBrowsersClosed(0); });
  EXPECT_TRUE(WaitUntil([&] { return !ui.running(); }, 200));
}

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

}  // namespace
}  // namespace nim_comp
