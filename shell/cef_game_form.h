// The game window: a maximised frame whose client area is one browser on the
// game URL the login page produced. Its title comes from the URL, its sound
// is muted while another window is active, and its close button hands the
// player back to the launcher.
#ifndef SHELL_CEF_GAME_FORM_H_
#define SHELL_CEF_GAME_FORM_H_

#include <string>

#include "shell/client_windows.h"
#include "window_addons/shadow_wnd.h"

namespace nim_comp {
class CefControlBase;
}

class CefGameForm : public nim_comp::ShadowWndBase {
 public:
  explicit CefGameForm(std::wstring game_url);

  // ui::WindowImplBase:
  std::wstring WindowClassName() const override;
  ui::LRESULT OnWindowMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam) override;
  void OnWindowInit() override;
  ui::Control* MakeCustomControl(const std::wstring& name) override;
  ui::LRESULT OnCloseMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam,
                             bool& handled) override;
  std::wstring SkinFolder() override;
  std::wstring SkinFile() override;

  // The launcher, told when the game is over. Set before Create.
  void set_owner_window(ui::HWND owner) { owner_window_ = owner; }
  nim_comp::CefControlBase* browser_control() const { return browser_control_; }
  const std::wstring& game_url() const { return game_url_; }

 private:
  ~CefGameForm() override;

  bool OnClicked(ui::EventArgs* args);
  // The resize borders: thinner while maximised.
  void SetBorderThickness(int pixels);
  void TellLauncherGameIsOver();

  nim_comp::CefControlBase* browser_control_ = nullptr;
  std::wstring game_url_;
  ui::HWND owner_window_ = nullptr;
  ui::Control* title_label_ = nullptr;
  ui::Control* left_border_ = nullptr;
  ui::Control* right_border_ = nullptr;
  ui::Control* bottom_border_ = nullptr;
  ui::Control* max_button_ = nullptr;
  ui::Control* restore_button_ = nullptr;
  bool launcher_told_ = false;
};

#endif  // SHELL_CEF_GAME_FORM_H_
