// Values carried between the browser process and the page's process.
#ifndef BROWSER_RUNTIME_CEF_VALUES_H_
#define BROWSER_RUNTIME_CEF_VALUES_H_

#include <cstddef>
#include <variant>
#include <vector>

#include "browser/runtime/cef_base.h"

enum CefValueType { VTYPE_INVALID = 0, VTYPE_NULL, VTYPE_BOOL, VTYPE_INT, VTYPE_DOUBLE, VTYPE_STRING };

enum CefProcessId { PID_BROWSER = 0, PID_RENDERER };

// A list of plain values. Reading an index of another type gives the type's
// zero value, as the engine's lists do.
class CefListValue : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefListValue> Create();

  size_t GetSize() const { return values_.size(); }
  bool SetSize(size_t size);
  CefValueType GetType(size_t index) const;
  bool GetBool(size_t index) const;
  int GetInt(size_t index) const;
  double GetDouble(size_t index) const;
  CefString GetString(size_t index) const;
  bool SetNull(size_t index);
  bool SetBool(size_t index, bool value);
  bool SetInt(size_t index, int value);
  bool SetDouble(size_t index, double value);
  bool SetString(size_t index, const CefString& value);

  using Value = std::variant<std::monostate, bool, int, double, CefString>;
  const std::vector<Value>& values() const { return values_; }

 private:
  bool Set(size_t index, Value v);
  std::vector<Value> values_;
};

class CefProcessMessage : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefProcessMessage> Create(const CefString& name);

  CefString GetName() const { return name_; }
  CefRefPtr<CefListValue> GetArgumentList() const { return arguments_; }
  CefRefPtr<CefProcessMessage> Copy() const;

 protected:
  CefString name_;
  CefRefPtr<CefListValue> arguments_;
};

#endif  // BROWSER_RUNTIME_CEF_VALUES_H_
