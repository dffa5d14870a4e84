// A list of callbacks whose registrants may withdraw them: adding returns a
// closure that removes the entry again (harmless once the list is gone or the
// entry has run). One thread only.
#ifndef BROWSER_UNREGISTERED_CALLBACK_LIST_H_
#define BROWSER_UNREGISTERED_CALLBACK_LIST_H_

#include <functional>
#include <map>
#include <memory>

namespace nim_comp {

using UnregisterCallback = std::function<void()>;

template <typename Callback>
class UnregistedCallbackList {
 public:
  UnregistedCallbackList() : entries_(std::make_shared<Map>()) {}

  UnregisterCallback AddCallback(Callback callback) {
    int id = next_id_++;
    (*entries_)[id] = std::move(callback);
    std::weak_ptr<Map> weak = entries_;
    return [weak, id] {
      if (auto entries = weak.lock())
        entries->erase(id);
    };
  }

  // Takes every entry out, in the order added; entries added meanwhile wait.
  std::vector<Callback> TakeAll() {
    std::vector<Callback> all;
    for (auto& [id, callback] : *entries_)
      all.push_back(std::move(callback));
    entries_->clear();
    return all;
  }

  bool empty() const { return entries_->empty(); }

 private:
  using Map = std::map<int, Callback>;
  std::shared_ptr<Map> entries_;
  int next_id_ = 0;
};

}  // namespace nim_comp

#endif  // BROWSER_UNREGISTERED_CALLBACK_LIST_H_
