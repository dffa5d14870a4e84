/*
 * Tests LayoutBuilder::Build, which turns layout markup into a control tree. The markup is either
 * inline text or a file in the fixture's skin directory. Each test either builds into a fresh Box
 * through BuildInto, which keeps what was built alive, or calls Build with no parent and owns the
 * returned root itself. The cases cover window-local style classes, Include repetition and
 * self-inclusion, the order in which fallback factories are asked about unknown element names, the
 * exact set of built-in names, target boxes, declarative events, global resources and the
 * attributes of a native window.
 */
#include "ui_foundation/window/layout_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/box.h"
#include "controls/control.h"
#include "platform/headless.h"
#include "ui_foundation/font.h"
#include "ui_foundation/window/window.h"
#include "ui_foundation/window/window_test_support.h"

namespace ui {
namespace {

using test::SkinDir;

// A window with a native window, so "Window" attributes apply.
class PlainWindow : public Window {
 public:
  // A non-empty class name lets Window::Create register a window class, because the base Window
  // returns an empty one.
  std::wstring WindowClassName() const override { return L"DskmBuilderTestWindow"; }
};

class LayoutBuilderTest : public testing::Test {
 protected:
  // Tests that write files into the skin directory, or need a shared control factory, call
  // Initialize again after this.
  void SetUp() override { skin_.Initialize(); }
  // Pairs with the Initialize in SetUp, so each test starts from the shared resources that SetUp
  // sets up.
  void TearDown() override { SharedResources::ReleaseAll(); }

  // Builds |text| into a fresh box; the box keeps what was built.
  Control* BuildInto(const std::wstring& text, Window* window = nullptr,
                     ControlFactory factory = nullptr) {
    // Replacing box_ destroys the box from any earlier BuildInto in the same test, so the counts
    // below see only this call's children.
    box_ = std::make_unique<Box>();
    LayoutBuilder builder;
    // The argument order is text, factory, window, parent; the return value is the first control
    // built.
    return builder.Build(text, factory, window, box_.get());
  }

  SkinDir skin_{"builder"};
  std::unique_ptr<Box> box_;
};

// The Class element comes before the VBox in the same document, and the VBox's class="wide" finds
// it as a window-local class. With no parent box, the test owns the returned root.
TEST_F(LayoutBuilderTest, WindowClassesAreStoredBeforeTheTreeIsBuilt) {
  Window window;
  LayoutBuilder builder;
  std::unique_ptr<Control> root(builder.Build(
      L"<Window><Class name=\"wide\" width=\"40\" height=\"7\"/>"
      L"<VBox class=\"wide\" name=\"root\"/></Window>",
      nullptr, &window, nullptr));
  ASSERT_NE(root, nullptr);
  EXPECT_NE(dynamic_cast<VBox*>(root.get()), nullptr);
  EXPECT_EQ(root->GetFixedWidth(), 40);
  EXPECT_EQ(root->GetFixedHeight(), 7);
  // The root is bound to the window passed in even though it has no parent box.
  EXPECT_EQ(root->GetWindow(), &window);
}

// Other attributes of a Class are stored in document order as its attribute list. A leading
// underscore is dropped from a name, and a "value" attribute is read as an attribute list of its
// own, with its &quot; entities decoded and its leading spaces gone. The name may follow other
// attributes. An empty name leaves no "btn" class, so the lookup returns an empty string.
TEST_F(LayoutBuilderTest, ClassListsAreFormattedInDocumentOrder) {
  struct Case {
    const wchar_t* element;
    const wchar_t* expected;
  } cases[] = {
      {L"<Class name=\"btn\" width=\"10\" _value=\"x\"/>", L"width=\"10\" value=\"x\""},
      {L"<Class name=\"btn\" value=\"  a=&quot;1&quot;\" b=\"2\"/>", L"a=\"1\" b=\"2\""},
      {L"<Class width=\"10\" name=\"btn\"/>", L"width=\"10\""},
      {L"<Class name=\"\" width=\"10\"/>", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.element);
    Window window;
    LayoutBuilder builder;
    // The trailing Control gives the document a root, since a Window with no control builds
    // nothing. The built tree is deleted at once because only the window's class table is checked.
    delete builder.Build(std::wstring(L"<Window>") + c.element + L"<Control/></Window>", nullptr,
                         &window, nullptr);
    EXPECT_EQ(window.LocalStyleClassAttributes(L"btn"), c.expected);
  }
}

// Image and Unknown add nothing and the unknown attribute is ignored, so only the HBox and the
// Control reach the box. The returned control is the first one added.
TEST_F(LayoutBuilderTest, EveryControlChildOfTheRootGoesIntoTheParent) {
  Control* first = BuildInto(
      L"<Window><Image/><HBox name=\"a\"/><Unknown/><Control name=\"b\" nonsense=\"1\"/></Window>");
  ASSERT_EQ(box_->GetCount(), 2u);
  EXPECT_EQ(first, box_->GetItemAt(0));
  EXPECT_EQ(box_->GetItemAt(0)->GetName(), L"a");
  EXPECT_EQ(box_->GetItemAt(1)->GetName(), L"b");
}

// With no parent to hold them, only "a" is returned and "b" must be freed by the builder.
TEST_F(LayoutBuilderTest, WithoutAParentOnlyTheFirstRootIsKept) {
  LayoutBuilder builder;
  std::unique_ptr<Control> root(
      builder.Build(L"<Window><Control name=\"a\"/><Control name=\"b\"/></Window>", nullptr,
                    nullptr, nullptr));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetName(), L"a");  // "b" was destroyed, not leaked (ASan).
}

// The three copies of row.xml land inside the VBox. The missing file and the Include without a
// source add nothing.
TEST_F(LayoutBuilderTest, IncludeBuildsTheFileCountTimes) {
  skin_.Write("row.xml", "<Window><Control name=\"row\"/></Window>");
  BuildInto(L"<Window><VBox><Include source=\"row.xml\" count=\"3\"/>"
            L"<Include source=\"missing.xml\"/><Include/></VBox></Window>");
  ASSERT_EQ(box_->GetCount(), 1u);
  auto* vbox = dynamic_cast<Box*>(box_->GetItemAt(0));
  ASSERT_NE(vbox, nullptr);
  ASSERT_EQ(vbox->GetCount(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(vbox->GetItemAt(i)->GetName(), L"row");
}

// The source of an Include may be markup rather than a file name; count="2" builds it twice.
TEST_F(LayoutBuilderTest, IncludeOfMarkupAndSelfIncludeEnd) {
  BuildInto(L"<Window><VBox><Include source=\"<Window><Control/></Window>\" count=\"2\"/>"
            L"</VBox></Window>");
  EXPECT_EQ(dynamic_cast<Box*>(box_->GetItemAt(0))->GetCount(), 2u);

  // A file that includes itself twice would never end without the limits.
  skin_.Write("loop.xml",
              "<Window><VBox><Control/><Include source=\"loop.xml\" count=\"2\"/></VBox></Window>");
  // Building from the file name alone still yields one top-level control once the recursive
  // includes stop.
  BuildInto(L"loop.xml");
  EXPECT_EQ(box_->GetCount(), 1u);
}

// The inner controls do not become siblings of "outer": the box holds only "outer" and "after".
TEST_F(LayoutBuilderTest, ControlsInsideANonBoxStopAtTheFirst) {
  BuildInto(L"<Window><Control name=\"outer\"><Control name=\"in1\"/><Control name=\"in2\"/>"
            L"</Control><Control name=\"after\"/></Window>");
  ASSERT_EQ(box_->GetCount(), 2u);
  EXPECT_EQ(box_->GetItemAt(0)->GetName(), L"outer");
  EXPECT_EQ(box_->GetItemAt(1)->GetName(), L"after");
}

// The shared factory given to Initialize is asked first, and the builder's own factory is asked
// only when the shared one returns null. Names that neither factory knows add nothing, and Button2
// is not taken as Button.
TEST_F(LayoutBuilderTest, UnknownNamesGoToTheSharedFactoryThenTheBuildersOwn) {
  std::vector<std::wstring> asked;
  skin_.Initialize([&](const std::wstring& name) -> Control* {
    asked.push_back(L"shared " + name);
    return name == L"SharedOne" ? new Control() : nullptr;
  });
  ControlFactory own = [&](const std::wstring& name) -> Control* {
    asked.push_back(L"own " + name);
    return name == L"CefControl" ? new Box() : nullptr;
  };
  BuildInto(L"<Window><SharedOne/><CefControl/><Nothing/><Button2/></Window>", nullptr, own);
  ASSERT_EQ(box_->GetCount(), 2u);
  EXPECT_EQ(dynamic_cast<Box*>(box_->GetItemAt(0)), nullptr);
  EXPECT_NE(dynamic_cast<Box*>(box_->GetItemAt(1)), nullptr);
  EXPECT_EQ(asked, (std::vector<std::wstring>{L"shared SharedOne", L"shared CefControl",
                                              L"own CefControl", L"shared Nothing",
                                              L"own Nothing", L"shared Button2", L"own Button2"}));
}

// Names match case-sensitively, so "vbox" fails, and Event, Include and Window are structural
// elements, not controls.
TEST_F(LayoutBuilderTest, BuiltInNamesAreExact) {
  for (const wchar_t* name : {L"Control", L"Box", L"HBox", L"VBox", L"TileBox", L"Label",
                              L"LabelBox", L"Button", L"ButtonBox", L"Option", L"OptionBox",
                              L"CheckBox", L"CheckBoxBox", L"ScrollBar", L"Slider", L"Progress",
                              L"CircleProgress", L"RichEdit", L"ListBox", L"HListBox",
                              L"VListBox", L"TileListBox", L"TabBox", L"ChildBox",
                              L"VirtualListBox", L"ListContainerElement", L"TreeView",
                              L"TreeNode", L"Combo"}) {
    std::unique_ptr<Control> c(LayoutBuilder::CreateBuiltInControl(name));
    EXPECT_NE(c, nullptr) << name;
  }
  for (const wchar_t* name : {L"vbox", L"Event", L"Include", L"Window", L""}) {
    EXPECT_EQ(LayoutBuilder::CreateBuiltInControl(name), nullptr) << name;
  }
  EXPECT_NE(dynamic_cast<HBox*>(std::unique_ptr<Control>(
                LayoutBuilder::CreateBuiltInControl(L"HBox")).get()), nullptr);
  std::unique_ptr<Control> list(LayoutBuilder::CreateBuiltInControl(L"VListBox"));
  ASSERT_NE(dynamic_cast<Box*>(list.get()), nullptr);
  // VListBox is a Box whose layout is a VLayout.
  EXPECT_NE(dynamic_cast<VLayout*>(static_cast<Box*>(list.get())->GetLayout()), nullptr);
}

// With a target box as the fifth argument, the Font is skipped and the first control's width and
// two children go into the target, which is returned itself. The later Control is not added to it.
TEST_F(LayoutBuilderTest, TargetBoxTakesTheFirstControlsAttributesAndChildren) {
  Box target;
  LayoutBuilder builder;
  Control* result = builder.Build(
      L"<Window><Font name=\"x\"/><VBox width=\"33\"><Control/><Control/></VBox>"
      L"<Control/></Window>",
      nullptr, nullptr, nullptr, &target);
  EXPECT_EQ(result, &target);
  EXPECT_EQ(target.GetFixedWidth(), 33);
  EXPECT_EQ(target.GetCount(), 2u);
}

// The Event element is attached to the VBox that contains it rather than added as a child, so the
// box holds one control. On button-down it applies width="5" to "./target".
TEST_F(LayoutBuilderTest, DeclarativeEventsAttachToTheContainingControl) {
  BuildInto(L"<Window><VBox name=\"box\">"
            L"<Event type=\"buttondown\" receiver=\"./target\" applyattribute=\"width=&quot;5&quot;\"/>"
            L"<Control name=\"target\"/></VBox></Window>");
  auto* vbox = dynamic_cast<Box*>(box_->GetItemAt(0));
  ASSERT_NE(vbox, nullptr);
  ASSERT_EQ(vbox->GetCount(), 1u);
  vbox->SendEvent(kEventMouseButtonDown);
  EXPECT_EQ(vbox->GetItemAt(0)->GetFixedWidth(), 5);
}

// Unclosed tags, a lone '<', a missing file, empty text, a Window with no controls and a Window
// holding only a Font all give null.
TEST_F(LayoutBuilderTest, MalformedOrMissingSourcesBuildNothing) {
  LayoutBuilder builder;
  for (const wchar_t* source : {L"<Window><VBox></Window>", L"<", L"missing.xml", L"",
                                L"<Window/>", L"<Window><Font name=\"a\"/></Window>"}) {
    EXPECT_EQ(builder.Build(source, nullptr, nullptr, nullptr), nullptr) << source;
  }
}

TEST_F(LayoutBuilderTest, GlobalRegistersFontsColoursAndClasses) {
  // Fonts are released first, so the lookups below see the fonts that global.xml registers.
  SharedResources::ReleaseFonts();
  skin_.Write("global.xml",
              "<Global defaultfontcolor=\"ink\" linkfontcolor=\"x\">"
              "<Font id=\"a\" name=\"system\" size=\"12\"/><Font id=\"b\" name=\"system\"/>"
              "<Font name=\"system\" size=\"14\" bold=\"true\"/><Font id=\"none\"/>"
              "<TextColor name=\"ink\" value=\"#FF102030\"/><TextColor name=\"empty\" value=\"\"/>"
              "<Class name=\"big\" width=\"99\"/><Image/><VBox/></Global>");
  skin_.Initialize();  // Reads global.xml of the theme.
  EXPECT_EQ(SharedResources::DefaultTextColorName(), L"ink");
  EXPECT_EQ(SharedResources::TextColor(L"ink"), 0xFF102030u);
  EXPECT_EQ(SharedResources::StyleClassAttributes(L"big"), L"width=\"99\"");
  // A Font without an id is still registered under an automatic id, and "2" finds one here. The
  // Font with an id but no name is not found.
  const FontEntry* automatic = SharedResources::FindFont(L"2");
  ASSERT_NE(automatic, nullptr);
  EXPECT_EQ(SharedResources::FindFont(L"none"), nullptr);
  // Sets the default text colour name back after global.xml changed it to "ink".
  SharedResources::SetDefaultTextColorName(L"textdefaultcolor");
}

TEST_F(LayoutBuilderTest, WindowAttributesApplyToANativeWindow) {
  // One 1920x1080 monitor whose work area is 1040 high gives heightpercent a known base.
  platform::headless::SetMonitors(
      {{platform::RECT{0, 0, 1920, 1080}, platform::RECT{0, 0, 1920, 1040}, true}});
  // Expected sizes include a 14-pixel shadow on each side unless shadowattached is false: 800x600
  // becomes 828x628. heightpercent 0.5 gives 1040*0.5 = 520, plus 28, which is 548. With mininfo
  // 100,700, the 520 is raised to 700, giving 728, and the minimum track size becomes 128x728.
  // "800 600" parses like "800,600", and a lone "800" leaves a height of 0, so only the 28 of
  // shadow remains.
  struct Case {
    const wchar_t* attributes;
    platform::SIZE initial;
    platform::SIZE min_track;
  } cases[] = {
      {L"size=\"800,600\"", {828, 628}, {0, 0}},
      {L"shadowattached=\"false\" size=\"800,600\"", {800, 600}, {0, 0}},
      {L"size=\"800 600\" heightpercent=\"0.5\"", {828, 548}, {0, 0}},
      {L"mininfo=\"100,700\" size=\"800,600\" heightpercent=\"0.5\"", {828, 728}, {128, 728}},
      {L"size=\"800\"", {828, 28}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.attributes);
    // Allocated with new because it is deleted by hand after its native window is destroyed.
    auto* window = new PlainWindow();
    ASSERT_NE(window->Create(nullptr, L"t", platform::WS_POPUP, 0), nullptr);
    LayoutBuilder builder;
    std::unique_ptr<Control> root(builder.Build(
        std::wstring(L"<Window ") + c.attributes +
            L" sizebox=\"1,2,3,4\" caption=\"0,0,0,30\" roundcorner=\"4,5\"><Control/></Window>",
        nullptr, window, nullptr));
    EXPECT_EQ(window->InitialSize(), c.initial);
    EXPECT_EQ(window->MinTrackSize(), c.min_track);
    EXPECT_EQ(window->SizingBorder(), (platform::RECT{1, 2, 3, 4}));
    EXPECT_EQ(window->CaptionArea(), (platform::RECT{0, 0, 0, 30}));
    EXPECT_EQ(window->RoundCornerSize(), (platform::SIZE{4, 5}));
    platform::RECT r = window->GetWindowRect();
    // No root was attached while the attributes were applied, so SetInitialSize resized the native
    // window at once.
    EXPECT_EQ(r.bottom - r.top, c.initial.cy);  // No root yet: resized at once.
    // The tree is destroyed before the window, because its controls refer to the window.
    root.reset();  // Its controls name the window.
    platform::DestroyWindow(window->GetHWND());
    delete window;
  }
  // Leaves a 1280x800 monitor in place for the tests that follow.
  platform::headless::SetMonitors(
      {{platform::RECT{0, 0, 1280, 800}, platform::RECT{0, 0, 1280, 760}, true}});
}

}  // namespace
}  // namespace ui
