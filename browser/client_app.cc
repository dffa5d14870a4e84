/*
 * Sets up the application object's behaviour in both kinds of process. In the browser process it
 * appends fixed switches to the command line and gives the cookie manager the http and https
 * schemes. In page processes it lazily creates one shared JS bridge, registers the script
 * extension on it, feeds it the messages that carry native results and script calls, and drops a
 * frame's entries when that frame's context goes away. It also reports to the browser process each
 * change in whether the focused node is editable.
 */
#include "browser/client_app.h"

#include "browser/cef_js_bridge.h"
#include "browser/cef_js_handler.h"

namespace nim_comp {

ClientApp::ClientApp() = default;
ClientApp::~ClientApp() = default;

bool ClientApp::Release() const {
  if (!refs_.Release())
    return false;
  // Deletes only when the count reaches zero; the destructor is private, so this is the only way
  // the object is destroyed.
  delete this;
  return true;
}

void ClientApp::OnBeforeCommandLineProcessing(const CefString& process_type,
                                              CefRefPtr<CefCommandLine> command_line) {
  // An empty process type means the browser process, so page processes and a null command line get
  // no switches.
  if (!process_type.empty() || !command_line)
    return;
  command_line->AppendSwitchWithValue(L"ppapi-flash-version", L"20.0.0.228");
  command_line->AppendSwitchWithValue(L"ppapi-flash-path", L"PepperFlash/pepflashplayer.dll");
  command_line->AppendSwitch(L"process-per-site");
  command_line->AppendSwitchWithValue(L"enable-webgl", L"1");
  command_line->AppendSwitchWithValue(L"ignore-gpu-blacklist", L"1");
  command_line->AppendSwitchWithValue(L"high-dpi-support", L"1");
  command_line->AppendSwitchWithValue(L"force-device-scale-factor", L"1");
}

void ClientApp::OnRegisterCustomSchemes(CefSchemeRegistrar*) {
  // Appends on every call, so a second call would list each scheme twice.
  cookie_schemes_.push_back(L"http");
  cookie_schemes_.push_back(L"https");
}

void ClientApp::OnContextInitialized() {
  CefCookieManager::GetGlobalManager(nullptr)->SetSupportedSchemes(cookie_schemes_, true, nullptr);
}

void ClientApp::OnWebKitInitialized() {
  CefRefPtr<CefJSHandler> handler = new CefJSHandler();
  // Whichever of this and OnBrowserCreated runs first creates the bridge; the handler and the
  // later message hooks then share that one instance.
  if (!render_js_bridge_)
    render_js_bridge_ = std::make_shared<CefJSBridge>();
  handler->AttachJSBridge(render_js_bridge_);
  CefRegisterExtension(L"v8/extern", kNimCefWebInstanceScript, handler.get());
}

void ClientApp::OnBrowserCreated(CefRefPtr<CefBrowser>) {
  if (!render_js_bridge_)
    render_js_bridge_ = std::make_shared<CefJSBridge>();
}

void ClientApp::OnContextReleased(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                                  CefRefPtr<CefV8Context> context) {
  if (!render_js_bridge_)
    return;
  // Clears the bridge's entries for a frame whose context is gone, so it keeps no callbacks or
  // functions for it.
  render_js_bridge_->RemoveFrameCallbacks(frame, context);
  render_js_bridge_->RemoveFrameFunctions(frame);
}

bool ClientApp::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>,
                                         CefProcessId, CefRefPtr<CefProcessMessage> message) {
  if (!render_js_bridge_ || !message || !browser)
    return false;
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  const CefString name = message->GetName();
  if (name == kExecuteJsCallbackMessage) {
    // Argument layout: 0 is an int id, 1 a bool, 2 a string.
    render_js_bridge_->OnNativeFunctionResult(args->GetInt(0), args->GetBool(1),
                                              args->GetString(2));
  } else if (name == kCallJsFunctionMessage) {
    int64_t frame_id = args->GetInt(3);
    // Argument 3 is a frame id; a negative id selects the main frame, otherwise the frame is
    // looked up by id. Arguments 0 and 1 are strings and 2 is an int.
    CefRefPtr<CefFrame> frame = frame_id < 0 ? browser->GetMainFrame() : browser->GetFrame(frame_id);
    render_js_bridge_->RunScriptFunction(args->GetString(0), args->GetString(1), frame,
                                         args->GetInt(2));
  }
  // The result is false on every path, including after a message has been dispatched.
  return false;
}

void ClientApp::OnFocusedNodeChanged(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>,
                                     CefRefPtr<CefDOMNode> node) {
  // A null node counts as not editable.
  int editable = node && node->IsEditable() ? 1 : 0;
  // Returns before updating the stored state when the browser is null, so that change is reported
  // on a later call instead.
  if (editable == last_node_is_editable_ || !browser)
    return;
  last_node_is_editable_ = editable;
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(L"FocusedNodeChanged");
  message->GetArgumentList()->SetBool(0, editable != 0);
  if (auto frame = browser->GetMainFrame())
    frame->SendProcessMessage(PID_BROWSER, message);
}

}  // namespace nim_comp
