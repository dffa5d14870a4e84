// The browser-process half of the bridge.
#include "browser/cef_js_bridge.h"

#include "browser/runtime/cef_app.h"
#include "browser/runtime/runtime_strings.h"
#include "task_runtime/thread_registry.h"

namespace nim_comp {

namespace {

// A null browser maps to -1, the key for functions registered for every browser. RunNativeFunction
// tries the calling browser's own key first and -1 second.
int64_t BrowserKey(CefRefPtr<CefBrowser> browser) {
  return browser ? static_cast<int64_t>(browser->GetIdentifier()) : -1;
}

// `main_frame` is the calling page's, taken when the call came: an answer
// given after that page went is not for the next one.
void SendAnswer(CefRefPtr<CefFrame> main_frame, int js_callback_id, bool has_error,
                const CefString& result) {
  // With no frame the answer is dropped: nothing is sent, and the page's callback is never called.
  if (!main_frame)
    return;
  // Arguments are in the order the page side reads them: 0 is the callback id, 1 is has-error, 2
  // is the JSON result.
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kExecuteJsCallbackMessage);
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  args->SetInt(0, js_callback_id);
  args->SetBool(1, has_error);
  args->SetString(2, result);
  main_frame->SendProcessMessage(PID_RENDERER, message);
}

}  // namespace

// If the key is already registered, the stored function stays even with replace true. Only the
// return value differs, so a true result with replace does not mean the new function is in use.
bool CefJSBridge::RegisterNativeFunction(const std::string& function_name, NativeFunction function,
                                         CefRefPtr<CefBrowser> browser, bool replace) {
  auto key = std::make_pair(cef_runtime::FromUtf8(function_name), BrowserKey(browser));
  std::lock_guard lock(lock_);
  if (browser_registered_function_.count(key))
    return replace;
  browser_registered_function_.emplace(std::move(key), std::move(function));
  return true;
}

bool CefJSBridge::RunNativeFunction(const CefString& function_name, const CefString& params,
                                    int js_callback_id, CefRefPtr<CefBrowser> browser) {
  NativeFunction function;
  {
    std::lock_guard lock(lock_);
    // The function is copied out under the lock and runs after the lock is released, so lock_ is
    // never held while a native function runs.
    auto it = browser_registered_function_.find(std::make_pair(function_name, BrowserKey(browser)));
    if (it == browser_registered_function_.end())
      it = browser_registered_function_.find(std::make_pair(function_name, int64_t{-1}));
    if (it != browser_registered_function_.end())
      function = it->second;
  }
  CefRefPtr<CefFrame> main_frame = browser ? browser->GetMainFrame() : nullptr;
  // An unknown name is answered at once, on this thread, with the error JSON and has-error set to
  // true.
  if (!function) {
    SendAnswer(main_frame, js_callback_id, true, cef_runtime::FromUtf8(kFunctionDoesNotExist));
    return false;
  }
  std::string utf8_params = cef_runtime::ToUtf8(params);
  // True only means a function was found. If the UI thread never runs the task, the function is
  // not called and the page gets no answer.
  nbase::ThreadRegistry::PostTask(
      nbase::kUiThreadId, [function = std::move(function), utf8_params = std::move(utf8_params),
                           js_callback_id, main_frame]() {
        // A message of its own for every answer: a function that answers
        // twice, from two threads at once, must not write into one list
        // together. The page takes the first answer only.
        function(utf8_params,
                 [js_callback_id, main_frame](bool has_error, const std::string& result) {
                   SendAnswer(main_frame, js_callback_id, has_error, cef_runtime::FromUtf8(result));
                 });
      });
  return true;
}

// The entry is erased before its callback runs, so a second answer for the same id finds nothing
// and is ignored. An empty callback still frees its id.
void CefJSBridge::OnScriptFunctionResult(int cpp_callback_id, const CefString& result) {
  ScriptResultCallback callback;
  {
    std::lock_guard lock(lock_);
    auto it = browser_callback_.find(cpp_callback_id);
    if (it == browser_callback_.end())
      return;
    callback = std::move(it->second);
    browser_callback_.erase(it);
  }
  if (callback) {
    nbase::ThreadRegistry::PostTask(
        nbase::kUiThreadId, [callback = std::move(callback), text = cef_runtime::ToUtf8(result)]() {
          callback(text);
        });
  }
}

bool CefJSBridge::CallScriptFunction(const std::string& function_name, const std::string& params,
                                     ScriptResultCallback callback, CefRefPtr<CefBrowser> browser,
                                     int64_t frame_id) {
  CefRefPtr<CefFrame> main_frame = browser ? browser->GetMainFrame() : nullptr;
  // This is the only failure case; with no main frame, no id is reserved.
  if (!main_frame)
    return false;
  int id = 0;
  {
    std::lock_guard lock(lock_);
    // Skip ids still waiting (only after the counter wrapped): an answer must
    // never reach a callback it was not meant for.
    while (browser_callback_.count(cpp_callback_id_))
      cpp_callback_id_ = static_cast<int>(static_cast<unsigned>(cpp_callback_id_) + 1u);
    // Example: the first call takes 0 and leaves 1 in the counter. At the largest int, the
    // unsigned step wraps the counter to the smallest int.
    id = cpp_callback_id_;
    cpp_callback_id_ = static_cast<int>(static_cast<unsigned>(cpp_callback_id_) + 1u);
    // The entry stays until an answer arrives. A page function that returns no object sends no
    // answer, so its id is never freed.
    browser_callback_.emplace(id, std::move(callback));
  }
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kCallJsFunctionMessage);
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  args->SetString(0, cef_runtime::FromUtf8(function_name));
  args->SetString(1, cef_runtime::FromUtf8(params));
  args->SetInt(2, id);
  // The frame id travels as an int, and every negative value becomes -1, meaning the main frame.
  args->SetInt(3, frame_id < 0 ? -1 : static_cast<int>(frame_id));
  main_frame->SendProcessMessage(PID_RENDERER, message);
  return true;
}

size_t CefJSBridge::pending_native_callback_count() const {
  std::lock_guard lock(lock_);
  return browser_callback_.size();
}

}  // namespace nim_comp
