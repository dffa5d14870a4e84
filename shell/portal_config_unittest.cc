/*
 * Tests config.ini reading and URL building. Each test gets a fresh temporary folder with an
 * executable path inside it; config.ini is written there only when a test needs one, so the other
 * tests read a missing file.
 */
#include "shell/portal_config.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

namespace {

class PortalConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the six X characters in place and creates the folder; a null result stops
    // the test.
    char pattern[] = "/tmp/portal_config_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Nothing is created at this path: only its folder is used to find config.ini.
    executable_ = dir_ + "/duskmere";
  }
  void TearDown() override {
    // For tests that wrote no file this unlink simply fails; rmdir needs the folder empty, and
    // config.ini is the only file these tests write.
    unlink((dir_ + "/config.ini").c_str());
    rmdir(dir_.c_str());
  }
  void WriteConfig(const std::string& text) {
    // Binary mode writes the bytes unchanged, including UTF-16 text and an embedded NUL.
    std::ofstream(dir_ + "/config.ini", std::ios::binary) << text;
  }

  std::string dir_;
  std::string executable_;
};

TEST_F(PortalConfigTest, ReadsIdentityBesideTheExecutable) {
  EXPECT_EQ(ConfigFilePath("/opt/dskm/duskmere"), "/opt/dskm/config.ini");
  EXPECT_EQ(ConfigFilePath("duskmere"), "config.ini");

  // Spaces around "=" do not end up in the value, and an unknown key is ignored.
  WriteConfig("[dskm]\nuid = A1\nfilename=f\nother=x\n");
  PortalConfig config = ReadPortalConfig(executable_);
  EXPECT_EQ(config.uid, L"A1");
  EXPECT_EQ(config.filename, L"f");

  // 300 digits come back as 255: the value is cut to 255 UTF-16 units; with no filename key that
  // field is empty.
  WriteConfig("[dskm]\nuid=" + std::string(300, '9') + "\n");
  config = ReadPortalConfig(executable_);
  EXPECT_EQ(config.uid, std::wstring(255, L'9'));
  EXPECT_EQ(config.filename, L"");
}

TEST_F(PortalConfigTest, ReadsEverythingFromOneRead) {
  // As a text editor saves it: UTF-16 little-endian with a byte order mark.
  const std::u16string text =
      u"\uFEFF[dskm]\r\nuid=\u4E2D1\r\nfilename=f\r\n[portal]\r\nportal_host=www.example.test\r\n";
  // Two bytes for each char16_t, written in the host's memory order.
  WriteConfig(std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
  const PortalSettings settings = ReadPortalSettings(executable_);
  EXPECT_EQ(settings.config.uid, L"\u4E2D1");
  EXPECT_EQ(settings.config.filename, L"f");
  EXPECT_EQ(settings.hosts.portal_host, L"www.example.test");
  EXPECT_EQ(settings.hosts.payment_host, PortalHosts{}.payment_host);
}

TEST_F(PortalConfigTest, NulNeverReachesTheLoginUrl) {
  // The length 30 keeps the NUL and everything after it in the file; the uid stops at the NUL, so
  // "&x=1" never reaches the URL.
  WriteConfig(std::string("[dskm]\nuid=A1\0&x=1\nfilename=f\n", 30));
  const PortalConfig config = ReadPortalConfig(executable_);
  EXPECT_EQ(config.uid, L"A1");
  EXPECT_EQ(BuildLoginUrl(L"b", config), L"b&uid=A1&suid=f");
}

TEST_F(PortalConfigTest, LoginUrl) {
  // A missing config.ini gives empty parameters.
  const PortalConfig none = ReadPortalConfig(executable_);
  const std::wstring base = BaseAccessUrl(PortalHosts{});
  EXPECT_EQ(base, L"http://www.portal.localhost:18080/game/s/wdAccess/?name=dskm");
  EXPECT_EQ(BuildLoginUrl(base, none), base + L"&uid=&suid=");
  EXPECT_EQ(BuildLoginUrl(base, {L"A1", L"f"}), base + L"&uid=A1&suid=f");
  // Values go in as read, unescaped.
  EXPECT_EQ(BuildLoginUrl(L"b", {L"a b&c", L"\u4E2D"}), L"b&uid=a b&c&suid=\u4E2D");
}

TEST_F(PortalConfigTest, HostsDefaultAndOverride) {
  const PortalHosts defaults;
  // rfind from position 0 tests for a prefix.
  EXPECT_EQ(defaults.game_host.rfind(L"dskm.", 0), 0u);
  for (const std::wstring* host :
       {&defaults.portal_host, &defaults.payment_host, &defaults.game_host}) {
    EXPECT_NE(host->find(L".localhost"), std::wstring::npos) << *host;
  }

  PortalHosts hosts = ReadPortalHosts(executable_);  // No file.
  EXPECT_EQ(hosts.portal_host, defaults.portal_host);

  WriteConfig(
      "[dskm]\nuid=1\n[portal]\nportal_host=www.example.test\npayment_host=\n"
      "game_host = dskm.example.test\n");
  hosts = ReadPortalHosts(executable_);
  EXPECT_EQ(hosts.portal_host, L"www.example.test");
  EXPECT_EQ(hosts.payment_host, defaults.payment_host);  // Empty keeps default.
  EXPECT_EQ(hosts.game_host, L"dskm.example.test");
  EXPECT_EQ(ReadPortalConfig(executable_).uid, L"1");

  // The process-wide hosts are saved and restored, so tests run later in this process still see
  // the defaults.
  const PortalHosts saved = CurrentPortalHosts();
  SetPortalHosts(hosts);
  EXPECT_EQ(BaseAccessUrl(), L"http://www.example.test/game/s/wdAccess/?name=dskm");
  SetPortalHosts(saved);
}

}  // namespace
