// What every browser control shares: its event handler, its script bridge,
// the page callbacks windows attach, navigation, muting, developer tools and
// native functions for the page. UI thread unless a callback says otherwise.
#ifndef BROWSER_CEF_CONTROL_BASE_H_
#define BROWSER_CEF_CONTROL_BASE_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/browser_handler.h"
#include "browser/cef_js_bridge.h"
#include "controls/control.h"

namespace nim_comp {

// Holds one browser's BrowserHandler and a shared CefJSBridge, plus one slot per page event for
// windows to fill. Subclasses supply the browser itself through CreateBrowserIfAbsent, and the
// developer tools through AttachDeveloperTools.
class CefControlBase : public ui::Control, public BrowserHandler::HandlerDelegate {
 public:
  using OnBeforeMenuEvent =
      std::function<void(CefRefPtr<CefContextMenuParams>, CefRefPtr<CefMenuModel>)>;
  using OnMenuCommandEvent =
      std::function<bool(CefRefPtr<CefContextMenuParams>, int command_id, int event_flags)>;
  using OnTitleChangeEvent = std::function<void(const std::wstring& title)>;
  using OnUrlChangeEvent = std::function<void(const std::wstring& url)>;
  using OnMainUrlChangeEvent =
      std::function<void(const std::wstring& old_url, const std::wstring& new_url)>;
  using OnLinkClickEvent = std::function<bool(const std::wstring& url)>;
  using OnLoadingStateChangeEvent =
      std::function<void(bool is_loading, bool can_go_back, bool can_go_forward)>;
  using OnLoadStartEvent = std::function<void()>;
  using OnLoadEndEvent = std::function<void(int http_status_code)>;
  using OnLoadErrorEvent = std::function<void(CefLoadHandler::ErrorCode, const CefString& error_text,
                                              const CefString& failed_url)>;
  using OnAfterCreatedEvent = std::function<void(CefRefPtr<CefBrowser>)>;
  using OnBeforeCloseEvent = std::function<void(CefRefPtr<CefBrowser>)>;
  using OnBeforeBrowseEvent = std::function<bool(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                                 CefRefPtr<CefRequest>, bool is_redirect)>;
  using OnBeforeDownloadEvent =
      std::function<void(CefRefPtr<CefBrowser>, CefRefPtr<CefDownloadItem>,
                         const CefString& suggested_name, CefRefPtr<CefBeforeDownloadCallback>)>;
  using OnDownloadUpdatedEvent = std::function<void(
      CefRefPtr<CefBrowser>, CefRefPtr<CefDownloadItem>, CefRefPtr<CefDownloadItemCallback>)>;
  using OnFileDialogEvent = std::function<bool(
      CefDialogHandler::FileDialogMode, const CefString& title, const CefString& default_file_path,
      const std::vector<CefString>& accept_filters, int selected_accept_filter,
      CefRefPtr<CefFileDialogCallback>)>;
  using OnDevToolAttachedStateChangeEvent = std::function<void(bool shown)>;

  CefControlBase();
  ~CefControlBase() override;

  void LoadUrl(const std::wstring& url);
  void NavigateBack();
  void NavigateForward();
  void ReloadPage();
  void MuteAudio(bool mute);
  CefWindowHandle BrowserWindow();
  // For this control's browser; an existing registration stays.
  bool RegisterNativeFunction(const std::string& function_name, NativeFunction function);

  // Every Attach method moves its function into a single slot and drops the one held before. If
  // two windows attach the same event, only the later one is kept. Attaching an empty
  // std::function empties the slot.
  void AttachBeforeContextMenu(OnBeforeMenuEvent cb) { cb_before_menu_ = std::move(cb); }
  void AttachContextMenuCommand(OnMenuCommandEvent cb) { cb_menu_command_ = std::move(cb); }
  void AttachTitleChange(OnTitleChangeEvent cb) { cb_title_change_ = std::move(cb); }
  void AttachAddressChange(OnUrlChangeEvent cb) { cb_url_change_ = std::move(cb); }
  void AttachMainAddressChange(OnMainUrlChangeEvent cb) { cb_main_url_change_ = std::move(cb); }
  void AttachPopupRequest(OnLinkClickEvent cb) { cb_link_click_ = std::move(cb); }
  void AttachLoadingStateChange(OnLoadingStateChangeEvent cb) {
    cb_loadstate_change_ = std::move(cb);
  }
  void AttachLoadStart(OnLoadStartEvent cb) { cb_load_start_ = std::move(cb); }
  void AttachLoadEnd(OnLoadEndEvent cb) { cb_load_end_ = std::move(cb); }
  void AttachLoadError(OnLoadErrorEvent cb) { cb_load_error_ = std::move(cb); }
  void AttachAfterCreated(OnAfterCreatedEvent cb) { cb_after_created_ = std::move(cb); }
  void AttachBeforeClose(OnBeforeCloseEvent cb) { cb_before_close_ = std::move(cb); }
  void AttachBeforeBrowse(OnBeforeBrowseEvent cb) { cb_before_browse_ = std::move(cb); }
  void AttachBeforeDownload(OnBeforeDownloadEvent cb) { cb_before_download_ = std::move(cb); }
  void AttachDownloadUpdated(OnDownloadUpdatedEvent cb) { cb_download_updated_ = std::move(cb); }
  void AttachFileDialog(OnFileDialogEvent cb) { cb_file_dialog_ = std::move(cb); }
  void AttachDeveloperToolsChange(OnDevToolAttachedStateChangeEvent cb) {
    cb_devtool_visible_change_ = std::move(cb);
  }

  // By default it only forwards to CreateBrowserIfAbsent, which subclasses must supply. Subclasses
  // may also override this method itself.
  virtual void ReCreateBrowser() { CreateBrowserIfAbsent(); }
  // `view`: the control to show them in, for controls that draw the page
  // themselves; windowed controls open a window of their own.
  virtual bool AttachDeveloperTools(ui::Control* view) = 0;
  virtual void DetachDeveloperTools();
  // Reads devtool_attached_ and nothing else, so it reports what was last stored there, not the
  // state of the browser.
  virtual bool IsDeveloperToolsShown() const { return devtool_attached_; }
  virtual void CreateBrowserIfAbsent() = 0;

  // Returns the raw pointer without taking a reference, so the pointer stays valid only while
  // browser_handler_ holds the handler.
  BrowserHandler* handler() const { return browser_handler_.get(); }
  // Returns a reference to the member itself. A caller that needs the bridge beyond this control's
  // life should copy the shared_ptr, which shares ownership.
  const std::shared_ptr<CefJSBridge>& js_bridge() const { return js_bridge_; }

  // HandlerDelegate:
  void RefreshBrowserPosition() override;
  void OnBeforeContextMenu(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                           CefRefPtr<CefContextMenuParams> params,
                           CefRefPtr<CefMenuModel> model) override;
  bool OnContextMenuCommand(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                            CefRefPtr<CefContextMenuParams> params, int command_id,
                            int event_flags) override;
  void OnAddressChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                       const CefString& url) override;
  void OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) override;
  void OnLoadingStateChange(CefRefPtr<CefBrowser>, bool is_loading, bool can_go_back,
                            bool can_go_forward) override;
  void OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>) override;
  void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int http_status_code) override;
  void OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefLoadHandler::ErrorCode code,
                   const CefString& error_text, const CefString& failed_url) override;
  // AttachPopupRequest fills cb_link_click_, whose single url argument has the shape of target_url
  // here.
  bool OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                     const CefString& target_url) override;
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request, bool is_redirect) override;
  void OnBeforeDownload(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> item,
                        const CefString& suggested_name,
                        CefRefPtr<CefBeforeDownloadCallback> callback) override;
  void OnDownloadUpdated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> item,
                         CefRefPtr<CefDownloadItemCallback> callback) override;
  bool OnFileDialog(CefRefPtr<CefBrowser>, CefDialogHandler::FileDialogMode mode,
                    const CefString& title, const CefString& default_file_path,
                    const std::vector<CefString>& accept_filters, int selected_accept_filter,
                    CefRefPtr<CefFileDialogCallback> callback) override;
  // Takes the same arguments, in the same order, as CefJSBridge::RunNativeFunction: the page's
  // function name, its JSON parameters, the page-side callback id and the calling browser.
  void OnCallCppFunction(const CefString& function, const CefString& params, int js_callback_id,
                         CefRefPtr<CefBrowser> browser) override;
  // Its arguments match CefJSBridge::OnScriptFunctionResult: the id that CallScriptFunction handed
  // out, and the page function's JSON result.
  void OnExecuteCppCallback(int cpp_callback_id, const CefString& result) override;

 protected:
  void SetDeveloperToolsShown(bool shown);

  // Reference counted by CEF; handler() hands out the raw pointer it holds.
  CefRefPtr<BrowserHandler> browser_handler_;
  // Shared ownership, so anyone holding a copy from js_bridge() keeps the bridge and its
  // registered functions alive after the control is gone.
  std::shared_ptr<CefJSBridge> js_bridge_;
  CefString url_;
  bool devtool_attached_ = false;

  // One slot per event, empty until something is attached. The Attach methods are the only public
  // writers; subclasses can also set the slots directly, since they are protected.
  OnBeforeMenuEvent cb_before_menu_;
  OnMenuCommandEvent cb_menu_command_;
  OnTitleChangeEvent cb_title_change_;
  OnUrlChangeEvent cb_url_change_;
  OnMainUrlChangeEvent cb_main_url_change_;
  OnLinkClickEvent cb_link_click_;
  OnLoadingStateChangeEvent cb_loadstate_change_;
  OnLoadStartEvent cb_load_start_;
  OnLoadEndEvent cb_load_end_;
  OnLoadErrorEvent cb_load_error_;
  OnAfterCreatedEvent cb_after_created_;
  OnBeforeCloseEvent cb_before_close_;
  OnBeforeBrowseEvent cb_before_browse_;
  OnBeforeDownloadEvent cb_before_download_;
  OnDownloadUpdatedEvent cb_download_updated_;
  OnFileDialogEvent cb_file_dialog_;
  OnDevToolAttachedStateChangeEvent cb_devtool_visible_change_;
  std::atomic<int> js_callback_thread_id_{-1};
};

}  // namespace nim_comp

#endif  // BROWSER_CEF_CONTROL_BASE_H_
