/*
 * The game window loads the game URL into its browser control, refuses any navigation
 * ClassifyGameNavigation does not allow, and sends popups to HandleGamePopup. Its title comes from
 * MakeGameWindowTitle, or from a fallback. Size changes swap the max/restore buttons and the
 * border thickness, and the browser is muted while the window is inactive. Both the close button
 * and the close message reach TellLauncherGameIsOver. It posts the launcher a return message and a
 * move, once only, so the launcher reappears with its login window docked.
 */
#include "shell/cef_game_form.h"

#include <utility>

#include "browser/cef_manager.h"
#include "browser/cef_native_control.h"
#include "controls/box.h"
#include "controls/label.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "shell/game_title.h"
#include "shell/portal_config.h"
#include "shell/portal_rules.h"

CefGameForm::CefGameForm(std::wstring game_url) : game_url_(std::move(game_url)) {}
CefGameForm::~CefGameForm() = default;

std::wstring CefGameForm::WindowClassName() const { return kGameClassName; }
std::wstring CefGameForm::SkinFolder() { return L"cef"; }
std::wstring CefGameForm::SkinFile() { return L"game.xml"; }

ui::Control* CefGameForm::MakeCustomControl(const std::wstring& name) {
  return name == L"CefControl" ? new nim_comp::CefNativeControl() : nullptr;
}

void CefGameForm::OnWindowInit() {
  if (auto* root = dynamic_cast<ui::Box*>(GetRoot())) {
    root->AddBubbledHandler(ui::kEventClick,
                            MakeWeakCallback([this](ui::EventArgs* args) { return OnClicked(args); }));
  }
  browser_control_ = dynamic_cast<nim_comp::CefControlBase*>(FindControlByName(L"cef_control"));
  auto* label = dynamic_cast<ui::Label*>(FindControlByName(L"label_title"));
  title_label_ = label;

  if (browser_control_) {
    browser_control_->AttachLoadEnd(MakeWeakCallback([this](int) {
      // Registration is attempted on every load end, so each page that loads gets the native
      // function.
      browser_control_->RegisterNativeFunction(kShowMessageBoxFunction, MakeShowMessageBox(this));
    }));
    browser_control_->AttachBeforeBrowse(
        MakeWeakCallback([](CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                            CefRefPtr<CefRequest> request, bool) {
          // Any verdict other than kAllow returns true, which cancels the navigation.
          return ClassifyGameNavigation(request->GetURL()) != NavigationVerdict::kAllow;
        }));
    browser_control_->AttachPopupRequest(
        MakeWeakCallback([](const std::wstring& url) { return HandleGamePopup(url); }));
    browser_control_->LoadUrl(game_url_);
  }
  CenterOnOwner();

  max_button_ = FindControlByName(L"maxbtn");
  restore_button_ = FindControlByName(L"restorebtn");
  // The window is created maximised, so the restore button starts visible. The swap happens only
  // when both buttons exist.
  if (max_button_ && restore_button_) {
    max_button_->SetFadeVisible(false);
    restore_button_->SetFadeVisible(true);
  }
  left_border_ = FindControlByName(L"size_left");
  right_border_ = FindControlByName(L"size_right");
  bottom_border_ = FindControlByName(L"size_bottom");

  const std::optional<std::wstring> title = MakeGameWindowTitle(game_url_);
  // Without a title, the label keeps its layout text and only the native title gets the fallback.
  if (!title) {
    platform::SetWindowTextW(GetHWND(), kFallbackTitle);
  } else {
    if (label)
      label->SetText(*title);
    platform::SetWindowTextW(GetHWND(), title->c_str());
  }
}

void CefGameForm::SetBorderThickness(int pixels) {
  // The left border gates the whole update: without it, the right and bottom borders keep their
  // size too.
  if (!left_border_)
    return;
  left_border_->SetFixedWidth(pixels);
  if (right_border_)
    right_border_->SetFixedWidth(pixels);
  if (bottom_border_)
    bottom_border_->SetFixedHeight(pixels);
}

ui::LRESULT CefGameForm::OnWindowMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam) {
  if (message == platform::WM_SIZE) {
    // Maximising gives 1-pixel borders. Any other size type, such as restored or minimised, shows
    // the max button again and gives 2-pixel borders.
    if (wparam == platform::SIZE_MAXIMIZED) {
      SetBorderThickness(1);
    } else {
      if (max_button_ && restore_button_) {
        max_button_->SetFadeVisible(true);
        restore_button_->SetFadeVisible(false);
      }
      SetBorderThickness(2);
    }
  } else if (message == platform::WM_ACTIVATE && browser_control_) {
    // Only the low word holds the activation state, so the high word is masked off. Inactive mutes
    // the browser; every other state focuses it and unmutes it.
    if ((wparam & 0xFFFF) == platform::WA_INACTIVE) {
      browser_control_->MuteAudio(true);
    } else {
      browser_control_->SetFocus();
      browser_control_->MuteAudio(false);
    }
  }
  return ShadowWndBase::OnWindowMessage(message, wparam, lparam);
}

void CefGameForm::TellLauncherGameIsOver() {
  // Both the close button and OnCloseMessage call this. The flag makes sure the launcher gets
  // exactly one return message.
  if (launcher_told_)
    return;
  launcher_told_ = true;
  platform::PostMessageW(owner_window_, kBackToLauncherMessage, 0, 0);
  // The extra WM_MOVE makes the launcher re-dock its login window at its current position.
  platform::PostMessageW(owner_window_, platform::WM_MOVE, 0, 0);
}

bool CefGameForm::OnClicked(ui::EventArgs* args) {
  if (args->sender && args->sender->GetName() == L"btn_close") {
    Show(false, true);
    Close(1);
    TellLauncherGameIsOver();
  }
  return true;
}

ui::LRESULT CefGameForm::OnCloseMessage(ui::UINT, ui::WPARAM, ui::LPARAM, bool& handled) {
  // The browser manager is asked to quit with code 0 once its browsers have closed.
  nim_comp::CefManager::Instance()->QuitWhenBrowsersClosed(0);
  // Closed some other way (the desktop's close, a key): the player still
  // gets the launcher back instead of a hidden program that never ends.
  TellLauncherGameIsOver();
  handled = false;
  return 0;
}
