/*
 * Forwards the control's commands (load, back, forward, reload, mute, devtools, native functions)
 * to the current browser of its BrowserHandler, and passes the handler's delegate slots on to
 * optional callbacks set on the control. Each command does nothing, or returns 0 or false, when
 * there is no handler or no browser yet. An unset callback gives no action, or false where a slot
 * must answer. Script results from the JS bridge go back to the thread that made the most recent
 * native-function call.
 */
#include "browser/cef_control_base.h"

#include "task_runtime/thread_registry.h"

namespace nim_comp {

namespace {

CefString WithoutFragment(const CefString& url) { return url.substr(0, url.find(L'#')); }

}  // namespace

CefControlBase::CefControlBase() = default;
CefControlBase::~CefControlBase() = default;

// With a browser, the URL loads in its main frame at once; without one it is kept for creation,
// where the last URL kept wins. With no handler at all the URL is dropped.
void CefControlBase::LoadUrl(const std::wstring& url) {
  if (CefRefPtr<CefBrowser> browser = browser_handler_ ? browser_handler_->GetBrowser() : nullptr) {
    if (CefRefPtr<CefFrame> frame = browser->GetMainFrame())
      frame->LoadURL(url);
    return;
  }
  if (browser_handler_)
    browser_handler_->KeepUrlForCreation(url);
}

void CefControlBase::NavigateBack() {
  if (auto browser = browser_handler_ ? browser_handler_->GetBrowser() : nullptr)
    browser->GoBack();
}

void CefControlBase::NavigateForward() {
  if (auto browser = browser_handler_ ? browser_handler_->GetBrowser() : nullptr)
    browser->GoForward();
}

void CefControlBase::ReloadPage() {
  if (auto browser = browser_handler_ ? browser_handler_->GetBrowser() : nullptr)
    browser->Reload();
}

void CefControlBase::MuteAudio(bool mute) {
  if (auto host = browser_handler_ ? browser_handler_->GetBrowserHost() : nullptr)
    host->SetAudioMuted(mute);
}

CefWindowHandle CefControlBase::BrowserWindow() {
  auto host = browser_handler_ ? browser_handler_->GetBrowserHost() : nullptr;
  return host ? host->GetWindowHandle() : 0;
}

bool CefControlBase::RegisterNativeFunction(const std::string& function_name,
                                            NativeFunction function) {
  // Registration needs both an existing browser and a bridge; otherwise it reports false without
  // registering anything.
  auto browser = browser_handler_ ? browser_handler_->GetBrowser() : nullptr;
  if (!browser || !js_bridge_)
    return false;
  return js_bridge_->RegisterNativeFunction(function_name, std::move(function), browser, false);
}

void CefControlBase::DetachDeveloperTools() {
  auto host = browser_handler_ ? browser_handler_->GetBrowserHost() : nullptr;
  // Acts only while devtools are attached and a host exists; SetDeveloperToolsShown then reports
  // false to the visibility listener.
  if (!devtool_attached_ || !host)
    return;
  host->CloseDevTools();
  SetDeveloperToolsShown(false);
}

void CefControlBase::SetDeveloperToolsShown(bool shown) {
  devtool_attached_ = shown;
  if (cb_devtool_visible_change_)
    cb_devtool_visible_change_(shown);
}

// Applies the current position again, so that SetPos runs once more with it.
void CefControlBase::RefreshBrowserPosition() { SetPos(GetPos()); }

void CefControlBase::OnBeforeContextMenu(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                         CefRefPtr<CefContextMenuParams> params,
                                         CefRefPtr<CefMenuModel> model) {
  if (cb_before_menu_)
    cb_before_menu_(params, model);
}

bool CefControlBase::OnContextMenuCommand(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                          CefRefPtr<CefContextMenuParams> params, int command_id,
                                          int event_flags) {
  return cb_menu_command_ ? cb_menu_command_(params, command_id, event_flags) : false;
}

void CefControlBase::OnAddressChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                                     const CefString& url) {
  // Every frame's address change reaches cb_url_change_; only the main frame goes on to update
  // url_.
  if (cb_url_change_)
    cb_url_change_(url);
  if (!frame || !frame->IsMain())
    return;
  CefString old_url = url_;
  // url_ is read back from the frame, not taken from the url argument.
  url_ = frame->GetURL();
  if (cb_main_url_change_ && WithoutFragment(old_url) != WithoutFragment(url_))
    cb_main_url_change_(old_url, url_);
}

void CefControlBase::OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) {
  if (cb_title_change_)
    cb_title_change_(title);
}

void CefControlBase::OnLoadingStateChange(CefRefPtr<CefBrowser>, bool is_loading,
                                          bool can_go_back, bool can_go_forward) {
  if (cb_loadstate_change_)
    cb_loadstate_change_(is_loading, can_go_back, can_go_forward);
}

void CefControlBase::OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>) {
  if (cb_load_start_)
    cb_load_start_();
}

void CefControlBase::OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int http_status_code) {
  if (cb_load_end_)
    cb_load_end_(http_status_code);
}

void CefControlBase::OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                 CefLoadHandler::ErrorCode code, const CefString& error_text,
                                 const CefString& failed_url) {
  if (cb_load_error_)
    cb_load_error_(code, error_text, failed_url);
}

// True asks the handler to load target_url in this browser; with no callback set, nothing is
// loaded.
bool CefControlBase::OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                   const CefString& target_url) {
  return cb_link_click_ ? cb_link_click_(target_url) : false;
}

void CefControlBase::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  if (cb_after_created_)
    cb_after_created_(browser);
}

void CefControlBase::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  if (cb_before_close_)
    cb_before_close_(browser);
}

// True from the callback cancels the navigation; with no callback set, it goes ahead.
bool CefControlBase::OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                    CefRefPtr<CefRequest> request, bool is_redirect) {
  return cb_before_browse_ ? cb_before_browse_(browser, frame, request, is_redirect) : false;
}

void CefControlBase::OnBeforeDownload(CefRefPtr<CefBrowser> browser,
                                      CefRefPtr<CefDownloadItem> item,
                                      const CefString& suggested_name,
                                      CefRefPtr<CefBeforeDownloadCallback> callback) {
  if (cb_before_download_)
    cb_before_download_(browser, item, suggested_name, callback);
}

void CefControlBase::OnDownloadUpdated(CefRefPtr<CefBrowser> browser,
                                       CefRefPtr<CefDownloadItem> item,
                                       CefRefPtr<CefDownloadItemCallback> callback) {
  if (cb_download_updated_)
    cb_download_updated_(browser, item, callback);
}

bool CefControlBase::OnFileDialog(CefRefPtr<CefBrowser>, CefDialogHandler::FileDialogMode mode,
                                  const CefString& title, const CefString& default_file_path,
                                  const std::vector<CefString>& accept_filters,
                                  int selected_accept_filter,
                                  CefRefPtr<CefFileDialogCallback> callback) {
  return cb_file_dialog_ ? cb_file_dialog_(mode, title, default_file_path, accept_filters,
                                           selected_accept_filter, callback)
                         : false;
}

void CefControlBase::OnCallCppFunction(const CefString& function, const CefString& params,
                                       int js_callback_id, CefRefPtr<CefBrowser> browser) {
  // Recorded before the bridge runs, so results of script calls made during this function can be
  // posted back to this same thread.
  js_callback_thread_id_ = nbase::ThreadRegistry::CurrentManagedId();
  if (js_bridge_)
    js_bridge_->RunNativeFunction(function, params, js_callback_id, browser);
}

void CefControlBase::OnExecuteCppCallback(int cpp_callback_id, const CefString& result) {
  // A local copy keeps the bridge alive for this call even if js_bridge_ is reset meanwhile.
  std::shared_ptr<CefJSBridge> bridge = js_bridge_;
  if (!bridge)
    return;
  int thread = js_callback_thread_id_;
  // When the stored id is -1, the result goes to the bridge directly on the calling thread.
  if (thread == -1) {
    bridge->OnScriptFunctionResult(cpp_callback_id, result);
    return;
  }
  // The bridge is captured by value, so the posted task keeps it alive until it has run.
  nbase::ThreadRegistry::PostTask(thread, [bridge, cpp_callback_id, result] {
    bridge->OnScriptFunctionResult(cpp_callback_id, result);
  });
}

}  // namespace nim_comp
