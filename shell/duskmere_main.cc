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

int main() {
  if (!platform::InitializeBackend(platform::Backend::kX11)) {
    std::fprintf(stderr, "duskmere: cannot open the X display (is DISPLAY set?)\n");
    return 1;
  }
  nim_comp::CefManager* manager = nim_comp::CefManager::Instance();
  // Without the runtime folder: a message, and the process ends here.
  nim_comp::CefManager::AddBrowserRuntimeToPath();

  const std::string exe_dir = ExecutableDir();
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
  if (!manager->Initialize(platform::Utf8ToWide(data_dir), settings))
    return 0;

  ui::LayoutBuilder::Install();
  {
    MainThread thread(platform::Utf8ToWide(exe_dir + "resources/"));
    thread.RunOnCurrentThread(nbase::kUiLoop);
  }
  manager->Shutdown();
  return 0;
}
