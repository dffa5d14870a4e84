/*
 * Tests Control's attribute parsing, style classes, auto-size measuring, position clamping and
 * background-picture animation. The suite makes a temporary folder, sets it as the shared resource
 * directory, and writes a 12 x 7 green PNG and a three-frame 4 x 4 GIF into it, removing them once
 * all tests have run. TextControl replaces text measuring with a fixed size, so that measuring can
 * be tested without fonts.
 */
#include "controls/control.h"

#include <unistd.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "controls/box.h"
#include "controls/test_clock.h"
#include "gtest/gtest.h"
#include "platform/utf8.h"
#include "ui_foundation/render/render_test_support.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/test_image_writer.h"

namespace ui {
namespace {

class TextControl : public Control {
 public:
  // The given size is returned for every measure, whatever the available space.
  explicit TextControl(platform::SIZE text) : text_(text) {}
  platform::SIZE MeasureTextSize(platform::SIZE, bool*) override { return text_; }

 private:
  platform::SIZE text_;
};

// Pictures are written into a folder of their own, which is the resource
// directory for the test.
class ControlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char dir_template[] = "/tmp/dskm_controls_XXXXXX";
    // mkdtemp fills in the template in place. The trailing slash added below lets picture names be
    // appended directly.
    dir_ = mkdtemp(dir_template);
    SharedResources::Initialize(platform::Utf8ToWide(dir_) + L"/", nullptr, L"", L"");
    std::vector<test::Argb> pixels(12 * 7, 0xFF00FF00);
    test::WriteFile(dir_ + "/green.png", test::EncodePng(12, 7, pixels));
    std::vector<test::GifFrame> frames(3);
    for (size_t i = 0; i < frames.size(); ++i) {
      // Every pixel of frame i uses palette index i, so the three frames show red, green and blue.
      frames[i].indices.assign(4 * 4, static_cast<uint8_t>(i));
      frames[i].delay = 2;  // Shown for 100 ms.
    }
    test::WriteFile(dir_ + "/three.gif",
                    test::EncodeGif(4, 4, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, frames));
  }
  static void TearDownTestSuite() {
    SharedResources::ReleaseAll();
    std::remove((dir_ + "/green.png").c_str());
    std::remove((dir_ + "/three.gif").c_str());
    rmdir(dir_.c_str());
  }

  static std::string dir_;
};

std::string ControlTest::dir_;

TEST_F(ControlTest, AttributeValuesFollowTheirRules) {
  Control c;
  // A single bordersize clears the per-side sizes set just before it. A four-part value fills the
  // per-side sizes and leaves the single size at 2.
  c.ApplyAttributeText(L"leftbordersize=\"3\" bordersize=\"2\"");
  EXPECT_EQ(c.GetBorderSize(), 2);
  EXPECT_EQ(c.GetBorderSizes(), (platform::RECT{0, 0, 0, 0}));
  c.ApplyAttributeText(L"bordersize=\"1,2,3,4\"");
  EXPECT_EQ(c.GetBorderSize(), 2);
  EXPECT_EQ(c.GetBorderSizes(), (platform::RECT{1, 2, 3, 4}));

  c.ApplyAttributeText(L"nofocus=\"false\" width=\"auto\" height=\"31\" margin=\"1,2,3,4\"");
  EXPECT_TRUE(c.IsNoFocus());
  EXPECT_EQ(c.GetFixedWidth(), kLengthAuto);
  EXPECT_EQ(c.GetFixedHeight(), 31);
  EXPECT_EQ(c.GetMargin(), (platform::RECT{1, 2, 3, 4}));
  // Values the parser does not take fall back: a negative width becomes auto, and "middle" leaves
  // the horizontal alignment at left.
  c.ApplyAttributeText(L"width=\"-5\" height=\"stretch\" halign=\"middle\" valign=\"bottom\"");
  EXPECT_EQ(c.GetFixedWidth(), kLengthAuto);
  EXPECT_EQ(c.GetFixedHeight(), kLengthStretch);
  EXPECT_EQ(c.GetHorAlign(), HorAlign::kLeft);
  EXPECT_EQ(c.GetVerAlign(), VerAlign::kBottom);

  // Setting the hot state also sets full hot alpha, "<n>" in a tooltip becomes a line break, and
  // an unknown name is skipped.
  c.ApplyAttributeText(L"state=\"hot\" tooltiptext=\"a<n>b\" unknown=\"1\"");
  EXPECT_EQ(c.GetState(), ControlState::kHot);
  EXPECT_EQ(c.GetHotAlpha(), 255);
  EXPECT_EQ(c.GetToolTipText(), L"a\r\nb");
  c.ApplyAttributeText(L"enabled=\"yes\"");
  EXPECT_FALSE(c.IsEnabled());
  EXPECT_EQ(c.GetState(), ControlState::kDisabled);
}

// Reading stops at the first malformed pair and keeps the pairs before it. An unquoted first value
// applies nothing, while a single trailing space is accepted.
TEST_F(ControlTest, MalformedAttributeListKeepsWhatWasApplied) {
  struct Case {
    const wchar_t* text;
    const wchar_t* name;
    const wchar_t* data_id;
  } cases[] = {
      {L"name=\"a\" dataid=\"b\"", L"a", L"b"},
      {L"name=\"a\"  dataid=\"b\"", L"a", L""},   // Two spaces.
      {L"name=\"a\"dataid=\"b\"", L"a", L""},     // No space.
      {L"name=\"a\" dataid=\"b", L"a", L""},      // Unclosed quote.
      {L"name=a dataid=\"b\"", L"", L""},         // No quote.
      {L"name=\"a\" ", L"a", L""},
  };
  for (const Case& test_case : cases) {
    Control c;
    c.ApplyAttributeText(test_case.text);
    EXPECT_EQ(c.GetName(), test_case.name) << platform::WideToUtf8(test_case.text);
    EXPECT_EQ(c.GetDataId(), test_case.data_id) << platform::WideToUtf8(test_case.text);
  }
}

TEST_F(ControlTest, ClassesApplyTheSharedAttributeListsInOrder) {
  SharedResources::RegisterStyleClass(L"wide", L"width=\"40\" bkcolor=\"red\"");
  SharedResources::RegisterStyleClass(L"blue", L"bkcolor=\"blue\"");
  Control c;
  // Extra spaces are skipped, an unregistered class adds nothing, and a later class overrides an
  // earlier one, so the colour ends up blue.
  c.ApplyAttributeText(L"class=\"  wide  nothing blue\"");
  EXPECT_EQ(c.GetFixedWidth(), 40);
  EXPECT_EQ(c.GetBkColor(), L"blue");
}

TEST_F(ControlTest, AutoSizeTakesTheLargerOfPictureAndText) {
  Control picture;
  picture.ApplyAttributeText(L"width=\"auto\" height=\"auto\" bkimage=\"green.png\"");
  EXPECT_EQ(picture.MeasureSize({100, 100}), (platform::SIZE{12, 7}));

  TextControl both({20, 3});
  both.ApplyAttributeText(L"width=\"auto\" height=\"auto\" normalimage=\"green.png\"");
  EXPECT_EQ(both.MeasureSize({100, 100}), (platform::SIZE{20, 7}));

  // Only the auto axis is measured.
  TextControl one_axis({20, 3});
  one_axis.ApplyAttributeText(L"width=\"auto\" height=\"50\" bkimage=\"green.png\"");
  EXPECT_EQ(one_axis.MeasureSize({100, 100}), (platform::SIZE{20, 50}));

  // A source rectangle fixes both lengths, even the one that was not auto.
  Control source;
  // The source 1,1,6,5 is 5 wide and 4 high, and both lengths are written back as fixed sizes,
  // replacing the height of 50.
  source.ApplyAttributeText(
      L"width=\"auto\" height=\"50\" bkimage=\"file='green.png' source='1,1,6,5'\"");
  EXPECT_EQ(source.MeasureSize({100, 100}), (platform::SIZE{5, 4}));
  EXPECT_EQ(source.GetFixedWidth(), 5);
  EXPECT_EQ(source.GetFixedHeight(), 4);

  TextControl missing({9, 9});
  missing.ApplyAttributeText(L"width=\"auto\" height=\"auto\" bkimage=\"nothing.png\"");
  // A picture that cannot be loaded leaves only the text size.
  EXPECT_EQ(missing.MeasureSize({100, 100}), (platform::SIZE{9, 9}));
}

TEST_F(ControlTest, SetPosNeverStoresAnInvertedRectangle) {
  Control c;
  c.SetPos({10, 10, 5, 4});
  // An inverted right or bottom is raised to its left or top, giving an empty rectangle at (10,
  // 10).
  EXPECT_EQ(c.GetPos(), (platform::RECT{10, 10, 10, 10}));
}

TEST_F(ControlTest, BackgroundAnimationPlaysItsCountAndReportsTheEnd) {
  // Advancing the manual clock fires the scheduled timers, so each 100 ms step is one frame tick.
  test::ManualTimers clock;
  Control c;
  c.ApplyAttributeText(L"bkimage=\"file='three.gif' playcount='1'\"");
  c.SetPos({0, 0, 4, 4});
  std::vector<EventType> ends;
  c.AddAnimationEndHandler(1, [&ends, &c](EventArgs* args) {
    EXPECT_EQ(args->sender, &c);
    ends.push_back(args->type);
    return true;
  });
  auto context = testing::MakeContext(4, 4);
  // The first paint starts the animation instead of drawing.
  c.Paint(context.get(), {0, 0, 4, 4});
  EXPECT_TRUE(c.IsBkAnimationPlaying());
  // The first paint starts the animation and draws nothing; the second draws frame 0, which is
  // red.
  EXPECT_EQ(testing::AlphaOf(testing::PixelAt(context.get(), 1, 1)), 0);
  c.Paint(context.get(), {0, 0, 4, 4});
  EXPECT_EQ(testing::PixelAt(context.get(), 1, 1), 0xFFFF0000u);

  EXPECT_EQ(c.GetBkImageRecord()->current_frame(), 0);
  clock.Advance(100);
  EXPECT_EQ(c.GetBkImageRecord()->current_frame(), 1);
  clock.Advance(100);
  EXPECT_EQ(c.GetBkImageRecord()->current_frame(), 2);
  EXPECT_TRUE(ends.empty());
  clock.Advance(100);
  // One full cycle: the last frame stays and the end handlers ran once.
  EXPECT_FALSE(c.IsBkAnimationPlaying());
  EXPECT_EQ(c.GetBkImageRecord()->current_frame(), 2);
  EXPECT_EQ(ends, (std::vector<EventType>{kEventNone}));
  // Half a second later nothing has restarted. The paint shows the blue last frame, and the end
  // handlers have still run only once.
  clock.Advance(500);
  c.Paint(context.get(), {0, 0, 4, 4});
  EXPECT_EQ(testing::PixelAt(context.get(), 1, 1), 0xFF0000FFu);
  EXPECT_EQ(ends.size(), 1u);
}

}  // namespace
}  // namespace ui
