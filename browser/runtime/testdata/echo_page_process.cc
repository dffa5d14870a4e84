// A page-process library for tests and benchmarks: script calls into native
// code through an extension, and "Ping"/"Pong" process messages.
//   DskmTest.add(a, b)        returns a + b, computed natively;
//   DskmTest.send(n, text)    sends "Ping" [n, text] to the browser process;
//   DskmTest.run(count)       plays `count` Ping/Pong round trips, then sets
//                             the title to "done <count>".
// A "Pong" [n, text] answers a Ping: during a run the next Ping goes out at
// once; otherwise the page's title becomes "pong <n> <text>".
#include <webkit2/webkit-web-extension.h>

#include "browser/runtime/cef_app.h"
#include "browser/runtime/page_process.h"

namespace {

constexpr wchar_t kScript[] = LR"(
var DskmTest = {};
(function () {
  DskmTest.add = function (a, b) { native function Add(); return Add(a, b); };
  DskmTest.send = function (n, text) { native function Send(); return Send(n, text); };
  DskmTest.run = function (count) { native function Run(); return Run(count); };
})();
)";

class EchoApp : public CefRefCounted<CefApp>, public CefRenderProcessHandler, public CefV8Handler {
 public:
  void AddRef() const override { CefRefCounted<CefApp>::AddRef(); }
  bool Release() const override { return CefRefCounted<CefApp>::Release(); }
  bool HasOneRef() const override { return CefRefCounted<CefApp>::HasOneRef(); }

  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
  void OnWebKitInitialized() override { cef_register_extension(L"v8/test", kScript, this); }

  bool Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList& args,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override {
    if (name == L"Add" && args.size() == 2) {
      retval = CefV8Value::CreateInt(args[0]->GetIntValue() + args[1]->GetIntValue());
      return true;
    }
    if ((name == L"Send" || name == L"Run") && !args.empty()) {
      auto context = CefV8Context::GetCurrentContext();
      if (!context)
        return false;
      frame_ = context->GetFrame();
      if (name == L"Run") {
        total_ = args[0]->GetIntValue();
        Send(0, L"run");
      } else {
        total_ = 0;
        Send(args[0]->GetIntValue(), args.size() > 1 ? args[1]->GetStringValue() : CefString());
      }
      retval = CefV8Value::CreateBool(true);
      return true;
    }
    exception = L"bad call to " + name;
    return true;
  }

  bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, CefProcessId,
                                CefRefPtr<CefProcessMessage> message) override {
    if (message->GetName() != L"Pong")
      return false;
    int n = message->GetArgumentList()->GetInt(0);
    CefString text = message->GetArgumentList()->GetString(1);
    if (total_ > 0) {
      if (n + 1 < total_)
        Send(n + 1, text);
      else
        frame->ExecuteJavaScript(L"document.title = 'done " + std::to_wstring(total_) + L"'", L"", 1);
      return true;
    }
    frame->ExecuteJavaScript(L"document.title = " + Quote(L"pong " + std::to_wstring(n) + L" " + text),
                             L"", 1);
    return true;
  }

 private:
  void Send(int n, const CefString& text) {
    CefRefPtr<CefProcessMessage> m = CefProcessMessage::Create(L"Ping");
    m->GetArgumentList()->SetInt(0, n);
    m->GetArgumentList()->SetString(1, text);
    frame_->SendProcessMessage(PID_BROWSER, m);
  }
  static CefString Quote(const CefString& s) {
    CefString q = L"'";
    for (wchar_t c : s) {
      if (c == L'\'' || c == L'\\')
        q += L'\\';
      q += c;
    }
    return q + L"'";
  }
  CefRefPtr<CefFrame> frame_;
  int total_ = 0;
};

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  cef_runtime::RunPageProcess(extension, new EchoApp());
}
