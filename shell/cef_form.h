// The login window: the portal's login page in one browser, docked over the
// launcher. It keeps the page inside the portal's rules, hands the game URL
// to the launcher when the page enters a server, sends popups to the
// desktop's browser and shows itself once its page has loaded.
#ifndef SHELL_CEF_FORM_H_
#define SHELL_CEF_FORM_H_

#include <string>

#include "shell/client_windows.h"
#include "window_addons/shadow_wnd.h"

namespace nim_comp {
class CefControlBase;
}

class CefForm : public nim_comp::ShadowWndBase {
 public:
  CefForm(std::wstring uid, std::wstring filename, std::wstring base_url);

  // ui::WindowImplBase:
  std::wstring WindowClassName() const override;
  void OnWindowInit() override;
  ui::Control* MakeCustomControl(const std::wstring& name) override;
  ui::LRESULT OnCloseMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam,
                             bool& handled) override;
  std::wstring SkinFolder() override;
  std::wstring SkinFile() override;

  // The launcher, which gets kStartGameMessage. Set before Create.
  void set_owner_window(ui::HWND owner) { owner_window_ = owner; }
  nim_comp::CefControlBase* browser_control() const { return browser_control_; }
  // The URL the page is sent to first.
  std::wstring LoginUrl() const;

 private:
  ~CefForm() override;

  bool OnClicked(ui::EventArgs* args);
  void OnLoadEnd(int http_status_code);

  nim_comp::CefControlBase* browser_control_ = nullptr;
  ui::Control* developer_tools_view_ = nullptr;  // Windowed browsers open their own.
  ui::HWND owner_window_ = nullptr;
  std::wstring uid_;
  std::wstring filename_;
  std::wstring base_url_;
};

#endif  // SHELL_CEF_FORM_H_
