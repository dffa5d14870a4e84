/*
 * Receives CEF client callbacks and relays them to a HandlerDelegate on the UI thread. Render,
 * display and load events go through PostToDelegate, which snapshots the delegate and its weak
 * flag under delegate_mutex_ and posts a slot bound to that flag. Callbacks that must return an
 * answer call the delegate directly through the atomic delegate_ pointer. Browsers are collected
 * in browser_list_ by CreationTask and ClosingTask, which run on the UI thread behind the
 * handler's own weak flag. browser_ is the current browser and is guarded by browser_mutex_. A URL
 * kept before creation is loaded by whichever of OnAfterCreated or CreationTask takes it first.
 */
#include "browser/browser_handler.h"

#include "browser/cef_manager.h"
#include "browser/runtime/cef_app.h"
#include "task_runtime/thread_registry.h"

namespace nim_comp {

namespace {

// Force-closes each browser in its list (CloseBrowser(true)) once it runs on the CEF UI thread.
class CloseAllBrowserTask : public CefTask {
 public:
  explicit CloseAllBrowserTask(std::vector<CefRefPtr<CefBrowser>> browsers)
      : browsers_(std::move(browsers)) {}
  void Execute() override {
    for (auto& b : browsers_)
      b->GetHost()->CloseBrowser(true);
  }

 private:
  std::vector<CefRefPtr<CefBrowser>> browsers_;
};

}  // namespace

BrowserHandler::BrowserHandler() {
  // Made here, on the UI thread, so the runtime thread only ever reads it.
  AcquireWeakFlag();
}

BrowserHandler::~BrowserHandler() = default;

// Deletes the handler when the last reference goes, and returns true only in that case.
bool BrowserHandler::Release() const {
  if (!refs_.Release())
    return false;
  delete this;
  return true;
}

// The flag and the pointer change together under the lock, so PostToDelegate never pairs one
// delegate's pointer with another's flag. A null delegate clears both.
void BrowserHandler::SetDelegate(HandlerDelegate* delegate) {
  std::lock_guard lock(delegate_mutex_);
  delegate_flag_ = delegate ? delegate->AcquireWeakFlag() : std::weak_ptr<nbase::WeakFlag>();
  delegate_ = delegate;
}

// Returns a counted reference taken under the lock, so the caller keeps the browser even if
// browser_ changes afterwards.
CefRefPtr<CefBrowser> BrowserHandler::GetBrowser() {
  std::lock_guard lock(browser_mutex_);
  return browser_;
}

CefRefPtr<CefBrowserHost> BrowserHandler::GetBrowserHost() {
  CefRefPtr<CefBrowser> b = GetBrowser();
  return b ? b->GetHost() : nullptr;
}

// The task runs once, from CreationTask, after the next browser is created. The returned callback
// unregisters it.
UnregisterCallback BrowserHandler::AddAfterCreatedTask(const std::function<void()>& task) {
  return task_list_after_created_.AddCallback(task);
}

void BrowserHandler::CloseAllBrowser() {
  // browser_list_ is copied into the task when it is posted, so later changes to the list do not
  // reach it.
  cef_post_task(TID_UI, new CefRefCounted<CloseAllBrowserTask>(browser_list_));
}

// Takes the snapshot under the lock but posts outside it. With no delegate nothing is posted. The
// slot runs on the UI thread only through the captured flag.
void BrowserHandler::PostToDelegate(std::function<void(HandlerDelegate*)> slot) {
  HandlerDelegate* delegate;
  std::weak_ptr<nbase::WeakFlag> flag;
  {
    std::lock_guard lock(delegate_mutex_);
    delegate = delegate_.load();
    flag = delegate_flag_;
  }
  if (!delegate)
    return;
  nbase::ThreadRegistry::PostTask(
      nbase::kUiThreadId,
      nbase::WeakCallback(flag, [delegate, slot = std::move(slot)] { slot(delegate); }));
}

// CefClient -------------------------------------------------------------------

bool BrowserHandler::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>,
                                              CefProcessId, CefRefPtr<CefProcessMessage> message) {
  CefString name = message->GetName();
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  // Argument 0 records whether focus is on an editable node.
  if (name == L"FocusedNodeChanged") {
    is_focus_oneditable_field_ = args->GetBool(0);
    return true;
  }
  // Forwards string arguments 0 and 1 and int argument 2, in that order, along with the browser.
  if (name == L"CallCppFunction") {
    if (HandlerDelegate* d = delegate_.load())
      d->OnCallCppFunction(args->GetString(0), args->GetString(1), args->GetInt(2), browser);
    return true;
  }
  if (name == L"ExecuteCppCallback") {
    // The int at index 1 is passed first and the string at index 0 second.
    if (HandlerDelegate* d = delegate_.load())
      d->OnExecuteCppCallback(args->GetInt(1), args->GetString(0));
    return false;
  }
  return false;
}

// CefLifeSpanHandler -----------------------------------------------------------

bool BrowserHandler::OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                   const CefString& target_url, const CefString&, bool) {
  // Always returns true, so CEF opens no popup window. A non-empty target loads in the current
  // browser's main frame unless a delegate returns false. With no current browser the popup is
  // only dropped.
  CefRefPtr<CefBrowser> current = GetBrowser();
  if (current && !target_url.empty()) {
    HandlerDelegate* d = delegate_.load();
    if (!d || d->OnBeforePopup(browser, frame, target_url))
      current->GetMainFrame()->LoadURL(target_url);
  }
  return true;
}

void BrowserHandler::KeepUrlForCreation(const CefString& url) {
  std::lock_guard lock(pending_url_mutex_);
  // Kept until a Take; a second Keep before that replaces the first URL.
  pending_url_ = url;
}

CefString BrowserHandler::TakeUrlForCreation() {
  std::lock_guard lock(pending_url_mutex_);
  CefString url;
  // Swapping leaves pending_url_ empty, so each kept URL is loaded at most once.
  url.swap(pending_url_);
  return url;
}

void BrowserHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  // Loads a URL kept before creation at once, then hands the browser to CreationTask on the UI
  // thread. The task is bound to this handler's weak flag.
  const CefString url = TakeUrlForCreation();
  if (!url.empty())
    browser->GetMainFrame()->LoadURL(url);
  nbase::ThreadRegistry::PostTask(
      nbase::kUiThreadId, MakeWeakCallback([this, browser] { CreationTask(browser); }));
}

void BrowserHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  // With its control gone, nothing on the UI thread asks for this browser
  // again, and a task posted there may never run (the program may be
  // ending): the browser is dropped here, which also breaks the references
  // it and this handler hold to each other.
  if (!delegate_.load()) {
    DropClosedBrowser(browser);
    nbase::ThreadRegistry::PostTask(nbase::kUiThreadId,
                                    [] { CefManager::Instance()->DecreaseBrowserCount(); });
    return;
  }
  // If the UI thread cannot take the task, the browser is dropped here so its entries do not
  // linger.
  if (!nbase::ThreadRegistry::PostTask(
          nbase::kUiThreadId, MakeWeakCallback([this, browser] { ClosingTask(browser); })))
    DropClosedBrowser(browser);
}

// Clears browser_ only if it is this browser, and removes every matching entry from browser_list_.
void BrowserHandler::DropClosedBrowser(CefRefPtr<CefBrowser> browser) {
  {
    std::lock_guard lock(browser_mutex_);
    if (browser_ && browser_->IsSame(browser))
      browser_ = nullptr;
  }
  std::erase_if(browser_list_, [&](const CefRefPtr<CefBrowser>& b) { return b->IsSame(browser); });
}

// The new browser becomes current. The previous one is hidden but stays in browser_list_, so
// ClosingTask can bring it back.
void BrowserHandler::CreationTask(CefRefPtr<CefBrowser> browser) {
  browser_list_.push_back(browser);
  CefRefPtr<CefBrowser> previous = GetBrowser();
  if (previous)
    previous->GetHost()->WasHidden(true);
  {
    std::lock_guard lock(browser_mutex_);
    browser_ = browser;
  }
  // Kept after the runtime thread looked, before this thread knew.
  const CefString url = TakeUrlForCreation();
  if (!url.empty())
    browser->GetMainFrame()->LoadURL(url);
  // Pairs with the DecreaseBrowserCount in ClosingTask or in OnBeforeClose.
  CefManager::Instance()->IncreaseBrowserCount();
  if (HandlerDelegate* d = delegate_.load()) {
    d->OnAfterCreated(browser);
    d->RefreshBrowserPosition();
  }
  // TakeAll empties the list, so each after-created task runs once, after the delegate has heard
  // of the browser.
  for (auto& task : task_list_after_created_.TakeAll())
    task();
}

// Counts down first. If the closing browser was current, the last remaining browser in the list
// becomes current, is shown again and reloaded.
void BrowserHandler::ClosingTask(CefRefPtr<CefBrowser> browser) {
  CefManager::Instance()->DecreaseBrowserCount();
  for (auto it = browser_list_.begin(); it != browser_list_.end(); ++it) {
    if (!(*it)->IsSame(browser))
      continue;
    // Read before the erase, while the entry can still be compared. The break after the erase is
    // needed because the erase invalidates it.
    bool was_current = GetBrowser() && GetBrowser()->IsSame(browser);
    browser_list_.erase(it);
    if (was_current) {
      CefRefPtr<CefBrowser> next = browser_list_.empty() ? nullptr : browser_list_.back();
      {
        std::lock_guard lock(browser_mutex_);
        browser_ = next;
      }
      if (next) {
        next->GetHost()->WasHidden(false);
        next->Reload();
      }
    }
    break;
  }
  if (HandlerDelegate* d = delegate_.load())
    d->OnBeforeClose(browser);
}

// CefRenderHandler ---------------------------------------------------------------

void BrowserHandler::OnPaint(CefRefPtr<CefBrowser> browser, PaintElementType type,
                             const std::vector<CefRect>& dirty, const void* buffer, int width,
                             int height) {
  // The pixels are only valid during the call: the posted slot gets a copy.
  auto pixels = std::make_shared<std::vector<uint8_t>>(
      static_cast<const uint8_t*>(buffer),
      static_cast<const uint8_t*>(buffer) + static_cast<size_t>(width) * height * 4);
  // The shared copy stays alive until the posted slot has run. All other arguments are captured by
  // value.
  PostToDelegate([=](HandlerDelegate* d) {
    d->OnPaint(browser, type, dirty, pixels->data(), width, height);
  });
}

void BrowserHandler::OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) {
  PostToDelegate([=](HandlerDelegate* d) { d->OnPopupShow(browser, show); });
}

void BrowserHandler::OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) {
  PostToDelegate([=](HandlerDelegate* d) { d->OnPopupSize(browser, rect); });
}

// CefContextMenuHandler ---------------------------------------------------------------

void BrowserHandler::OnBeforeContextMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                         CefRefPtr<CefContextMenuParams> params,
                                         CefRefPtr<CefMenuModel> model) {
  // A delegate decides the whole menu. Without one, page and frame menus are emptied, so none is
  // shown.
  if (HandlerDelegate* d = delegate_.load()) {
    d->OnBeforeContextMenu(browser, frame, params, model);
    return;
  }
  int page_or_frame = CefContextMenuParams::CM_TYPEFLAG_PAGE | CefContextMenuParams::CM_TYPEFLAG_FRAME;
  if ((params->GetTypeFlags() & page_or_frame) && model->GetCount() > 0)
    model->Clear();
}

bool BrowserHandler::OnContextMenuCommand(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                          CefRefPtr<CefContextMenuParams> params, int command_id,
                                          int event_flags) {
  HandlerDelegate* d = delegate_.load();
  // With no delegate this returns false and leaves the command to CEF.
  return d && d->OnContextMenuCommand(browser, frame, params, command_id, event_flags);
}

// CefDisplayHandler ---------------------------------------------------------------

void BrowserHandler::OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                     const CefString& url) {
  PostToDelegate([=](HandlerDelegate* d) { d->OnAddressChange(browser, frame, url); });
}

void BrowserHandler::OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) {
  PostToDelegate([=](HandlerDelegate* d) { d->OnTitleChange(browser, title); });
}

// CefJSDialogHandler ---------------------------------------------------------------

bool BrowserHandler::OnJSDialog(CefRefPtr<CefBrowser>, const CefString&, CefJSDialogType,
                                const CefString&, const CefString&,
                                CefRefPtr<CefJSDialogCallback>, bool& suppress_message) {
  // Setting suppress_message while returning false makes CEF drop every JavaScript dialog without
  // showing it.
  suppress_message = true;
  return false;
}

// CefLoadHandler ---------------------------------------------------------------

void BrowserHandler::OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool is_loading,
                                          bool can_go_back, bool can_go_forward) {
  PostToDelegate([=](HandlerDelegate* d) {
    d->OnLoadingStateChange(browser, is_loading, can_go_back, can_go_forward);
  });
}

void BrowserHandler::OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) {
  PostToDelegate([=](HandlerDelegate* d) { d->OnLoadStart(browser, frame); });
}

void BrowserHandler::OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                               int http_status_code) {
  PostToDelegate([=](HandlerDelegate* d) { d->OnLoadEnd(browser, frame, http_status_code); });
}

void BrowserHandler::OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                 ErrorCode error_code, const CefString& error_text,
                                 const CefString& failed_url) {
  PostToDelegate([=](HandlerDelegate* d) {
    d->OnLoadError(browser, frame, error_code, error_text, failed_url);
  });
}

// CefRequestHandler ---------------------------------------------------------------

bool BrowserHandler::OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                    CefRefPtr<CefRequest> request, bool, bool is_redirect) {
  HandlerDelegate* d = delegate_.load();
  // Without a delegate this returns false, so navigation proceeds.
  return d && d->OnBeforeBrowse(browser, frame, request, is_redirect);
}

bool BrowserHandler::OnQuotaRequest(CefRefPtr<CefBrowser>, const CefString&, int64_t new_size,
                                    CefRefPtr<CefRequestCallback> callback) {
  // Allows quota requests of up to kMaxQuotaBytes and refuses larger ones. Returning true tells
  // CEF the request was answered.
  callback->Continue(new_size <= kMaxQuotaBytes);
  return true;
}

void BrowserHandler::OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                               CefTerminationStatus status) {
  PostToDelegate([=](HandlerDelegate* d) { d->OnRenderProcessTerminated(browser, status); });
}

// CefDownloadHandler ---------------------------------------------------------------

void BrowserHandler::OnBeforeDownload(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> item,
                                      const CefString& suggested_name,
                                      CefRefPtr<CefBeforeDownloadCallback> callback) {
  if (HandlerDelegate* d = delegate_.load())
    d->OnBeforeDownload(browser, item, suggested_name, callback);
}

void BrowserHandler::OnDownloadUpdated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> item,
                                       CefRefPtr<CefDownloadItemCallback> callback) {
  if (HandlerDelegate* d = delegate_.load())
    d->OnDownloadUpdated(browser, item, callback);
}

// CefDialogHandler ---------------------------------------------------------------

bool BrowserHandler::OnFileDialog(CefRefPtr<CefBrowser> browser, FileDialogMode mode,
                                  const CefString& title, const CefString& default_file_path,
                                  const std::vector<CefString>& accept_filters,
                                  int selected_accept_filter,
                                  CefRefPtr<CefFileDialogCallback> callback) {
  HandlerDelegate* d = delegate_.load();
  // With no delegate this returns false, leaving the dialog to CEF.
  return d && d->OnFileDialog(browser, mode, title, default_file_path, accept_filters,
                              selected_accept_filter, callback);
}

}  // namespace nim_comp
