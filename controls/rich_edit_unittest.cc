// The read-only text box: height needed at a width, wrapping and scrolling in
// a window, selecting with the mouse and copying to the clipboard.
#include "controls/rich_edit.h"

#include <memory>

#include "controls/family_test_support.h"
#include "gtest/gtest.h"
#include "platform/clipboard.h"

namespace ui {
namespace {

using test::HostWindow;

const wchar_t kMessage[] =
    L"Your session has ended because the game server restarted. 服务器已重启，请重新登录。"
    L" Press the button below to return to the server list.";

// The expected height is a separate layout at the width minus 4 + 6 of horizontal padding, plus 5
// + 7 of vertical padding. Narrower widths must never give a lower height, and empty text needs
// only the padding, 12.
TEST(RichEditTest, NeededHeightAtSeveralWidths) {
  RichEdit edit;
  edit.SetText(kMessage);
  edit.SetAttribute(L"textpadding", L"4,5,6,7");
  RichTextLayout reference;
  reference.SetText(kMessage);
  int previous = 0;
  for (int width : {800, 400, 200, 120}) {
    const int height = edit.GetTextNeededHeight(width);
    reference.SetWidth(width - 10);
    EXPECT_EQ(height, reference.Height() + 12) << width;
    EXPECT_GE(height, previous) << width;
    previous = height;
  }
  EXPECT_GT(previous, edit.GetTextNeededHeight(800) * 3);
  edit.SetText(L"");
  EXPECT_EQ(edit.GetTextNeededHeight(200), 12);
}

// The host window is 200 x 40, so the box is 200 wide and, unless auto-sized, 40 tall.
class RichEditWindowTest : public ::testing::Test {
 protected:
  void Build(const wchar_t* attributes) {
    auto root = std::make_unique<VBox>();
    auto edit = std::make_unique<RichEdit>();
    edit_ = edit.get();
    edit_->ApplyAttributeText(attributes);
    edit_->SetText(kMessage);
    root->Add(std::move(edit));
    host_ = std::make_unique<HostWindow>(std::move(root), platform::RECT{100, 100, 300, 140});
  }
  RichEdit* edit_ = nullptr;
  std::unique_ptr<HostWindow> host_;
};

TEST_F(RichEditWindowTest, AutoHeightTakesTheWrappedText) {
  Build(L"height=\"auto\"");
  EXPECT_EQ(edit_->GetPos().bottom - edit_->GetPos().top, edit_->GetTextNeededHeight(200));
}

// The needed height is taken at 200 less a 16-pixel bar, and the scroll range must be the part
// beyond the 40-pixel box. A negative wheel delta must scroll down.
TEST_F(RichEditWindowTest, TallTextScrollsInAFixedBox) {
  Build(L"vscrollbar=\"true\"");
  const int needed = edit_->GetTextNeededHeight(200 - 16);
  EXPECT_GT(needed, 40);
  EXPECT_EQ(edit_->GetScrollRange().cy, needed - 40);
  host_->Wheel(50, 30, -120);
  EXPECT_GT(edit_->GetScrollTargetY(), 0);
}

TEST_F(RichEditWindowTest, DragSelectsAndCtrlCopies) {
  Build(L"");
  // From the first character to the middle of the first line.
  host_->Press(1, 5);
  host_->MoveTo(60, 5);
  host_->Release(60, 5);
  const std::wstring selected = edit_->GetSelectedText();
  ASSERT_FALSE(selected.empty());
  EXPECT_EQ(std::wstring(kMessage).rfind(selected, 0), 0u);  // A prefix.
  EXPECT_TRUE(edit_->Copy());
  EXPECT_EQ(platform::OwnClipboardText(), selected);
  // Ctrl+A then Ctrl+C through the keyboard.
  platform::headless::Key(platform::VK_CONTROL, true);
  host_->Settle();
  edit_->SendEvent(kEventKeyDown, 0, 0, L'A');
  edit_->SendEvent(kEventKeyDown, 0, 0, L'C');
  platform::headless::Key(platform::VK_CONTROL, false);
  host_->Settle();
  EXPECT_EQ(platform::OwnClipboardText(), std::wstring(kMessage));
  // Nothing selected: the clipboard keeps what it had.
  edit_->SetSelection(3, 3);
  EXPECT_FALSE(edit_->Copy());
  EXPECT_EQ(platform::OwnClipboardText(), std::wstring(kMessage));
}

}  // namespace
}  // namespace ui
