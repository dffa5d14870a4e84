// The application object the runtime consults in every process: the browser
// process's switches and cookie schemes, and the page process's hooks.
// Reference-counted; the runtime calls it on its own threads.
#ifndef BROWSER_CLIENT_APP_H_
#define BROWSER_CLIENT_APP_H_

#include <memory>
#include <vector>

#include "browser/runtime/cef_app.h"

namespace nim_comp {

class CefJSBridge;

// One object acts as the application, the browser-process handler and the page-process handler;
// the two getters return this, so every hook shares these fields.
class ClientApp : public CefApp, public CefBrowserProcessHandler, public CefRenderProcessHandler {
 public:
  ClientApp();

  // CefBaseRefCounted:
  void AddRef() const override { refs_.AddRef(); }
  bool Release() const override;
  bool HasOneRef() const override { return refs_.HasOneRef(); }

  // CefApp:
  void OnBeforeCommandLineProcessing(const CefString& process_type,
                                     CefRefPtr<CefCommandLine> command_line) override;
  void OnRegisterCustomSchemes(CefSchemeRegistrar* registrar) override;
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }

  // CefBrowserProcessHandler:
  void OnContextInitialized() override;

  // CefRenderProcessHandler (page processes):
  void OnWebKitInitialized() override;
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override;
  void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context> context) override;
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefProcessId source,
                                CefRefPtr<CefProcessMessage> message) override;
  void OnFocusedNodeChanged(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                            CefRefPtr<CefDOMNode> node) override;

  // Filled by OnRegisterCustomSchemes and read by OnContextInitialized.
  const std::vector<CefString>& cookie_schemes() const { return cookie_schemes_; }
  const std::shared_ptr<CefJSBridge>& render_js_bridge() const { return render_js_bridge_; }

 private:
  ~ClientApp() override;

  // Null until OnWebKitInitialized or OnBrowserCreated creates it; the other page-process hooks
  // check for null first.
  std::shared_ptr<CefJSBridge> render_js_bridge_;
  std::vector<CefString> cookie_schemes_;
  // The editability last reported, 0 or 1. It starts at 0, so a first focus on a non-editable node
  // sends nothing.
  int last_node_is_editable_ = 0;
  // Backs AddRef, Release and HasOneRef.
  CefRefCount refs_;
};

}  // namespace nim_comp

#endif  // BROWSER_CLIENT_APP_H_
