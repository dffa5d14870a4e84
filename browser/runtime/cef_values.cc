/*
 * Stores a list of plain values in a variant vector, and a named process message that owns one
 * such list. Every typed getter goes through Read. Read gives the type's default value for an
 * index past the end or for a slot holding another alternative. Every setter goes through Set,
 * which grows the list so that any index can be written. Copy builds a fresh message with the same
 * name and re-sets each argument into the new message's own list, index by index.
 */
#include "browser/runtime/cef_values.h"

namespace {

// For example, GetInt on a slot holding 2.5 gives 0, and GetString past the end gives a
// default-constructed CefString.
template <typename T>
T Read(const std::vector<CefListValue::Value>& values, size_t index) {
  if (index >= values.size())
    return T();
  if (auto* v = std::get_if<T>(&values[index]))
    return *v;
  return T();
}

}  // namespace

CefRefPtr<CefListValue> CefListValue::Create() { return new CefRefCounted<CefListValue>(); }

bool CefListValue::SetSize(size_t size) {
  // Growing fills the new slots with monostate, which reads as VTYPE_NULL. Shrinking drops the
  // tail.
  values_.resize(size);
  return true;
}

CefValueType CefListValue::GetType(size_t index) const {
  if (index >= values_.size())
    return VTYPE_INVALID;
  // The order must match the alternatives of Value (monostate, bool, int, double, CefString),
  // because variant::index() picks the entry. For example, a double is index 3, which gives
  // VTYPE_DOUBLE.
  static constexpr CefValueType kTypes[] = {VTYPE_NULL, VTYPE_BOOL, VTYPE_INT, VTYPE_DOUBLE,
                                            VTYPE_STRING};
  return kTypes[values_[index].index()];
}

bool CefListValue::GetBool(size_t index) const { return Read<bool>(values_, index); }
int CefListValue::GetInt(size_t index) const { return Read<int>(values_, index); }
double CefListValue::GetDouble(size_t index) const { return Read<double>(values_, index); }
CefString CefListValue::GetString(size_t index) const { return Read<CefString>(values_, index); }

bool CefListValue::Set(size_t index, Value v) {
  // For example, setting index 5 on a list of size 2 makes its size 6, with slots 2 to 4 null.
  if (index >= values_.size())
    values_.resize(index + 1);
  values_[index] = std::move(v);
  return true;
}

bool CefListValue::SetNull(size_t index) { return Set(index, std::monostate()); }
bool CefListValue::SetBool(size_t index, bool value) { return Set(index, value); }
bool CefListValue::SetInt(size_t index, int value) { return Set(index, value); }
bool CefListValue::SetDouble(size_t index, double value) { return Set(index, value); }
bool CefListValue::SetString(size_t index, const CefString& value) { return Set(index, value); }

CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name) {
  CefRefPtr<CefProcessMessage> m = new CefRefCounted<CefProcessMessage>();
  m->name_ = name;
  // Each message starts with an empty argument list of its own.
  m->arguments_ = CefListValue::Create();
  return m;
}

CefRefPtr<CefProcessMessage> CefProcessMessage::Copy() const {
  CefRefPtr<CefProcessMessage> m = Create(name_);
  // Indices are written in ascending order into an empty list, so the copy ends with the same size
  // and the same alternative at each index.
  for (size_t i = 0; i < arguments_->values().size(); ++i) {
    const auto& v = arguments_->values()[i];
    std::visit(
        [&](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, std::monostate>)
            m->arguments_->SetNull(i);
          else if constexpr (std::is_same_v<T, bool>)
            m->arguments_->SetBool(i, x);
          else if constexpr (std::is_same_v<T, int>)
            m->arguments_->SetInt(i, x);
          else if constexpr (std::is_same_v<T, double>)
            m->arguments_->SetDouble(i, x);
          else
            m->arguments_->SetString(i, x);
        },
        v);
  }
  return m;
}
