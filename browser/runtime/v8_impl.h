// Script contexts and values over JavaScriptCore (page process only).
#ifndef BROWSER_RUNTIME_V8_IMPL_H_
#define BROWSER_RUNTIME_V8_IMPL_H_

#include "browser/runtime/cef_v8.h"

typedef struct _JSCContext JSCContext;
typedef struct _JSCValue JSCValue;

namespace cef_runtime {

class V8ContextImpl : public CefV8Context {
 public:
  V8ContextImpl(JSCContext* context, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame);
  ~V8ContextImpl() override;
  bool IsValid() override { return valid_; }
  CefRefPtr<CefBrowser> GetBrowser() override { return browser_; }
  CefRefPtr<CefFrame> GetFrame() override { return frame_; }
  CefRefPtr<CefV8Value> GetGlobal() override;
  bool Enter() override;
  bool Exit() override;
  bool IsSame(CefRefPtr<CefV8Context> that) override;
  bool Eval(const CefString& code, CefRefPtr<CefV8Value>& retval, CefString& exception) override;

  JSCContext* context() const { return context_; }
  // Also lets the global object go: nothing runs in the context any more.
  void Invalidate() {
    valid_ = false;
    global_ = nullptr;
  }

 private:
  JSCContext* context_;
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefFrame> frame_;
  CefRefPtr<CefV8Value> global_;
  bool valid_ = true;
};

// The context made current while native code runs for it.
class ScopedCurrentContext {
 public:
  explicit ScopedCurrentContext(CefRefPtr<V8ContextImpl> context);
  ~ScopedCurrentContext();
};

// Wraps `value` (a new reference is taken); none for null.
CefRefPtr<CefV8Value> WrapValue(JSCValue* value);
// The JavaScriptCore value of `value`, borrowed.
JSCValue* UnwrapValue(CefRefPtr<CefV8Value> value);
// The context registered for `context`, if any.
CefRefPtr<V8ContextImpl> FindContext(JSCContext* context);
void RegisterContext(CefRefPtr<V8ContextImpl> context);
void UnregisterContext(CefRefPtr<V8ContextImpl> context);

// The registered script extensions, run in each new context.
void RunExtensions(CefRefPtr<V8ContextImpl> context);

}  // namespace cef_runtime

#endif  // BROWSER_RUNTIME_V8_IMPL_H_
