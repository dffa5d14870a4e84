#include "browser/runtime/page_process.h"

#include <gio/gunixfdlist.h>
#include <jsc/jsc.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <map>
#include <memory>

#include "browser/runtime/message_codec.h"
#include "browser/runtime/message_line.h"
#include "browser/runtime/runtime_strings.h"
#include "browser/runtime/v8_impl.h"

namespace cef_runtime {
namespace {

class PageBrowser;

// The engine deprecates its frame API for a later toolkit; this one has no
// other way to reach a page's main frame.
WebKitFrame* MainFrameOf(WebKitWebPage* page) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  return webkit_web_page_get_main_frame(page);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

struct PageProcess {
  WebKitWebExtension* extension = nullptr;
  CefRefPtr<CefApp> app;
  CefRefPtr<CefRenderProcessHandler> handler;
  std::map<guint64, CefRefPtr<PageBrowser>> browsers;
};

PageProcess& Process() {
  static auto* process = new PageProcess();
  return *process;
}

class PageFrame : public CefFrame {
 public:
  PageFrame(PageBrowser* browser, WebKitFrame* frame);
  ~PageFrame() override { g_object_unref(frame_); }
  bool IsValid() override { return true; }
  bool IsMain() override { return webkit_frame_is_main_frame(frame_); }
  int64_t GetIdentifier() override {
    return IsMain() ? 0 : static_cast<int64_t>(webkit_frame_get_id(frame_));
  }
  CefString GetURL() override { return FromUtf8(webkit_frame_get_uri(frame_)); }
  CefRefPtr<CefBrowser> GetBrowser() override;
  void LoadURL(const CefString& url) override {
    JSCContext* ctx = webkit_frame_get_js_context(frame_);
    JSCValue* location = jsc_context_evaluate(ctx, "window.location", -1);
    JSCValue* href = jsc_value_new_string(ctx, ToUtf8(url).c_str());
    jsc_value_object_set_property(location, "href", href);
    g_object_unref(href);
    g_object_unref(location);
    g_object_unref(ctx);
  }
  void ExecuteJavaScript(const CefString& code, const CefString& url, int line) override {
    JSCContext* ctx = webkit_frame_get_js_context(frame_);
    std::string c = ToUtf8(code), u = ToUtf8(url);
    JSCValue* r = jsc_context_evaluate_with_source_uri(ctx, c.c_str(), -1, u.c_str(),
                                                       static_cast<guint>(line > 0 ? line : 1));
    if (jsc_context_get_exception(ctx))
      jsc_context_clear_exception(ctx);
    g_clear_object(&r);
    g_object_unref(ctx);
  }
  void SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) override;
  CefRefPtr<CefV8Context> GetV8Context() override {
    JSCContext* ctx = webkit_frame_get_js_context(frame_);
    CefRefPtr<CefV8Context> r = FindContext(ctx).get();
    g_object_unref(ctx);
    return r;
  }
  WebKitFrame* frame() const { return frame_; }

 private:
  CefRefPtr<PageBrowser> browser_;
  WebKitFrame* frame_;
};

// The page-process view of a browser: one web page. Its identifier is the
// page's, the same number the browser process gives the view.
class PageBrowser : public CefBrowser {
 public:
  explicit PageBrowser(WebKitWebPage* page) : page_(page) {}
  CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
  int GetIdentifier() override { return static_cast<int>(id_); }
  bool IsSame(CefRefPtr<CefBrowser> that) override {
    return that && that->GetIdentifier() == GetIdentifier();
  }
  bool CanGoBack() override { return false; }
  bool CanGoForward() override { return false; }
  void GoBack() override { Run("history.back()"); }
  void GoForward() override { Run("history.forward()"); }
  bool IsLoading() override { return false; }
  void Reload() override { Run("location.reload()"); }
  void StopLoad() override { Run("window.stop()"); }
  CefRefPtr<CefFrame> GetMainFrame() override {
    return page_ ? new CefRefCounted<PageFrame>(this, MainFrameOf(page_)) : nullptr;
  }

  CefRefPtr<CefFrame> GetFrame(int64_t identifier) override {
    if (identifier == 0)
      return GetMainFrame();
    auto it = frames.find(identifier);
    return it == frames.end() ? nullptr : it->second;
  }

  WebKitWebPage* page() const { return page_; }
  guint64 id() const { return id_; }
  void set_id(guint64 id) { id_ = id; }
  void PageGone() {
    page_ = nullptr;
    line.reset();
  }
  // Contexts by frame id (0: the main frame).
  std::map<int64_t, CefRefPtr<V8ContextImpl>> contexts;
  std::map<int64_t, CefRefPtr<CefFrame>> frames;
  // The browser process's direct line to this page, once it arrived.
  std::unique_ptr<LineWatch> line;

 private:
  void Run(const char* code) {
    if (auto frame = GetMainFrame())
      frame->ExecuteJavaScript(FromUtf8(code), CefString(), 1);
  }
  WebKitWebPage* page_;  // Not owned; cleared when the page goes.
  guint64 id_ = 0;
};

PageFrame::PageFrame(PageBrowser* browser, WebKitFrame* frame)
    : browser_(browser), frame_(WEBKIT_FRAME(g_object_ref(frame))) {}

CefRefPtr<CefBrowser> PageFrame::GetBrowser() { return browser_.get(); }

void PageFrame::SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) {
  if (target != PID_BROWSER || !message || !browser_->page())
    return;
  GVariant* params = EncodeArguments(GetIdentifier(), *message->GetArgumentList());
  WebKitUserMessage* m = webkit_user_message_new(ToUtf8(message->GetName()).c_str(), params);
  webkit_web_page_send_message_to_view(browser_->page(), m, nullptr, nullptr, nullptr);
}

class FocusedNode : public CefDOMNode {
 public:
  FocusedNode(bool editable, std::string tag) : editable_(editable), tag_(std::move(tag)) {}
  bool IsEditable() override { return editable_; }
  CefString GetElementTagName() override { return FromUtf8(tag_); }

 private:
  bool editable_;
  std::string tag_;
};

struct FocusWatch {
  CefRefPtr<PageBrowser> browser;
  CefRefPtr<CefFrame> frame;
};

// Called by the page's focus listeners: (editable, tag name), or () when
// focus left every element.
JSCValue* FocusChanged(GPtrArray* args, gpointer data) {
  auto* watch = static_cast<FocusWatch*>(data);
  JSCContext* ctx = jsc_context_get_current();
  CefRefPtr<CefDOMNode> node;
  if (args->len >= 2) {
    char* tag = jsc_value_to_string(static_cast<JSCValue*>(args->pdata[1]));
    node = new CefRefCounted<FocusedNode>(jsc_value_to_boolean(static_cast<JSCValue*>(args->pdata[0])),
                                          tag ? tag : "");
    g_free(tag);
  }
  if (auto& handler = Process().handler)
    handler->OnFocusedNodeChanged(watch->browser.get(), watch->frame, node);
  return jsc_value_new_undefined(ctx);
}

void FreeFocusWatch(gpointer data) { delete static_cast<FocusWatch*>(data); }

constexpr char kFocusScript[] = R"((function (report) {
  document.addEventListener("focusin", function (e) {
    var t = e.target;
    var tag = t && t.tagName ? t.tagName : "";
    var editable = !!t && (t.isContentEditable ||
        ((tag === "INPUT" || tag === "TEXTAREA") && !t.readOnly && !t.disabled));
    report(editable, tag);
  }, true);
  // Focus moving straight to another element is that element's focusin alone.
  document.addEventListener("focusout", function (e) { if (!e.relatedTarget) report(); }, true);
}))";

// Runs `install_script`, a function of one argument, with `callback` (taken).
void Install(JSCContext* ctx, const char* install_script, JSCValue* callback) {
  JSCValue* install = jsc_context_evaluate(ctx, install_script, -1);
  JSCValue* r = jsc_value_function_call(install, JSC_TYPE_VALUE, callback, G_TYPE_NONE);
  if (jsc_context_get_exception(ctx))
    jsc_context_clear_exception(ctx);
  g_clear_object(&r);
  g_object_unref(callback);
  g_object_unref(install);
}

void WatchFocus(JSCContext* ctx, PageBrowser* browser, CefRefPtr<CefFrame> frame) {
  Install(ctx, kFocusScript,
          jsc_value_new_function_variadic(ctx, nullptr, G_CALLBACK(FocusChanged),
                                          new FocusWatch{browser, frame}, FreeFocusWatch,
                                          JSC_TYPE_VALUE));
}

void ReleaseContext(PageBrowser* browser, int64_t frame_id) {
  auto it = browser->contexts.find(frame_id);
  if (it == browser->contexts.end())
    return;
  CefRefPtr<V8ContextImpl> old = it->second;
  browser->contexts.erase(it);
  if (auto& handler = Process().handler)
    handler->OnContextReleased(browser, old->GetFrame(), old.get());
  UnregisterContext(old);
}

struct UnloadWatch {
  CefRefPtr<PageBrowser> browser;
  int64_t frame_id;
};

// A document unloads when its frame navigates or is removed from its page.
// Only removal needs this: no next document would release the context, and
// what the page left with the frame would stay for the page's whole life.
JSCValue* Unloaded(gpointer data) {
  auto* watch = static_cast<UnloadWatch*>(data);
  JSCContext* ctx = jsc_context_get_current();
  PageBrowser* browser = watch->browser.get();
  auto it = browser->contexts.find(watch->frame_id);
  // Only the document that unloads, never a later one of the same frame.
  if (it != browser->contexts.end() && it->second->context() == ctx) {
    ReleaseContext(browser, watch->frame_id);
    if (watch->frame_id != 0)
      browser->frames.erase(watch->frame_id);
  }
  return jsc_value_new_undefined(ctx);
}

void FreeUnloadWatch(gpointer data) { delete static_cast<UnloadWatch*>(data); }

// Trusted events only: a page faking its own unload keeps what it has.
constexpr char kUnloadScript[] = R"((function (unloaded) {
  window.addEventListener("unload", function (e) { if (e.isTrusted) unloaded(); });
}))";

void WatchUnload(JSCContext* ctx, PageBrowser* browser, int64_t frame_id) {
  Install(ctx, kUnloadScript,
          jsc_value_new_function(ctx, nullptr, G_CALLBACK(Unloaded),
                                 new UnloadWatch{browser, frame_id}, FreeUnloadWatch,
                                 JSC_TYPE_VALUE, 0));
}

// A message from the browser process, by the engine or by the page's line.
bool Dispatch(PageBrowser* browser, int64_t frame_id, CefRefPtr<CefProcessMessage> msg) {
  auto& handler = Process().handler;
  if (!handler)
    return false;
  CefRefPtr<CefFrame> frame;
  if (auto f = browser->frames.find(frame_id); f != browser->frames.end())
    frame = f->second;
  else
    frame = browser->GetMainFrame();
  return handler->OnProcessMessageReceived(browser, frame, PID_BROWSER, msg);
}

// The browser process's answer to the request for a line: the browser's end
// of a socket pair stays there, ours comes in the reply's descriptor list.
void LineArrived(GObject* source, GAsyncResult* result, gpointer data) {
  auto* page = WEBKIT_WEB_PAGE(source);
  guint64 id = *static_cast<guint64*>(data);
  delete static_cast<guint64*>(data);
  GError* error = nullptr;
  WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(page, result, &error);
  if (!reply) {
    // A browser process of an older build, or the page went: the engine's
    // own path serves alone.
    g_clear_error(&error);
    return;
  }
  GUnixFDList* list = webkit_user_message_get_fd_list(reply);
  gint count = 0;
  gint* fds = list ? g_unix_fd_list_steal_fds(list, &count) : nullptr;
  g_object_unref(reply);
  int fd = count > 0 ? fds[0] : -1;
  for (gint i = 1; i < count; ++i)
    close(fds[i]);
  g_free(fds);
  auto it = Process().browsers.find(id);
  if (fd < 0 || it == Process().browsers.end() || it->second->page() != page) {
    if (fd >= 0)
      close(fd);
    return;
  }
  PageBrowser* owner = it->second.get();  // Owns the watch: outlives it.
  owner->line = std::make_unique<LineWatch>(
      fd, nullptr,
      [owner](LineReader::Message& m) {
        CefRefPtr<PageBrowser> keep = owner;
        Dispatch(keep.get(), m.frame_id, m.message);
      },
      [id](const std::string& reason) {
        // The engine's own path keeps working; the browser process finds the
        // line closed at its next write. Its closing the line is routine.
        if (reason.rfind("closed by", 0) != 0)
          g_warning("page %" G_GUINT64_FORMAT ": line from the browser process dropped: %s", id,
                    reason.c_str());
      });
}

// The browser process closes the line at each commit of a document in the
// main frame; the new document asks again, and so does one shown again from
// the back-forward cache, whose page may live in another page process than
// the one the line went to last.
void RequestLine(WebKitWebPage* page) {
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(kLineRequestMessage, nullptr),
                                       nullptr, LineArrived,
                                       new guint64(webkit_web_page_get_id(page)));
}

// `ctx` becomes the context of frame `f` (identifier `id`) of `browser`, in
// place of the one it had.
CefRefPtr<V8ContextImpl> TakeContext(PageBrowser* browser, int64_t id, CefRefPtr<CefFrame> f,
                                     JSCContext* ctx) {
  ReleaseContext(browser, id);
  browser->frames[id] = f;
  CefRefPtr<V8ContextImpl> context = new CefRefCounted<V8ContextImpl>(ctx, browser, f);
  RegisterContext(context);
  browser->contexts[id] = context;
  return context;
}

void ContextCreated(PageBrowser* browser, CefRefPtr<CefFrame> f,
                    CefRefPtr<V8ContextImpl> context) {
  if (auto& handler = Process().handler) {
    ScopedCurrentContext scope(context);
    handler->OnContextCreated(browser, f, context.get());
  }
}

// The main frame's document is shown again from the back-forward cache. The
// document that followed it took its frame's place, and released its
// context: it takes both back (its script objects are all still there).
JSCValue* ShownAgain(gpointer data) {
  JSCContext* ctx = jsc_context_get_current();
  auto it = Process().browsers.find(*static_cast<guint64*>(data));
  if (it != Process().browsers.end() && it->second->page()) {
    PageBrowser* browser = it->second.get();
    auto current = browser->contexts.find(0);
    if (current == browser->contexts.end() || current->second->context() != ctx) {
      CefRefPtr<CefFrame> f =
          new CefRefCounted<PageFrame>(browser, MainFrameOf(browser->page()));
      ContextCreated(browser, f, TakeContext(browser, 0, f, ctx));
    }
    RequestLine(browser->page());
  }
  return jsc_value_new_undefined(ctx);
}

void FreePageId(gpointer data) { delete static_cast<guint64*>(data); }

constexpr char kShowScript[] = R"((function (shown) {
  window.addEventListener("pageshow", function (e) { if (e.isTrusted && e.persisted) shown(); });
}))";

void WindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                         gpointer) {
  auto it = Process().browsers.find(webkit_web_page_get_id(page));
  if (it == Process().browsers.end() || it->second->page() != page)
    return;
  PageBrowser* browser = it->second.get();
  CefRefPtr<CefFrame> f = new CefRefCounted<PageFrame>(browser, frame);
  int64_t id = f->GetIdentifier();
  JSCContext* ctx = webkit_frame_get_js_context_for_script_world(frame, world);
  CefRefPtr<V8ContextImpl> context = TakeContext(browser, id, f, ctx);
  g_object_unref(ctx);
  RunExtensions(context);
  WatchFocus(context->context(), browser, f);
  WatchUnload(context->context(), browser, id);
  if (id == 0) {
    RequestLine(page);
    Install(context->context(), kShowScript,
            jsc_value_new_function(context->context(), nullptr, G_CALLBACK(ShownAgain),
                                   new guint64(webkit_web_page_get_id(page)), FreePageId,
                                   JSC_TYPE_VALUE, 0));
  }
  ContextCreated(browser, f, context);
}

gboolean MessageFromView(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  auto it = Process().browsers.find(webkit_web_page_get_id(page));
  if (it == Process().browsers.end() || it->second->page() != page || !Process().handler)
    return FALSE;
  CefRefPtr<CefProcessMessage> msg =
      CefProcessMessage::Create(FromUtf8(webkit_user_message_get_name(message)));
  int64_t frame_id = 0;
  if (!DecodeArguments(webkit_user_message_get_parameters(message), &frame_id,
                       msg->GetArgumentList().get()))
    return FALSE;
  return Dispatch(CefRefPtr<PageBrowser>(it->second).get(), frame_id, msg);
}

// `data` is the page's browser, with the reference the watch held.
void PageGone(gpointer data, GObject*) {
  CefRefPtr<PageBrowser> browser = static_cast<PageBrowser*>(data);
  browser->Release();
  auto& browsers = Process().browsers;
  // A page of the same number may have come to this process meanwhile (a
  // navigation back brought the browser here again): that one stays.
  auto it = browsers.find(browser->id());
  if (it != browsers.end() && it->second == browser)
    browsers.erase(it);
  while (!browser->contexts.empty())
    ReleaseContext(browser.get(), browser->contexts.begin()->first);
  browser->frames.clear();
  browser->PageGone();
  if (auto& handler = Process().handler)
    handler->OnBrowserDestroyed(browser.get());
}

void PageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  guint64 id = webkit_web_page_get_id(page);
  CefRefPtr<PageBrowser> browser = new CefRefCounted<PageBrowser>(page);
  browser->set_id(id);
  Process().browsers[id] = browser;
  browser->AddRef();  // Until the page goes.
  g_object_weak_ref(G_OBJECT(page), PageGone, browser.get());
  g_signal_connect(page, "user-message-received", G_CALLBACK(MessageFromView), nullptr);
  if (auto& handler = Process().handler)
    handler->OnBrowserCreated(browser.get());
}

}  // namespace

void RunPageProcess(WebKitWebExtension* extension, CefRefPtr<CefApp> app) {
  PageProcess& p = Process();
  p.extension = extension;
  p.app = app;
  if (app) {
    app->OnBeforeCommandLineProcessing(L"renderer", CefCommandLine::CreateCommandLine());
    p.handler = app->GetRenderProcessHandler();
  }
  if (p.handler)
    p.handler->OnWebKitInitialized();
  g_signal_connect(extension, "page-created", G_CALLBACK(PageCreated), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(WindowObjectCleared), nullptr);
}

}  // namespace cef_runtime
