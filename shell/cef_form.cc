/*
 * The login window hosts one browser control, found by name in its layout, and points it at the
 * login URL built from the uid, filename and base URL the launcher gave it. It starts hidden and
 * shows itself when a load finishes. Each navigation is classified: a start-game verdict cancels
 * it and posts a copy of the URL to the owner window, a refusal just cancels it, and anything else
 * proceeds. Closing asks the browser manager to quit once its browsers are closed.
 */
#include "shell/cef_form.h"

#include <utility>

#include "browser/cef_manager.h"
#include "browser/cef_native_control.h"
#include "controls/box.h"
#include "platform/message_queue.h"
#include "shell/portal_config.h"
#include "shell/portal_rules.h"

CefForm::CefForm(std::wstring uid, std::wstring filename, std::wstring base_url)
    : uid_(std::move(uid)), filename_(std::move(filename)), base_url_(std::move(base_url)) {}
CefForm::~CefForm() = default;

std::wstring CefForm::WindowClassName() const { return kLoginClassName; }
std::wstring CefForm::SkinFolder() { return L"cef"; }
std::wstring CefForm::SkinFile() { return L"cef.xml"; }

ui::Control* CefForm::MakeCustomControl(const std::wstring& name) {
  // The layout's "CefControl" element becomes a native browser control; any other custom name
  // yields null.
  return name == L"CefControl" ? new nim_comp::CefNativeControl() : nullptr;
}

std::wstring CefForm::LoginUrl() const {
  return BuildLoginUrl(base_url_, PortalConfig{uid_, filename_});
}

void CefForm::OnWindowInit() {
  Show(false, true);
  if (auto* root = dynamic_cast<ui::Box*>(GetRoot())) {
    root->AddBubbledHandler(ui::kEventClick,
                            MakeWeakCallback([this](ui::EventArgs* args) { return OnClicked(args); }));
  }
  browser_control_ = dynamic_cast<nim_comp::CefControlBase*>(FindControlByName(L"cef_control"));
  // Without cef_control, no callbacks are wired and no page is loaded.
  if (!browser_control_)
    return;

  browser_control_->AttachLoadEnd(MakeWeakCallback([this](int status) { OnLoadEnd(status); }));
  // These two run on the browser runtime's thread: they touch no control,
  // only post to the launcher or hand the address to the desktop.
  const ui::HWND owner = owner_window_;
  browser_control_->AttachBeforeBrowse(MakeWeakCallback(
      [owner](CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest> request, bool) {
        const std::wstring url = request->GetURL();
        switch (ClassifyLoginNavigation(url)) {
          case NavigationVerdict::kStartGame: {
            // The heap copy travels with the message and the launcher takes ownership of it. It is
            // deleted here only when posting fails.
            auto* copy = new std::wstring(url);
            if (!platform::PostMessageW(owner, kStartGameMessage, 0,
                                        reinterpret_cast<platform::LPARAM>(copy)))
              delete copy;
            // Returning true cancels the navigation, and false lets it proceed.
            return true;
          }
          case NavigationVerdict::kRefuse:
            return true;
          case NavigationVerdict::kAllow:
            break;
        }
        return false;
      }));
  browser_control_->AttachPopupRequest(
      MakeWeakCallback([](const std::wstring& url) { return HandleLoginPopup(url); }));
  browser_control_->LoadUrl(LoginUrl());
}

void CefForm::OnLoadEnd(int) {
  // Refused (and nothing changes) after the first time.
  browser_control_->RegisterNativeFunction(kShowMessageBoxFunction, MakeShowMessageBox(this));
  // This runs after every load end, including the reload BackFromGame triggers, so the window
  // reappears each time.
  Show(true, true);
}

bool CefForm::OnClicked(ui::EventArgs* args) {
  if (!browser_control_ || !args->sender)
    return true;
  const std::wstring& name = args->sender->GetName();
  if (name == L"btn_dev_tool") {
    if (browser_control_->IsDeveloperToolsShown())
      browser_control_->DetachDeveloperTools();
    else
      browser_control_->AttachDeveloperTools(developer_tools_view_);
  } else if (name == L"btn_back") {
    browser_control_->NavigateBack();
  } else if (name == L"btn_forward") {
    browser_control_->NavigateForward();
  } else if (name == L"btn_refresh") {
    browser_control_->ReloadPage();
  }
  // "btn_navigate": this window has no address box.
  return true;
}

ui::LRESULT CefForm::OnCloseMessage(ui::UINT, ui::WPARAM, ui::LPARAM, bool& handled) {
  // The browser control is faded out before the browser manager is asked to quit once all browsers
  // have closed; handled stays false so the default close still runs.
  if (browser_control_)
    browser_control_->SetFadeVisible(false);
  nim_comp::CefManager::Instance()->QuitWhenBrowsersClosed(0);
  handled = false;
  return 0;
}
