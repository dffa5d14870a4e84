/*
 * Prepares and runs the embedded browser runtime through one process-wide manager.
 * AddBrowserRuntimeToPath needs a "cef" folder beside the executable and puts it at the front of
 * PATH. Initialize starts the runtime asynchronously and then waits, and the two halves can also
 * be called separately. QuitWhenBrowsersClosed checks browser_count_ on the UI thread every half
 * second until it is zero, then posts the quit message.
 */
#include "browser/cef_manager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "browser/client_app.h"
#include "browser/runtime/runtime_strings.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "task_runtime/thread_registry.h"

namespace nim_comp {

namespace {

constexpr int kQuitPollMs = 500;

std::string ExecutableDir() {
  char buffer[PATH_MAX];
  // readlink writes no terminator, so the length it returns builds the string. A failure falls
  // back to the current directory.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0)
    return "./";
  std::string path(buffer, static_cast<size_t>(n));
  // Keeps the trailing slash, e.g. "/opt/app/bin" gives "/opt/app/".
  return path.substr(0, path.rfind('/') + 1);
}

// The process's own arguments, for the runtime's command line.
struct Arguments {
  std::vector<std::string> strings;
  std::vector<char*> argv;
};

// Built once and never freed, so the argv pointers into strings stay valid for the life of the
// process.
Arguments& ProcessArguments() {
  static Arguments* args = [] {
    auto* a = new Arguments();
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string s;
    while (std::getline(in, s, '\0'))
      a->strings.push_back(s);
    for (auto& str : a->strings)
      a->argv.push_back(str.data());
    // argv ends with a null entry, which argc at StartInitialize does not count.
    a->argv.push_back(nullptr);
    return a;
  }();
  return *args;
}

}  // namespace

CefManager* CefManager::Instance() {
  static CefManager manager;
  return &manager;
}

bool CefManager::RuntimeFolderExists(const std::string& folder) {
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string CefManager::PrependToPath(const std::string& folder, const char* old_path) {
  // The whole old value is kept, however long: losing it would break every
  // program the runtime starts by name.
  if (!old_path || !*old_path)
    return folder;
  // "/opt/app/cef" with "/usr/bin" becomes "/opt/app/cef:/usr/bin".
  return folder + ":" + old_path;
}

void CefManager::AddBrowserRuntimeToPath() {
  std::string folder = ExecutableDir() + "cef";
  if (!RuntimeFolderExists(folder)) {
    platform::MessageBoxW(nullptr, L"请解压Cef.rar压缩包", L"提示", platform::MB_OK);
    // Ends the process at once, without running exit handlers or static destructors.
    std::_Exit(0);
  }
  setenv("PATH", PrependToPath(folder, std::getenv("PATH")).c_str(), 1);
  setenv("ComSpec", (folder + "/dummy_cmd.exe").c_str(), 1);
}

bool CefManager::Initialize(const std::wstring& data_dir, CefSettings& settings) {
  return StartInitialize(data_dir, settings) && FinishInitialize();
}

bool CefManager::StartInitialize(const std::wstring& data_dir, CefSettings& settings) {
  Arguments& args = ProcessArguments();
  CefMainArgs main_args{static_cast<int>(args.strings.size()), args.argv.data()};
  CefRefPtr<CefApp> app = new ClientApp();
  // A non-negative result means this launch was a helper subprocess that has finished, so
  // initialization is skipped.
  if (cef_execute_process(main_args, app, nullptr) >= 0)
    return false;
  PrepareSettings(data_dir, settings);
  return cef_initialize_async(main_args, settings, app, nullptr);
}

bool CefManager::FinishInitialize() { return cef_wait_for_initialization(); }

void CefManager::PrepareSettings(const std::wstring& data_dir, CefSettings& settings) {
  std::error_code ignored;
  // A failure here is ignored, and startup goes on.
  std::filesystem::create_directories(cef_runtime::ToUtf8(data_dir), ignored);
  settings.no_sandbox = 1;
  // data_dir is joined directly, so it must end with a separator: L"/home/u/d/" gives
  // "/home/u/d/CefLocalStorage".
  settings.cache_path = data_dir + L"CefLocalStorage";
  settings.log_file = data_dir + L"cef.log";
  settings.multi_threaded_message_loop = 1;
  settings.windowless_rendering_enabled = 0;
}

void CefManager::Shutdown() { cef_shutdown(); }

void CefManager::QuitWhenBrowsersClosed(int exit_code) {
  if (browser_count_ == 0) {
    nbase::ThreadRegistry::PostTask(nbase::kUiThreadId,
                                    [exit_code] { platform::PostQuitMessage(exit_code); });
    return;
  }
  // Re-posts itself as a weak callback until the count reaches zero.
  nbase::ThreadRegistry::PostDelayedTask(
      nbase::kUiThreadId,
      MakeWeakCallback([this, exit_code] { QuitWhenBrowsersClosed(exit_code); }),
      nbase::DelayFromMilliseconds(kQuitPollMs));
}

}  // namespace nim_comp
