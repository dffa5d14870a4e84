#include "shell/ini_reader.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

namespace {

struct IniCase {
  const char* name;
  const char* text;
  const wchar_t* section;
  const wchar_t* key;
  std::wstring expected;
};

TEST(IniReaderTest, FindsValuesAsTheProfileReaderDoes) {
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
      {"cut at 255", nullptr, L"s", L"k", std::wstring(255, L'v')},
  };
  const std::string long_text = "[s]\nk=" + std::string(300, 'v') + "\n";
  for (const IniCase& c : cases) {
    EXPECT_EQ(ReadIniValue(c.text ? c.text : long_text, c.section, c.key), c.expected)
        << c.name;
  }
}

TEST(IniReaderTest, ReadsFilesAndToleratesMissingOnes) {
  char pattern[] = "/tmp/ini_test_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string path = dir + "/config.ini";
  std::ofstream(path) << "[dskm]\nuid=42\n";
  EXPECT_EQ(ReadIniFileValue(path, L"dskm", L"uid"), L"42");
  EXPECT_EQ(ReadIniFileValue(dir + "/missing.ini", L"dskm", L"uid"), L"");
  EXPECT_EQ(ReadIniFileValue(dir, L"dskm", L"uid"), L"");
  unlink(path.c_str());
  rmdir(dir.c_str());
}

}  // namespace
