// The launcher: the first window the player sees, with the portal's login
// page docked over it in a window of its own. It opens the game window when
// the login page enters a server and comes back, with a fresh login page,
// when the game window closes. Closing it ends the program. UI thread only.
#ifndef SHELL_BASIC_FORM_H_
#define SHELL_BASIC_FORM_H_

#include <string>

#include "shell/client_windows.h"
#include "ui_foundation/window/window_impl_base.h"

class CefForm;
class CefGameForm;

class BasicForm : public ui::WindowImplBase {
 public:
  BasicForm();

  // ui::WindowImplBase:
  std::wstring WindowClassName() const override;
  ui::LRESULT OnWindowMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam) override;
  void OnWindowInit() override;
  ui::Control* MakeCustomControl(const std::wstring& name) override;
  ui::LRESULT OnCloseMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam,
                             bool& handled) override;
  std::wstring SkinFolder() override;
  std::wstring SkinFile() override;

  // Null once the window is gone.
  CefForm* login_window() const { return login_window_.get(); }
  CefGameForm* game_window() const { return game_window_.get(); }
  const std::wstring& base_url() const { return base_url_; }

 private:
  ~BasicForm() override;

  bool OnClicked(ui::EventArgs* args);
  // Keeps the login window's size and puts it at the dock offset.
  void DockLoginWindow(ui::UINT flags, ui::HWND insert_after);
  void StartGame(const std::wstring& url);
  void BackFromGame();

  WindowRef<CefForm> login_window_;
  WindowRef<CefGameForm> game_window_;
  std::wstring uid_;
  std::wstring filename_;
  std::wstring base_url_;
};

#endif  // SHELL_BASIC_FORM_H_
