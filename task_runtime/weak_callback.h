// Weak callbacks: callables that become inert once the object that handed
// them out is gone, without reference-counting that object.
//
// An owner derives from SupportWeakCallback and wraps each callable it hands
// out with MakeWeakCallback. The callback keeps a weak reference to the
// owner's flag; the owner keeps the only strong one and drops it in its
// destructor. From then on, calling the callback does nothing and returns the
// value-initialised result (false, null, nothing).
//
// Threads: a weak callback must be called on the thread that owns and
// destroys its owner; the liveness test is not a lock. Copying, moving and
// destroying callbacks is safe on any thread.
//
// Example:
//   class Form : public nbase::SupportWeakCallback {
//     void Arm(Button* b) {
//       b->AttachClick(MakeWeakCallback(
//           std::bind_front(&Form::OnClick, this)));
//     }
//     bool OnClick(EventArgs* args);
//   };

#ifndef TASK_RUNTIME_WEAK_CALLBACK_H_
#define TASK_RUNTIME_WEAK_CALLBACK_H_

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace nbase {

// The liveness token. Only its shared reference block matters.
struct WeakFlag {};

template <typename T>
class WeakCallback {
 public:
  WeakCallback(std::weak_ptr<WeakFlag> flag, T callable)
      : weak_flag_(std::move(flag)), callable_(std::move(callable)) {}

  // True while the owner still holds the strong reference to the flag.
  bool IsAlive() const { return !weak_flag_.expired(); }

  template <typename... Args>
  auto operator()(Args&&... args) -> std::invoke_result_t<T&, Args...> {
    return CallIfAlive(callable_, std::forward<Args>(args)...);
  }

  template <typename... Args>
  auto operator()(Args&&... args) const
      -> std::invoke_result_t<const T&, Args...> {
    return CallIfAlive(callable_, std::forward<Args>(args)...);
  }

 private:
  template <typename F, typename... Args>
  auto CallIfAlive(F& callable, Args&&... args) const
      -> std::invoke_result_t<F&, Args...> {
    using Result = std::invoke_result_t<F&, Args...>;
    static_assert(!std::is_reference_v<Result>,
                  "a dead callback has no object to refer to");
    if (!IsAlive()) {
      if constexpr (std::is_void_v<Result>)
        return;
      else
        return Result{};
    }
    return std::invoke(callable, std::forward<Args>(args)...);
  }

  std::weak_ptr<WeakFlag> weak_flag_;
  T callable_;
};

// Base (or virtual base) of every object that hands out weak callbacks.
// Callbacks still call through while a derived destructor body runs; they go
// inert when this base part is destroyed.
class SupportWeakCallback {
 public:
  SupportWeakCallback() = default;
  // A copy is a different object: it must not share the original's flag.
  SupportWeakCallback(const SupportWeakCallback&) {}
  SupportWeakCallback& operator=(const SupportWeakCallback&) { return *this; }
  virtual ~SupportWeakCallback() = default;

  // Creates the flag on first use (or after a cancel). Owner's thread only.
  std::weak_ptr<WeakFlag> AcquireWeakFlag() {
    if (!weak_flag_)
      weak_flag_ = std::make_shared<WeakFlag>();
    return weak_flag_;
  }

  template <typename T>
  WeakCallback<std::decay_t<T>> MakeWeakCallback(T&& callable) {
    return WeakCallback<std::decay_t<T>>(AcquireWeakFlag(),
                                         std::forward<T>(callable));
  }

 protected:
  // Makes every callback handed out so far inert.
  void ReleaseWeakFlag() { weak_flag_.reset(); }

 private:
  std::shared_ptr<WeakFlag> weak_flag_;
};

// A flag of its own, for a group of callbacks that must be invalidated
// independently of the owning object's lifetime (a timer switched off).
class WeakCallbackFlag : public SupportWeakCallback {
 public:
  // Callbacks made before are inert; the next MakeWeakCallback uses a fresh
  // flag, so callbacks made afterwards work.
  void Cancel() { ReleaseWeakFlag(); }
};

}  // namespace nbase

#endif  // TASK_RUNTIME_WEAK_CALLBACK_H_
