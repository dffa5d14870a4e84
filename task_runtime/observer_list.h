// A list of observers that tolerates changes while it notifies.
//
// Observers added during a notification are notified in the same walk;
// removed ones leave a null hole that is skipped and compacted away when the
// outermost walk ends. Single-threaded: owner's thread only.

#ifndef TASK_RUNTIME_OBSERVER_LIST_H_
#define TASK_RUNTIME_OBSERVER_LIST_H_

#include <algorithm>
#include <vector>

namespace nbase {

template <typename T>
class ObserverList {
 public:
  // Adding an observer that is already listed does nothing.
  void AddObserver(T* observer) {
    if (observer && std::find(observers_.begin(), observers_.end(),
                              observer) == observers_.end())
      observers_.push_back(observer);
  }

  void RemoveObserver(T* observer) {
    auto it = std::find(observers_.begin(), observers_.end(), observer);
    if (it == observers_.end())
      return;
    if (notify_depth_ > 0)
      *it = nullptr;
    else
      observers_.erase(it);
  }

  bool HasObserver(T* observer) const {
    return std::find(observers_.begin(), observers_.end(), observer) !=
           observers_.end();
  }

  template <typename F>
  void Notify(F&& call) {
    ++notify_depth_;
    // By index, re-reading the size: entries appended meanwhile are notified.
    for (size_t i = 0; i < observers_.size(); ++i) {
      if (T* observer = observers_[i])
        call(observer);
    }
    if (--notify_depth_ < 1)
      std::erase(observers_, nullptr);
  }

 private:
  std::vector<T*> observers_;
  int notify_depth_ = 0;
};

}  // namespace nbase

#endif  // TASK_RUNTIME_OBSERVER_LIST_H_
