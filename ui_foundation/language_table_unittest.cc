#include "ui_foundation/language_table.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "ui_foundation/test_allocation_limit.h"
#include "ui_foundation/test_special_files.h"

namespace ui {
namespace {

struct LineCase {
  const char* text;
  const wchar_t* id;
  const wchar_t* expected;  // nullptr: no entry.
};

TEST(LanguageTableTest, LineRules) {
  const LineCase cases[] = {
      {"  ABC=Hello\\nWorld  ", L"ABC", L"Hello\nWorld"},
      {"A==B", L"A", L"B"},
      {"A = B", L"A", L"B"},
      {"\tA\t=\t B \r\n", L"A", L"B"},
      {"K=line\\r\\nbreak", L"K", L"line\r\nbreak"},
      {"K=back\\\\slash", L"K", L"back\\\\slash"},
      {"K=ends with \\", L"K", L"ends with \\"},
      {"\xE4\xB8\xAD=\xE6\x96\x87", L"\u4E2D", L"\u6587"},
      {"K=bad \xFF byte", L"K", L"bad \uFFFD byte"},
      {"A=", L"A", nullptr},
      {"=B", L"B", nullptr},
      {"A=B=C", L"A", nullptr},
      {";A=B", L";A", nullptr},
      {"x;A=B", L"x;A", nullptr},
      {"no separator", L"no separator", nullptr},
      {"K=semi;colon", L"K", L"semi;colon"},
  };
  for (const LineCase& c : cases) {
    LanguageTable table;
    table.LoadFromText(c.text);
    EXPECT_EQ(table.Text(c.id), c.expected ? c.expected : L"") << c.text;
    EXPECT_EQ(table.size(), c.expected ? 1u : 0u) << c.text;
  }
}

TEST(LanguageTableTest, LineEndsAtAZeroByte) {
  using namespace std::string_literals;
  LanguageTable table;
  table.LoadFromText("A=B\0C\nD\0=E\nI\0D=X\0\nF=G"s);
  EXPECT_EQ(table.Text(L"A"), L"B");
  EXPECT_EQ(table.Text(L"F"), L"G");
  EXPECT_EQ(table.size(), 2u);  // "D" and "I" lost their "=" to the zero.
  EXPECT_EQ(table.Text(L"D"), L"");
}

TEST(LanguageTableTest, TableRules) {
  LanguageTable table;
  table.LoadFromText("; comment\n\nA=1\nB=2\nA=3\nid=x");
  EXPECT_EQ(table.size(), 3u);
  EXPECT_EQ(table.Text(L"A"), L"3");  // A later line replaces.
  EXPECT_EQ(table.Text(L"id"), L"x");  // No final line break needed.
  EXPECT_EQ(table.Text(L"a"), L"");  // Case-sensitive.
  EXPECT_EQ(table.Text(L""), L"");

  // Loading starts from an empty table.
  table.LoadFromText("C=4");
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.Text(L"A"), L"");
  table.Clear();
  EXPECT_EQ(table.size(), 0u);
}

TEST(LanguageTableTest, LongLinesAreReadInPieces) {
  // Lines are read 4,095 bytes at a time: the rest of a longer line is read
  // as a line of its own.
  const std::string head = "K=" + std::string(4093, 'a');  // 4,095 bytes.
  LanguageTable table;
  table.LoadFromText(head + "X=tail\nL=ok\n");
  EXPECT_EQ(table.Text(L"K"), std::wstring(4093, L'a'));
  EXPECT_EQ(table.Text(L"X"), L"tail");
  EXPECT_EQ(table.Text(L"L"), L"ok");

  // A line of exactly 4,095 bytes before its break loses nothing.
  table.LoadFromText(head + "\nL=ok\n");
  EXPECT_EQ(table.size(), 2u);
}

TEST(LanguageTableTest, LoadsFiles) {
  char pattern[] = "/tmp/language_test_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string path = dir + "/gdstrings.ini";
  std::ofstream(path, std::ios::binary) << "TITLE=Duskmere\r\nTIP=a\\nb\r\n";

  LanguageTable table;
  ASSERT_TRUE(table.LoadFromFile(path));
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table.Text(L"TIP"), L"a\nb");

  EXPECT_FALSE(table.LoadFromFile(dir + "/missing.ini"));
  EXPECT_EQ(table.size(), 0u);
  EXPECT_FALSE(table.LoadFromFile(dir));  // A folder is no language file.
  EXPECT_EQ(table.size(), 0u);

  // Capped as layouts are: one byte over and nothing is read.
  std::string exact = "K=v\n" + std::string(LanguageTable::kMaxFileSize - 4, ' ');
  std::ofstream(path, std::ios::binary | std::ios::trunc) << exact;
  EXPECT_TRUE(table.LoadFromFile(path));
  EXPECT_EQ(table.Text(L"K"), L"v");
  std::ofstream(path, std::ios::binary | std::ios::app) << "\n";
  EXPECT_FALSE(table.LoadFromFile(path));
  EXPECT_EQ(table.size(), 0u);

  // Running out of memory is a failed load, not an exception.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "TITLE=Duskmere\n";
  {
    test::ScopedAllocationLimit limit(8);
    EXPECT_FALSE(table.LoadFromFile(path));
    EXPECT_FALSE(table.LoadFromText("TITLE=Duskmere"));
  }
  EXPECT_EQ(table.size(), 0u);

  unlink(path.c_str());
  rmdir(dir.c_str());
}

TEST(LanguageTableTest, SpecialFilesAreRefusedAtOnce) {
  const std::string fifo = test::MakeFifo(::testing::TempDir() + "language_table_fifo.ini");
  ASSERT_FALSE(fifo.empty());
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    LanguageTable table;
    bool loaded = true;
    EXPECT_TRUE(test::FinishesPromptly(fifo, [&] { loaded = table.LoadFromFile(path); }))
        << path;
    EXPECT_FALSE(loaded) << path;
  }
  unlink(fifo.c_str());
}

}  // namespace
}  // namespace ui
