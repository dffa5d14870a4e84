// The client's entry point. The browser engine runs its page processes from
// programs of its own, which load our library from the "cef" folder, so this
// executable only ever runs as the client itself.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "browser/cef_manager.h"
#include "platform/backend.h"
#include "platform/utf8.h"
#include "shell/client_paths.h"
#include "shell/main_thread.h"
#include "shell/portal_config.h"
#include "ui_foundation/window/layout_builder.h"

namespace {

bool OpenDisplay() {
  if (platform::InitializeBackend(platform::Backend::kX11))
    return true;
  std::fprintf(stderr, "duskmere: cannot open the X display (is DISPLAY set?)\n");
  return false;
}

}  // namespace

int main() {
  // Before the browser runtime's thread exists.
  platform::PrepareBackend(platform::Backend::kX11);
  nim_comp::CefManager* manager = nim_comp::CefManager::Instance();
  const std::string exe_dir = ExecutableDir();
  // Its message needs the display; otherwise the display opens while the
  // runtime starts.
  if (!nim_comp::CefManager::RuntimeFolderExists(exe_dir + "cef") && !OpenDisplay())
    return 1;
  // Without the runtime folder: a message, and the process ends here.
  nim_comp::CefManager::AddBrowserRuntimeToPath();

  struct stat config_stat;
  if (stat(ConfigFilePath(ExecutablePath()).c_str(), &config_stat) != 0) {
    std::fprintf(stderr,
                 "duskmere: no config.ini beside the program (%s); the login page gets no "
                 "identity values and the portal's default hosts are used\n",
                 exe_dir.c_str());
  }
  const std::string data_dir =
      BrowserDataDir(exe_dir, std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
  if (data_dir.empty()) {
    std::fprintf(stderr, "duskmere: no writable folder for the browser's data (%scef_temp)\n",
                 exe_dir.c_str());
    return 1;
  }

  CefSettings settings{};
  // The runtime starts on a thread of its own while this one opens the
  // display and loads the skin; the UI thread waits for it before the first
  // window (MainThread).
  if (!manager->StartInitialize(platform::Utf8ToWide(data_dir), settings))
    return 0;
  if (platform::CurrentBackendKind() != platform::Backend::kX11 && !OpenDisplay()) {
    manager->Shutdown();
    return 1;
  }

  ui::LayoutBuilder::Install();
  {
    MainThread thread(platform::Utf8ToWide(exe_dir + "resources/"));
    thread.RunOnCurrentThread(nbase::kUiLoop);
  }
  // One that could not start is not shut down (it already is).
  if (manager->FinishInitialize())
    manager->Shutdown();
  return 0;
}
