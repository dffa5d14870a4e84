// What the browser tests share: the local portal on an ephemeral port, the
// runtime started once per test program, and a client that records what the
// runtime reports.
#ifndef BROWSER_RUNTIME_RUNTIME_TEST_SUPPORT_H_
#define BROWSER_RUNTIME_RUNTIME_TEST_SUPPORT_H_

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "browser/runtime/cef_app.h"
#include "browser/runtime/runtime_strings.h"
#include "tools/demo_portal/demo_portal.h"

// What the toolkit and the engine keep for the life of the process (the
// accessibility bus connection, the script engine's own tables).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libjavascriptcoregtk-4.1.so\n";
}

namespace cef_test {

inline std::string Narrow(const CefString& s) { return cef_runtime::ToUtf8(s); }

// Page processes the engine started for this process (its direct children).
inline std::vector<pid_t> PageProcesses() {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (!proc)
    return found;
  while (dirent* e = readdir(proc)) {
    pid_t pid = atoi(e->d_name);
    if (pid <= 0)
      continue;
    std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t close = line.rfind(')');
    if (close == std::string::npos || line.find("WebKitWebProces") == std::string::npos)
      continue;
    char state = 0;
    int ppid = 0;
    if (sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == getpid() &&
        state != 'Z')
      found.push_back(pid);
  }
  closedir(proc);
  return found;
}

// A folder under /tmp removed with its contents at the end.
inline std::string MakeTempDir() {
  char tmpl[] = "/tmp/dskm_browser_XXXXXX";
  return mkdtemp(tmpl) ? std::string(tmpl) : std::string();
}

inline bool StartPortal(demo_portal::DemoPortal* portal) {
  std::string error;
  return portal->Start(0, std::string(DSKM_SOURCE_DIR) + "/tools/demo_portal/site", &error);
}

// Runtime settings for tests: the page-process library from the build tree,
// cache and log in `dir`.
inline CefSettings TestSettings(const std::string& dir) {
  CefSettings s;
  s.no_sandbox = 1;
  s.multi_threaded_message_loop = 1;
  s.cache_path = cef_runtime::FromUtf8(dir + "/CefLocalStorage");
  s.log_file = cef_runtime::FromUtf8(dir + "/cef.log");
  s.runtime_dir = cef_runtime::FromUtf8(DSKM_PAGE_PROCESS_DIR);
  return s;
}

// The local portal and the runtime, started once for a test program.
struct Suite {
  demo_portal::DemoPortal* portal = nullptr;
  std::string dir;

  bool Start() {
    portal = new demo_portal::DemoPortal();
    dir = MakeTempDir();
    return StartPortal(portal) && !dir.empty() &&
           cef_initialize(CefMainArgs(), TestSettings(dir), nullptr, nullptr);
  }
  void Stop() {
    cef_shutdown();
    delete portal;
    portal = nullptr;
    std::string rm = "rm -rf '" + dir + "'";
    (void)system(rm.c_str());
  }
};

}  // namespace cef_test

#endif  // BROWSER_RUNTIME_RUNTIME_TEST_SUPPORT_H_
