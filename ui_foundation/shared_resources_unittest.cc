/*
 * Exercises the process-wide SharedResources registries through their public calls only, with
 * gtest. The registries are static and outlive each test, so several tests put back what they
 * change (colour names, the DPI switch, the layout reader factory) and those that call Initialize
 * end with ReleaseAll. Files are written under the test temporary directory, which persists
 * between runs. A recording layout reader logs every call the registry makes on it, and the
 * control pointers handed around are only compared, never dereferenced.
 */
#include "ui_foundation/shared_resources.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ui_foundation/font.h"
#include "ui_foundation/image_info.h"
#include "ui_foundation/render/render_interfaces.h"
#include "ui_foundation/test_image_writer.h"

namespace ui {
namespace {

// Each char becomes one wchar_t by value, which gives the same text for the ASCII paths these
// tests build.
std::wstring Wide(const std::string& ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

// A fresh folder under the test's temporary directory, ending in "/".
std::string MakeDir(const std::string& name) {
  // The mkdir result is ignored, so a folder left by an earlier run is reused with whatever files
  // it still holds.
  std::string dir = testing::TempDir() + "shared_resources_unittest_" + name + "/";
  mkdir(dir.c_str(), 0755);
  return dir;
}

// Stands in for a control: the registry never looks inside one.
Control* FakeControl(int* slot) {
  return reinterpret_cast<Control*>(slot);
}

TEST(SharedResourcesTest, ResourceDirectoryEndsInASeparator) {
  const struct {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"/skin", L"/skin/"},
      {L"/skin/", L"/skin/"},
      {L"C:\\skin\\", L"C:\\skin\\"},
      {L"C:\\skin", L"C:\\skin/"},
      {L"", L""},
  };
  // The cases run in order on the one process-wide directory, and the last one leaves it empty;
  // "C:\\skin" shows that the appended separator is "/" even after backslashes.
  for (const auto& c : cases) {
    SharedResources::SetResourceDirectory(c.in);
    EXPECT_EQ(SharedResources::ResourceDirectory(), c.out);
  }
}

TEST(SharedResourcesTest, TextColors) {
  const struct {
    const wchar_t* text;
    uint32_t value;
  } cases[] = {
      {L"#FF102030", 0xFF102030},
      {L"#ff102030", 0xFF102030},
      {L"#FF0000", 0x00FF0000},  // Six digits: alpha 0.
      {L"#FF10zz30", 0xFF10},    // Reading stops at the first non-digit.
      {L"#", 0},
      {L"#xyz", 0},
      {L"FF102030", 0x0F102030},  // The first character goes, whatever it is.
      {L"#1FF102030", 0xFFFFFFFF},               // Too large: the limit.
      {L"#0x80", 0x80},
      {L"# -1", 0xFFFFFFFF},
  };
  // One name is re-registered each round, so every case also checks replacement. "FF102030" loses
  // its first "F" and reads as F102030; nine digits overflow 32 bits to the limit; the "#0x80" and
  // "# -1" rows expect a 0x prefix, a leading space and a minus sign to be accepted.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::wstring(c.text));
    SharedResources::RegisterTextColor(L"color", c.text);
    EXPECT_EQ(SharedResources::TextColor(L"color"), c.value);
  }
  // An empty text registers nothing: the earlier value stays.
  SharedResources::RegisterTextColor(L"color", L"#FF000001");
  SharedResources::RegisterTextColor(L"color", L"");
  EXPECT_EQ(SharedResources::TextColor(L"color"), 0xFF000001u);
  SharedResources::RegisterTextColor(L"never", L"");
  EXPECT_EQ(SharedResources::TextColor(L"never"), 0u);
  // Names compare exactly.
  EXPECT_EQ(SharedResources::TextColor(L"Color"), 0u);
  EXPECT_EQ(SharedResources::TextColor(L"unregistered"), 0u);
}

TEST(SharedResourcesTest, DefaultTextColorNames) {
  EXPECT_EQ(SharedResources::DefaultTextColorName(), L"textdefaultcolor");
  EXPECT_EQ(SharedResources::DefaultDisabledTextColorName(), L"textdefaultdisablecolor");
  SharedResources::SetDefaultTextColorName(L"a");
  SharedResources::SetDefaultDisabledTextColorName(L"b");
  EXPECT_EQ(SharedResources::DefaultTextColorName(), L"a");
  EXPECT_EQ(SharedResources::DefaultDisabledTextColorName(), L"b");
  // Puts the defaults back, since the names are process-wide and later code reads them.
  SharedResources::SetDefaultTextColorName(L"textdefaultcolor");
  SharedResources::SetDefaultDisabledTextColorName(L"textdefaultdisablecolor");
}

TEST(SharedResourcesTest, StyleClasses) {
  EXPECT_EQ(SharedResources::StyleClassAttributes(L"btn"), L"");
  SharedResources::RegisterStyleClass(L"btn", L"width=\"10\"");
  SharedResources::RegisterStyleClass(L"btn", L"width=\"20\" height=\"5\"");
  EXPECT_EQ(SharedResources::StyleClassAttributes(L"btn"), L"width=\"20\" height=\"5\"");
  EXPECT_EQ(SharedResources::StyleClassAttributes(L"Btn"), L"");
}

TEST(SharedResourcesTest, MulDivRoundsHalfAwayFromZero) {
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  const struct {
    int32_t a, b, c, result;
  } cases[] = {
      {5, 50, 100, 3},     {-5, 50, 100, -3},   {5, -50, 100, -3},  {-5, -50, 100, 3},
      {7, 3, -2, -11},     {-7, 3, -2, 11},     {4, 150, 100, 6},   {1, 149, 100, 1},
      {0, 5, 7, 0},        {1, 1, 0, -1},       {kMax, 2, 1, -1},   {kMax, 2, 2, kMax},
      {-kMax - 1, 1, 1, -kMax - 1},
  };
  // Worked rows: 5*50/100 is 2.5 and rounds to 3, -2.5 to -3; 7*3/-2 is -10.5 and gives -11;
  // kMax*2 needs 64 bits, so divided by 2 it yields kMax, but divided by 1 it overflows to -1, the
  // same value a division by 0 gives.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " * " << c.b << " / " << c.c);
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result);
  }
}

TEST(SharedResourcesTest, DpiScaling) {
  const platform::RECT rect{1, 1, 4, 4};
  EXPECT_EQ(SharedResources::DpiScale(), 100);
  EXPECT_FALSE(SharedResources::DpiAdaptation());

  // The switch stays off: nothing is scaled, whatever the scale.
  SharedResources::SetDpiScale(150);
  EXPECT_EQ(SharedResources::ScaleInt(10), 10);
  EXPECT_EQ(SharedResources::ScaleRect(rect), rect);

  SharedResources::SetDpiAdaptation(true);
  EXPECT_EQ(SharedResources::ScaleInt(10), 15);
  // -3 * 150 / 100 is -4.5, rounded away from zero to -5.
  EXPECT_EQ(SharedResources::ScaleInt(-3), -5);
  // Left/top 1 -> 2 and the size 3 -> 5, so right/bottom are 7 (not 4 * 1.5).
  EXPECT_EQ(SharedResources::ScaleRect(rect), (platform::RECT{2, 2, 7, 7}));
  // A scale of 100 skips scaling even with the switch on; the switch is then turned off so later
  // tests see the initial state.
  SharedResources::SetDpiScale(100);
  EXPECT_EQ(SharedResources::ScaleInt(10), 10);

  SharedResources::SetDpiAdaptation(false);
}

TEST(SharedResourcesTest, ControlFactoryAndLanguageThroughInitialize) {
  std::string root = MakeDir("init");
  mkdir((root + "lang").c_str(), 0755);
  mkdir((root + "lang/zh_CN").c_str(), 0755);
  // The key and value are trimmed, a line starting with ";" is skipped, and the value of DEF is
  // UTF-8 bytes that must come back as one wide character.
  ASSERT_TRUE(test::WriteFile(root + "lang/zh_CN/gdstrings.ini",
                              "  ABC=Hello\\nWorld  \n;C=comment\nDEF = \xE4\xB8\xAD\n"));

  int slot = 0;
  std::vector<std::wstring> asked;
  // Records each name it is asked for, so the test can check that CreateCustomControl forwards
  // each call once and in order.
  ControlFactory factory = [&](const std::wstring& name) -> Control* {
    asked.push_back(name);
    return name == L"CefControl" ? FakeControl(&slot) : nullptr;
  };
  EXPECT_EQ(SharedResources::CreateCustomControl(L"CefControl"), nullptr);  // None set yet.

  SharedResources::Initialize(Wide(root), factory, L"themes/default", L"lang/zh_CN");
  // The root and the theme are joined as given, then "/" is appended because the theme does not
  // end in a separator.
  EXPECT_EQ(SharedResources::ResourceDirectory(), Wide(root) + L"themes/default/");
  EXPECT_NE(SharedResources::RenderFactory(), nullptr);
  EXPECT_EQ(SharedResources::CreateCustomControl(L"CefControl"), FakeControl(&slot));
  EXPECT_EQ(SharedResources::CreateCustomControl(L"Other"), nullptr);
  EXPECT_EQ(asked, (std::vector<std::wstring>{L"CefControl", L"Other"}));

  // The backslash-n written in the file arrives as LF, and the spaces around the line are gone.
  EXPECT_EQ(SharedResources::LanguageText(L"ABC"), L"Hello\nWorld");
  EXPECT_EQ(SharedResources::LanguageText(L"DEF"), L"\u4E2D");
  EXPECT_EQ(SharedResources::LanguageText(L";C"), L"");
  EXPECT_EQ(SharedResources::LanguageText(L""), L"");
  EXPECT_EQ(SharedResources::LanguageText(L"missing"), L"");

  // A language without a file leaves the table empty.
  SharedResources::Initialize(Wide(root), factory, L"themes/default", L"lang/none");
  // The table is replaced, not merged: the earlier language's ABC no longer resolves.
  EXPECT_EQ(SharedResources::LanguageText(L"ABC"), L"");

  SharedResources::ReleaseAll();
  EXPECT_EQ(SharedResources::RenderFactory(), nullptr);
}

TEST(SharedResourcesTest, ReleaseAllReleasesFonts) {
  SharedResources::Initialize(Wide(MakeDir("fonts")), nullptr, L"t", L"l");
  ASSERT_NE(SharedResources::RegisterFont(L"f", L"Sans", 12, false, false, false, true), nullptr);
  ASSERT_NE(SharedResources::FindFont(L"f"), nullptr);
  SharedResources::ReleaseAll();
  EXPECT_EQ(SharedResources::FindFont(L"f"), nullptr);
  EXPECT_EQ(SharedResources::RenderFactory(), nullptr);
}

// Records what the registry asks of the layout builder.
class FakeLayoutReader : public ILayoutReader {
 public:
  // Shared by every reader the factory makes, so calls from kept and discarded readers land in one
  // list.
  struct Log {
    std::vector<std::wstring> calls;
    int readers_made = 0;
  };
  FakeLayoutReader(Log* log, Control* root) : log_(log), root_(root) {}

  Control* Build(const std::wstring& file_name, const ControlFactory&) override {
    log_->calls.push_back(L"Build " + file_name);
    return file_name == L"missing.xml" ? nullptr : root_;
  }
  Control* BuildAgain(const ControlFactory&) override {
    log_->calls.push_back(L"BuildAgain");
    return root_;
  }
  void LoadSharedResources(const std::wstring& file_name) override {
    log_->calls.push_back(L"Shared " + file_name);
  }

 private:
  Log* log_;
  Control* root_;
};

TEST(SharedResourcesTest, LayoutsThroughTheReaderSeam) {
  // Both are process-wide and may still hold readers or a factory from earlier tests, so the test
  // starts from neither.
  SharedResources::ClearLayoutCache();
  SharedResources::SetLayoutReaderFactory(nullptr);
  EXPECT_EQ(SharedResources::InstantiateLayout(L"a.xml", nullptr), nullptr);

  int slot = 0;
  FakeLayoutReader::Log log;
  SharedResources::SetLayoutReaderFactory([&]() -> std::unique_ptr<ILayoutReader> {
    ++log.readers_made;
    return std::make_unique<FakeLayoutReader>(&log, FakeControl(&slot));
  });

  // Initialize has the shared file read by a reader of its own.
  SharedResources::Initialize(Wide(MakeDir("layouts")), nullptr, L"theme", L"lang");
  // The reader receives the bare name "global.xml"; resolving it against the resource directory is
  // the reader's job.
  EXPECT_EQ(log.calls, (std::vector<std::wstring>{L"Shared global.xml"}));
  log.calls.clear();

  EXPECT_EQ(SharedResources::InstantiateLayout(L"a.xml", nullptr), FakeControl(&slot));
  // The second call reuses the reader kept by the first, so it calls BuildAgain and makes no new
  // reader.
  EXPECT_EQ(SharedResources::InstantiateLayout(L"a.xml", nullptr), FakeControl(&slot));
  // A file that gives no root is not kept: it is read again next time.
  EXPECT_EQ(SharedResources::InstantiateLayout(L"missing.xml", nullptr), nullptr);
  EXPECT_EQ(SharedResources::InstantiateLayout(L"missing.xml", nullptr), nullptr);
  EXPECT_EQ(log.calls, (std::vector<std::wstring>{L"Build a.xml", L"BuildAgain",
                                                  L"Build missing.xml", L"Build missing.xml"}));
  // Four readers: one for global.xml in Initialize, one for the first a.xml and one for each
  // failed missing.xml; the second a.xml made none.
  EXPECT_EQ(log.readers_made, 4);

  SharedResources::SetLayoutReaderFactory(nullptr);
  // A kept reader outlives the factory that made it.
  EXPECT_EQ(SharedResources::InstantiateLayout(L"a.xml", nullptr), FakeControl(&slot));
  SharedResources::ClearLayoutCache();
  EXPECT_EQ(SharedResources::InstantiateLayout(L"a.xml", nullptr), nullptr);
  SharedResources::ReleaseAll();
}

class ImageCacheTest : public testing::Test {
 protected:
  // Each test gets the render factory that AcquireImage needs for decoding, and TearDown releases
  // it again.
  void SetUp() override {
    dir_ = MakeDir("images");
    mkdir((dir_ + "skin").c_str(), 0755);
    SharedResources::Initialize(Wide(dir_), nullptr, L"theme", L"lang");
  }
  void TearDown() override { SharedResources::ReleaseAll(); }

  void WritePng(const std::string& relative, int size) {
    std::vector<test::Argb> pixels(static_cast<size_t>(size) * size, 0xFF336699);
    ASSERT_TRUE(test::WriteFile(dir_ + relative, test::EncodePng(size, size, pixels)));
  }

  std::string dir_;
};

TEST_F(ImageCacheTest, NormalizedPathsShareOnePicture) {
  const struct {
    const wchar_t* in;
    const wchar_t* out;
  } keys[] = {
      {L"skin/a.png", L"skin/a.png"},   {L"skin\\a.png", L"skin/a.png"},
      {L"skin\\\\a.png", L"skin/a.png"}, {L"skin//a.png", L"skin/a.png"},
      {L"skin/\\/a.png", L"skin/a.png"}, {L"\\\\x\\", L"/x/"},
      {L"", L""},
  };
  for (const auto& k : keys)
    EXPECT_EQ(SharedResources::NormalizeImagePath(k.in), k.out);

  WritePng("skin/a.png", 2);
  std::wstring base = Wide(dir_);
  std::shared_ptr<ImageInfo> one = SharedResources::AcquireImage(base + L"skin/a.png");
  ASSERT_NE(one, nullptr);
  std::shared_ptr<ImageInfo> two = SharedResources::AcquireImage(base + L"skin\\a.png");
  // Both spellings normalize to one key, so the second call returns the same shared object rather
  // than decoding again.
  EXPECT_EQ(one, two);
  EXPECT_TRUE(one->cached());
  // The key is the normalized full path, not a path relative to the resource directory.
  EXPECT_EQ(one->key(), SharedResources::NormalizeImagePath(base + L"skin/a.png"));
  EXPECT_EQ(SharedResources::FindCachedImage(base + L"skin//a.png"), one);
}

TEST_F(ImageCacheTest, ReleaseRemovesTheEntryAndReacquireDecodesAgain) {
  WritePng("skin/b.png", 2);
  std::wstring path = Wide(dir_) + L"skin/b.png";
  EXPECT_EQ(SharedResources::FindCachedImage(path), nullptr);  // Never loads.
  EXPECT_EQ(SharedResources::FindCachedImage(path), nullptr);

  std::shared_ptr<ImageInfo> one = SharedResources::AcquireImage(path);
  std::shared_ptr<ImageInfo> two = SharedResources::AcquireImage(Wide(dir_) + L"skin\\b.png");
  ASSERT_NE(one, nullptr);
  // While held, the picture is decoded once: a changed file is not read.
  WritePng("skin/b.png", 3);
  EXPECT_EQ(SharedResources::AcquireImage(path)->width(), 2);

  one.reset();
  // Dropping one holder leaves the entry alive for the other.
  EXPECT_EQ(SharedResources::FindCachedImage(path), two);
  two.reset();
  // With both holders reset the entry is gone, so the next AcquireImage reads the rewritten 3 by 3
  // file.
  EXPECT_EQ(SharedResources::FindCachedImage(path), nullptr);

  std::shared_ptr<ImageInfo> again = SharedResources::AcquireImage(path);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->width(), 3);
}

TEST_F(ImageCacheTest, UndecodablePicturesAreNotCached) {
  // Folders persist between runs, so a picture written at the end of this test could still exist
  // and make the first acquire succeed.
  std::remove((dir_ + "skin/none.png").c_str());  // Left by an earlier run.
  std::wstring path = Wide(dir_) + L"skin/none.png";
  EXPECT_EQ(SharedResources::AcquireImage(path), nullptr);
  EXPECT_EQ(SharedResources::FindCachedImage(path), nullptr);
  // Once the file exists it loads: the failure was not remembered.
  WritePng("skin/none.png", 1);
  EXPECT_NE(SharedResources::AcquireImage(path), nullptr);
}

TEST_F(ImageCacheTest, PicturesOutliveTheRenderFactory) {
  WritePng("skin/c.png", 2);
  std::wstring path = Wide(dir_) + L"skin/c.png";
  std::shared_ptr<ImageInfo> picture = SharedResources::AcquireImage(path);
  ASSERT_NE(picture, nullptr);
  SharedResources::ReleaseAll();
  // Pixels decoded before ReleaseAll stay readable; the first byte equals the low byte, 0x99, of
  // the fill colour 0xFF336699.
  ASSERT_NE(picture->Frame(0), nullptr);
  EXPECT_EQ(picture->Frame(0)->PixelBits()[0], 0x99);
  picture.reset();
  EXPECT_EQ(SharedResources::FindCachedImage(path), nullptr);
  // Without a render factory nothing can be decoded.
  EXPECT_EQ(SharedResources::AcquireImage(path), nullptr);
}

#ifndef NDEBUG
// The registries have no locks: another thread reaching them while the UI
// thread holds them stops a debug build; after ReleaseAll another thread may
// take them over, and hand them back the same way.
TEST(SharedResourcesDeathTest, BelongToOneThreadUntilReleased) {
  // The threadsafe style runs each death statement in a freshly started child, which these
  // statements need because they create threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SharedResources::SetDpiScale(100);  // Binds the registries to this thread.
  // Each statement runs on a second thread while the registries belong to this one, so the debug
  // assert fires in the child.
  EXPECT_DEATH(std::thread([] { SharedResources::TextColor(L"x"); }).join(), "");
  EXPECT_DEATH(std::thread([] { SharedResources::FindFont(L""); }).join(), "");
  EXPECT_DEATH(std::thread([] { SharedResources::ReleaseAll(); }).join(), "");
  // Work that touches no registry is free on any thread.
  std::thread([] {
    EXPECT_EQ(SharedResources::ParseTextColor(L"#ff"), 0xFFu);
    EXPECT_EQ(SharedResources::NormalizeImagePath(L"a\\\\b"), L"a/b");
  }).join();

  // Releasing hands the registries back; the new thread binds them with SetDpiScale and then
  // releases them in turn.
  SharedResources::ReleaseAll();
  std::thread([] {
    SharedResources::SetDpiScale(100);
    SharedResources::ReleaseAll();
  }).join();
  // After that thread's ReleaseAll, this thread is again the first user, so it binds the
  // registries back.
  EXPECT_EQ(SharedResources::DpiScale(), 100);
  EXPECT_DEATH(std::thread([] { SharedResources::DpiScale(); }).join(), "");
}
#endif

}  // namespace
}  // namespace ui
