// The program's UI thread: the process's first thread, registered as
// thread 0. Before its loop runs it starts the UI framework and opens the
// launcher; after the loop has ended it shuts the framework down.
#ifndef SHELL_MAIN_THREAD_H_
#define SHELL_MAIN_THREAD_H_

#include <string>

#include "task_runtime/framework_thread.h"

class MainThread : public nbase::FrameworkThread {
 public:
  // |resource_root|: the "resources" folder with its trailing "/".
  explicit MainThread(std::wstring resource_root);
  ~MainThread() override;

 protected:
  void OnThreadInit() override;
  void OnThreadCleanup() override;

 private:
  std::wstring resource_root_;
};

#endif  // SHELL_MAIN_THREAD_H_
