/*
 * Embeds a WebKitGTK view in a GtkPlug on a host X11 window and presents it through the client's
 * browser, host and frame interfaces. Calls from other threads are posted to the runtime thread
 * with PostToRuntime, and each task holds a browser reference until it runs. The view's GObject
 * signals come back through static trampolines to BrowserImpl's On* methods, which turn them into
 * calls on the client's handlers. The Browsers registry keeps each open browser alive; Destroy or
 * OnPlugDestroyed removes it after setting closed_, disconnecting every handler that carries
 * `this`, and telling the life-span handler. Messages to the page go through a PageRoute, which
 * uses either a socket line the page asked for or the engine's user messages. While no browser
 * exists a spare view can be made ahead, and Create takes it before building a new one.
 */
#include "browser/runtime/browser_impl.h"

#include <gio/gunixfdlist.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "browser/runtime/cef_app.h"
#include "browser/runtime/message_codec.h"
#include "browser/runtime/message_line.h"
#include "browser/runtime/runtime_internal.h"
#include "browser/runtime/runtime_strings.h"

namespace cef_runtime {
namespace {

// Allocated once and never deleted, so no destructor runs for it at exit. Entries are strong
// references, so a listed browser stays alive until it is erased.
std::map<int, CefRefPtr<BrowserImpl>>& Browsers() {
  static auto* browsers = new std::map<int, CefRefPtr<BrowserImpl>>();
  return *browsers;
}

// Made while the runtime waits for its first browser: the first view loads
// the toolkit's theme and sets up the engine's pages, work the first page
// would otherwise wait for.
WebKitWebView*& SpareView() {
  static WebKitWebView* view = nullptr;
  return view;
}

// A floating reference, as the toolkit's constructors give.
WebKitWebView* NewView() {
  // The nullptr ends the variadic property list. Both properties are switched on for every view.
  WebKitSettings* settings = webkit_settings_new_with_settings(
      "javascript-can-open-windows-automatically", TRUE, "enable-developer-extras", TRUE,
      nullptr);
  CefRefPtr<CefCommandLine> line = CefCommandLine::GetGlobalCommandLine();
  // The switch only overrides the engine's default when it is present: any value except "0" turns
  // WebGL on, and "0" turns it off.
  if (line->HasSwitch(L"enable-webgl"))
    webkit_settings_set_enable_webgl(settings, line->GetSwitchValue(L"enable-webgl") != L"0");
  // A game's music starts with its page, as it did in the runtime games were
  // made for; the window mutes it whenever it is not the active one.
  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  // Context, settings and policies are passed as properties at construction, and the view keeps
  // what it uses. That is why the local references to settings and policies are dropped right
  // after.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                            RuntimeWebContext(), "settings", settings,
                                            "website-policies", policies, nullptr));
  g_object_unref(policies);
  g_object_unref(settings);
  return view;
}

// The first call returns 1 and each later call returns one more, so ids are not reused within a
// process.
int NextBrowserId() {
  static int next = 0;
  return ++next;
}

// Trampolines: `self` is the browser, alive until Destroy disconnects them.
void LoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  static_cast<BrowserImpl*>(self)->OnLoadChanged(event);
}
// The engine may pass no error; the browser then sees code 0 and an empty message.
gboolean LoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self) {
  return static_cast<BrowserImpl*>(self)->OnLoadFailed(uri, error ? error->code : 0,
                                                       error ? error->message : "");
}
gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType t,
                      gpointer self) {
  return static_cast<BrowserImpl*>(self)->OnDecidePolicy(d, t);
}
// Returning null tells the engine that no view was made for the popup. The client still hears of
// it through OnPopup.
GtkWidget* CreateView(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
  static_cast<BrowserImpl*>(self)->OnPopup(action);
  return nullptr;  // Never a window of its own.
}
void PlugDestroyed(GtkWidget*, gpointer self) {
  static_cast<BrowserImpl*>(self)->OnPlugDestroyed();
}
// This is the idle callback queued by OnUriChanged. Release balances the AddRef made there, and
// G_SOURCE_REMOVE makes each queued check run only once.
gboolean CheckAddress(gpointer self) {
  static_cast<BrowserImpl*>(self)->ReportAddress();
  static_cast<BrowserImpl*>(self)->Release();
  return G_SOURCE_REMOVE;
}
void MutedChanged(GObject*, GParamSpec*, gpointer self) {
  static_cast<BrowserImpl*>(self)->OnMutedChanged();
}

void UriChanged(GObject*, GParamSpec*, gpointer self) {
  static_cast<BrowserImpl*>(self)->OnUriChanged();
}
void TitleChanged(GObject*, GParamSpec*, gpointer self) {
  static_cast<BrowserImpl*>(self)->OnTitleChanged();
}
gboolean ScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
  return static_cast<BrowserImpl*>(self)->OnScriptDialog(dialog);
}
gboolean ContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                     gpointer self) {
  return static_cast<BrowserImpl*>(self)->OnContextMenu(menu, hit);
}
gboolean FileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer self) {
  return static_cast<BrowserImpl*>(self)->OnFileChooser(request);
}
void ProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
  static_cast<BrowserImpl*>(self)->OnProcessTerminated(reason);
}
gboolean UserMessage(WebKitWebView*, WebKitUserMessage* message, gpointer self) {
  return static_cast<BrowserImpl*>(self)->OnUserMessage(message);
}
void DownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  static_cast<BrowserImpl*>(self)->OnDownload(download);
}
void CloseRequested(WebKitWebView*, gpointer self) {
  static_cast<BrowserImpl*>(self)->OnCloseRequest();
}

// Carries only the URL and the method, which is all OnBeforeBrowse is given here.
class Request : public CefRequest {
 public:
  Request(std::string url, std::string method) : url_(std::move(url)), method_(std::move(method)) {}
  CefString GetURL() override { return FromUtf8(url_); }
  CefString GetMethod() override { return FromUtf8(method_); }

 private:
  std::string url_, method_;
};

}  // namespace

// Frames --------------------------------------------------------------------

FrameImpl::FrameImpl(BrowserImpl* browser, bool main, int64_t id, std::string url)
    : browser_(browser),
      main_(main),
      id_(id),
      url_(std::move(url)),
      document_(browser->route_->document()) {}

// A frame object kept after its browser closed reports itself invalid.
bool FrameImpl::IsValid() { return browser_ && !browser_->closed_; }

// A sub-frame keeps the URL it was made with. The main frame reads the browser's last reported
// address under the mutex, because frames may be asked from any thread.
CefString FrameImpl::GetURL() {
  if (!main_)
    return FromUtf8(url_);
  std::lock_guard lock(browser_->url_mutex_);
  return FromUtf8(browser_->url_);
}

CefRefPtr<CefBrowser> FrameImpl::GetBrowser() { return browser_.get(); }

// Only the main frame can load. The load runs later on the runtime thread and is dropped if the
// view is gone by then.
void FrameImpl::LoadURL(const CefString& url) {
  if (!main_)
    return;
  CefRefPtr<BrowserImpl> b = browser_;
  PostToRuntime([b, u = ToUtf8(url)] {
    if (b->view())
      webkit_web_view_load_uri(b->view(), u.c_str());
  });
}

// An empty script URL is passed as null, and the start line is ignored. No result callback is
// given, so the script's value is discarded.
void FrameImpl::ExecuteJavaScript(const CefString& code, const CefString& script_url, int) {
  CefRefPtr<BrowserImpl> b = browser_;
  PostToRuntime([b, c = ToUtf8(code), u = ToUtf8(script_url)] {
    if (b->view())
      webkit_web_view_evaluate_javascript(b->view(), c.c_str(), -1, nullptr,
                                          u.empty() ? nullptr : u.c_str(), nullptr, nullptr,
                                          nullptr);
  });
}

void FrameImpl::SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) {
  // Only messages to the renderer are sent; a null message is dropped.
  if (target != PID_RENDERER || !message)
    return;
  // Encoded here: the sender may change the message once this returns, and
  // the encoding is what a copy would cost anyway. Sent only to the document
  // this frame object was made for: an answer for a document that is gone
  // must not reach the next one, whose callbacks may have the same numbers.
  std::shared_ptr<GVariant> params(
      g_variant_ref_sink(EncodeArguments(main_ ? 0 : id_, *message->GetArgumentList())),
      g_variant_unref);
  // The route is told whether the caller is already on the runtime thread.
  browser_->route_->Send(cef_currently_on(TID_UI), document_, ToUtf8(message->GetName()),
                         std::move(params));
}

// Messages to the page ----------------------------------------------------------

void BrowserImpl::SendThroughEngine(const std::string& name, GVariant* params) {
  // After close view_ is null, so messages are dropped.
  if (!view_)
    return;
  // No reply callback is given: these messages expect no answer.
  WebKitUserMessage* m = webkit_user_message_new(name.c_str(), params);
  webkit_web_view_send_message_to_page(view_, m, nullptr, nullptr, nullptr);
}

// The page asks for its line: one end of a new socket pair stays here, the
// other goes back in the reply, through the engine, to that page alone.
void BrowserImpl::OpenLine(void* r) {
  auto* request = static_cast<WebKitUserMessage*>(r);
  int fds[2];
  // SOCK_CLOEXEC keeps both ends out of any process this one starts.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    Log("browser " + std::to_string(id_) + ": no line to the page: " + std::strerror(errno));
    return;  // Unanswered, the page goes on with the engine's path alone.
  }
  // The route sends through this end from now on; fds[0] belongs to the MessageLine.
  route_->SetLine(std::make_shared<MessageLine>(fds[0], nullptr));
  GUnixFDList* list = g_unix_fd_list_new_from_array(&fds[1], 1);  // Takes fds[1].
  webkit_user_message_send_reply(
      request, webkit_user_message_new_with_fd_list(kLineRequestMessage, nullptr, list));
  // The reply holds the list it needs, so the local reference is dropped.
  g_object_unref(list);
}

// Browsers --------------------------------------------------------------------

BrowserImpl::BrowserImpl(int id, CefRefPtr<CefClient> client)
    : id_(id),
      client_(client),
      route_(std::make_shared<PageRoute>(
          [this](std::function<void()> task) {
            // Each task posted for the route holds a reference, so the browser outlives the task
            // even if it closes in the meantime.
            return PostToRuntime([keep = CefRefPtr<BrowserImpl>(this), task = std::move(task)] {
              task();
            });
          },
          [this](const std::string& name, GVariant* params) { SendThroughEngine(name, params); })) {}

bool BrowserImpl::line_open() { return route_->line_open(); }

bool BrowserImpl::Create(const CefWindowInfo& info, const std::string& url) {
  // std::exchange leaves no spare behind, so each spare view is used by one browser only.
  view_ = std::exchange(SpareView(), nullptr);
  if (view_)
    g_object_force_floating(G_OBJECT(view_));  // The window takes it as it takes a new one.
  else
    view_ = NewView();
  // Every handler gets `this` as its data, so Destroy can remove them all with disconnect_by_data.
  g_signal_connect(view_, "load-changed", G_CALLBACK(LoadChanged), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(LoadFailed), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(DecidePolicy), this);
  g_signal_connect(view_, "create", G_CALLBACK(CreateView), this);
  g_signal_connect(view_, "notify::uri", G_CALLBACK(UriChanged), this);
  g_signal_connect(view_, "notify::is-muted", G_CALLBACK(MutedChanged), this);
  g_signal_connect(view_, "notify::title", G_CALLBACK(TitleChanged), this);
  g_signal_connect(view_, "script-dialog", G_CALLBACK(ScriptDialog), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(ContextMenu), this);
  g_signal_connect(view_, "run-file-chooser", G_CALLBACK(FileChooser), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(ProcessTerminated), this);
  g_signal_connect(view_, "user-message-received", G_CALLBACK(UserMessage), this);
  g_signal_connect(view_, "close", G_CALLBACK(CloseRequested), this);
  // The web context is shared by every browser, and each browser connects its own handler to it;
  // Destroy removes only this browser's handler.
  g_signal_connect(RuntimeWebContext(), "download-started", G_CALLBACK(DownloadStarted), this);
  // With no URL given, the life-span handler may supply one. If neither gives a URL, nothing is
  // loaded.
  std::string first = url;
  if (first.empty()) {
    if (auto life = client_->GetLifeSpanHandler())
      first = ToUtf8(life->TakeUrlForCreation());
  }
  // Before the window: making and showing it waits on the X server, busy
  // mapping the host window, while the page's processes could start.
  if (!first.empty())
    webkit_web_view_load_uri(view_, first.c_str());
  // The plug is made for the host's X window id, which is taken from parent_window.
  plug_ = gtk_plug_new(static_cast<Window>(info.parent_window));
  gtk_container_add(GTK_CONTAINER(plug_), GTK_WIDGET(view_));
  // A 1x1 minimum lets the plug shrink the view to whatever size the host window makes it.
  gtk_widget_set_size_request(GTK_WIDGET(view_), 1, 1);
  if (info.bounds.width > 0 && info.bounds.height > 0)
    gtk_window_resize(GTK_WINDOW(plug_), info.bounds.width, info.bounds.height);
  g_signal_connect(plug_, "destroy", G_CALLBACK(PlugDestroyed), this);
  gtk_widget_show_all(plug_);
  // An id of 0 means the plug has no X window; Create then fails, and CreateBrowserNow destroys
  // the browser.
  plug_id_ = gtk_plug_get_id(GTK_PLUG(plug_));
  return plug_id_ != 0;
}

// closed_ is set first so a second call, or a plug destroy signal during this one, returns at
// once. The handlers are disconnected before the plug is destroyed, so its "destroy" signal cannot
// reach OnPlugDestroyed. NewDocument makes frame objects made earlier stop matching the route's
// document.
void BrowserImpl::Destroy() {
  if (closed_)
    return;
  closed_ = true;
  CefRefPtr<BrowserImpl> keep = this;
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(plug_, this);
  g_signal_handlers_disconnect_by_data(RuntimeWebContext(), this);
  if (auto life = client_->GetLifeSpanHandler())
    life->OnBeforeClose(this);
  route_->NewDocument();
  // Destroying the plug also destroys the view it contains.
  gtk_widget_destroy(plug_);
  plug_ = nullptr;
  view_ = nullptr;
  plug_id_ = 0;
  // Erasing may drop the registry's last reference; `keep` holds the browser until this method
  // returns.
  Browsers().erase(id_);
  Log("browser " + std::to_string(id_) + ": closed");
}

// After close view_ is null, so all three report false.
bool BrowserImpl::CanGoBack() { return view_ && webkit_web_view_can_go_back(view_); }
bool BrowserImpl::CanGoForward() { return view_ && webkit_web_view_can_go_forward(view_); }
bool BrowserImpl::IsLoading() { return view_ && webkit_web_view_is_loading(view_); }

// Navigation runs on the runtime thread and does nothing if the browser closed before the task
// ran.
void BrowserImpl::GoBack() {
  PostToRuntime([b = CefRefPtr<BrowserImpl>(this)] {
    if (b->view_)
      webkit_web_view_go_back(b->view_);
  });
}
void BrowserImpl::GoForward() {
  PostToRuntime([b = CefRefPtr<BrowserImpl>(this)] {
    if (b->view_)
      webkit_web_view_go_forward(b->view_);
  });
}
void BrowserImpl::Reload() {
  PostToRuntime([b = CefRefPtr<BrowserImpl>(this)] {
    if (b->view_)
      webkit_web_view_reload(b->view_);
  });
}
void BrowserImpl::StopLoad() {
  PostToRuntime([b = CefRefPtr<BrowserImpl>(this)] {
    if (b->view_)
      webkit_web_view_stop_loading(b->view_);
  });
}

// Each call makes a new frame object, bound to the route document current at that moment.
CefRefPtr<CefFrame> BrowserImpl::GetMainFrame() {
  return new CefRefCounted<FrameImpl>(this, true, 0, std::string());
}

// A forced close destroys the browser at once. Otherwise the engine runs unload handlers and emits
// "close", and OnCloseRequest lets the client's DoClose take over.
void BrowserImpl::CloseBrowser(bool force) {
  PostToRuntime([b = CefRefPtr<BrowserImpl>(this), force] {
    if (b->closed_)
      return;
    if (force)
      b->Destroy();
    else
      webkit_web_view_try_close(b->view_);  // Unload handlers, then "close".
  });
}

// Hiding the plug hides the whole view with it.
void BrowserImpl::WasHidden(bool hidden) {
  PostToRuntime([b = CefRefPtr<BrowserImpl>(this), hidden] {
    if (b->plug_)
      hidden ? gtk_widget_hide(b->plug_) : gtk_widget_show(b->plug_);
  });
}

// SetFocus(false) does nothing; focus is only ever taken.
void BrowserImpl::SetFocus(bool focus) {
  PostToRuntime([b = CefRefPtr<BrowserImpl>(this), focus] {
    if (b->view_ && focus)
      gtk_widget_grab_focus(GTK_WIDGET(b->view_));
  });
}

// muted_ changes only when notify::is-muted reaches OnMutedChanged, so IsAudioMuted can lag behind
// this call.
void BrowserImpl::SetAudioMuted(bool mute) {
  PostToRuntime([b = CefRefPtr<BrowserImpl>(this), mute] {
    if (b->view_)
      webkit_web_view_set_is_muted(b->view_, mute);
  });
}

void BrowserImpl::ShowDevTools() {
  PostToRuntime([b = CefRefPtr<BrowserImpl>(this)] {
    if (b->view_)
      webkit_web_inspector_show(webkit_web_view_get_inspector(b->view_));
  });
}

void BrowserImpl::CloseDevTools() {
  PostToRuntime([b = CefRefPtr<BrowserImpl>(this)] {
    if (b->view_)
      webkit_web_inspector_close(webkit_web_view_get_inspector(b->view_));
  });
}

// Events ----------------------------------------------------------------------

void BrowserImpl::OnLoadChanged(int event) {
  // phase_ follows the main frame: started gives provisional, committed gives committed, and
  // finished gives idle. OnDecidePolicy and ReportAddress read it.
  auto load = client_->GetLoadHandler();
  if (event == WEBKIT_LOAD_STARTED)
    phase_ = kProvisional;
  else if (event == WEBKIT_LOAD_COMMITTED)
    phase_ = kCommitted;
  else if (event == WEBKIT_LOAD_FINISHED)
    phase_ = kIdle;
  if (event == WEBKIT_LOAD_COMMITTED) {
    // Before anything of the new document arrives: its messages come after
    // the commit on the same way.
    route_->NewDocument();
    // At a commit the address is reported directly, without waiting for the idle check.
    ReportAddressNow();
  }
  if (!load)
    return;
  // loading_reported_ records that a start was reported, so an end is reported only for that load.
  // For a failed load: STARTED gives "loading" and a start, load-failed gives an error and clears
  // the flag, and FINISHED then gives only "loaded" with no end.
  if (event == WEBKIT_LOAD_STARTED) {
    loading_reported_ = true;
    load->OnLoadingStateChange(this, true, CanGoBack(), CanGoForward());
    load->OnLoadStart(this, GetMainFrame());
  } else if (event == WEBKIT_LOAD_FINISHED) {
    if (loading_reported_) {
      WebKitWebResource* main = webkit_web_view_get_main_resource(view_);
      WebKitURIResponse* response = main ? webkit_web_resource_get_response(main) : nullptr;
      // With no main resource or no response, the status is 0.
      int status = response ? static_cast<int>(webkit_uri_response_get_status_code(response)) : 0;
      load->OnLoadEnd(this, GetMainFrame(), status);
    }
    loading_reported_ = false;
    load->OnLoadingStateChange(this, false, CanGoBack(), CanGoForward());
  }
}

bool BrowserImpl::OnLoadFailed(const char* uri, int code, const char* message) {
  auto load = client_->GetLoadHandler();
  // A cancelled load, or one interrupted by a policy change, is reported as aborted; every other
  // failure is reported as failed.
  bool cancelled = code == WEBKIT_NETWORK_ERROR_CANCELLED ||
                   code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE;
  if (load)
    load->OnLoadError(this, GetMainFrame(),
                      cancelled ? CefLoadHandler::ERR_ABORTED : CefLoadHandler::ERR_FAILED,
                      FromUtf8(message), FromUtf8(uri));
  loading_reported_ = false;  // No load end after an error.
  // FALSE lets the signal go on to the engine's own handling.
  return FALSE;
}

bool BrowserImpl::OnDecidePolicy(void* d, int type) {
  auto* decision = static_cast<WebKitPolicyDecision*>(d);
  // A main-frame document the engine cannot show becomes a download. Every other response gets the
  // engine's default decision.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_mime_type_supported(response) &&
        webkit_response_policy_decision_is_main_frame_main_resource(response)) {
      webkit_policy_decision_download(decision);
      return true;
    }
    return false;
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  std::string url = webkit_uri_request_get_uri(request);
  bool gesture = webkit_navigation_action_is_user_gesture(action);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Never a new window: the client may load the target in place.
    OnPopup(action);
    webkit_policy_decision_ignore(decision);
    return true;
  }
  auto handler = client_->GetRequestHandler();
  // Without a request handler, every navigation gets the engine's default decision.
  if (!handler)
    return false;
  const char* method = webkit_uri_request_get_http_method(request);
  CefRefPtr<CefRequest> req = new CefRefCounted<Request>(url, method ? method : "GET");
  // The engine does not say which frame navigates. Once the main frame has
  // committed and until it finishes, navigations the page starts by itself
  // are its sub-frames' (redirects of the main frame come before the commit).
  bool main = !(phase_ == kCommitted &&
                webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_OTHER &&
                !gesture);
  CefRefPtr<CefFrame> frame =
      main ? GetMainFrame() : new CefRefCounted<FrameImpl>(this, false, -1, url);
  // When the handler refuses, the decision is ignored, so no request is sent for it.
  if (handler->OnBeforeBrowse(this, frame, req, gesture,
                              webkit_navigation_action_is_redirect(action))) {
    Log("browser " + std::to_string(id_) + ": navigation refused: " + url);
    webkit_policy_decision_ignore(decision);
    return true;
  }
  return false;
}

// The view shows a requested address at once, before the navigation is
// decided; the address is reported once a page commits, or, for changes
// within a document, when no load follows.
void BrowserImpl::OnMutedChanged() { muted_ = view_ && webkit_web_view_get_is_muted(view_); }

// Each change queues one idle check that holds a reference until it runs. Checks that find the
// same address do nothing, because ReportAddressNow compares it with the last one reported.
void BrowserImpl::OnUriChanged() {
  AddRef();
  g_idle_add(CheckAddress, this);
}

void BrowserImpl::ReportAddress() {
  // While a load is in flight the check does nothing; the commit in OnLoadChanged reports that
  // load's address instead.
  if (!view_ || phase_ != kIdle || webkit_web_view_is_loading(view_))
    return;
  ReportAddressNow();
}

void BrowserImpl::ReportAddressNow() {
  const char* uri = webkit_web_view_get_uri(view_);
  std::string u = uri ? uri : "";
  {
    std::lock_guard lock(url_mutex_);
    // An unchanged address gives no second OnAddressChange. The lock is released before the client
    // is called, because a handler that calls GetURL would otherwise block on this same
    // non-recursive mutex.
    if (u == url_)
      return;
    url_ = u;
  }
  if (auto display = client_->GetDisplayHandler())
    display->OnAddressChange(this, GetMainFrame(), FromUtf8(u));
}

// The handler's answer is not used here: a popup never gets a window of its own.
void BrowserImpl::OnPopup(void* a) {
  auto* action = static_cast<WebKitNavigationAction*>(a);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* name = webkit_navigation_action_get_frame_name(action);
  if (auto life = client_->GetLifeSpanHandler())
    life->OnBeforePopup(this, GetMainFrame(), FromUtf8(webkit_uri_request_get_uri(request)),
                        FromUtf8(name), webkit_navigation_action_is_user_gesture(action));
}

// The host window went away and took the plug with it: the browser is closed.
void BrowserImpl::OnPlugDestroyed() {
  // This follows Destroy's steps except destroying the plug, which is already being destroyed.
  if (closed_)
    return;
  closed_ = true;
  CefRefPtr<BrowserImpl> keep = this;
  if (view_)
    g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(plug_, this);
  g_signal_handlers_disconnect_by_data(RuntimeWebContext(), this);
  if (auto life = client_->GetLifeSpanHandler())
    life->OnBeforeClose(this);
  route_->NewDocument();
  plug_ = nullptr;
  view_ = nullptr;
  plug_id_ = 0;
  Browsers().erase(id_);
  Log("browser " + std::to_string(id_) + ": closed with its window");
}

void BrowserImpl::OnTitleChanged() {
  if (auto display = client_->GetDisplayHandler())
    display->OnTitleChange(this, FromUtf8(webkit_web_view_get_title(view_)));
}

// The finished event that may follow reports no load end. The new route document makes the next
// page process's document ask for its line again.
void BrowserImpl::OnProcessTerminated(int reason) {
  Log("browser " + std::to_string(id_) + ": page process ended (" + std::to_string(reason) + ")");
  loading_reported_ = false;
  route_->NewDocument();
  // Exceeding the memory limit maps to out-of-memory, an ending requested through the API maps to
  // killed, and any other reason maps to crashed.
  CefTerminationStatus status = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? TS_PROCESS_OOM
                                : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API
                                    ? TS_PROCESS_WAS_KILLED
                                    : TS_PROCESS_CRASHED;
  if (auto handler = client_->GetRequestHandler())
    handler->OnRenderProcessTerminated(this, status);
}

bool BrowserImpl::OnUserMessage(void* m) {
  auto* message = static_cast<WebKitUserMessage*>(m);
  // Returning true tells the engine this request was handled; OpenLine answers it, or leaves it
  // unanswered if the socket pair fails.
  if (std::strcmp(webkit_user_message_get_name(message), kLineRequestMessage) == 0) {
    OpenLine(message);
    return true;
  }
  CefRefPtr<CefProcessMessage> msg =
      CefProcessMessage::Create(FromUtf8(webkit_user_message_get_name(message)));
  int64_t frame_id = 0;
  // If the parameters cannot be decoded, the message is not passed to the client and is reported
  // as not handled.
  if (!DecodeArguments(webkit_user_message_get_parameters(message), &frame_id,
                       msg->GetArgumentList().get()))
    return false;
  // Frame id 0 stands for the main frame. Any other id gives a sub-frame object with that id and
  // no URL.
  CefRefPtr<CefFrame> frame =
      frame_id == 0 ? GetMainFrame() : new CefRefCounted<FrameImpl>(this, false, frame_id, "");
  return client_->OnProcessMessageReceived(this, frame, PID_RENDERER, msg);
}

// If the client's DoClose returns true, the client finishes the close itself; otherwise the
// browser is destroyed here. Either way the request counts as handled.
bool BrowserImpl::OnCloseRequest() {
  auto life = client_->GetLifeSpanHandler();
  if (life && life->DoClose(this))
    return true;
  Destroy();
  return true;
}

// Runtime-wide ---------------------------------------------------------------

void CreateBrowserNow(const CefWindowInfo& info, CefRefPtr<CefClient> client,
                      const std::string& url) {
  // The browser is registered before Create, so a failed creation is removed through the same
  // Destroy path as a normal close.
  CefRefPtr<BrowserImpl> browser = new CefRefCounted<BrowserImpl>(NextBrowserId(), client);
  Browsers()[browser->GetIdentifier()] = browser;
  // On failure Destroy still calls OnBeforeClose, although OnAfterCreated never ran.
  if (!browser->Create(info, url)) {
    Log("browser: could not be created");
    browser->Destroy();
    return;
  }
  Log("browser " + std::to_string(browser->GetIdentifier()) + ": created");
  if (auto life = client->GetLifeSpanHandler())
    life->OnAfterCreated(browser.get());
}

// A spare is made only when none exists and no browser is open. ref_sink makes the registry's
// reference an owned one.
void PrepareSpareView() {
  if (!SpareView() && Browsers().empty())
    SpareView() = WEBKIT_WEB_VIEW(g_object_ref_sink(NewView()));
}

void CloseAllBrowsersNow() {
  // The entry is copied into a temporary first, because Destroy erases it from the map. The copy
  // keeps the browser alive through the call, and each Destroy removes one entry, so the loop
  // ends.
  while (!Browsers().empty())
    CefRefPtr<BrowserImpl>(Browsers().begin()->second)->Destroy();
  if (WebKitWebView* spare = std::exchange(SpareView(), nullptr)) {
    // The spare has no container, so it is destroyed here and the owned reference taken in
    // PrepareSpareView is dropped.
    gtk_widget_destroy(GTK_WIDGET(spare));
    g_object_unref(spare);
  }
}

// Counts browsers that are created and not yet closed, including one whose Create is still
// running.
int OpenBrowserCount() { return static_cast<int>(Browsers().size()); }

}  // namespace cef_runtime
