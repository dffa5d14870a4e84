// Serves the native functions "call" and "register" that the page's
// "NimCefWebInstance" object declares. Page process, script thread.
#ifndef BROWSER_CEF_JS_HANDLER_H_
#define BROWSER_CEF_JS_HANDLER_H_

#include <memory>

#include "browser/cef_js_bridge.h"

namespace nim_comp {

// The script every page context gets, registered as "v8/extern".
extern const wchar_t kNimCefWebInstanceScript[];

class CefJSHandler : public CefV8Handler {
 public:
  CefJSHandler() = default;

  void AddRef() const override { refs_.AddRef(); }
  bool Release() const override;
  bool HasOneRef() const override { return refs_.HasOneRef(); }

  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object,
               const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
               CefString& exception) override;

  void AttachJSBridge(std::shared_ptr<CefJSBridge> bridge) { js_bridge_ = std::move(bridge); }

 private:
  ~CefJSHandler() override = default;
  std::shared_ptr<CefJSBridge> js_bridge_;
  CefRefCount refs_;
};

}  // namespace nim_comp

#endif  // BROWSER_CEF_JS_HANDLER_H_
