// Small fixtures for the window tests: skin folders on disk, a control that
// logs the events it handles, and a frame window over a given layout.
#ifndef UI_FOUNDATION_WINDOW_WINDOW_TEST_SUPPORT_H_
#define UI_FOUNDATION_WINDOW_WINDOW_TEST_SUPPORT_H_

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "controls/box.h"
#include "controls/control.h"
#include "platform/message_queue.h"
#include "platform/utf8.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/window/window_impl_base.h"

namespace ui::test {

// A fresh resource root under the test's temporary directory, with the theme
// "theme" in it; SharedResources is initialised on it.
class SkinDir {
 public:
  explicit SkinDir(const std::string& name) {
    root_ = testing::TempDir() + "window_test_" + name + "/";
    mkdir(root_.c_str(), 0755);
    mkdir((root_ + "theme").c_str(), 0755);
    mkdir((root_ + "theme/skin").c_str(), 0755);
  }
  // Writes |text| to theme/|path|.
  void Write(const std::string& path, const std::string& text) const {
    FILE* f = std::fopen((root_ + "theme/" + path).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  void Initialize(const ControlFactory& factory = nullptr) const {
    SharedResources::Initialize(platform::Utf8ToWide(root_), factory, L"theme", L"lang");
  }
  std::wstring Theme() const { return platform::Utf8ToWide(root_ + "theme/"); }

 private:
  std::string root_;
};

// Logs the type of every event that reaches its default reaction.
class LoggingControl : public Control {
 public:
  explicit LoggingControl(std::vector<int>* log) : log_(log) {}
  void HandleEvent(EventArgs* args) override {
    log_->push_back(args->type);
    Control::HandleEvent(args);
  }

 private:
  std::vector<int>* log_;
};

// A frame window over theme/skin/|file|.
class TestForm : public WindowImplBase {
 public:
  explicit TestForm(std::wstring file, std::wstring folder = L"skin")
      : file_(std::move(file)), folder_(std::move(folder)) {}
  std::wstring WindowClassName() const override { return L"DskmTestForm"; }
  std::wstring SkinFolder() override { return folder_; }
  std::wstring SkinFile() override { return file_; }
  Control* MakeCustomControl(const std::wstring& name) override {
    return factory_ ? factory_(name) : nullptr;
  }
  void OnNativeWindowGone(platform::HWND hwnd) override {
    if (gone_) *gone_ = true;
    WindowImplBase::OnNativeWindowGone(hwnd);
  }
  ControlFactory factory_;
  bool* gone_ = nullptr;

 private:
  std::wstring file_;
  std::wstring folder_;
};

// Runs every queued message (and due timers) of this thread.
inline void Pump() {
  platform::MSG msg;
  while (platform::PeekMessageW(&msg, nullptr, 0, 0, platform::PM_REMOVE)) {
    platform::TranslateMessage(&msg);
    platform::DispatchMessageW(&msg);
  }
}

inline platform::LPARAM At(int x, int y) {
  return static_cast<platform::LPARAM>((y & 0xFFFF) << 16 | (x & 0xFFFF));
}

}  // namespace ui::test

#endif  // UI_FOUNDATION_WINDOW_WINDOW_TEST_SUPPORT_H_
