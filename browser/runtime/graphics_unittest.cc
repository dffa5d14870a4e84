/*
 * Tests OnlySoftwareGraphics against a scratch directory passed as the device folder. Also tests
 * what ChooseCompositingMode leaves in the process environment. The fixture gives each test an
 * empty folder of its own, and Node adds entries to it by name.
 */
#include "browser/runtime/graphics.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "gtest/gtest.h"

namespace cef_runtime {
namespace {

namespace fs = std::filesystem;

class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins the run's seed and the test's name, so each test of a run gets a
    // different folder.
    dir_ = fs::temp_directory_path() /
           ("dskm_dri_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left under the same name before the folder is made empty.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Only the entry's name matters, so one zero byte is enough for the file.
  void Node(const char* name) { std::ofstream(dir_ / name).put('\0'); }
  std::string dir() const { return dir_.string(); }

 private:
  fs::path dir_;
};

TEST_F(GraphicsTest, ARenderNodeMeansHardwareUnlessSoftwareIsAskedFor) {
  EXPECT_TRUE(OnlySoftwareGraphics(dir(), nullptr));  // empty folder
  Node("card0");
  EXPECT_TRUE(OnlySoftwareGraphics(dir(), nullptr));  // a display node only
  Node("renderD128");
  EXPECT_FALSE(OnlySoftwareGraphics(dir(), nullptr));
  // These run with renderD128 present, so a true result can come only from the value being
  // recognised. The values "", "0", "false" and "no" fall through to the render-node check.
  struct {
    const char* value;
    bool software;
  } const cases[] = {{"1", true}, {"true", true}, {"YES", true}, {"y", true},
                     {"0", false}, {"false", false}, {"", false}, {"no", false}};
  for (const auto& c : cases)
    EXPECT_EQ(OnlySoftwareGraphics(dir(), c.value), c.software) << '"' << c.value << '"';
}

TEST_F(GraphicsTest, NoDeviceFolderMeansSoftware) {
  EXPECT_TRUE(OnlySoftwareGraphics(dir() + "/absent", nullptr));
  // A folder that cannot be opened means software even when "0" declines it.
  EXPECT_TRUE(OnlySoftwareGraphics(dir() + "/absent", "0"));
}

TEST_F(GraphicsTest, CompositingGoesOffOnlyForSoftwareAndOnlyWhenThePlayerLeftItOpen) {
  constexpr const char* kOff = "WEBKIT_DISABLE_COMPOSITING_MODE";
  constexpr const char* kOn = "WEBKIT_FORCE_COMPOSITING_MODE";
  // All three variables are cleared first, so the outcome does not depend on the environment the
  // tests run in.
  unsetenv(kOff);
  unsetenv(kOn);
  unsetenv("LIBGL_ALWAYS_SOFTWARE");
  Node("renderD128");
  ChooseCompositingMode(dir());
  EXPECT_EQ(getenv(kOff), nullptr);

  setenv(kOn, "1", 1);
  // With the force variable set, the function returns before looking at the absent folder.
  ChooseCompositingMode(dir() + "/absent");
  EXPECT_EQ(getenv(kOff), nullptr);
  unsetenv(kOn);

  ChooseCompositingMode(dir() + "/absent");
  ASSERT_NE(getenv(kOff), nullptr);
  EXPECT_STREQ(getenv(kOff), "1");
  // Leaves the environment as it was found.
  unsetenv(kOff);
}

}  // namespace
}  // namespace cef_runtime
