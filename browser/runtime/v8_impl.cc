/*
 * Puts the JavaScriptCore GLib API behind the V8 value, context and extension interfaces for the
 * page process. V8ValueImpl keeps its own reference to one JSCValue. V8ContextImpl wraps a
 * JSCContext and is registered in a map keyed by that context. A per-thread stack of entered
 * contexts decides where Create* makes values and what GetCurrentContext answers; when the stack
 * is empty, the engine's current context is used. cef_register_extension rewrites each `native
 * function` declaration into a call of one hidden global function. RunExtensions installs that
 * function and runs the script in each new context, and InvokeNative routes each call to the
 * handler's Execute.
 */
#include "browser/runtime/v8_impl.h"

#include <jsc/jsc.h>

#include <map>
#include <optional>
#include <regex>
#include <set>
#include <vector>

#include "browser/runtime/runtime_strings.h"

namespace cef_runtime {
namespace {

// The top of the stack is the current context. Enter and ScopedCurrentContext push onto it, and
// Exit and the scope's destructor pop.
thread_local std::vector<CefRefPtr<V8ContextImpl>> current_contexts;

// Allocated once and never freed, so lookups stay valid during static destruction.
std::map<JSCContext*, CefRefPtr<V8ContextImpl>>& Contexts() {
  static auto* contexts = new std::map<JSCContext*, CefRefPtr<V8ContextImpl>>();
  return *contexts;
}

// An entered context wins over the engine's current one, which may differ or be absent.
JSCContext* CurrentJsc() {
  if (!current_contexts.empty())
    return current_contexts.back()->context();
  return jsc_context_get_current();
}

class V8ValueImpl : public CefV8Value {
 public:
  // Holds its own reference, released in the destructor.
  explicit V8ValueImpl(JSCValue* v) : value_(JSC_VALUE(g_object_ref(v))) {}
  ~V8ValueImpl() override { g_object_unref(value_); }
  JSCValue* value() const { return value_; }

  bool IsValid() override { return true; }
  bool IsUndefined() override { return jsc_value_is_undefined(value_); }
  bool IsNull() override { return jsc_value_is_null(value_); }
  bool IsBool() override { return jsc_value_is_boolean(value_); }
  bool IsInt() override {
    if (!jsc_value_is_number(value_))
      return false;
    double d = jsc_value_to_double(value_);
    // True for whole values in int32 range, so 3.0 passes and 2.5 does not. NaN fails the
    // comparison.
    return d == static_cast<double>(static_cast<int>(d)) && d >= -2147483648.0 && d <= 2147483647.0;
  }
  // True for every number, including those IsInt accepts.
  bool IsDouble() override { return jsc_value_is_number(value_); }
  bool IsString() override { return jsc_value_is_string(value_); }
  bool IsObject() override { return jsc_value_is_object(value_); }
  bool IsArray() override { return jsc_value_is_array(value_); }
  bool IsFunction() override { return jsc_value_is_function(value_); }
  bool IsSame(CefRefPtr<CefV8Value> that) override {
    // Values of another implementation unwrap to null and are never the same.
    JSCValue* other = UnwrapValue(that);
    if (!other)
      return false;
    if (other == value_)
      return true;
    // Objects are the same only when identical.
    JSCContext* ctx = jsc_value_get_context(value_);
    // Two wrappers may hold different JSCValues for one script value, so strict equality is
    // evaluated in script; the helper function is compiled on every call.
    JSCValue* is = jsc_context_evaluate(ctx, "(function(a, b) { return a === b; })", -1);
    JSCValue* r = jsc_value_function_call(is, JSC_TYPE_VALUE, value_, JSC_TYPE_VALUE, other,
                                          G_TYPE_NONE);
    // A null result counts as not the same.
    bool same = r && jsc_value_to_boolean(r);
    g_clear_object(&r);
    g_object_unref(is);
    return same;
  }
  bool GetBoolValue() override { return jsc_value_to_boolean(value_); }
  int GetIntValue() override { return jsc_value_to_int32(value_); }
  double GetDoubleValue() override { return jsc_value_to_double(value_); }
  CefString GetStringValue() override {
    // Non-strings give an empty string rather than being converted.
    if (!jsc_value_is_string(value_))
      return {};
    char* s = jsc_value_to_string(value_);
    CefString r = FromUtf8(s);
    g_free(s);
    return r;
  }
  CefRefPtr<CefV8Value> GetValue(const CefString& key) override {
    if (!jsc_value_is_object(value_))
      return nullptr;
    // The property value comes with a reference that is dropped once the wrapper holds its own.
    JSCValue* v = jsc_value_object_get_property(value_, ToUtf8(key).c_str());
    CefRefPtr<CefV8Value> r = WrapValue(v);
    g_clear_object(&v);
    return r;
  }
  bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value) override {
    JSCValue* v = UnwrapValue(value);
    // Fails on a non-object target or a value that does not unwrap.
    if (!jsc_value_is_object(value_) || !v)
      return false;
    jsc_value_object_set_property(value_, ToUtf8(key).c_str(), v);
    return true;
  }
  bool HasValue(const CefString& key) override {
    return jsc_value_is_object(value_) && jsc_value_object_has_property(value_, ToUtf8(key).c_str());
  }
  int GetArrayLength() override {
    if (!jsc_value_is_array(value_))
      return 0;
    JSCValue* n = jsc_value_object_get_property(value_, "length");
    int len = n ? jsc_value_to_int32(n) : 0;
    g_clear_object(&n);
    return len;
  }
  CefRefPtr<CefV8Value> GetValue(int index) override {
    // Any object is indexed, not only arrays; negative indexes give null.
    if (!jsc_value_is_object(value_) || index < 0)
      return nullptr;
    JSCValue* v = jsc_value_object_get_property_at_index(value_, static_cast<guint>(index));
    CefRefPtr<CefV8Value> r = WrapValue(v);
    g_clear_object(&v);
    return r;
  }
  CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object,
                                        const CefV8ValueList& arguments) override {
    if (!jsc_value_is_function(value_))
      return nullptr;
    JSCContext* ctx = jsc_value_get_context(value_);
    std::vector<JSCValue*> args;
    JSCValue* undefined = nullptr;
    // Arguments that do not unwrap become one shared undefined, created only when needed and
    // released after the call.
    auto or_undefined = [&](JSCValue* v) {
      if (!v && !undefined)
        undefined = jsc_value_new_undefined(ctx);
      return v ? v : undefined;
    };
    JSCValue* self = UnwrapValue(object);
    // Without a receiver the function is called directly (`this` undefined);
    // with one, through Function.prototype.call so that it becomes `this`.
    if (self)
      args.push_back(self);
    for (const auto& a : arguments)
      args.push_back(or_undefined(UnwrapValue(a)));
    // With a receiver, args[0] is the receiver that "call" binds as `this`.
    JSCValue* r =
        self ? jsc_value_object_invoke_methodv(value_, "call", static_cast<guint>(args.size()),
                                               args.data())
             : jsc_value_function_callv(value_, static_cast<guint>(args.size()), args.data());
    if (undefined)
      g_object_unref(undefined);
    CefRefPtr<CefV8Value> result;
    // A thrown exception is cleared so it does not linger in the context, and the result is null.
    if (JSCException* e = jsc_context_get_exception(ctx)) {
      (void)e;
      jsc_context_clear_exception(ctx);
    } else {
      result = WrapValue(r);
    }
    g_clear_object(&r);
    return result;
  }
  CefRefPtr<CefV8Value> ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context,
                                                   CefRefPtr<CefV8Value> object,
                                                   const CefV8ValueList& arguments) override {
    // If Enter fails on an invalid context, the matching Exit finds it not on top and does
    // nothing.
    if (context)
      context->Enter();
    CefRefPtr<CefV8Value> r = ExecuteFunction(object, arguments);
    if (context)
      context->Exit();
    return r;
  }

 private:
  JSCValue* value_;
};

struct NativeFunction {
  CefString name;
  CefRefPtr<CefV8Handler> handler;
  // Names allowed as the first argument.
  std::set<std::string> allowed;  // Empty: any name (a function of its own).
};

// One native function serves every declaration of an extension; the first
// argument names the declaration, and only declared names get through.
JSCValue* InvokeNative(GPtrArray* args, gpointer data) {
  // The NativeFunction lives until the engine drops the function and FreeNative deletes it.
  auto* native = static_cast<NativeFunction*>(data);
  JSCContext* ctx = jsc_context_get_current();
  CefRefPtr<V8ContextImpl> context = FindContext(ctx);
  // The context becomes current for the handler, so Create* and GetCurrentContext inside Execute
  // see it.
  std::optional<ScopedCurrentContext> scope;
  if (context)
    scope.emplace(context);
  guint first = 0;
  CefString name = native->name;
  // For an extension, DskmTest.add(2, 3) reaches here with ["Add", 2, 3]: the name is Add, and the
  // arguments are 2 and 3.
  if (!native->allowed.empty()) {
    char* s = args->len ? jsc_value_to_string(static_cast<JSCValue*>(args->pdata[0])) : nullptr;
    std::string n = s ? s : "";
    g_free(s);
    // A missing or undeclared name throws, and the handler never runs.
    if (!native->allowed.count(n)) {
      jsc_context_throw(ctx, "no such native function");
      return jsc_value_new_undefined(ctx);
    }
    name = FromUtf8(n);
    first = 1;
  }
  CefV8ValueList arguments;
  for (guint i = first; i < args->len; ++i)
    arguments.push_back(WrapValue(static_cast<JSCValue*>(args->pdata[i])));
  CefRefPtr<CefV8Value> retval;
  CefString exception;
  // A registered context gives its cached global; otherwise a fresh wrapper is made.
  CefRefPtr<CefV8Value> global;
  if (context) {
    global = context->GetGlobal();
  } else {
    JSCValue* g = jsc_context_get_global_object(ctx);
    global = WrapValue(g);
    g_object_unref(g);
  }
  bool handled = native->handler->Execute(name, global, arguments, retval, exception);
  // Exception text wins over any retval.
  if (!exception.empty()) {
    jsc_context_throw(ctx, ToUtf8(exception).c_str());
    return jsc_value_new_undefined(ctx);
  }
  // Unhandled calls and retvals that do not unwrap give undefined. Otherwise a reference of its
  // own is returned, like the new value in the other branch.
  JSCValue* r = handled ? UnwrapValue(retval) : nullptr;
  return r ? JSC_VALUE(g_object_ref(r)) : jsc_value_new_undefined(ctx);
}

void FreeNative(gpointer data) { delete static_cast<NativeFunction*>(data); }

JSCValue* NewNative(JSCContext* ctx, NativeFunction* native) {
  // FreeNative is the destroy notify, so the NativeFunction is freed with the function.
  return jsc_value_new_function_variadic(ctx, ToUtf8(native->name).c_str(), G_CALLBACK(InvokeNative),
                                         native, FreeNative, JSC_TYPE_VALUE);
}

struct Extension {
  CefString name;
  // The extension's source after cef_register_extension has replaced its native declarations.
  std::string script;  // Declarations rewritten to calls of the hidden native.
  // Names declared with `native function`; InvokeNative lets only these through.
  std::set<std::string> natives;
  CefRefPtr<CefV8Handler> handler;
};

std::vector<Extension>& Extensions() {
  static auto* extensions = new std::vector<Extension>();
  return *extensions;
}

// Indexed by registration order, so extension 0 uses "__dskm_native_0".
std::string HiddenName(size_t index) { return "__dskm_native_" + std::to_string(index); }

}  // namespace

// Contexts --------------------------------------------------------------------

V8ContextImpl::V8ContextImpl(JSCContext* context, CefRefPtr<CefBrowser> browser,
                             CefRefPtr<CefFrame> frame)
    : context_(JSC_CONTEXT(g_object_ref(context))), browser_(browser), frame_(frame) {}

V8ContextImpl::~V8ContextImpl() { g_object_unref(context_); }

// The global is cached only while the context is valid. After invalidation, each call makes a new
// wrapper and keeps none.
CefRefPtr<CefV8Value> V8ContextImpl::GetGlobal() {
  // A context keeps its global object for life; every bridge answer asks.
  if (global_)
    return global_;
  JSCValue* g = jsc_context_get_global_object(context_);
  CefRefPtr<CefV8Value> r = WrapValue(g);
  g_object_unref(g);
  if (valid_)
    global_ = r;
  return r;
}

bool V8ContextImpl::Enter() {
  // An invalidated context cannot be entered.
  if (!valid_)
    return false;
  current_contexts.push_back(this);
  return true;
}

bool V8ContextImpl::Exit() {
  // Only the top entry is popped, so an unbalanced Exit cannot remove another context.
  if (current_contexts.empty() || current_contexts.back().get() != this)
    return false;
  current_contexts.pop_back();
  return true;
}

bool V8ContextImpl::IsSame(CefRefPtr<CefV8Context> that) {
  // Two wrappers of one JSC context count as the same.
  auto* other = dynamic_cast<V8ContextImpl*>(that.get());
  return other && other->context_ == context_;
}

bool V8ContextImpl::Eval(const CefString& code, CefRefPtr<CefV8Value>& retval,
                         CefString& exception) {
  if (!valid_)
    return false;
  std::string c = ToUtf8(code);
  JSCValue* r = jsc_context_evaluate(context_, c.c_str(), static_cast<gssize>(c.size()));
  // The message is copied and the exception cleared; retval is left untouched.
  if (JSCException* e = jsc_context_get_exception(context_)) {
    exception = FromUtf8(jsc_exception_get_message(e));
    jsc_context_clear_exception(context_);
    g_clear_object(&r);
    return false;
  }
  retval = WrapValue(r);
  g_clear_object(&r);
  return true;
}

// Unlike Enter, this pushes even an invalid context. The destructor pops the top, so scopes must
// nest.
ScopedCurrentContext::ScopedCurrentContext(CefRefPtr<V8ContextImpl> context) {
  current_contexts.push_back(context);
}

ScopedCurrentContext::~ScopedCurrentContext() { current_contexts.pop_back(); }

CefRefPtr<CefV8Value> WrapValue(JSCValue* value) {
  // Null in gives null out.
  if (!value)
    return nullptr;
  return new CefRefCounted<V8ValueImpl>(value);
}

JSCValue* UnwrapValue(CefRefPtr<CefV8Value> value) {
  // The pointer is borrowed, with no new reference.
  auto* impl = dynamic_cast<V8ValueImpl*>(value.get());
  return impl ? impl->value() : nullptr;
}

CefRefPtr<V8ContextImpl> FindContext(JSCContext* context) {
  auto it = Contexts().find(context);
  return it == Contexts().end() ? nullptr : it->second;
}

// Replaces any earlier wrapper for the same JSC context.
void RegisterContext(CefRefPtr<V8ContextImpl> context) { Contexts()[context->context()] = context; }

void UnregisterContext(CefRefPtr<V8ContextImpl> context) {
  // Invalidated before it is removed, so anyone still holding the wrapper sees it as invalid.
  context->Invalidate();
  Contexts().erase(context->context());
}

void RunExtensions(CefRefPtr<V8ContextImpl> context) {
  JSCContext* ctx = context->context();
  // Current during the scripts, so handlers they call find this context.
  ScopedCurrentContext scope(context);
  JSCValue* global = jsc_context_get_global_object(ctx);
  for (size_t i = 0; i < Extensions().size(); ++i) {
    const Extension& e = Extensions()[i];
    // Each context gets its own NativeFunction copy of the extension's name, handler and names.
    JSCValue* native = NewNative(ctx, new NativeFunction{e.name, e.handler, e.natives});
    // Hidden from enumeration and fixed, so page script can neither list nor replace it.
    jsc_value_object_define_property_data(global, HiddenName(i).c_str(),
                                          JSCValuePropertyFlags(0), native);
    // The global's property now holds the function.
    g_object_unref(native);
    JSCValue* r = jsc_context_evaluate_with_source_uri(ctx, e.script.c_str(), -1,
                                                       ToUtf8(e.name).c_str(), 1);
    if (jsc_context_get_exception(ctx))
      jsc_context_clear_exception(ctx);
    g_clear_object(&r);
  }
  g_object_unref(global);
}

}  // namespace cef_runtime

using cef_runtime::CurrentJsc;

// Without an entered context, this gives the registered wrapper of the engine's current context,
// or null if it has none.
CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() {
  if (!cef_runtime::current_contexts.empty())
    return cef_runtime::current_contexts.back().get();
  JSCContext* ctx = jsc_context_get_current();
  return ctx ? cef_runtime::FindContext(ctx).get() : nullptr;
}

namespace {

// The wrapper adds its own reference, then the one passed in is dropped.
CefRefPtr<CefV8Value> Made(JSCValue* v) {
  CefRefPtr<CefV8Value> r = cef_runtime::WrapValue(v);
  g_clear_object(&v);
  return r;
}

}  // namespace

CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() {
  // Every Create* needs a current context and gives null without one.
  JSCContext* c = CurrentJsc();
  return c ? Made(jsc_value_new_undefined(c)) : nullptr;
}
CefRefPtr<CefV8Value> CefV8Value::CreateNull() {
  JSCContext* c = CurrentJsc();
  return c ? Made(jsc_value_new_null(c)) : nullptr;
}
CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value) {
  JSCContext* c = CurrentJsc();
  return c ? Made(jsc_value_new_boolean(c, value)) : nullptr;
}
CefRefPtr<CefV8Value> CefV8Value::CreateInt(int value) {
  JSCContext* c = CurrentJsc();
  return c ? Made(jsc_value_new_number(c, value)) : nullptr;
}
CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value) {
  JSCContext* c = CurrentJsc();
  return c ? Made(jsc_value_new_number(c, value)) : nullptr;
}
CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value) {
  JSCContext* c = CurrentJsc();
  return c ? Made(jsc_value_new_string(c, cef_runtime::ToUtf8(value).c_str())) : nullptr;
}
CefRefPtr<CefV8Value> CefV8Value::CreateObject() {
  JSCContext* c = CurrentJsc();
  return c ? Made(jsc_value_new_object(c, nullptr, nullptr)) : nullptr;
}
CefRefPtr<CefV8Value> CefV8Value::CreateFunction(const CefString& name,
                                                 CefRefPtr<CefV8Handler> handler) {
  JSCContext* c = CurrentJsc();
  if (!c || !handler)
    return nullptr;
  // An empty allowed set lets any call through under the function's own name, with no leading name
  // argument.
  return Made(cef_runtime::NewNative(c, new cef_runtime::NativeFunction{name, handler, {}}));
}

bool cef_register_extension(const CefString& extension_name, const CefString& javascript_code,
                            CefRefPtr<CefV8Handler> handler) {
  if (!handler)
    return false;
  auto& list = cef_runtime::Extensions();
  // Named by the list's size before the push, this equals the index RunExtensions will pass to
  // HiddenName.
  std::string hidden = cef_runtime::HiddenName(list.size());
  cef_runtime::Extension e{extension_name, {}, {}, handler};
  // "native function NAME(args);" declares NAME as a call into the handler.
  static const std::regex kNative(R"(native\s+function\s+([A-Za-z_$][\w$]*)\s*\([^)]*\)\s*;)");
  std::string code = cef_runtime::ToUtf8(javascript_code);
  std::string out;
  auto begin = std::sregex_iterator(code.begin(), code.end(), kNative);
  size_t last = 0;
  // Each match is replaced. For example, "native function Add();" in the first extension becomes a
  // function Add that applies __dskm_native_0 to ["Add"] followed by its arguments.
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    std::string name = m[1].str();
    e.natives.insert(name);
    // Copies the text between the previous match and this one unchanged.
    out.append(code, last, static_cast<size_t>(m.position(0)) - last);
    out += "function " + name + "() { return " + hidden + ".apply(this, [\"" + name +
           "\"].concat(Array.prototype.slice.call(arguments))); }";
    last = static_cast<size_t>(m.position(0) + m.length(0));
  }
  // Copies the text after the last match.
  out.append(code, last, std::string::npos);
  e.script = std::move(out);
  list.push_back(std::move(e));
  return true;
}
