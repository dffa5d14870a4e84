// Script values and contexts of the page's process, over JavaScriptCore. Used
// on the page process's main thread only.
#ifndef BROWSER_RUNTIME_CEF_V8_H_
#define BROWSER_RUNTIME_CEF_V8_H_

#include <vector>

#include "browser/runtime/cef_browser.h"

class CefV8Value;
using CefV8ValueList = std::vector<CefRefPtr<CefV8Value>>;

class CefV8Handler : public virtual CefBaseRefCounted {
 public:
  // True when handled; `retval` is the call's result, a non-empty
  // `exception` is thrown into the script instead.
  virtual bool Execute(const CefString& name, CefRefPtr<CefV8Value> object,
                       const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                       CefString& exception) = 0;
};

class CefV8Context : public virtual CefBaseRefCounted {
 public:
  // The context whose script is running now (inside Execute), else none.
  static CefRefPtr<CefV8Context> GetCurrentContext();
  static CefRefPtr<CefV8Context> GetEnteredContext() { return GetCurrentContext(); }

  virtual bool IsValid() = 0;
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  virtual CefRefPtr<CefFrame> GetFrame() = 0;
  virtual CefRefPtr<CefV8Value> GetGlobal() = 0;
  virtual bool Enter() = 0;
  virtual bool Exit() = 0;
  virtual bool IsSame(CefRefPtr<CefV8Context> that) = 0;
  // Runs `code`; false with `exception` set when it threw.
  virtual bool Eval(const CefString& code, CefRefPtr<CefV8Value>& retval,
                    CefString& exception) = 0;
};

class CefV8Value : public virtual CefBaseRefCounted {
 public:
  // Values are made in the entered (or current) context.
  static CefRefPtr<CefV8Value> CreateUndefined();
  static CefRefPtr<CefV8Value> CreateNull();
  static CefRefPtr<CefV8Value> CreateBool(bool value);
  static CefRefPtr<CefV8Value> CreateInt(int value);
  static CefRefPtr<CefV8Value> CreateDouble(double value);
  static CefRefPtr<CefV8Value> CreateString(const CefString& value);
  static CefRefPtr<CefV8Value> CreateObject();
  static CefRefPtr<CefV8Value> CreateFunction(const CefString& name,
                                              CefRefPtr<CefV8Handler> handler);

  virtual bool IsValid() = 0;
  virtual bool IsUndefined() = 0;
  virtual bool IsNull() = 0;
  virtual bool IsBool() = 0;
  virtual bool IsInt() = 0;
  virtual bool IsDouble() = 0;
  virtual bool IsString() = 0;
  virtual bool IsObject() = 0;
  virtual bool IsArray() = 0;
  virtual bool IsFunction() = 0;
  virtual bool IsSame(CefRefPtr<CefV8Value> that) = 0;
  virtual bool GetBoolValue() = 0;
  virtual int GetIntValue() = 0;
  virtual double GetDoubleValue() = 0;
  virtual CefString GetStringValue() = 0;
  virtual CefRefPtr<CefV8Value> GetValue(const CefString& key) = 0;
  virtual bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value) = 0;
  virtual bool HasValue(const CefString& key) = 0;
  virtual int GetArrayLength() = 0;
  virtual CefRefPtr<CefV8Value> GetValue(int index) = 0;
  // Calls a function value; none when it threw.
  virtual CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object,
                                                const CefV8ValueList& arguments) = 0;
  virtual CefRefPtr<CefV8Value> ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context,
                                                           CefRefPtr<CefV8Value> object,
                                                           const CefV8ValueList& arguments) = 0;
};

// Runs `javascript_code` in every new script context of every page, with
// each "native function NAME(...);" declaration of it bound to a function
// that calls `handler`->Execute("NAME", ...). Call from OnWebKitInitialized.
bool cef_register_extension(const CefString& extension_name, const CefString& javascript_code,
                            CefRefPtr<CefV8Handler> handler);
inline bool CefRegisterExtension(const CefString& name, const CefString& code,
                                 CefRefPtr<CefV8Handler> handler) {
  return cef_register_extension(name, code, handler);
}

class CefDOMNode : public virtual CefBaseRefCounted {
 public:
  virtual bool IsEditable() = 0;
  virtual CefString GetElementTagName() = 0;
};

#endif  // BROWSER_RUNTIME_CEF_V8_H_
