// The page-process half of the bridge. Runs on the page's script thread only.
#include "browser/cef_js_bridge.h"

namespace nim_comp {

namespace {

CefRefPtr<CefV8Value> JsonMember(CefRefPtr<CefV8Context> context, const wchar_t* name) {
  CefRefPtr<CefV8Value> global = context->GetGlobal();
  CefRefPtr<CefV8Value> json = global ? global->GetValue(L"JSON") : nullptr;
  CefRefPtr<CefV8Value> f = json && json->IsObject() ? json->GetValue(name) : nullptr;
  return f && f->IsFunction() ? f : nullptr;
}

// The page's own parser decides; text it rejects arrives as undefined.
CefRefPtr<CefV8Value> ParseJson(CefRefPtr<CefV8Context> context, const CefString& text) {
  CefRefPtr<CefV8Value> parse = JsonMember(context, L"parse");
  CefRefPtr<CefV8Value> value =
      parse ? parse->ExecuteFunction(nullptr, {CefV8Value::CreateString(text)}) : nullptr;
  return value ? value : CefV8Value::CreateUndefined();
}

// Main frames all have identifier 0 in a page process that may serve several
// browsers; they are told apart by their browser.
int64_t FrameKey(CefRefPtr<CefFrame> frame) {
  if (!frame->IsMain())
    return frame->GetIdentifier();
  CefRefPtr<CefBrowser> browser = frame->GetBrowser();
  return -1 - static_cast<int64_t>(browser ? browser->GetIdentifier() : 0);
}

}  // namespace

CefJSBridge::CefJSBridge() = default;
CefJSBridge::~CefJSBridge() = default;

bool CefJSBridge::CallNativeFunction(const CefString& function_name, const CefString& params,
                                     CefRefPtr<CefV8Value> callback) {
  if (render_callback_.count(js_callback_id_))
    return false;
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  CefRefPtr<CefBrowser> browser = context ? context->GetBrowser() : nullptr;
  CefRefPtr<CefFrame> main_frame = browser ? browser->GetMainFrame() : nullptr;
  if (!main_frame)
    return false;  // No page to answer: keep nothing that could never be called.
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kCallCppFunctionMessage);
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  args->SetString(0, function_name);
  args->SetString(1, params);
  args->SetInt(2, js_callback_id_);
  render_callback_.emplace(js_callback_id_, std::make_pair(context, callback));
  // Wraps from the largest int to the smallest; a still-pending id is refused above.
  js_callback_id_ = static_cast<int>(static_cast<unsigned>(js_callback_id_) + 1u);
  main_frame->SendProcessMessage(PID_BROWSER, message);
  return true;
}

bool CefJSBridge::OnNativeFunctionResult(int js_callback_id, bool has_error,
                                         const CefString& result) {
  auto it = render_callback_.find(js_callback_id);
  if (it == render_callback_.end())
    return false;
  CefRefPtr<CefV8Context> context = it->second.first;
  CefRefPtr<CefV8Value> callback = it->second.second;
  if (!context || !callback)
    return false;
  if (!context->IsValid()) {
    // The context went away without a release report: nobody can be called.
    render_callback_.erase(it);
    return false;
  }
  // Erase first: the callback may call again and reuse nothing of this entry.
  render_callback_.erase(it);
  context->Enter();
  CefV8ValueList arguments{CefV8Value::CreateBool(has_error), ParseJson(context, result)};
  callback->ExecuteFunction(nullptr, arguments);
  context->Exit();
  return true;
}

bool CefJSBridge::RegisterScriptFunction(const CefString& function_name,
                                         CefRefPtr<CefV8Value> function, bool replace) {
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  CefRefPtr<CefFrame> frame = context ? context->GetFrame() : nullptr;
  if (!frame)
    return false;
  auto key = std::make_pair(function_name, FrameKey(frame));
  if (render_registered_function_.count(key))
    return replace;
  render_registered_function_.emplace(key, function);
  return true;
}

bool CefJSBridge::RunScriptFunction(const CefString& function_name, const CefString& params,
                                    CefRefPtr<CefFrame> frame, int cpp_callback_id) {
  if (!frame)
    return false;
  auto it = render_registered_function_.find(std::make_pair(function_name, FrameKey(frame)));
  if (it == render_registered_function_.end())
    return false;
  CefRefPtr<CefV8Value> function = it->second;
  CefRefPtr<CefV8Context> context = frame->GetV8Context();
  if (!context || !function || !context->IsValid())
    return false;
  context->Enter();
  CefRefPtr<CefV8Value> result = function->ExecuteFunction(nullptr, {ParseJson(context, params)});
  if (result && result->IsObject() && !result->IsFunction()) {
    CefRefPtr<CefV8Value> stringify = JsonMember(context, L"stringify");
    CefRefPtr<CefV8Value> text = stringify ? stringify->ExecuteFunction(nullptr, {result}) : nullptr;
    CefRefPtr<CefBrowser> browser = context->GetBrowser();
    CefRefPtr<CefFrame> main_frame = browser ? browser->GetMainFrame() : nullptr;
    if (text && text->IsString() && main_frame) {
      CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kExecuteCppCallbackMessage);
      message->GetArgumentList()->SetString(0, text->GetStringValue());
      message->GetArgumentList()->SetInt(1, cpp_callback_id);
      main_frame->SendProcessMessage(PID_BROWSER, message);
    }
  }
  context->Exit();
  return true;
}

void CefJSBridge::RemoveFrameCallbacks(CefRefPtr<CefFrame> frame,
                                       CefRefPtr<CefV8Context> context) {
  if (!context && frame)
    context = frame->GetV8Context();
  if (!context)
    return;
  for (auto it = render_callback_.begin(); it != render_callback_.end();) {
    CefRefPtr<CefV8Context> stored = it->second.first;
    if (!stored || stored->IsSame(context))
      it = render_callback_.erase(it);
    else
      ++it;
  }
}

void CefJSBridge::RemoveFrameFunctions(CefRefPtr<CefFrame> frame) {
  if (!frame)
    return;
  // A frame keeps its identifier across documents, and the released
  // document's functions are the only ones keyed by it at this point.
  int64_t id = FrameKey(frame);
  for (auto it = render_registered_function_.begin(); it != render_registered_function_.end();) {
    if (it->first.second == id)
      it = render_registered_function_.erase(it);
    else
      ++it;
  }
}

}  // namespace nim_comp
