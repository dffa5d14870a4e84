// Any layout of a skin in a real frame window, to look at it. By default the
// sample skin's demo window (a layered window with a shadow, a caption to
// drag, edges to resize, system buttons, labels, buttons, a scroll box, a
// progress bar and a slider). Runs on X11 (falls back to headless).
//
//   skin_demo [--theme themes/sample] [--skin demo/demo.xml] [--lang lang/zh_CN]
//             [--plain] [--maximize] [--dock cef/cef.xml] [--toast TEXT]
//
// --plain makes the window non-layered with its shadow drawn by a shadow
// window, as the client's login and game windows are; --maximize opens it
// maximised; --dock opens a second, plain layout owned by the first at the
// client's docking offset (334, 182), following it; --toast shows a toast
// over the window. "CefControl" elements become a panel saying "page".
//
// The theme is looked up as "resources/<theme>" beside the program or in one
// of the folders above it, so it runs from the build tree and installed.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "controls/control.h"
#include "controls/event_args.h"
#include "platform/backend.h"
#include "platform/message_queue.h"
#include "platform/utf8.h"
#include "platform/window.h"
#include "tools/skin_demo/page_placeholder.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/window/layout_builder.h"
#include "ui_foundation/window/window_impl_base.h"
#include "window_addons/shadow_wnd.h"
#include "window_addons/toast.h"

namespace {

constexpr int kDockX = 334;
constexpr int kDockY = 182;

struct Options {
  std::string theme = "themes/sample";
  std::string skin = "demo/demo.xml";
  std::string lang = "lang/zh_CN";
  std::string dock;
  std::string toast;
  bool plain = false;
  bool maximize = false;
};

// "folder/file.xml" split at its last "/" (the folder may be empty).
void SplitSkin(const std::string& skin, std::wstring* folder, std::wstring* file) {
  const size_t slash = skin.rfind('/');
  *folder = platform::Utf8ToWide(slash == std::string::npos ? "" : skin.substr(0, slash));
  *file = platform::Utf8ToWide(slash == std::string::npos ? skin : skin.substr(slash + 1));
}

// The two kinds of window the client has: layered with a shadow of its own,
// or plain with a shadow window behind it.
template <typename Base>
class DemoForm : public Base {
 public:
  DemoForm(const std::string& skin, bool quits) : quits_(quits) {
    SplitSkin(skin, &folder_, &file_);
  }
  std::wstring WindowClassName() const override { return L"Duskmere_skin_demo"; }
  std::wstring SkinFolder() override { return folder_; }
  std::wstring SkinFile() override { return file_; }
  ui::Control* MakeCustomControl(const std::wstring& name) override {
    return skin_demo::MakePagePlaceholder(name);
  }
  // The client's close buttons are not system buttons; here they close.
  void OnWindowInit() override {
    if (auto* close = this->FindControlByName(L"btn_close")) {
      close->AddClickHandler([this](ui::EventArgs*) {
        this->Close(1);
        return true;
      });
    }
  }
  ui::LRESULT OnWindowMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam) override {
    if (message == platform::WM_MOVE) Dock();
    // The frame swaps the two buttons when they are clicked; a window
    // maximised or restored another way swaps them here, as the client's
    // game window does.
    if (message == platform::WM_SIZE) {
      ui::Control* max = this->FindControlByName(L"maxbtn");
      ui::Control* restore = this->FindControlByName(L"restorebtn");
      if (max && restore && wparam != platform::SIZE_MINIMIZED) {
        const bool maximized = wparam == platform::SIZE_MAXIMIZED;
        max->SetVisible(!maximized);
        restore->SetVisible(maximized);
      }
    }
    return Base::OnWindowMessage(message, wparam, lparam);
  }
  void OnNativeWindowGone(platform::HWND hwnd) override {
    if (quits_) platform::PostQuitMessage(0);
    Base::OnNativeWindowGone(hwnd);
  }

  void SetDocked(platform::HWND docked) { docked_ = docked; }
  // Keeps the docked window at the client's offset from this one's corner.
  void Dock() {
    if (!docked_ || !platform::IsWindow(docked_) || !platform::IsWindowVisible(this->GetHWND()))
      return;
    const platform::RECT mine = this->GetWindowRect();
    platform::SetWindowPos(docked_, nullptr, mine.left + kDockX, mine.top + kDockY, 0, 0,
                           platform::SWP_NOSIZE | platform::SWP_NOZORDER |
                               platform::SWP_NOACTIVATE | platform::SWP_SHOWWINDOW);
  }

 private:
  std::wstring folder_;
  std::wstring file_;
  bool quits_;
  platform::HWND docked_ = nullptr;
};

using LayeredForm = DemoForm<ui::WindowImplBase>;
using PlainForm = DemoForm<nim_comp::ShadowWndBase>;

// The folder holding |theme| (with a "global.xml"), with its trailing "/";
// empty when none.
std::string FindResourceRoot(const std::string& theme) {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return std::string();
  std::string dir(path, static_cast<size_t>(n));
  while (!dir.empty()) {
    dir.erase(dir.rfind('/'));
    const std::string candidate = dir + "/resources/";
    if (access((candidate + theme + "/global.xml").c_str(), R_OK) == 0) return candidate;
  }
  return std::string();
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    bool ok = true;
    if (arg == "--theme") ok = value(&options->theme);
    else if (arg == "--skin") ok = value(&options->skin);
    else if (arg == "--lang") ok = value(&options->lang);
    else if (arg == "--dock") ok = value(&options->dock);
    else if (arg == "--toast") ok = value(&options->toast);
    else if (arg == "--plain") options->plain = true;
    else if (arg == "--maximize") options->maximize = true;
    else ok = false;
    if (!ok) {
      std::fprintf(stderr,
                   "usage: skin_demo [--theme DIR] [--skin FOLDER/FILE.xml] [--lang DIR] "
                   "[--plain] [--maximize] [--dock FOLDER/FILE.xml] [--toast TEXT]\n");
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) return 2;
  if (!platform::InitializeBackend(platform::Backend::kX11))
    std::fprintf(stderr, "skin_demo: no X display; running headless\n");
  const std::string root = FindResourceRoot(options.theme);
  if (root.empty()) {
    std::fprintf(stderr, "skin_demo: resources/%s not found\n", options.theme.c_str());
    return 1;
  }
  ui::LayoutBuilder::Install();
  ui::SharedResources::Initialize(platform::Utf8ToWide(root), nullptr,
                                  platform::Utf8ToWide(options.theme),
                                  platform::Utf8ToWide(options.lang));

  // A maximised window is shown maximised by its creation, as the client's
  // game window is.
  const platform::DWORD style =
      platform::WS_POPUP | platform::WS_CLIPCHILDREN |
      (options.maximize ? platform::WS_VISIBLE | platform::WS_MAXIMIZE : 0);
  ui::WindowImplBase* form = nullptr;
  LayeredForm* layered = nullptr;
  PlainForm* plain = nullptr;
  if (options.plain) {
    form = plain = new PlainForm(options.skin, true);
  } else {
    form = layered = new LayeredForm(options.skin, true);
  }
  // A failed creation reports itself and deletes the form.
  if (!form->Create(nullptr, L"Duskmere", style, 0, !options.plain)) return 1;
  if (!options.maximize) {
    form->CenterOnOwner();
    form->Show(true, true);
  }

  if (!options.dock.empty()) {
    auto* docked = new PlainForm(options.dock, false);
    platform::HWND hwnd = docked->Create(form->GetHWND(), L"Duskmere_docked",
                                         platform::WS_POPUP | platform::WS_CLIPCHILDREN, 0, false);
    if (hwnd) {
      if (layered) layered->SetDocked(hwnd);
      if (plain) plain->SetDocked(hwnd);
      docked->Show(true, false);
      if (layered) layered->Dock();
      if (plain) plain->Dock();
    }
  }
  if (!options.toast.empty())
    nim_comp::Toast::Open(platform::Utf8ToWide(options.toast), form->GetHWND());

  platform::MSG msg;
  while (platform::GetMessageW(&msg, nullptr, 0, 0)) {
    platform::TranslateMessage(&msg);
    platform::DispatchMessageW(&msg);
  }
  ui::SharedResources::ReleaseAll();
  return static_cast<int>(msg.wParam);
}
