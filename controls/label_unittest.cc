// The label and button family: text styles, sizing to text, clicks from
// synthetic input, check boxes and option groups.
#include <memory>
#include <vector>

#include "controls/button.h"
#include "controls/check_box.h"
#include "controls/family_test_support.h"
#include "controls/label.h"
#include "controls/option.h"
#include "gtest/gtest.h"
#include "ui_foundation/render/render_test_support.h"

namespace ui {
namespace {

using test::HostWindow;
using test::Record;

// "vcenter" also matches "center", and "center" is applied before "right". So "right vcenter"
// first sets CENTER, then "right" clears it and sets RIGHT, and "vcenter" sets CENTER, VCENTER and
// SINGLELINE again.
TEST(LabelTest, AlignWordsChangeTheStyleBits) {
  struct Case {
    uint32_t start;
    const wchar_t* value;
    uint32_t expected;
  };
  const Case cases[] = {
      {kLabelTextStyle, L"center", kLabelTextStyle | DT_CENTER},
      // "vcenter" also centres horizontally after "right" cleared it.
      {kLabelTextStyle, L"right vcenter", kLabelTextStyle | DT_RIGHT | DT_CENTER | DT_VCENTER},
      // "left" clears the button's centring and the single-line bit.
      {kButtonTextStyle, L"left", DT_END_ELLIPSIS | DT_NOCLIP},
      {kButtonTextStyle, L"bottom", kLabelTextStyle | DT_CENTER | DT_BOTTOM},
      {kLabelTextStyle | DT_BOTTOM, L"top", kLabelTextStyle},
      {kLabelTextStyle, L"middle", kLabelTextStyle},  // Unknown words change nothing.
  };
  for (const Case& c : cases)
    EXPECT_EQ(ApplyAlignWords(c.start, c.value), c.expected) << std::wstring(c.value).c_str();
  // The single-line effect of a word does not last: the "singleline" setting
  // is written over it before each measure and paint.
  Label label;
  // "right" clears DT_SINGLELINE, but single_line_ is still true, so the measure sets the bit
  // again.
  label.SetAttribute(L"align", L"right");
  label.SetAttribute(L"text", L"x");
  bool again = false;
  label.MeasureTextSize({100, 100}, &again);
  EXPECT_TRUE(label.GetTextStyle() & DT_SINGLELINE);
}

// The auto size equals the text extent plus padding: 3 + 5 = 8 across and 4 + 6 = 10 down. The
// reference measure uses the same empty font and the default label style as the label.
TEST(LabelTest, AutoSizeIsTheTextPlusPadding) {
  struct Case {
    const wchar_t* text;
  };
  IRenderContext* measure = MeasuringContext();
  ASSERT_NE(measure, nullptr);
  for (const wchar_t* text : {L"Duskmere", L"进入游戏", L"Mixed 混合 text"}) {
    auto vbox = std::make_unique<VBox>();
    auto label = std::make_unique<Label>();
    Label* l = label.get();
    l->SetText(text);
    l->SetAttribute(L"textpadding", L"3,4,5,6");
    vbox->Add(std::move(label));
    HostWindow host(std::move(vbox));
    platform::RECT m = measure->MeasureText(text, L"", kLabelTextStyle, -1);
    const platform::RECT pos = l->GetPos();
    EXPECT_EQ(pos.right - pos.left, m.right - m.left + 8) << text;
    EXPECT_EQ(pos.bottom - pos.top, m.bottom - m.top + 10) << text;
    // Guards against both sides being zero, which would make the equalities above pass trivially.
    EXPECT_GT(m.right - m.left, 10) << text;
  }
  // No text, no size; an id stands in for a missing text.
  Label empty;
  bool again = false;
  // An empty text returns (0, 0) before any render context is needed.
  EXPECT_EQ(empty.MeasureTextSize({100, 100}, &again).cx, 0);
}

// "singleline" false and "maxwidth" -1 let MeasureTextSize and PlaceByAlignment wrap the
// auto-width label to the 120-pixel box.
TEST(LabelTest, MultiLineAutoLabelWrapsToItsParentAtEveryLayout) {
  auto root = std::make_unique<HBox>();
  auto vbox = std::make_unique<VBox>();
  VBox* box = vbox.get();
  box->SetFixedWidth(120, true, false);
  auto label = std::make_unique<Label>();
  Label* l = label.get();
  l->SetAttribute(L"singleline", L"false");
  l->SetAttribute(L"maxwidth", L"-1");
  l->SetText(L"a long line of words that cannot fit into one hundred and twenty pixels");
  box->Add(std::move(label));
  root->Add(std::move(vbox));
  HostWindow host(std::move(root));
  platform::RECT pos = l->GetPos();
  EXPECT_EQ(pos.right - pos.left, 120);
  const int tall = pos.bottom - pos.top;
  EXPECT_GT(tall, 30);  // Several lines.
  EXPECT_TRUE(l->IsReEstimateSize());
  // A wider parent: measured again, fewer lines.
  box->SetFixedWidth(280, true, false);
  host.Settle();
  pos = l->GetPos();
  EXPECT_LT(pos.bottom - pos.top, tall);
}

// Host builds a plain Box holding one control of type B with a fixed size of 100 x 40 and a left
// and top margin of 10, so it lies at (10, 10) to (110, 50).
class ButtonTest : public ::testing::Test {
 protected:
  // A 100 x 40 button at (10, 10) in a plain box.
  template <typename B>
  B* Host(std::unique_ptr<HostWindow>* host) {
    auto box = std::make_unique<Box>();
    auto button = std::make_unique<B>();
    B* b = button.get();
    b->SetFixedWidth(100, true, false);
    b->SetFixedHeight(40, false);
    b->SetMargin({10, 10, 0, 0}, false);
    box->Add(std::move(button));
    *host = std::make_unique<HostWindow>(std::move(box));
    return b;
  }
};

TEST_F(ButtonTest, ClickOnlyWhenReleasedInside) {
  std::unique_ptr<HostWindow> host;
  Button* b = Host<Button>(&host);
  std::vector<int> log;
  Record(b, &log);
  // (50, 30) lies inside the button.
  host->Click(50, 30);
  EXPECT_EQ(log, std::vector<int>{kEventClick});
  log.clear();
  host->Press(50, 30);
  // A release outside the button gives no click, and the button returns to its normal state.
  host->Release(250, 150);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(b->GetState(), ControlState::kNormal);
  // Disabled: nothing.
  b->SetEnabled(false);
  host->Click(50, 30);
  EXPECT_TRUE(log.empty());
}

TEST_F(ButtonTest, SpaceAndEnterClickOnlyWhileKeyboardEnabled) {
  std::unique_ptr<HostWindow> host;
  Button* b = Host<Button>(&host);
  std::vector<int> log;
  Record(b, &log);
  // Space and Return each click; other keys do nothing.
  b->SendEvent(kEventKeyDown, 0, 0, platform::VK_SPACE);
  b->SendEvent(kEventKeyDown, 0, 0, platform::VK_RETURN);
  b->SendEvent(kEventKeyDown, 0, 0, L'A');
  EXPECT_EQ(log, (std::vector<int>{kEventClick, kEventClick}));
  EXPECT_TRUE(b->IsTabStop());
  // "keyboard" false takes away both the tab stop and the key clicks.
  b->SetAttribute(L"keyboard", L"false");
  EXPECT_FALSE(b->IsTabStop());
  b->SendEvent(kEventKeyDown, 0, 0, platform::VK_SPACE);
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(ButtonTest, DisabledButtonWithAMenuStillRaisesMenu) {
  std::unique_ptr<HostWindow> host;
  Button* b = Host<Button>(&host);
  std::vector<int> log;
  Record(b, &log);
  // Even while the button is disabled, a context menu turns the internal menu event into
  // kEventMouseMenu.
  b->SetContextMenuEnabled(true);
  b->SetEnabled(false);
  b->SendEvent(kEventInternalMenu);
  EXPECT_EQ(log, std::vector<int>{kEventMouseMenu});
}

TEST_F(ButtonTest, ButtonBoxClicksOverItsChildren) {
  std::unique_ptr<HostWindow> host;
  ButtonBox* b = Host<ButtonBox>(&host);
  auto child = std::make_unique<Label>();
  child->SetText(L"inner");
  // The inner label ignores the mouse, so a click over it at (20, 20) reaches the button box.
  child->SetAttribute(L"mouse", L"false");
  b->Add(std::move(child));
  host->Settle();
  std::vector<int> log;
  Record(b, &log);
  host->Click(20, 20);
  EXPECT_EQ(log, std::vector<int>{kEventClick});
}

TEST_F(ButtonTest, CheckBoxTogglesAndRaisesSelectOrUnselect) {
  std::unique_ptr<HostWindow> host;
  CheckBox* c = Host<CheckBox>(&host);
  std::vector<int> log;
  Record(c, &log);
  host->Click(50, 30);
  EXPECT_TRUE(c->IsSelected());
  host->Click(50, 30);
  EXPECT_FALSE(c->IsSelected());
  // No click: the check box selects instead.
  EXPECT_EQ(log, (std::vector<int>{kEventSelect, kEventUnSelect}));
  log.clear();
  // Selected(..., false) changes the state without raising events: the box is already unselected,
  // then it is selected silently.
  c->Selected(false, false);
  c->Selected(true, false);
  EXPECT_TRUE(log.empty());
}

// The painted pixel at (50, 30) takes the normal colour, then the selected-normal colour once the
// box is selected. The expected values carry the same digits as the registered colour strings.
TEST_F(ButtonTest, CheckBoxPaintsItsSelectedColours) {
  std::unique_ptr<HostWindow> host;
  CheckBox* c = Host<CheckBox>(&host);
  SharedResources::RegisterTextColor(L"blue", L"#FF0000FF");
  SharedResources::RegisterTextColor(L"green", L"#FF00FF00");
  c->SetAttribute(L"normalcolor", L"blue");
  c->SetAttribute(L"selectednormalcolor", L"green");
  auto pixel = [&] {
    auto context = testing::MakeContext(300, 200);
    host->root()->Paint(context.get(), {0, 0, 300, 200});
    return testing::PixelAt(context.get(), 50, 30);
  };
  EXPECT_EQ(pixel(), 0xFF0000FFu);
  c->Selected(true, false);
  EXPECT_EQ(pixel(), 0xFF00FF00u);
}

// Three options 50 wide sit side by side with no child margin, at x 0-50, 50-100 and 100-150. So x
// 25, 75 and 125 hit the first, second and third.
TEST(OptionTest, GroupKeepsOneSelected) {
  auto box = std::make_unique<HBox>();
  std::vector<Control*> options;
  for (int i = 0; i < 3; ++i) {
    auto o = i == 2 ? std::unique_ptr<Control>(new OptionBox) : std::make_unique<Option>();
    o->SetFixedWidth(50, true, false);
    o->SetFixedHeight(30, false);
    o->SetAttribute(L"group", L"g");
    options.push_back(o.get());
    box->Add(std::move(o));
  }
  HostWindow host(std::move(box));
  std::vector<int> log0, log1, log2;
  Record(options[0], &log0);
  Record(options[1], &log1);
  Record(options[2], &log2);
  auto selected = [&](int i) { return dynamic_cast<SelectableItem*>(options[i])->IsSelected(); };
  host.Click(25, 15);
  EXPECT_TRUE(selected(0));
  host.Click(125, 15);  // The box flavour joins the same group.
  EXPECT_FALSE(selected(0));
  EXPECT_TRUE(selected(2));
  // The first option clicked and was selected, then was unselected when the third one was.
  EXPECT_EQ(log0, (std::vector<int>{kEventClick, kEventSelect, kEventUnSelect}));
  // Clicking the selected one again: click, select again, and every other
  // option of the group raises unselect again.
  log0.clear();
  log1.clear();
  log2.clear();
  host.Click(125, 15);
  EXPECT_EQ(log2, (std::vector<int>{kEventClick, kEventSelect}));
  EXPECT_EQ(log0, std::vector<int>{kEventUnSelect});
  EXPECT_EQ(log1, std::vector<int>{kEventUnSelect});
  // Unselecting raises unselect even without trigger.
  log2.clear();
  dynamic_cast<SelectableItem*>(options[2])->Selected(false, false);
  EXPECT_EQ(log2, std::vector<int>{kEventUnSelect});
  // Leaving the group: the others no longer touch it.
  static_cast<Option*>(options[0])->SetGroup(L"other");
  dynamic_cast<SelectableItem*>(options[2])->Selected(true, false);
  host.Click(75, 15);
  EXPECT_TRUE(selected(1));
  EXPECT_FALSE(selected(2));
  EXPECT_FALSE(selected(0));
  EXPECT_EQ(host.window()->OptionGroup(L"g")->size(), 2u);
}

TEST(OptionTest, DestroyedOptionLeavesItsGroup) {
  auto box = std::make_unique<HBox>();
  Box* b = box.get();
  auto o = std::make_unique<Option>();
  Option* option = o.get();
  o->SetAttribute(L"group", L"g");
  b->Add(std::move(o));
  HostWindow host(std::move(box));
  ASSERT_NE(host.window()->OptionGroup(L"g"), nullptr);
  // Without deferred destruction, Remove destroys the option at once. It leaves "g", and the
  // window drops the now empty group.
  b->SetDeferredDestroy(false);
  b->Remove(option);
  EXPECT_EQ(host.window()->OptionGroup(L"g"), nullptr);
}

}  // namespace
}  // namespace ui
