/*
 * Implements the native side of the page's NimCefWebInstance script, whose "call" and "register"
 * wrappers declare native functions that reach Execute by name. Execute checks the argument types
 * and forwards valid requests to the attached bridge. Without a bridge, every valid request fails
 * with an exception. Release deletes the handler once its reference count drops to zero.
 */
#include "browser/cef_js_handler.h"

#include "browser/runtime/runtime_strings.h"

namespace nim_comp {

// A non-function second argument to call is turned into JSON text, so the native side sees either
// (name, callback) or (name, json, callback).
const wchar_t kNimCefWebInstanceScript[] =
    L"\n\n\t\tvar NimCefWebInstance = {};\n"
    L"\t\t(() => {\n"
    L"\t\t\tNimCefWebInstance.call = (functionName, arg1, arg2) => {\n"
    L"\t\t\t\tif (typeof arg1 === 'function') {\n"
    L"\t\t\t\t\tnative function call(functionName, arg1);\n"
    L"\t\t\t\t\treturn call(functionName, arg1);\n"
    L"\t\t\t\t} else {\n"
    L"\t\t\t\t\tconst jsonString = JSON.stringify(arg1);\n"
    L"\t\t\t\t\tnative function call(functionName, jsonString, arg2);\n"
    L"\t\t\t\t\treturn call(functionName, jsonString, arg2);\n"
    L"\t\t\t\t}\n"
    L"\t\t\t};\n"
    L"\t\t\tNimCefWebInstance.register = (functionName, callback) => {\n"
    L"\t\t\t\tnative function register(functionName, callback);\n"
    L"\t\t\t\treturn register(functionName, callback);\n"
    L"\t\t\t};\n"
    L"\t\t})();\n";

bool CefJSHandler::Release() const {
  // Returns true only when the last reference was dropped and the handler deleted itself.
  if (!refs_.Release())
    return false;
  delete this;
  return true;
}

bool CefJSHandler::Execute(const CefString& name, CefRefPtr<CefV8Value>,
                           const CefV8ValueList& arguments, CefRefPtr<CefV8Value>&,
                           CefString& exception) {
  // Applies to both names: every accepted form has at least a name and a callback.
  if (arguments.size() < 2) {
    exception = L"Invalid arguments.";
    return false;
  }
  auto is_string = [&](size_t i) { return arguments[i] && arguments[i]->IsString(); };
  auto is_function = [&](size_t i) { return arguments[i] && arguments[i]->IsFunction(); };
  if (name == L"call") {
    CefString function_name = is_string(0) ? arguments[0]->GetStringValue() : CefString();
    // The default for the callback-only form, so call("f", cb) reaches the bridge as ("f", "{}",
    // cb).
    CefString params = L"{}";
    CefRefPtr<CefV8Value> callback;
    if (is_string(0) && is_function(1)) {
      callback = arguments[1];
    } else if (arguments.size() == 3 && is_string(0) && is_string(1) && is_function(2)) {
      params = arguments[1]->GetStringValue();
      callback = arguments[2];
    } else {
      exception = L"Invalid arguments.";
      return false;
    }
    // The exception names the function, e.g. "Failed to call function f.".
    if (!js_bridge_ || !js_bridge_->CallNativeFunction(function_name, params, callback)) {
      exception = cef_runtime::FromUtf8("Failed to call function " +
                                        cef_runtime::ToUtf8(function_name) + ".");
      return false;
    }
    return true;
  }
  if (name == L"register") {
    if (is_string(0) && is_function(1)) {
      if (!js_bridge_ ||
          !js_bridge_->RegisterScriptFunction(arguments[0]->GetStringValue(), arguments[1], false)) {
        exception = L"Failed to register function.";
        return false;
      }
      return true;
    }
    exception = L"Invalid arguments.";
    return false;
  }
  // Any other name is left unhandled, with no exception set.
  return false;
}

}  // namespace nim_comp
