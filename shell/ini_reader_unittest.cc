/*
 * Checks the INI reader against a table of small texts, then the UTF-16 cut-off of long values,
 * then reads real, missing, special and oversized files made in a temporary directory.
 */
#include "shell/ini_reader.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string_view>

#include "ui_foundation/test_special_files.h"

namespace {

using namespace std::literals;

// One look-up: the raw file bytes, the names to ask for and the value expected; name labels a
// failing case.
struct IniCase {
  const char* name;
  std::string_view text;
  const wchar_t* section;
  const wchar_t* key;
  std::wstring expected;
};

TEST(IniReaderTest, FindsValuesAsTheProfileReaderDoes) {
  // Texts holding a NUL use the sv suffix so the view keeps every byte; a plain literal would end
  // at its first NUL when turned into a string_view. In the UTF-16 cases, "\x2D\x4E" is U+4E2D in
  // little-endian order, and D83D DE00 is the pair for U+1F600.
  const IniCase cases[] = {
      {"plain", "[dskm]\nuid=A1\nfilename=f\n", L"dskm", L"filename", L"f"},
      {"crlf and blanks", "  [ dskm ]  \r\n  uid  =  A 1  \r\n", L"dskm", L"uid", L"A 1"},
      {"case-insensitive names", "[DSKM]\nUID=x\n", L"dskm", L"uid", L"x"},
      {"value case kept", "[s]\nk=MiXeD\n", L"S", L"K", L"MiXeD"},
      {"first key wins", "[s]\nk=1\nk=2\n", L"s", L"k", L"1"},
      {"first section wins", "[s]\na=1\n[s]\nk=2\n", L"s", L"k", L""},
      {"other section skipped", "[t]\nk=1\n[s]\nk=2\n", L"s", L"k", L"2"},
      {"key outside any section", "k=1\n[s]\n", L"s", L"k", L""},
      {"key of another section", "[s]\n[t]\nk=1\n", L"s", L"k", L""},
      {"missing section", "[t]\nk=1\n", L"s", L"k", L""},
      {"missing key", "[s]\nj=1\n", L"s", L"k", L""},
      {"empty value", "[s]\nk=\n", L"s", L"k", L""},
      {"key without equals", "[s]\nk\nk=1\n", L"s", L"k", L""},
      {"only the first equals splits", "[s]\nk=a=b\n", L"s", L"k", L"a=b"},
      {"double quotes removed", "[s]\nk=\" spaced \"\n", L"s", L"k", L" spaced "},
      {"single quotes removed", "[s]\nk='q'\n", L"s", L"k", L"q"},
      {"unmatched quote kept", "[s]\nk=\"q\n", L"s", L"k", L"\"q"},
      {"comment line", "[s]\n;k=1\nk=2\n", L"s", L"k", L"2"},
      {"byte order mark", "\xEF\xBB\xBF[s]\nk=1\n", L"s", L"k", L"1"},
      {"utf-8 value", "[s]\nk=\xE4\xB8\xAD\n", L"s", L"k", L"\u4E2D"},
      {"no final newline", "[s]\nk=end", L"s", L"k", L"end"},
      {"header without bracket", "[s\nk=1\n", L"s", L"k", L"1"},
      {"nul ends the line", "[s]\nk=ab \0cd\nj=1\n"sv, L"s", L"k", L"ab"},
      {"nul in a quoted value", "[s]\nk=\"ab\"\0\"\n"sv, L"s", L"k", L"ab"},
      {"nul in a name", "[s]\nk\0x=1\n"sv, L"s", L"k", L""},
      {"utf-16le", "\xFF\xFE[\0s\0]\0\n\0k\0=\0\x2D\x4E\r\0\n\0"sv, L"s", L"k",
       L"\u4E2D"},
      {"utf-16be", "\xFE\xFF\0[\0s\0]\0\n\0k\0=\0v"sv, L"s", L"k", L"v"},
      {"utf-16 pair", "\xFF\xFE[\0s\0]\0\n\0k\0=\0\x3D\xD8\x00\xDE"sv, L"s", L"k",
       L"\U0001F600"},
      {"utf-16 lone surrogate", "\xFF\xFE[\0s\0]\0\n\0k\0=\0\x3D\xD8x\0"sv, L"s", L"k",
       L"\uFFFDx"},
      {"utf-16 odd last byte", "\xFF\xFE[\0s\0]\0\n\0k\0=\0x\0y"sv, L"s", L"k",
       L"x\uFFFD"},
  };
  for (const IniCase& c : cases)
    EXPECT_EQ(ReadIniValue(c.text, c.section, c.key), c.expected) << c.name;
}

// The limit counts UTF-16 units; a pair is never split.
TEST(IniReaderTest, CutsValuesAt255Utf16Units) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, two units.
  const std::wstring wide_emoji = L"\U0001F600";
  // Each text follows "[s]\nk=", so all of it is the value.
  const auto value = [](const std::string& text) { return ReadIniValue("[s]\nk=" + text, L"s", L"k"); };
  // 300 ASCII characters keep 255.
  EXPECT_EQ(value(std::string(300, 'v')), std::wstring(255, L'v'));
  // 253 units plus the two-unit emoji make exactly 255; the trailing v would be the 256th.
  EXPECT_EQ(value(std::string(253, 'v') + emoji + "v"), std::wstring(253, L'v') + wide_emoji);
  // 254 plus two would be 256, so the emoji is dropped whole rather than split.
  EXPECT_EQ(value(std::string(254, 'v') + emoji), std::wstring(254, L'v'));
  std::wstring expected;
  for (int i = 0; i < 127; ++i)
    expected += wide_emoji;
  std::string text;
  // 200 emoji are 400 units; 127 of them fill 254 units and the 128th would reach 256.
  for (int i = 0; i < 200; ++i)
    text += emoji;
  EXPECT_EQ(value(text), expected);
}

TEST(IniReaderTest, ReadsFilesAndToleratesMissingOnes) {
  char pattern[] = "/tmp/ini_test_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string path = dir + "/config.ini";
  std::ofstream(path) << "[dskm]\nuid=42\n";
  EXPECT_EQ(ReadIniFileValue(path, L"dskm", L"uid"), L"42");
  EXPECT_EQ(ReadIniFileValue(dir + "/missing.ini", L"dskm", L"uid"), L"");
  // A directory is not a file that can be read, so it reads as "".
  EXPECT_EQ(ReadIniFileValue(dir, L"dskm", L"uid"), L"");
  unlink(path.c_str());
  rmdir(dir.c_str());
}

TEST(IniReaderTest, RefusesSpecialAndOversizedFiles) {
  char pattern[] = "/tmp/ini_test_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string fifo = ui::test::MakeFifo(dir + "/fifo.ini");
  // An empty path here means the FIFO could not be made.
  ASSERT_FALSE(fifo.empty());
  std::wstring value = L"unset";
  // A reader that opened the FIFO and waited for a writer would not finish; FinishesPromptly
  // checks that the call returns.
  EXPECT_TRUE(ui::test::FinishesPromptly(fifo, [&] { value = ReadIniFileValue(fifo, L"s", L"k"); }));
  EXPECT_EQ(value, L"");
  // /dev/zero never ends, so this checks that a device is refused rather than read up to the cap.
  EXPECT_EQ(ReadIniFileValue("/dev/zero", L"s", L"k"), L"");

  const std::string big = dir + "/big.ini";
  std::string text = "[s]\nk=1\n";
  {
    std::ofstream out(big, std::ios::binary);
    // The semicolons pad the file to exactly kMaxIniFileBytes; as a comment line they leave the
    // look-up unchanged.
    out << text << std::string(kMaxIniFileBytes - text.size(), ';');
  }
  EXPECT_EQ(ReadIniFileValue(big, L"s", L"k"), L"1");  // Exactly at the cap.
  // One more byte puts the file over the cap, so the same look-up now reads as "".
  std::ofstream(big, std::ios::app) << ";";
  EXPECT_EQ(ReadIniFileValue(big, L"s", L"k"), L"");
  unlink(big.c_str());
  unlink(fifo.c_str());
  rmdir(dir.c_str());
}

}  // namespace
