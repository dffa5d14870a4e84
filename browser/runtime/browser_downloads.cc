// Downloads: the handler chooses where a download goes; without an absolute
// path from it the download is refused rather than saved somewhere silently.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "browser/runtime/browser_impl.h"
#include "browser/runtime/cef_app.h"
#include "browser/runtime/runtime_internal.h"
#include "browser/runtime/runtime_strings.h"

namespace cef_runtime {
namespace {

// Holds a reference on the download. The complete and canceled flags are set by this file's signal
// handlers, not read from the engine.
class DownloadItem : public CefDownloadItem {
 public:
  explicit DownloadItem(WebKitDownload* d) : download_(WEBKIT_DOWNLOAD(g_object_ref(d))) {}
  ~DownloadItem() override { g_object_unref(download_); }
  CefString GetURL() override {
    WebKitURIRequest* r = webkit_download_get_request(download_);
    return FromUtf8(r ? webkit_uri_request_get_uri(r) : "");
  }
  CefString GetSuggestedFileName() override {
    WebKitURIResponse* r = webkit_download_get_response(download_);
    return FromUtf8(r ? webkit_uri_response_get_suggested_filename(r) : "");
  }
  int64_t GetReceivedBytes() override {
    return static_cast<int64_t>(webkit_download_get_received_data_length(download_));
  }
  int64_t GetTotalBytes() override {
    WebKitURIResponse* r = webkit_download_get_response(download_);
    // 0 until a response exists.
    return r ? static_cast<int64_t>(webkit_uri_response_get_content_length(r)) : 0;
  }
  bool IsComplete() override { return complete; }
  bool IsCanceled() override { return canceled; }
  CefString GetFullPath() override {
    const char* dest = webkit_download_get_destination(download_);
    // Converts the destination URI to a file path; the result is empty when no destination is set
    // or the URI cannot be converted.
    gchar* path = dest ? g_filename_from_uri(dest, nullptr, nullptr) : nullptr;
    CefString r = FromUtf8(path ? path : "");
    g_free(path);
    return r;
  }
  WebKitDownload* download() const { return download_; }
  bool complete = false;
  bool canceled = false;

 private:
  WebKitDownload* download_;
};

class BeforeDownload : public CefBeforeDownloadCallback {
 public:
  // Records the path at once, so the handler must call this during OnBeforeDownload;
  // DecideDestination reads it right after that call returns. The bool is ignored.
  void Continue(const CefString& path, bool) override { chosen = ToUtf8(path); }
  std::string chosen;
};

class DownloadControl : public CefDownloadItemCallback {
 public:
  explicit DownloadControl(WebKitDownload* d) : download_(WEBKIT_DOWNLOAD(g_object_ref(d))) {}
  ~DownloadControl() override { g_object_unref(download_); }
  void Cancel() override {
    // Takes a reference for the posted task, so the download outlives this control even if the
    // control is released first.
    WebKitDownload* d = WEBKIT_DOWNLOAD(g_object_ref(download_));
    PostToRuntime([d] {
      webkit_download_cancel(d);
      g_object_unref(d);
    });
  }

 private:
  WebKitDownload* download_;
};

// Shared by all four signal handlers of one download. Its browser reference keeps the browser
// alive for as long as the state exists.
struct DownloadState {
  CefRefPtr<BrowserImpl> browser;
  CefRefPtr<DownloadItem> item;
};

void ReportDownload(DownloadState* state) {
  auto handler = state->browser->client()->GetDownloadHandler();
  if (handler)
    handler->OnDownloadUpdated(state->browser.get(), state->item.get(),
                               new CefRefCounted<DownloadControl>(state->item->download()));
}

gboolean DecideDestination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* state = static_cast<DownloadState*>(data);
  auto handler = state->browser->client()->GetDownloadHandler();
  CefRefPtr<BeforeDownload> callback = new CefRefCounted<BeforeDownload>();
  if (handler)
    handler->OnBeforeDownload(state->browser.get(), state->item.get(), FromUtf8(suggested),
                              callback);
  // No answer, or no handler: the download is refused.
  gchar* uri = callback->chosen.empty() || callback->chosen[0] != '/'
                   ? nullptr
                   : g_filename_to_uri(callback->chosen.c_str(), nullptr, nullptr);
  // A path that cannot be turned into a URI is also cancelled.
  if (!uri) {
    state->item->canceled = true;
    webkit_download_cancel(download);
    // TRUE on both paths tells the engine the destination has been decided here, so it never
    // chooses one itself.
    return TRUE;
  }
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void DownloadProgress(WebKitDownload*, guint64, gpointer data) {
  ReportDownload(static_cast<DownloadState*>(data));
}
void DownloadFinished(WebKitDownload*, gpointer data) {
  auto* state = static_cast<DownloadState*>(data);
  // The engine emits "finished" after "failed" too, so a failed download is reported here as
  // canceled and not complete.
  if (!state->item->canceled)
    state->item->complete = true;
  ReportDownload(state);
}
void DownloadFailed(WebKitDownload*, GError*, gpointer data) {
  // No report is made here; the following "finished" signal sends it.
  static_cast<DownloadState*>(data)->item->canceled = true;
}
void FreeDownloadState(gpointer data, GClosure*) { delete static_cast<DownloadState*>(data); }

}  // namespace

void BrowserImpl::OnDownload(void* d) {
  auto* download = static_cast<WebKitDownload*>(d);
  // Downloads started by other views are ignored.
  if (webkit_download_get_web_view(download) != view_)
    return;
  auto* state = new DownloadState{this, new CefRefCounted<DownloadItem>(download)};
  g_signal_connect(download, "decide-destination", G_CALLBACK(DecideDestination), state);
  g_signal_connect(download, "received-data", G_CALLBACK(DownloadProgress), state);
  g_signal_connect(download, "failed", G_CALLBACK(DownloadFailed), state);
  // The state is freed only through this connection's destroy notify, which runs when the
  // connection is dropped, at the latest when the download is finalized.
  g_signal_connect_data(download, "finished", G_CALLBACK(DownloadFinished), state,
                        FreeDownloadState, GConnectFlags(0));
}

}  // namespace cef_runtime
