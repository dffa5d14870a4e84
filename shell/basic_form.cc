/*
 * The launcher window reads the portal settings beside the executable, creates the login window
 * once, and keeps it docked at a fixed offset over itself whenever it moves or becomes visible.
 * The login page's navigation arrives as kStartGameMessage carrying a heap-allocated URL; this
 * window takes ownership of it, opens the game window and hides itself and the login window.
 * kBackToLauncherMessage reloads the login page and shows the launcher again. Closing the launcher
 * ends the message loop.
 */
#include "shell/basic_form.h"

#include <memory>

#include "browser/cef_control_base.h"
#include "controls/box.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "shell/cef_form.h"
#include "shell/cef_game_form.h"
#include "shell/client_paths.h"
#include "shell/portal_config.h"

BasicForm::BasicForm() = default;
BasicForm::~BasicForm() = default;

std::wstring BasicForm::WindowClassName() const { return kLauncherClassName; }
std::wstring BasicForm::SkinFolder() { return L"cef"; }
std::wstring BasicForm::SkinFile() { return L"basic.xml"; }
ui::Control* BasicForm::MakeCustomControl(const std::wstring&) { return nullptr; }

void BasicForm::OnWindowInit() {
  platform::SetWindowTextW(GetHWND(), kClientWindowTitle);
  if (auto* root = dynamic_cast<ui::Box*>(GetRoot())) {
    root->AddBubbledHandler(ui::kEventClick,
                            MakeWeakCallback([this](ui::EventArgs* args) { return OnClicked(args); }));
  }

  // The settings must be read before the login window is made, because uid_, filename_ and
  // base_url_ are handed to its constructor.
  const PortalSettings settings = ReadPortalSettings(ExecutablePath());
  uid_ = settings.config.uid;
  filename_ = settings.config.filename;
  SetPortalHosts(settings.hosts);
  base_url_ = BaseAccessUrl(settings.hosts);

  // login_window() is null once that window is gone, so a second init never creates a second login
  // window while the first still exists.
  if (login_window())
    return;
  auto* login = new CefForm(uid_, filename_, base_url_);
  login_window_ = WindowRef<CefForm>(login);
  login->set_owner_window(GetHWND());
  // A layout that fails shows its message and the object deletes itself.
  // Made hidden: it hides itself as it starts anyway, and a map undone at once
  // may still leave it on screen a moment under a window manager.
  if (!login->Create(GetHWND(), kLoginClassName, platform::WS_OVERLAPPEDWINDOW, 0, false))
    return;
  // While the launcher is hidden, docking waits: showing it posts WM_MOVE, which docks the login
  // window then.
  if (platform::IsWindowVisible(GetHWND()))
    DockLoginWindow(platform::SWP_HIDEWINDOW | platform::SWP_NOACTIVATE, GetHWND());
  // It shows itself once its page has loaded.
  login->Show(false, false);
}

// Only the position changes; width and height come from the login window's own rect. For example,
// with the launcher at (100, 50) the login window goes to (100 + kLoginDockX, 50 + kLoginDockY).
// Nothing happens when the login window or its native handle is gone.
void BasicForm::DockLoginWindow(ui::UINT flags, ui::HWND insert_after) {
  CefForm* login = login_window();
  if (!login || !login->GetHWND())
    return;
  platform::RECT mine{};
  platform::RECT its{};
  platform::GetWindowRect(GetHWND(), &mine);
  platform::GetWindowRect(login->GetHWND(), &its);
  platform::SetWindowPos(login->GetHWND(), insert_after, mine.left + kLoginDockX,
                         mine.top + kLoginDockY, its.right - its.left, its.bottom - its.top, flags);
}

ui::LRESULT BasicForm::OnWindowMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam) {
  switch (message) {
    case platform::WM_MOVE:
      if (platform::IsWindowVisible(GetHWND()))
        DockLoginWindow(platform::SWP_SHOWWINDOW | platform::SWP_NOACTIVATE, nullptr);
      break;
    case platform::WM_SHOWWINDOW:
      // Moves while hidden left the login window behind; showing counts as
      // a move, once the launcher is visible.
      if (wparam)
        platform::PostMessageW(GetHWND(), platform::WM_MOVE, 0, 0);
      break;
    case kStartGameMessage: {
      // The unique_ptr frees the string the login window allocated; the poster deletes it only
      // when posting fails, so each copy has exactly one owner.
      std::unique_ptr<std::wstring> url(reinterpret_cast<std::wstring*>(lparam));
      if (url)
        StartGame(*url);
      break;
    }
    case kBackToLauncherMessage:
      BackFromGame();
      break;
    default:
      break;
  }
  // Every message, including those handled above, still reaches the base class.
  return WindowImplBase::OnWindowMessage(message, wparam, lparam);
}

// The game window has no parent but knows the launcher as owner, so it can post back. It is
// created visible and maximised, and the previous game_window_ reference is replaced.
void BasicForm::StartGame(const std::wstring& url) {
  auto* game = new CefGameForm(url);
  game_window_ = WindowRef<CefGameForm>(game);
  game->set_owner_window(GetHWND());
  game->Create(nullptr, kGameClassName,
               platform::WS_VISIBLE | platform::WS_MAXIMIZE | platform::WS_OVERLAPPEDWINDOW, 0,
               false);
  if (CefForm* login = login_window())
    login->Show(false, true);
  Show(false, true);
}

void BasicForm::BackFromGame() {
  // The reload makes the login page start fresh; its load end shows it again, and showing the
  // launcher re-docks it.
  if (CefForm* login = login_window()) {
    if (nim_comp::CefControlBase* browser = login->browser_control())
      browser->ReloadPage();
  }
  Show(true, true);
}

ui::LRESULT BasicForm::OnCloseMessage(ui::UINT, ui::WPARAM, ui::LPARAM, bool& handled) {
  platform::PostQuitMessage(0);
  // handled stays false so the base class still performs its default close after the quit is
  // posted.
  handled = false;
  return 0;
}

bool BasicForm::OnClicked(ui::EventArgs* args) {
  // Clicks on anything other than btn_close are passed over.
  if (!args->sender || args->sender->GetName() != L"btn_close")
    return true;
  if (CefForm* login = login_window()) {
    // The login window is hidden and moved to an empty rect before it is closed.
    login->SetWindowRect(platform::RECT{}, platform::SWP_HIDEWINDOW | platform::SWP_NOACTIVATE,
                         GetHWND());
    login->Close(1);
  }
  Close(1);
  return true;
}
