// A windowed browser of the browser process: a web view inside a GtkPlug on
// the host's X11 window. Created, used and destroyed on the runtime's UI
// thread; CloseBrowser and the identity getters may be called from any thread.
#ifndef BROWSER_RUNTIME_BROWSER_IMPL_H_
#define BROWSER_RUNTIME_BROWSER_IMPL_H_

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "browser/runtime/cef_client.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _GVariant GVariant;

namespace cef_runtime {

class BrowserImpl;
class PageRoute;

class FrameImpl : public CefFrame {
 public:
  FrameImpl(BrowserImpl* browser, bool main, int64_t id, std::string url);
  bool IsValid() override;
  bool IsMain() override { return main_; }
  int64_t GetIdentifier() override { return id_; }
  CefString GetURL() override;
  CefRefPtr<CefBrowser> GetBrowser() override;
  void LoadURL(const CefString& url) override;
  void ExecuteJavaScript(const CefString& code, const CefString& script_url,
                         int start_line) override;
  void SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) override;
  CefRefPtr<CefV8Context> GetV8Context() override { return nullptr; }

 private:
  CefRefPtr<BrowserImpl> browser_;
  bool main_;
  int64_t id_;
  std::string url_;
  uint64_t document_;  // The browser's document this frame object was made for.
};

class BrowserImpl : public CefBrowser, public CefBrowserHost {
 public:
  BrowserImpl(int id, CefRefPtr<CefClient> client);

  // Runtime thread: makes the plug and the view and starts loading `url`.
  bool Create(const CefWindowInfo& info, const std::string& url);
  // Runtime thread: tells the client, then destroys the plug; idempotent.
  void Destroy();
  WebKitWebView* view() const { return view_; }
  CefRefPtr<CefClient> client() const { return client_; }
  // Any thread: whether messages sent off the runtime thread take the line.
  bool line_open();

  // CefBrowser:
  CefRefPtr<CefBrowserHost> GetHost() override { return this; }
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override {
    return that && that->GetIdentifier() == id_;
  }
  bool CanGoBack() override;
  bool CanGoForward() override;
  void GoBack() override;
  void GoForward() override;
  bool IsLoading() override;
  void Reload() override;
  void StopLoad() override;
  CefRefPtr<CefFrame> GetMainFrame() override;

  // CefBrowserHost:
  CefRefPtr<CefBrowser> GetBrowser() override { return this; }
  void CloseBrowser(bool force) override;
  CefWindowHandle GetWindowHandle() override { return plug_id_.load(); }
  void WasHidden(bool hidden) override;
  void SetFocus(bool focus) override;
  void SetAudioMuted(bool mute) override;
  bool IsAudioMuted() override { return muted_.load(); }
  void ShowDevTools() override;
  void CloseDevTools() override;
  CefRefPtr<CefClient> GetClient() override { return client_; }

  // Signal handlers (runtime thread).
  void OnLoadChanged(int event);
  bool OnLoadFailed(const char* uri, int domain_code, const char* message);
  bool OnDecidePolicy(void* decision, int type);
  void OnUriChanged();
  void OnMutedChanged();
  void OnTitleChanged();
  bool OnScriptDialog(void* dialog);
  bool OnContextMenu(void* menu, void* hit_test);
  bool OnFileChooser(void* request);
  void OnProcessTerminated(int reason);
  bool OnUserMessage(void* message);
  void OnDownload(void* download);
  bool OnCloseRequest();
  void OnPopup(void* navigation_action);
  void OnPlugDestroyed();
  void ReportAddress();
  void ReportAddressNow();

 private:
  // Runtime thread.
  void OpenLine(void* request);
  void SendThroughEngine(const std::string& name, GVariant* params);

  int id_;
  CefRefPtr<CefClient> client_;
  GtkWidget* plug_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::atomic<CefWindowHandle> plug_id_{0};
  std::atomic<bool> muted_{false};
  bool closed_ = false;
  bool loading_reported_ = false;
  enum Phase { kIdle, kProvisional, kCommitted };
  Phase phase_ = kIdle;
  std::mutex url_mutex_;  // Guards url_: frames read it from any thread.
  std::string url_;
  // How messages reach the page: its line, or the engine. A new document in
  // the main frame (a commit) or the page process's end makes a new route
  // document; the new document asks for a line again, maybe from another
  // page process.
  std::shared_ptr<PageRoute> route_;
  friend class FrameImpl;
};

}  // namespace cef_runtime

#endif  // BROWSER_RUNTIME_BROWSER_IMPL_H_
