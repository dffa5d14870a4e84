// Lets page script call native functions by name and native code call
// functions the page registered. One class serves both processes: the
// browser process keeps the native functions of one browser control, a page
// process keeps the page's pending callbacks and registered functions. The
// two halves talk only through the process messages named below.
#ifndef BROWSER_CEF_JS_BRIDGE_H_
#define BROWSER_CEF_JS_BRIDGE_H_

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "browser/runtime/cef_app.h"

namespace nim_comp {

inline constexpr wchar_t kCallCppFunctionMessage[] = L"CallCppFunction";
inline constexpr wchar_t kExecuteJsCallbackMessage[] = L"ExecuteJsCallback";
inline constexpr wchar_t kCallJsFunctionMessage[] = L"CallJsFunction";
inline constexpr wchar_t kExecuteCppCallbackMessage[] = L"ExecuteCppCallback";
inline constexpr wchar_t kFocusedNodeChangedMessage[] = L"FocusedNodeChanged";
inline constexpr char kFunctionDoesNotExist[] = "{\"message\":\"Function does not exist.\"}";

// Answers the page once: has-error and a JSON text. Any browser-process thread.
using NativeReply = std::function<void(bool has_error, const std::string& result)>;
// Gets the page's parameters as JSON text ("{}" when it gave none).
using NativeFunction = std::function<void(const std::string& params, const NativeReply& reply)>;
using ScriptResultCallback = std::function<void(const std::string& result)>;

class CefJSBridge {
 public:
  CefJSBridge();
  ~CefJSBridge();
  CefJSBridge(const CefJSBridge&) = delete;
  CefJSBridge& operator=(const CefJSBridge&) = delete;

  // Page process (its script thread only).
  bool CallNativeFunction(const CefString& function_name, const CefString& params,
                          CefRefPtr<CefV8Value> callback);
  bool OnNativeFunctionResult(int js_callback_id, bool has_error, const CefString& result);
  bool RegisterScriptFunction(const CefString& function_name, CefRefPtr<CefV8Value> function,
                              bool replace = false);
  bool RunScriptFunction(const CefString& function_name, const CefString& params,
                         CefRefPtr<CefFrame> frame, int cpp_callback_id);
  // What belonged to a script context that went away. `context` is the
  // released one; without it the frame's current context is taken.
  void RemoveFrameCallbacks(CefRefPtr<CefFrame> frame, CefRefPtr<CefV8Context> context = nullptr);
  void RemoveFrameFunctions(CefRefPtr<CefFrame> frame);
  size_t pending_script_callback_count() const { return render_callback_.size(); }
  size_t script_function_count() const { return render_registered_function_.size(); }

  // Browser process. Registration and CallScriptFunction on the UI thread,
  // the message handlers on the runtime's thread.
  bool RegisterNativeFunction(const std::string& function_name, NativeFunction function,
                              CefRefPtr<CefBrowser> browser, bool replace = false);
  bool RunNativeFunction(const CefString& function_name, const CefString& params,
                         int js_callback_id, CefRefPtr<CefBrowser> browser);
  void OnScriptFunctionResult(int cpp_callback_id, const CefString& result);
  // Calls a function the page registered in frame `frame_id` (negative: the
  // main frame). `callback` hears the answer when the function returns an
  // object. False when the message could not be sent.
  bool CallScriptFunction(const std::string& function_name, const std::string& params,
                          ScriptResultCallback callback, CefRefPtr<CefBrowser> browser,
                          int64_t frame_id = -1);
  size_t pending_native_callback_count() const;

 private:
  // Page process.
  int js_callback_id_ = 0;
  std::map<int, std::pair<CefRefPtr<CefV8Context>, CefRefPtr<CefV8Value>>> render_callback_;
  std::map<std::pair<CefString, int64_t>, CefRefPtr<CefV8Value>> render_registered_function_;

  // Browser process, under lock_.
  mutable std::mutex lock_;
  int cpp_callback_id_ = 0;
  std::map<int, ScriptResultCallback> browser_callback_;
  std::map<std::pair<CefString, int64_t>, NativeFunction> browser_registered_function_;
};

}  // namespace nim_comp

#endif  // BROWSER_CEF_JS_BRIDGE_H_
