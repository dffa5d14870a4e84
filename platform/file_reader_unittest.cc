/*
 * Tests ReadWholeFile against real files in a fresh temporary directory. SetUp makes the directory
 * with mkdtemp, TearDown removes it with rm -rf, and Write puts the given bytes into a named file
 * there and returns its path.
 */
#include "platform/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace platform {
namespace {

class FileReaderTest : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dskm_file_reader_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // The path is single-quoted for the shell; the mkdtemp template has no quote characters.
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }
  std::string dir_;
};

TEST_F(FileReaderTest, ReadsWholeFilesUpToTheCapIncludingNulBytes) {
  std::string out = "stale";
  const std::string bytes("a\0b\nc", 5);
  // A file exactly as long as the cap (5 bytes, cap 5) is accepted, and the embedded NUL survives
  // because the result is a std::string with its own length.
  EXPECT_EQ(ReadWholeFile(Write("f", bytes), 5, &out), ReadFileResult::kOk);
  EXPECT_EQ(out, bytes);
  // An empty file with a cap of zero still succeeds and clears the stale output.
  EXPECT_EQ(ReadWholeFile(Write("empty", ""), 0, &out), ReadFileResult::kOk);
  EXPECT_TRUE(out.empty());
  const std::string big(100000, 'x');
  EXPECT_EQ(ReadWholeFile(Write("big", big), big.size(), &out), ReadFileResult::kOk);
  EXPECT_EQ(out, big);
}

TEST_F(FileReaderTest, RefusesWhatItShouldNotReadAndLeavesTheOutputEmpty) {
  std::string out = "stale";
  // Six bytes against a cap of five is refused, and the output that held "stale" comes back empty.
  EXPECT_EQ(ReadWholeFile(Write("f", "123456"), 5, &out), ReadFileResult::kTooLarge);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(ReadWholeFile(dir_ + "/missing", 10, &out), ReadFileResult::kCannotOpen);
  // A directory opens read-only but fails the regular-file check.
  EXPECT_EQ(ReadWholeFile(dir_, 10, &out), ReadFileResult::kNotRegular);
  // Neither of these may block or run away: a FIFO with no writer, an endless device.
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ReadWholeFile(fifo, 10, &out), ReadFileResult::kNotRegular);
  // /dev/zero is a character device, so it is refused before any read.
  EXPECT_EQ(ReadWholeFile("/dev/zero", 10, &out), ReadFileResult::kNotRegular);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace platform
