// Value controls: ranges repaired at paint, fills, the slider driven by
// synthetic mouse and wheel input, the circular progress's direction.
#include "controls/progress.h"

#include <memory>
#include <vector>

#include "controls/family_test_support.h"
#include "gtest/gtest.h"
#include "ui_foundation/render/render_test_support.h"

namespace ui {
namespace {

using test::HostWindow;

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SharedResources::RegisterTextColor(L"fill", L"#FFFF0000");
    SharedResources::RegisterTextColor(L"ring", L"#FF00FF00");
  }
  // Paints |control| placed at |pos| into a fresh 300 x 200 surface.
  std::unique_ptr<IRenderContext> Paint(Control* control, platform::RECT pos) {
    control->SetPos(pos);
    auto context = testing::MakeContext(300, 200);
    control->Paint(context.get(), {0, 0, 300, 200});
    return context;
  }
};

TEST_F(ProgressTest, RangeIsRepairedAndStoredWhenPainting) {
  Progress p;
  p.ApplyAttributeText(L"min=\"10\" max=\"10\" value=\"3\"");
  Paint(&p, {0, 0, 100, 12});
  EXPECT_EQ(p.GetMaxValue(), 11);
  EXPECT_EQ(p.GetValue(), 10);
  p.ApplyAttributeText(L"min=\"0\" max=\"100\" value=\"150\"");
  Paint(&p, {0, 0, 100, 12});
  EXPECT_EQ(p.GetValue(), 100);
}

TEST_F(ProgressTest, ColourFillsTheValueShare) {
  Progress h;
  h.ApplyAttributeText(L"value=\"25\" progresscolor=\"  fill\"");
  auto c = Paint(&h, {10, 10, 210, 22});
  EXPECT_EQ(testing::PixelAt(c.get(), 59, 15), 0xFFFF0000u);
  EXPECT_EQ(testing::PixelAt(c.get(), 60, 15), 0u);
  Progress v;
  v.ApplyAttributeText(L"hor=\"false\" value=\"25\" progresscolor=\"fill\"");
  c = Paint(&v, {10, 10, 22, 90});
  EXPECT_EQ(testing::PixelAt(c.get(), 15, 69), 0u);  // The upper 60 of 80 stay empty.
  EXPECT_EQ(testing::PixelAt(c.get(), 15, 70), 0xFFFF0000u);
  EXPECT_EQ(testing::PixelAt(c.get(), 15, 89), 0xFFFF0000u);
}

TEST_F(ProgressTest, CircleRunsFromTheTopInItsDirection) {
  for (bool clockwise : {true, false}) {
    CircleProgress p;
    p.ApplyAttributeText(L"circlewidth=\"8\" fgcolor=\"fill\" bgcolor=\"ring\" value=\"25\"");
    p.SetAttribute(L"clockwise", clockwise ? L"true" : L"false");
    auto c = Paint(&p, {0, 0, 100, 100});
    // A quarter: the top-right quarter clockwise, the top-left otherwise.
    EXPECT_EQ(testing::PixelAt(c.get(), 80, 20), clockwise ? 0xFFFF0000u : 0xFF00FF00u);
    EXPECT_EQ(testing::PixelAt(c.get(), 20, 20), clockwise ? 0xFF00FF00u : 0xFFFF0000u);
  }
}

class SliderTest : public ::testing::Test {
 protected:
  // A 110 x 20 slider at (10, 10); thumb 10 x 10.
  void SetUp() override {
    auto root = std::make_unique<Box>();
    auto slider = std::make_unique<Slider>();
    s_ = slider.get();
    s_->SetFixedWidth(110, true, false);
    s_->SetFixedHeight(20, false);
    s_->SetMargin({10, 10, 0, 0}, false);
    s_->ApplyAttributeText(L"value=\"50\" step=\"7\"");
    root->Add(std::move(slider));
    host_ = std::make_unique<HostWindow>(std::move(root));
    s_->AddEventHandler(kEventValueChange, [this](EventArgs*) {
      ++changes_;
      raised_value_ = s_->GetValue();
      return true;
    });
  }
  Slider* s_ = nullptr;
  int changes_ = 0;
  double raised_value_ = -1;  // The value when valuechange was raised.
  std::unique_ptr<HostWindow> host_;
};

TEST_F(SliderTest, DraggingTheThumbPastTheEndsGivesTheEndValues) {
  const platform::RECT thumb = s_->GetThumbRect();
  EXPECT_EQ(thumb.left, 60);
  host_->Press(65, 20);
  host_->MoveTo(400, 20);
  EXPECT_EQ(s_->GetValue(), 100);
  EXPECT_EQ(changes_, 0);  // Moves raise nothing.
  host_->MoveTo(14, 20);   // Before the left end plus half a thumb.
  EXPECT_EQ(s_->GetValue(), 0);
  host_->MoveTo(65, 20);
  host_->Release(65, 20);
  EXPECT_EQ(s_->GetValue(), 50);
  EXPECT_EQ(changes_, 1);
}

TEST_F(SliderTest, WheelStepsPastTheRangeAndPaintClamps) {
  s_->SetValue(98);
  host_->Wheel(65, 20, 120);
  EXPECT_EQ(raised_value_, 105);  // Raised beyond the range...
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(s_->GetValue(), 100);  // ...and clamped by the paint that followed.
  host_->Wheel(65, 20, -120);
  EXPECT_EQ(raised_value_, 93);
  EXPECT_EQ(changes_, 2);
}

TEST_F(SliderTest, DisabledSliderIgnoresTheMouse) {
  s_->SetEnabled(false);
  host_->Press(65, 20);
  host_->MoveTo(100, 20);
  host_->Release(100, 20);
  EXPECT_EQ(s_->GetValue(), 50);
  EXPECT_EQ(changes_, 0);
}

}  // namespace
}  // namespace ui
