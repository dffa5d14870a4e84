// What the client's three windows share: their class names, the messages
// they send each other, and the page function both browsers offer.
#ifndef SHELL_CLIENT_WINDOWS_H_
#define SHELL_CLIENT_WINDOWS_H_

#include <string>

#include "browser/cef_js_bridge.h"
#include "platform/win32_types.h"
#include "ui_foundation/window/window.h"

inline constexpr wchar_t kLauncherClassName[] = L"Game_start";
inline constexpr wchar_t kLoginClassName[] = L"Game_login";
inline constexpr wchar_t kGameClassName[] = L"Game_client";
inline constexpr wchar_t kClientWindowTitle[] = L"Duskmere";

// Login window → launcher. lParam: a std::wstring* with the game URL, made
// with new; the launcher deletes it.
inline constexpr platform::UINT kStartGameMessage = platform::WM_USER + 100;
// Game window → launcher; no parameters.
inline constexpr platform::UINT kBackToLauncherMessage = platform::WM_USER + 101;

// Where the login window sits, from the launcher's top-left corner.
inline constexpr int kLoginDockX = 334;
inline constexpr int kLoginDockY = 182;

inline constexpr char kShowMessageBoxFunction[] = "ShowMessageBox";
inline constexpr char kShowMessageBoxReply[] = "{ \"message\": \"Success.\" }";

// The page function "ShowMessageBox": shows its parameter text (JSON, as the
// page sent it) in a toast over |owner| and answers success. Made on the UI
// thread; the function itself runs on the browser runtime's thread and only
// posts the toast to the UI thread, where nothing happens once |owner| is gone.
nim_comp::NativeFunction MakeShowMessageBox(ui::Window* owner);

// The page's text as wide text; "" when it is not valid UTF-8.
std::wstring PageTextToWide(const std::string& utf8);

// Watches a window object that deletes itself with its native window.
template <typename W>
class WindowRef {
 public:
  WindowRef() = default;
  explicit WindowRef(W* window) : window_(window), alive_(window->AcquireWeakFlag()) {}
  W* get() const { return alive_.expired() ? nullptr : window_; }

 private:
  W* window_ = nullptr;
  std::weak_ptr<nbase::WeakFlag> alive_;
};

#endif  // SHELL_CLIENT_WINDOWS_H_
