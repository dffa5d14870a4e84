// The process-wide owner of the browser runtime: prepares the environment so
// the runtime's files are found, starts the runtime, counts the browsers
// alive and turns a window's request to end the program into a quit of the
// UI loop once no browser is left. UI thread only.
#ifndef BROWSER_CEF_MANAGER_H_
#define BROWSER_CEF_MANAGER_H_

#include <string>

#include "browser/runtime/cef_app.h"
#include "task_runtime/weak_callback.h"

namespace nim_comp {

class CefManager : public nbase::SupportWeakCallback {
 public:
  static CefManager* Instance();

  // Shows the unpack message and ends the process (exit code 0) when the
  // "cef" folder beside the executable is missing; otherwise puts it first
  // on PATH and points ComSpec into it.
  static void AddBrowserRuntimeToPath();

  // `data_dir` ends with a separator ("<exe dir>cef_temp/"). True: the
  // runtime runs. False: it failed to start.
  bool Initialize(const std::wstring& data_dir, CefSettings& settings);
  // Initialize in two halves, for a caller with work of its own to do while
  // the runtime starts. True: the runtime is starting, and browsers may be
  // asked for already. False: it failed at once.
  bool StartInitialize(const std::wstring& data_dir, CefSettings& settings);
  // Waits for the runtime started by StartInitialize. False: it could not
  // start, and no browser asked for will come.
  bool FinishInitialize();
  void Shutdown();

  // Posts the quit of the UI loop (thread kUiThreadId) once no browser is
  // left, asking again every 500 ms while any is.
  void QuitWhenBrowsersClosed(int exit_code);

  void IncreaseBrowserCount() { ++browser_count_; }
  void DecreaseBrowserCount() { --browser_count_; }
  int browser_count() const { return browser_count_; }

  // The parts of AddBrowserRuntimeToPath, for callers that check first.
  static bool RuntimeFolderExists(const std::string& folder);
  static std::string PrependToPath(const std::string& folder, const char* old_path);

 private:
  CefManager() = default;
  void PrepareSettings(const std::wstring& data_dir, CefSettings& settings);

  int browser_count_ = 0;
};

}  // namespace nim_comp

#endif  // BROWSER_CEF_MANAGER_H_
