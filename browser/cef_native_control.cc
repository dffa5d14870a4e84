/*
 * Places a browser's native child window inside the host window and keeps it over the control's
 * rectangle. Init makes a BrowserHandler, gives it the host window and this control as delegate,
 * and asks for a browser. OnAfterCreated embeds the window once it exists. Position, visibility
 * and parent changes are passed on to that window, and focus events go to the browser. The
 * destructor lets go of the handler before closing the browser.
 */
#include "browser/cef_native_control.h"

#include "controls/event_args.h"
#include "platform/window.h"
#include "platform/xembed.h"
#include "ui_foundation/window/window.h"

namespace nim_comp {

namespace {

// The clip styles keep the host from painting over its child windows. The current style is read
// first, so only these bits are added.
void AddClipStyles(platform::HWND hwnd) {
  if (!hwnd)
    return;
  intptr_t style = platform::GetWindowLongPtrW(hwnd, platform::GWL_STYLE);
  platform::SetWindowLongPtrW(hwnd, platform::GWL_STYLE,
                              style | platform::WS_CLIPSIBLINGS | platform::WS_CLIPCHILDREN);
}

// Null while the control has no window, which makes CreateBrowserIfAbsent create nothing yet.
platform::HWND HostOf(ui::Control* control) {
  ui::Window* window = control->GetWindow();
  return window ? window->GetHWND() : nullptr;
}

}  // namespace

CefNativeControl::CefNativeControl() = default;

CefNativeControl::~CefNativeControl() {
  if (browser_handler_) {
    // Let go first: the runtime's thread may report the close before this
    // destructor ends, and must then find no control to report it to.
    browser_handler_->SetDelegate(nullptr);
    if (CefRefPtr<CefBrowser> browser = browser_handler_->GetBrowser()) {
      // The host window may go first; the browser closes by itself then too.
      browser->GetHost()->CloseBrowser(true);
    }
    browser_handler_->SetHostWindow(nullptr);
    browser_handler_ = nullptr;
  }
}

void CefNativeControl::SetWindowAndParent(ui::Window* window, ui::Box* parent, bool init) {
  platform::HWND hwnd = window ? window->GetHWND() : nullptr;
  if (browser_handler_) {
    // True only for a different, non-null window. A change to null updates the handler but leaves
    // the browser window where it is.
    bool moved = hwnd && hwnd != browser_handler_->GetHostWindow();
    browser_handler_->SetHostWindow(hwnd);
    // Only an existing browser window is reparented, at the control's left and top. The attach is
    // sent only if the reparent succeeded.
    if (CefWindowHandle id = BrowserWindow(); id && moved) {
      platform::RECT pos = GetPos();
      // The plug hears of its new embedder, or it would keep taking focus
      // and activation from the old one.
      if (platform::SetForeignParent(id, hwnd, pos.left, pos.top))
        platform::XEmbedAttach(hwnd, id);
    }
  }
  AddClipStyles(hwnd);
  ui::Control::SetWindowAndParent(window, parent, init);
}

void CefNativeControl::Init() {
  // The handler is made once, so a later Init keeps it and any browser it already has.
  if (!browser_handler_) {
    platform::HWND host = HostOf(this);
    AddClipStyles(host);
    browser_handler_ = new BrowserHandler();
    browser_handler_->SetHostWindow(host);
    browser_handler_->SetDelegate(this);
    CreateBrowserIfAbsent();
  }
  if (!js_bridge_)
    js_bridge_ = std::make_shared<CefJSBridge>();
  ui::Control::Init();
}

void CefNativeControl::CreateBrowserIfAbsent() {
  // Nothing is created without a handler or host window, or when a browser exists. For example,
  // rect 60,40 to 480,370 gives a 420 by 330 child at 60,40, and the handler stores the same rect.
  if (!browser_handler_ || browser_handler_->GetBrowser())
    return;
  platform::HWND host = HostOf(this);
  if (!host)
    return;
  platform::RECT rect = GetPos();
  CefWindowInfo info;
  info.SetAsChild(platform::GetNativeWindowId(host),
                  CefRect{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top});
  browser_handler_->SetViewRect(rect);
  cef_browser_host_create_browser(info, browser_handler_.get(), CefString(), CefBrowserSettings());
}

void CefNativeControl::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  platform::HWND host = HostOf(this);
  CefRefPtr<CefBrowserHost> browser_host = browser ? browser->GetHost() : nullptr;
  if (host && browser_host && browser_host->GetWindowHandle()) {
    platform::XEmbedAttach(host, browser_host->GetWindowHandle());
    // A control hidden before its browser arrived shrinks the new window at once.
    if (!IsVisible())
      ShowOrShrink(false);
  }
  CefControlBase::OnAfterCreated(browser);
}

void CefNativeControl::SetPos(platform::RECT rect) {
  ui::Control::SetPos(rect);
  if (browser_handler_)
    browser_handler_->SetViewRect(rect);
  if (CefWindowHandle id = BrowserWindow()) {
    if (!IsVisible())
      return;  // Stays shrunk; the next SetPos after showing brings the size back.
    platform::SetForeignWindowPos(id, rect.left, rect.top, rect.right - rect.left,
                                  rect.bottom - rect.top, platform::SWP_NOZORDER);
  }
}

void CefNativeControl::SetFadeVisible(bool visible) {
  ui::Control::SetFadeVisible(visible);
  ShowOrShrink(visible);
}

void CefNativeControl::SetInnerVisible(bool visible) {
  ui::Control::SetInnerVisible(visible);
  ShowOrShrink(IsVisible());
}

void CefNativeControl::SetVisible(bool visible) {
  ui::Control::SetVisible(visible);
  ShowOrShrink(IsVisible());
}

void CefNativeControl::ShowOrShrink(bool visible) {
  CefWindowHandle id = BrowserWindow();
  if (!id)
    return;
  if (visible) {
    // Showing restores the full rectangle too, since the shrunk window kept no size.
    platform::ShowForeignWindow(id, platform::SW_SHOW);
    platform::RECT rect = GetPos();
    platform::SetForeignWindowPos(id, rect.left, rect.top, rect.right - rect.left,
                                  rect.bottom - rect.top, platform::SWP_NOZORDER);
  } else {
    // Position is kept: NOMOVE ignores 0,0, so only the size becomes zero, and the window is not
    // activated.
    platform::SetForeignWindowPos(
        id, 0, 0, 0, 0, platform::SWP_NOMOVE | platform::SWP_NOZORDER | platform::SWP_NOACTIVATE);
  }
}

void CefNativeControl::HandleEvent(ui::EventArgs* args) {
  if (args && browser_handler_) {
    if (auto host = browser_handler_->GetBrowserHost()) {
      // Focus gain and loss go both to the browser host and, through XEmbed, to the embedded
      // window.
      if (args->type == ui::kEventSetFocus) {
        host->SetFocus(true);
        platform::XEmbedSetFocus(host->GetWindowHandle(), true);
      } else if (args->type == ui::kEventKillFocus) {
        host->SetFocus(false);
        platform::XEmbedSetFocus(host->GetWindowHandle(), false);
      }
    }
  }
  ui::Control::HandleEvent(args);
}

bool CefNativeControl::AttachDeveloperTools(ui::Control*) {
  // Already shown: success is reported and nothing is opened.
  if (devtool_attached_)
    return true;
  if (!browser_handler_)
    return false;
  auto host = browser_handler_->GetBrowserHost();
  if (!host) {
    // Without a browser yet, the request is queued to run after creation, and false is returned
    // for now.
    browser_handler_->AddAfterCreatedTask(
        MakeWeakCallback([this] { AttachDeveloperTools(nullptr); }));
    return false;
  }
  host->ShowDevTools();
  SetDeveloperToolsShown(true);
  return true;
}

}  // namespace nim_comp
