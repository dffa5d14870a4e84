// What the runtime layer asks of a browser's client. Every handler method is
// called on the runtime's UI thread; the defaults are the engine's own
// behaviour.
#ifndef BROWSER_RUNTIME_CEF_CLIENT_H_
#define BROWSER_RUNTIME_CEF_CLIENT_H_

#include <vector>

#include "browser/runtime/cef_browser.h"

class CefCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Continue() = 0;
  virtual void Cancel() = 0;
};

class CefLifeSpanHandler : public virtual CefBaseRefCounted {
 public:
  // True: no new window (the layer never opens one anyway).
  virtual bool OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                             const CefString& /*target_url*/,
                             const CefString& /*target_frame_name*/, bool /*user_gesture*/) {
    return false;
  }
  // Runtime thread, as a browser's page is made and before its window is
  // shown: a page to load at once, before the window costs the engine its
  // time; empty for none. OnAfterCreated follows.
  virtual CefString TakeUrlForCreation() { return {}; }
  virtual void OnAfterCreated(CefRefPtr<CefBrowser>) {}
  virtual bool DoClose(CefRefPtr<CefBrowser>) { return false; }
  virtual void OnBeforeClose(CefRefPtr<CefBrowser>) {}
};

class CefRenderHandler : public virtual CefBaseRefCounted {
 public:
  enum PaintElementType { PET_VIEW = 0, PET_POPUP };
  virtual bool GetViewRect(CefRefPtr<CefBrowser>, CefRect&) { return false; }
  virtual void OnPaint(CefRefPtr<CefBrowser>, PaintElementType, const std::vector<CefRect>&,
                       const void*, int, int) {}
  virtual void OnPopupShow(CefRefPtr<CefBrowser>, bool) {}
  virtual void OnPopupSize(CefRefPtr<CefBrowser>, const CefRect&) {}
};

class CefContextMenuHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnBeforeContextMenu(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                   CefRefPtr<CefContextMenuParams>, CefRefPtr<CefMenuModel>) {}
  virtual bool RunContextMenu(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                              CefRefPtr<CefContextMenuParams>, CefRefPtr<CefMenuModel>) {
    return false;
  }
  virtual bool OnContextMenuCommand(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                    CefRefPtr<CefContextMenuParams>, int /*command_id*/,
                                    int /*event_flags*/) {
    return false;
  }
  virtual void OnContextMenuDismissed(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>) {}
};

class CefDisplayHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnAddressChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString&) {}
  virtual void OnTitleChange(CefRefPtr<CefBrowser>, const CefString&) {}
  virtual void OnLoadingProgressChange(CefRefPtr<CefBrowser>, double) {}
  virtual bool OnTooltip(CefRefPtr<CefBrowser>, CefString&) { return false; }
  // True: the message is not logged.
  virtual bool OnConsoleMessage(CefRefPtr<CefBrowser>, const CefString& /*message*/,
                                const CefString& /*source*/, int /*line*/) {
    return false;
  }
};

class CefDragHandler : public virtual CefBaseRefCounted {
 public:
  // True cancels the drag.
  virtual bool OnDragEnter(CefRefPtr<CefBrowser>) { return false; }
};

enum CefJSDialogType { JSDIALOGTYPE_ALERT = 0, JSDIALOGTYPE_CONFIRM, JSDIALOGTYPE_PROMPT };

class CefJSDialogCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Continue(bool success, const CefString& user_input) = 0;
};

class CefJSDialogHandler : public virtual CefBaseRefCounted {
 public:
  // `suppress_message` true: the dialog is answered "cancel" at once and
  // the script goes on. Returning true keeps it open until `callback` runs.
  virtual bool OnJSDialog(CefRefPtr<CefBrowser>, const CefString& /*origin_url*/,
                          CefJSDialogType, const CefString& /*message*/,
                          const CefString& /*default_prompt*/, CefRefPtr<CefJSDialogCallback>,
                          bool& /*suppress_message*/) {
    return false;
  }
  virtual bool OnBeforeUnloadDialog(CefRefPtr<CefBrowser>, const CefString&, bool,
                                    CefRefPtr<CefJSDialogCallback>) {
    return false;
  }
  virtual void OnResetDialogState(CefRefPtr<CefBrowser>) {}
  virtual void OnDialogClosed(CefRefPtr<CefBrowser>) {}
};

class CefKeyboardHandler : public virtual CefBaseRefCounted {};

class CefLoadHandler : public virtual CefBaseRefCounted {
 public:
  enum ErrorCode { ERR_NONE = 0, ERR_FAILED = -2, ERR_ABORTED = -3, ERR_CONNECTION_REFUSED = -102 };
  virtual void OnLoadingStateChange(CefRefPtr<CefBrowser>, bool /*is_loading*/,
                                    bool /*can_go_back*/, bool /*can_go_forward*/) {}
  virtual void OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>) {}
  virtual void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int /*http_status*/) {}
  virtual void OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, ErrorCode,
                           const CefString& /*error_text*/, const CefString& /*failed_url*/) {}
};

class CefRequestCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Continue(bool allow) = 0;
  virtual void Cancel() = 0;
};

enum CefTerminationStatus {
  TS_ABNORMAL_TERMINATION = 0,
  TS_PROCESS_WAS_KILLED,
  TS_PROCESS_CRASHED,
  TS_PROCESS_OOM,
};

class CefRequestHandler : public virtual CefBaseRefCounted {
 public:
  // True cancels the navigation, before any request is sent.
  virtual bool OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest>,
                              bool /*user_gesture*/, bool /*is_redirect*/) {
    return false;
  }
  // True: `callback` answers (now or later); false refuses.
  virtual bool OnQuotaRequest(CefRefPtr<CefBrowser>, const CefString& /*origin_url*/,
                              int64_t /*new_size*/, CefRefPtr<CefRequestCallback>) {
    return false;
  }
  virtual void OnRenderProcessTerminated(CefRefPtr<CefBrowser>, CefTerminationStatus) {}
};

class CefDownloadItem : public virtual CefBaseRefCounted {
 public:
  virtual CefString GetURL() = 0;
  virtual CefString GetSuggestedFileName() = 0;
  virtual int64_t GetReceivedBytes() = 0;
  virtual int64_t GetTotalBytes() = 0;
  virtual bool IsComplete() = 0;
  virtual bool IsCanceled() = 0;
  virtual CefString GetFullPath() = 0;
};

class CefBeforeDownloadCallback : public virtual CefBaseRefCounted {
 public:
  // An empty path refuses the download.
  virtual void Continue(const CefString& download_path, bool show_dialog) = 0;
};

class CefDownloadItemCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Cancel() = 0;
};

class CefDownloadHandler : public virtual CefBaseRefCounted {
 public:
  // Without a Continue the download is refused.
  virtual void OnBeforeDownload(CefRefPtr<CefBrowser>, CefRefPtr<CefDownloadItem>,
                                const CefString& /*suggested_name*/,
                                CefRefPtr<CefBeforeDownloadCallback>) {}
  virtual void OnDownloadUpdated(CefRefPtr<CefBrowser>, CefRefPtr<CefDownloadItem>,
                                 CefRefPtr<CefDownloadItemCallback>) {}
};

class CefFileDialogCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Continue(int selected_accept_filter, const std::vector<CefString>& file_paths) = 0;
  virtual void Cancel() = 0;
};

class CefDialogHandler : public virtual CefBaseRefCounted {
 public:
  enum FileDialogMode { FILE_DIALOG_OPEN = 0, FILE_DIALOG_OPEN_MULTIPLE };
  // True: `callback` answers; false: the engine's own dialog.
  virtual bool OnFileDialog(CefRefPtr<CefBrowser>, FileDialogMode, const CefString& /*title*/,
                            const CefString& /*default_path*/,
                            const std::vector<CefString>& /*accept_filters*/,
                            int /*selected_accept_filter*/, CefRefPtr<CefFileDialogCallback>) {
    return false;
  }
};

class CefClient : public virtual CefBaseRefCounted {
 public:
  virtual CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() { return nullptr; }
  virtual CefRefPtr<CefDialogHandler> GetDialogHandler() { return nullptr; }
  virtual CefRefPtr<CefDisplayHandler> GetDisplayHandler() { return nullptr; }
  virtual CefRefPtr<CefDownloadHandler> GetDownloadHandler() { return nullptr; }
  virtual CefRefPtr<CefDragHandler> GetDragHandler() { return nullptr; }
  virtual CefRefPtr<CefJSDialogHandler> GetJSDialogHandler() { return nullptr; }
  virtual CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() { return nullptr; }
  virtual CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() { return nullptr; }
  virtual CefRefPtr<CefLoadHandler> GetLoadHandler() { return nullptr; }
  virtual CefRefPtr<CefRenderHandler> GetRenderHandler() { return nullptr; }
  virtual CefRefPtr<CefRequestHandler> GetRequestHandler() { return nullptr; }
  // A message from the page's process; true when handled.
  virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefProcessId,
                                        CefRefPtr<CefProcessMessage>) {
    return false;
  }
};

#endif  // BROWSER_RUNTIME_CEF_CLIENT_H_
