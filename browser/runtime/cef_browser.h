// Browsers, their hosts and frames, as the runtime layer hands them out.
// Browser-process objects are used on the runtime's UI thread unless a method
// says otherwise; renderer objects on the page process's main thread.
#ifndef BROWSER_RUNTIME_CEF_BROWSER_H_
#define BROWSER_RUNTIME_CEF_BROWSER_H_

#include <cstdint>
#include <vector>

#include "browser/runtime/cef_base.h"
#include "browser/runtime/cef_values.h"

class CefBrowser;
class CefClient;
class CefV8Context;

using CefWindowHandle = uint64_t;  // An X11 window id.

struct CefRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Where a windowed browser goes: a child of `parent_window` at `bounds`.
struct CefWindowInfo {
  CefWindowHandle parent_window = 0;
  CefRect bounds;
  bool windowless_rendering_enabled = false;
  void SetAsChild(CefWindowHandle parent, const CefRect& rect) {
    parent_window = parent;
    bounds = rect;
  }
};

struct CefBrowserSettings {
  bool javascript_disabled = false;
};

class CefRequest : public virtual CefBaseRefCounted {
 public:
  virtual CefString GetURL() = 0;
  virtual CefString GetMethod() = 0;
};

class CefFrame : public virtual CefBaseRefCounted {
 public:
  virtual bool IsValid() = 0;
  virtual bool IsMain() = 0;
  virtual int64_t GetIdentifier() = 0;
  virtual CefString GetURL() = 0;
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  // Browser process: main frame only (the engine drives sub-frames itself).
  virtual void LoadURL(const CefString& url) = 0;
  virtual void ExecuteJavaScript(const CefString& code, const CefString& script_url,
                                 int start_line) = 0;
  // Sends to the other process; the message keeps its name and arguments.
  virtual void SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) = 0;
  // Renderer only: the frame's script context, none in the browser process.
  virtual CefRefPtr<CefV8Context> GetV8Context() = 0;
};

class CefBrowserHost : public virtual CefBaseRefCounted {
 public:
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  // Any thread. `force` skips the page's unload handlers.
  virtual void CloseBrowser(bool force) = 0;
  // The browser's own X11 window (a plug inside the parent); 0 before it exists.
  virtual CefWindowHandle GetWindowHandle() = 0;
  virtual void WasHidden(bool hidden) = 0;
  virtual void SetFocus(bool focus) = 0;
  virtual void SetAudioMuted(bool mute) = 0;
  // Any thread: the engine's muted state as last reported by it.
  virtual bool IsAudioMuted() = 0;
  virtual void ShowDevTools() = 0;
  virtual void CloseDevTools() = 0;
  virtual CefRefPtr<CefClient> GetClient() = 0;
};

class CefBrowser : public virtual CefBaseRefCounted {
 public:
  virtual CefRefPtr<CefBrowserHost> GetHost() = 0;
  virtual int GetIdentifier() = 0;
  virtual bool IsSame(CefRefPtr<CefBrowser> that) = 0;
  virtual bool CanGoBack() = 0;
  virtual bool CanGoForward() = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual bool IsLoading() = 0;
  virtual void Reload() = 0;
  virtual void StopLoad() = 0;
  virtual CefRefPtr<CefFrame> GetMainFrame() = 0;
  // Page process: a frame of this page by its identifier; none elsewhere.
  virtual CefRefPtr<CefFrame> GetFrame(int64_t /*identifier*/) { return nullptr; }
};

// Context menus: the engine's menu as a list the handler may clear.
class CefContextMenuParams : public virtual CefBaseRefCounted {
 public:
  enum TypeFlags {
    CM_TYPEFLAG_NONE = 0,
    CM_TYPEFLAG_PAGE = 1 << 0,
    CM_TYPEFLAG_FRAME = 1 << 1,
    CM_TYPEFLAG_LINK = 1 << 2,
    CM_TYPEFLAG_MEDIA = 1 << 3,
    CM_TYPEFLAG_SELECTION = 1 << 4,
    CM_TYPEFLAG_EDITABLE = 1 << 5,
  };
  virtual int GetTypeFlags() = 0;
  virtual CefString GetLinkUrl() = 0;
  virtual CefString GetPageUrl() = 0;
};

class CefMenuModel : public virtual CefBaseRefCounted {
 public:
  virtual size_t GetCount() = 0;
  virtual bool Clear() = 0;
  virtual int GetCommandIdAt(size_t index) = 0;
  virtual bool RemoveAt(size_t index) = 0;
};

#endif  // BROWSER_RUNTIME_CEF_BROWSER_H_
