// The client object the runtime calls for everything that happens to the
// browsers of one browser control. Calls arrive on the runtime's UI thread;
// the handler answers there where an answer is needed and posts everything
// else to the UI thread (kUiThreadId) as weak callbacks of its delegate.
//
// Threads: SetDelegate, AddAfterCreatedTask, GetBrowser and the browser list
// belong to the UI thread; the runtime-facing methods run on the runtime's
// thread and read only the delegate pointer and the current browser.
#ifndef BROWSER_BROWSER_HANDLER_H_
#define BROWSER_BROWSER_HANDLER_H_

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "browser/runtime/cef_client.h"
#include "browser/unregistered_callback_list.h"
#include "platform/win32_types.h"
#include "task_runtime/weak_callback.h"

namespace nim_comp {

class BrowserHandler : public nbase::SupportWeakCallback,
                       public CefClient,
                       public CefLifeSpanHandler,
                       public CefRenderHandler,
                       public CefContextMenuHandler,
                       public CefDisplayHandler,
                       public CefDragHandler,
                       public CefJSDialogHandler,
                       public CefKeyboardHandler,
                       public CefLoadHandler,
                       public CefRequestHandler,
                       public CefDownloadHandler,
                       public CefDialogHandler {
 public:
  // The listener: a browser control. Posted slots are skipped once it is gone.
  class HandlerDelegate : public virtual nbase::SupportWeakCallback {
   public:
    virtual void OnPaint(CefRefPtr<CefBrowser>, CefRenderHandler::PaintElementType,
                         const std::vector<CefRect>&, const void*, int, int) {}
    virtual void OnPopupShow(CefRefPtr<CefBrowser>, bool) {}
    virtual void OnPopupSize(CefRefPtr<CefBrowser>, const CefRect&) {}
    virtual void RefreshBrowserPosition() {}
    virtual void OnBeforeContextMenu(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                     CefRefPtr<CefContextMenuParams>, CefRefPtr<CefMenuModel>) {}
    virtual bool OnContextMenuCommand(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                      CefRefPtr<CefContextMenuParams>, int, int) {
      return false;
    }
    virtual void OnAddressChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString&) {}
    virtual void OnTitleChange(CefRefPtr<CefBrowser>, const CefString&) {}
    virtual void OnLoadingStateChange(CefRefPtr<CefBrowser>, bool, bool, bool) {}
    virtual void OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>) {}
    virtual void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int) {}
    virtual void OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefLoadHandler::ErrorCode,
                             const CefString&, const CefString&) {}
    // True: load `target_url` in this browser.
    virtual bool OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString&) {
      return false;
    }
    virtual void OnAfterCreated(CefRefPtr<CefBrowser>) {}
    virtual void OnBeforeClose(CefRefPtr<CefBrowser>) {}
    // True cancels the navigation.
    virtual bool OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest>,
                                bool) {
      return false;
    }
    virtual void OnReservedSlot16() {}
    virtual void OnReservedSlot17() {}
    virtual void OnRenderProcessTerminated(CefRefPtr<CefBrowser>, CefTerminationStatus) {}
    virtual void OnBeforeDownload(CefRefPtr<CefBrowser>, CefRefPtr<CefDownloadItem>,
                                  const CefString&, CefRefPtr<CefBeforeDownloadCallback>) {}
    virtual void OnDownloadUpdated(CefRefPtr<CefBrowser>, CefRefPtr<CefDownloadItem>,
                                   CefRefPtr<CefDownloadItemCallback>) {}
    virtual bool OnFileDialog(CefRefPtr<CefBrowser>, CefDialogHandler::FileDialogMode,
                              const CefString&, const CefString&, const std::vector<CefString>&,
                              int, CefRefPtr<CefFileDialogCallback>) {
      return false;
    }
    virtual void OnCallCppFunction(const CefString& /*function*/, const CefString& /*params*/,
                                   int /*js_callback_id*/, CefRefPtr<CefBrowser>) {}
    virtual void OnExecuteCppCallback(int /*cpp_callback_id*/, const CefString& /*result*/) {}
  };

  // On the UI thread.
  BrowserHandler();

  // CefBaseRefCounted:
  void AddRef() const override { refs_.AddRef(); }
  bool Release() const override;
  bool HasOneRef() const override { return refs_.HasOneRef(); }

  // UI thread.
  void SetDelegate(HandlerDelegate* delegate);
  HandlerDelegate* GetDelegate() const { return delegate_.load(); }
  void SetHostWindow(platform::HWND hwnd) { host_window_ = hwnd; }
  platform::HWND GetHostWindow() const { return host_window_; }
  void SetViewRect(const platform::RECT& rect) { rect_cef_control_ = rect; }
  CefRefPtr<CefBrowser> GetBrowser();
  CefRefPtr<CefBrowserHost> GetBrowserHost();
  UnregisterCallback AddAfterCreatedTask(const std::function<void()>& task);
  // The address to load once the browser exists (the last one kept wins). It
  // is loaded on the runtime's thread as the browser is created, without a
  // round trip through the UI thread. Any thread.
  void KeepUrlForCreation(const CefString& url);
  void CloseAllBrowser();
  bool IsFocusedNodeEditable() const { return is_focus_oneditable_field_.load(); }
  size_t browser_list_size() const { return browser_list_.size(); }

  // CefClient:
  CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override { return this; }
  CefRefPtr<CefDialogHandler> GetDialogHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefDownloadHandler> GetDownloadHandler() override { return this; }
  CefRefPtr<CefDragHandler> GetDragHandler() override { return this; }
  CefRefPtr<CefJSDialogHandler> GetJSDialogHandler() override { return this; }
  CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefRenderHandler> GetRenderHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefProcessId source, CefRefPtr<CefProcessMessage> message) override;

  // CefLifeSpanHandler:
  // The address kept for creation, taken by whichever comes first: the
  // runtime as it makes the page, as it reports the browser created, or the
  // UI thread as it learns of it.
  CefString TakeUrlForCreation() override;
  bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                     const CefString& target_url, const CefString& target_frame_name,
                     bool user_gesture) override;
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  bool DoClose(CefRefPtr<CefBrowser>) override { return false; }
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  // CefRenderHandler (windowless browsers only):
  void OnPaint(CefRefPtr<CefBrowser> browser, PaintElementType type,
               const std::vector<CefRect>& dirty, const void* buffer, int width,
               int height) override;
  void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) override;
  void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) override;

  // CefContextMenuHandler:
  void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefContextMenuParams> params,
                           CefRefPtr<CefMenuModel> model) override;
  bool OnContextMenuCommand(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                            CefRefPtr<CefContextMenuParams> params, int command_id,
                            int event_flags) override;

  // CefDisplayHandler:
  void OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                       const CefString& url) override;
  void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override;
  bool OnConsoleMessage(CefRefPtr<CefBrowser>, const CefString&, const CefString&, int) override {
    return true;
  }

  // CefJSDialogHandler:
  bool OnJSDialog(CefRefPtr<CefBrowser> browser, const CefString& origin_url,
                  CefJSDialogType dialog_type, const CefString& message_text,
                  const CefString& default_prompt_text, CefRefPtr<CefJSDialogCallback> callback,
                  bool& suppress_message) override;

  // CefLoadHandler:
  void OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool is_loading, bool can_go_back,
                            bool can_go_forward) override;
  void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) override;
  void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                 int http_status_code) override;
  void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, ErrorCode error_code,
                   const CefString& error_text, const CefString& failed_url) override;

  // CefRequestHandler:
  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request, bool user_gesture, bool is_redirect) override;
  bool OnQuotaRequest(CefRefPtr<CefBrowser> browser, const CefString& origin_url,
                      int64_t new_size, CefRefPtr<CefRequestCallback> callback) override;
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                 CefTerminationStatus status) override;

  // CefDownloadHandler:
  void OnBeforeDownload(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> item,
                        const CefString& suggested_name,
                        CefRefPtr<CefBeforeDownloadCallback> callback) override;
  void OnDownloadUpdated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> item,
                         CefRefPtr<CefDownloadItemCallback> callback) override;

  // CefDialogHandler:
  bool OnFileDialog(CefRefPtr<CefBrowser> browser, FileDialogMode mode, const CefString& title,
                    const CefString& default_file_path,
                    const std::vector<CefString>& accept_filters, int selected_accept_filter,
                    CefRefPtr<CefFileDialogCallback> callback) override;

  // The largest storage quota granted without asking: 20 MiB.
  static constexpr int64_t kMaxQuotaBytes = 20 * 1024 * 1024;

 private:
  ~BrowserHandler() override;

  // Posts `slot` to the UI thread, bound weakly to the delegate.
  void PostToDelegate(std::function<void(HandlerDelegate*)> slot);
  void CreationTask(CefRefPtr<CefBrowser> browser);
  void ClosingTask(CefRefPtr<CefBrowser> browser);

  // Forgets a closed browser on the runtime's thread, once no UI code uses
  // this handler any more.
  void DropClosedBrowser(CefRefPtr<CefBrowser> browser);
  std::mutex pending_url_mutex_;
  CefString pending_url_;  // Guarded by pending_url_mutex_.

  std::mutex browser_mutex_;  // Guards browser_ (read on the runtime thread).
  CefRefPtr<CefBrowser> browser_;
  std::vector<CefRefPtr<CefBrowser>> browser_list_;
  std::atomic<HandlerDelegate*> delegate_{nullptr};
  std::mutex delegate_mutex_;  // Guards delegate_flag_.
  std::weak_ptr<nbase::WeakFlag> delegate_flag_;
  platform::HWND host_window_ = nullptr;
  platform::RECT rect_cef_control_{};
  std::atomic<bool> is_focus_oneditable_field_{false};
  UnregistedCallbackList<std::function<void()>> task_list_after_created_;
  CefRefCount refs_;
};

}  // namespace nim_comp

#endif  // BROWSER_BROWSER_HANDLER_H_
