// A check box in a named group of which one is selected: selecting an option
// unselects every other option of its group in the same window. Option stands
// on Control, OptionBox on Box. The window keeps the groups (JoinOptionGroup);
// an option joins when it joins a window and leaves when destroyed or
// regrouped. UI thread only.
#ifndef CONTROLS_OPTION_H_
#define CONTROLS_OPTION_H_

#include <memory>
#include <string>
#include <vector>

#include "controls/check_box.h"

namespace ui {

template <typename T>
class OptionTemplate : public CheckBoxTemplate<T> {
 public:
  OptionTemplate() = default;
  ~OptionTemplate() override {
    if (!group_.empty() && this->window_)
      this->window_->LeaveOptionGroup(group_, this);
  }

  void SetWindowAndParent(Window* window, Box* parent, bool init) override {
    // A move to another window leaves the old window's group.
    if (!group_.empty() && this->window_ && this->window_ != window)
      this->window_->LeaveOptionGroup(group_, this);
    CheckBoxTemplate<T>::SetWindowAndParent(window, parent, init);
    if (init && !group_.empty() && this->window_)
      this->window_->JoinOptionGroup(group_, this);
  }

  void Activate() override {
    std::weak_ptr<nbase::WeakFlag> alive = this->AcquireWeakFlag();
    ButtonTemplate<T>::Activate();
    if (!alive.expired() && this->IsActivatable())
      Selected(true, true);
  }

  // Selecting, even an option already selected, unselects the others of the
  // group (each raising unselect); unselecting always raises unselect.
  void Selected(bool selected, bool trigger) override {
    this->selected_ = selected;
    if (!this->window_) {
      this->Invalidate();
      return;
    }
    std::weak_ptr<nbase::WeakFlag> alive = this->AcquireWeakFlag();
    if (selected) {
      if (!group_.empty()) {
        if (const std::vector<Control*>* group = this->window_->OptionGroup(group_)) {
          // A copy: handlers may regroup or destroy options meanwhile.
          std::vector<std::weak_ptr<nbase::WeakFlag>> flags;
          std::vector<Control*> others;
          for (Control* c : *group) {
            if (c != this) {
              others.push_back(c);
              flags.push_back(c->AcquireWeakFlag());
            }
          }
          for (size_t i = 0; i < others.size(); ++i) {
            if (flags[i].expired())
              continue;
            if (auto* item = dynamic_cast<SelectableItem*>(others[i]))
              item->Selected(false, trigger);
          }
          if (alive.expired())
            return;
        }
      }
      if (!trigger) {
        this->Invalidate();
        return;
      }
      this->SendEvent(kEventSelect);
    } else {
      this->SendEvent(kEventUnSelect);
    }
    if (!alive.expired())
      this->Invalidate();
  }

  const std::wstring& GetGroup() const { return group_; }
  void SetGroup(const std::wstring& name) {
    if (name == group_)
      return;  // Also covers an empty name while the group is empty.
    if (!group_.empty() && this->window_)
      this->window_->LeaveOptionGroup(group_, this);
    group_ = name;
    if (!group_.empty() && this->window_)
      this->window_->JoinOptionGroup(group_, this);
    Selected(this->selected_, true);
  }

  void SetAttribute(const std::wstring& name, const std::wstring& value) override {
    if (name == L"group") {
      SetGroup(value);
      return;
    }
    CheckBoxTemplate<T>::SetAttribute(name, value);
  }

 private:
  std::wstring group_;
};

using Option = OptionTemplate<Control>;
using OptionBox = OptionTemplate<Box>;

}  // namespace ui

#endif  // CONTROLS_OPTION_H_
