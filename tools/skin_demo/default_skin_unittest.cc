// The skin the client ships: every window's layout builds with the real
// builder, holds the controls the client's windows look up by name, the login
// window fits the launcher's dock, and every picture, colour and text the
// skin names exists.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "controls/box.h"
#include "controls/button.h"
#include "controls/label.h"
#include "controls/rich_edit.h"
#include "platform/rect.h"
#include "platform/utf8.h"
#include "platform/window.h"
#include "tools/skin_demo/page_placeholder.h"
#include "ui_foundation/image_info.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/window/layout_builder.h"
#include "ui_foundation/window/window_impl_base.h"
#include "ui_foundation/window/window_test_support.h"
#include "window_addons/shadow_wnd.h"

namespace {

using namespace platform;
using ui::test::Pump;

const std::string kTheme = std::string(DSKM_SOURCE_DIR) + "/resources/themes/default/";

// The client's windows: styles and layered flags as the shell creates them.
constexpr DWORD kLauncherStyle = 0x00CE0000;
constexpr DWORD kLoginStyle = 0x10CF0000;
constexpr DWORD kGameStyle = 0x11CF0000;
constexpr int kDockX = 334;
constexpr int kDockY = 182;

// A window over theme/|folder|/|file| that records the element names it was
// asked to make and answers "CefControl" with the demo's placeholder.
template <typename Base>
class SkinForm : public Base {
 public:
  SkinForm(std::wstring folder, std::wstring file)
      : folder_(std::move(folder)), file_(std::move(file)) {}
  std::wstring WindowClassName() const override { return L"DskmSkinTestForm"; }
  std::wstring SkinFolder() override { return folder_; }
  std::wstring SkinFile() override { return file_; }
  ui::Control* MakeCustomControl(const std::wstring& name) override {
    asked_.push_back(name);
    return skin_demo::MakePagePlaceholder(name);
  }
  const std::vector<std::wstring>& asked() const { return asked_; }

 private:
  std::wstring folder_;
  std::wstring file_;
  std::vector<std::wstring> asked_;
};
using LayeredForm = SkinForm<ui::WindowImplBase>;
using PlainForm = SkinForm<nim_comp::ShadowWndBase>;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every layout file of the theme, relative to it ("cef/basic.xml").
std::vector<std::string> LayoutFiles() {
  std::vector<std::string> found;
  std::function<void(const std::string&)> walk = [&](const std::string& rel) {
    DIR* dir = opendir((kTheme + rel).c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = rel.empty() ? name : rel + "/" + name;
      if (entry->d_type == DT_DIR)
        walk(path);
      else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
        found.push_back(path);
    }
    closedir(dir);
  };
  walk("");
  return found;
}

// Values of the attributes of |text| whose names match |names|.
std::vector<std::string> AttributeValues(const std::string& text, const std::string& names) {
  std::vector<std::string> values;
  const std::regex pattern("\\b(" + names + ")=\"([^\"]*)\"");
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
    values.push_back((*it)[2]);
  return values;
}

// The file an image attribute string names: its file='' (or res='') pair, or
// the whole string.
std::string ImageFile(const std::string& attribute) {
  std::smatch m;
  if (std::regex_search(attribute, m, std::regex("\\b(?:file|res)='([^']*)'"))) return m[1];
  return attribute;
}

void ForEachControl(ui::Control* control, const std::function<void(ui::Control*)>& visit) {
  if (!control) return;
  visit(control);
  if (auto* box = dynamic_cast<ui::Box*>(control)) {
    for (size_t i = 0; i < box->GetCount(); ++i) ForEachControl(box->GetItemAt(i), visit);
  }
}

bool IsInside(ui::Control* control, ui::Control* ancestor) {
  for (ui::Control* c = control; c; c = c->GetParent()) {
    if (c == ancestor) return true;
  }
  return false;
}

RECT RectOf(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

class DefaultSkinTest : public testing::Test {
 protected:
  void SetUp() override {
    ui::LayoutBuilder::Install();
    ui::SharedResources::Initialize(Utf8ToWide(DSKM_SOURCE_DIR) + L"/resources/", nullptr,
                                    L"themes/default", L"lang/zh_CN");
  }
  void TearDown() override {
    for (HWND hwnd : windows_) {
      if (IsWindow(hwnd)) DestroyWindow(hwnd);
    }
    Pump();
    ui::SharedResources::ReleaseAll();
  }
  template <typename Form>
  Form* Open(const wchar_t* folder, const wchar_t* file, DWORD style, bool layered,
             HWND parent = nullptr) {
    auto* form = new Form(folder, file);
    HWND hwnd = form->Create(parent, L"Duskmere", style, 0, layered, RECT{});
    if (!hwnd) return nullptr;  // The form deleted itself.
    windows_.push_back(hwnd);
    return form;
  }
  std::vector<HWND> windows_;
};

TEST_F(DefaultSkinTest, GlobalDeclaresTheSharedFontsColoursAndClasses) {
  const ui::FontEntry* font = ui::SharedResources::FindFont(L"");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(ui::SharedResources::DefaultFontId(), L"system_12");
  EXPECT_NE(ui::SharedResources::TextColor(ui::SharedResources::DefaultTextColorName()), 0u);
  for (const wchar_t* cls : {L"btn_primary", L"btn_secondary", L"btn_sys_min", L"btn_sys_max",
                             L"btn_sys_restore", L"btn_sys_close", L"vscrollbar", L"hscrollbar"}) {
    EXPECT_FALSE(ui::SharedResources::StyleClassAttributes(cls).empty()) << cls;
  }
  // The button classes have a picture for each of the four states.
  for (const wchar_t* cls : {L"btn_primary", L"btn_secondary"}) {
    const std::wstring list = ui::SharedResources::StyleClassAttributes(cls);
    for (const wchar_t* state : {L"normalimage", L"hotimage", L"pushedimage", L"disabledimage"})
      EXPECT_NE(list.find(state), std::wstring::npos) << cls << " " << state;
  }
}

struct WindowCase {
  const wchar_t* folder;
  const wchar_t* file;
  bool layered;
  DWORD style;
  std::vector<const wchar_t*> buttons;  // Looked up by name and clicked.
  std::vector<const wchar_t*> others;   // Looked up by name.
};

TEST_F(DefaultSkinTest, EveryWindowBuildsWithTheControlsItsWindowLooksUp) {
  const WindowCase cases[] = {
      {L"cef", L"basic.xml", true, kLauncherStyle, {L"btn_close", L"minbtn"}, {L"dock_area"}},
      {L"cef", L"cef.xml", false, kLoginStyle,
       {L"btn_back", L"btn_forward", L"btn_refresh", L"btn_dev_tool"}, {L"cef_control"}},
      {L"cef", L"game.xml", false, kGameStyle,
       {L"minbtn", L"maxbtn", L"restorebtn", L"btn_close"},
       {L"cef_control", L"label_title", L"size_left", L"size_right", L"size_bottom"}},
      {L"toast", L"toast.xml", true, 0x00CE0000, {L"close_btn"}, {L"content"}},
      {L"shadow", L"shadow.xml", true, 0x00CE0000, {}, {}},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(WideToUtf8(std::wstring(c.folder) + L"/" + c.file));
    ui::Window* window = nullptr;
    const std::vector<std::wstring>* asked = nullptr;
    if (c.layered) {
      auto* form = Open<LayeredForm>(c.folder, c.file, c.style, true);
      ASSERT_NE(form, nullptr);
      window = form;
      asked = &form->asked();
    } else {
      auto* form = Open<PlainForm>(c.folder, c.file, c.style, false);
      ASSERT_NE(form, nullptr);
      window = form;
      asked = &form->asked();
    }
    for (const wchar_t* name : c.buttons) {
      EXPECT_NE(dynamic_cast<ui::Button*>(window->FindControlByName(name)), nullptr) << WideToUtf8(name);
    }
    for (const wchar_t* name : c.others)
      EXPECT_NE(window->FindControlByName(name), nullptr) << WideToUtf8(name);
    // The close button is the client's own: a "closebtn" would close the
    // window behind the client's back.
    EXPECT_EQ(window->FindControlByName(L"closebtn"), nullptr);
    // The browser is asked for by its class name, exactly; nothing else is.
    const bool has_page = window->FindControlByName(L"cef_control") != nullptr;
    EXPECT_EQ(*asked, has_page ? std::vector<std::wstring>{L"CefControl"}
                               : std::vector<std::wstring>{});
  }
}

TEST_F(DefaultSkinTest, GameWindowStartsMaximisedWithThinBordersAndRestoreShown) {
  auto* game = Open<PlainForm>(L"cef", L"game.xml", kGameStyle, false);
  ASSERT_NE(game, nullptr);
  EXPECT_NE(dynamic_cast<ui::Label*>(game->FindControlByName(L"label_title")), nullptr);
  for (const wchar_t* name :
       {L"size_left", L"size_right", L"size_bottom", L"maxbtn", L"restorebtn"}) {
    ASSERT_NE(game->FindControlByName(name), nullptr) << WideToUtf8(name);
  }
  EXPECT_EQ(game->FindControlByName(L"size_left")->GetFixedWidth(), 2);
  EXPECT_EQ(game->FindControlByName(L"size_right")->GetFixedWidth(), 2);
  EXPECT_EQ(game->FindControlByName(L"size_bottom")->GetFixedHeight(), 2);
  // The window swaps the two as it maximises and restores; one shows at a time.
  EXPECT_TRUE(game->FindControlByName(L"maxbtn")->IsVisible());
  EXPECT_FALSE(game->FindControlByName(L"restorebtn")->IsVisible());
  EXPECT_FALSE(game->IsShadowAttached());  // Its shadow is a window of its own.
}

TEST_F(DefaultSkinTest, ToastAndShadowKeepTheirContract) {
  auto* toast = Open<LayeredForm>(L"toast", L"toast.xml", 0x00CE0000, true);
  ASSERT_NE(toast, nullptr);
  EXPECT_NE(dynamic_cast<ui::RichEdit*>(toast->FindControlByName(L"content")), nullptr);
  // Shown only while the mouse is over the toast.
  ASSERT_NE(toast->FindControlByName(L"close_btn"), nullptr);
  EXPECT_FALSE(toast->FindControlByName(L"close_btn")->IsVisible());

  auto* shadow = Open<LayeredForm>(L"shadow", L"shadow.xml", 0x00CE0000, true);
  ASSERT_NE(shadow, nullptr);
  EXPECT_TRUE(shadow->IsShadowAttached());
  const RECT corner = shadow->ShadowCorner();
  EXPECT_EQ(corner.left, 14);
  EXPECT_EQ(corner.top, 14);
  EXPECT_EQ(corner.right, 14);
  EXPECT_EQ(corner.bottom, 14);
  EXPECT_NE(shadow->ShadowImageString().find(L"shadow.png"), std::wstring::npos);
}

// The login window, docked as the launcher docks it, lies inside the
// launcher's picture, over its dock area, and hides none of its text or
// buttons.
TEST_F(DefaultSkinTest, LoginWindowFitsTheLauncherDock) {
  auto* launcher = Open<LayeredForm>(L"cef", L"basic.xml", kLauncherStyle, true);
  ASSERT_NE(launcher, nullptr);
  auto* login = Open<PlainForm>(L"cef", L"cef.xml", kLoginStyle, false, launcher->GetHWND());
  ASSERT_NE(login, nullptr);
  SetWindowPos(launcher->GetHWND(), nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  launcher->Show(true, true);
  Pump();
  launcher->Paint();  // Lays the tree out.

  const RECT outer = RectOf(launcher->GetHWND());
  const RECT own = RectOf(login->GetHWND());
  const int w = own.right - own.left;
  const int h = own.bottom - own.top;
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  // In the launcher's client coordinates (the frameless window's own).
  const RECT docked{kDockX, kDockY, kDockX + w, kDockY + h};

  // Inside the picture, not on its shadow band.
  const RECT corner = launcher->ShadowCorner();
  const RECT picture{corner.left, corner.top, outer.right - outer.left - corner.right,
                     outer.bottom - outer.top - corner.bottom};
  EXPECT_GE(docked.left, picture.left);
  EXPECT_GE(docked.top, picture.top);
  EXPECT_LE(docked.right, picture.right);
  EXPECT_LE(docked.bottom, picture.bottom);

  // Exactly over the dock area the launcher keeps for it.
  ui::Control* dock = launcher->FindControlByName(L"dock_area");
  ASSERT_NE(dock, nullptr);
  const RECT area = dock->GetPos();
  EXPECT_EQ(area.left, docked.left);
  EXPECT_EQ(area.top, docked.top);
  EXPECT_EQ(area.right, docked.right);
  EXPECT_EQ(area.bottom, docked.bottom);

  // No text or button of the launcher outside the dock area lies under it.
  int checked = 0;
  ForEachControl(launcher->GetRoot(), [&](ui::Control* c) {
    if (!c->IsVisible() || IsInside(c, dock)) return;
    if (!dynamic_cast<ui::Label*>(c) && !dynamic_cast<ui::Button*>(c)) return;
    ++checked;
    RECT overlap{};
    const RECT pos = c->GetPos();
    EXPECT_FALSE(IntersectRect(&overlap, pos, docked))
        << WideToUtf8(c->GetName()) << " at " << pos.left << "," << pos.top;
  });
  EXPECT_GT(checked, 5);
  // The close button is where the player looks for it: the top right corner.
  ASSERT_NE(launcher->FindControlByName(L"btn_close"), nullptr);
  const RECT close = launcher->FindControlByName(L"btn_close")->GetPos();
  EXPECT_LE(close.top, corner.top + 12);
  EXPECT_GE(close.right, picture.right - 16);
}

// Without a browser the demo shows "page" where the page goes.
TEST_F(DefaultSkinTest, PagePlaceholderFillsThePageArea) {
  auto* login = Open<PlainForm>(L"cef", L"cef.xml", kLoginStyle, false);
  ASSERT_NE(login, nullptr);
  login->Show(true, true);
  Pump();
  login->Paint();
  auto* page = dynamic_cast<ui::Box*>(login->FindControlByName(L"cef_control"));
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->GetCount(), 1u);
  auto* label = dynamic_cast<ui::Label*>(page->GetItemAt(0));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetText(), L"page");
  const RECT area = page->GetPos();
  const RECT text = label->GetPos();
  EXPECT_GT(area.bottom - area.top, 300);
  EXPECT_EQ(text.left, area.left);
  EXPECT_EQ(text.right, area.right);
  EXPECT_EQ(text.top, area.top);
  EXPECT_EQ(text.bottom, area.bottom);
}

TEST_F(DefaultSkinTest, EveryPictureTheSkinNamesDecodes) {
  std::set<std::string> files;
  for (const std::string& layout : LayoutFiles()) {
    const std::string text = ReadFile(kTheme + layout);
    // global.xml's classes are used from the layout folders, one level down.
    const std::string base =
        layout.find('/') == std::string::npos ? "cef/" : layout.substr(0, layout.rfind('/') + 1);
    for (const std::string& attribute : AttributeValues(text, "[a-z]*image")) {
      const std::string file = ImageFile(attribute);
      ASSERT_FALSE(file.empty()) << layout << ": " << attribute;
      files.insert(file[0] == '/' ? file : kTheme + base + file);
    }
  }
  // The frame's shadow picture when a layout names none, and the icons the
  // desktop entry uses.
  files.insert(kTheme + "cef/../public/bk/bk_shadow.png");
  ASSERT_GT(files.size(), 30u);
  for (const std::string& path : files) {
    auto picture = ui::ImageInfo::LoadFromFile(Utf8ToWide(path));
    EXPECT_NE(picture, nullptr) << path;
  }
  for (int size : {48, 128, 256}) {
    auto icon = ui::ImageInfo::LoadFromFile(
        Utf8ToWide(kTheme + "public/logo/icon_" + std::to_string(size) + ".png"));
    ASSERT_NE(icon, nullptr) << size;
    EXPECT_EQ(icon->width(), size);
    EXPECT_EQ(icon->height(), size);
  }
}

TEST_F(DefaultSkinTest, EveryColourNameAndTextIdResolves) {
  for (const std::string& layout : LayoutFiles()) {
    const std::string text = ReadFile(kTheme + layout);
    for (const std::string& colour :
         AttributeValues(text, "[a-z0-9]*color[0-9]?")) {
      // Colours are names of global.xml; "#AARRGGBB" written here would not
      // resolve and would paint nothing.
      EXPECT_NE(ui::SharedResources::TextColor(Utf8ToWide(colour)), 0u)
          << layout << ": colour " << colour;
    }
    for (const std::string& id : AttributeValues(text, "textid|tooltiptextid")) {
      EXPECT_FALSE(ui::SharedResources::LanguageText(Utf8ToWide(id)).empty())
          << layout << ": text " << id;
    }
    for (const std::string& font : AttributeValues(text, "font")) {
      EXPECT_NE(ui::SharedResources::FindFont(Utf8ToWide(font)), nullptr)
          << layout << ": font " << font;
    }
  }
}

}  // namespace
