// The runtime layer's object model: every object that crosses the layer is
// reference-counted with atomic counts and held through CefRefPtr. Strings are
// wide (UTF-32 here); the layer converts at the engine boundary.
#ifndef BROWSER_RUNTIME_CEF_BASE_H_
#define BROWSER_RUNTIME_CEF_BASE_H_

#include <atomic>
#include <string>
#include <utility>

using CefString = std::wstring;

class CefBaseRefCounted {
 public:
  virtual void AddRef() const = 0;
  // True when this was the last reference and the object is gone.
  virtual bool Release() const = 0;
  virtual bool HasOneRef() const = 0;

 protected:
  virtual ~CefBaseRefCounted() = default;
};

// The count an implementation keeps; it deletes itself when Release says so.
class CefRefCount {
 public:
  void AddRef() const { count_.fetch_add(1, std::memory_order_relaxed); }
  bool Release() const { return count_.fetch_sub(1, std::memory_order_acq_rel) == 1; }
  bool HasOneRef() const { return count_.load(std::memory_order_acquire) == 1; }

 private:
  mutable std::atomic<int> count_{0};
};

// Implements the counting of `T` (an interface with CefBaseRefCounted as its
// virtual base) for the layer's own objects.
template <typename T>
class CefRefCounted : public T {
 public:
  using T::T;
  void AddRef() const override { refs_.AddRef(); }
  bool Release() const override {
    if (!refs_.Release())
      return false;
    delete this;
    return true;
  }
  bool HasOneRef() const override { return refs_.HasOneRef(); }

 private:
  CefRefCount refs_;
};

template <typename T>
class CefRefPtr {
 public:
  CefRefPtr() = default;
  CefRefPtr(std::nullptr_t) {}
  CefRefPtr(T* p) : p_(p) {
    if (p_)
      p_->AddRef();
  }
  CefRefPtr(const CefRefPtr& o) : CefRefPtr(o.p_) {}
  template <typename U>
  CefRefPtr(const CefRefPtr<U>& o) : CefRefPtr(o.get()) {}
  CefRefPtr(CefRefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ~CefRefPtr() {
    if (p_)
      p_->Release();
  }
  CefRefPtr& operator=(CefRefPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  bool operator==(const CefRefPtr& o) const { return p_ == o.p_; }

 private:
  T* p_ = nullptr;
};

#endif  // BROWSER_RUNTIME_CEF_BASE_H_
