// Where the client finds its files and keeps the browser's: everything sits
// beside the executable ("resources", "cef", config.ini, "cef_temp"), so a
// copied folder runs from anywhere.
#ifndef SHELL_CLIENT_PATHS_H_
#define SHELL_CLIENT_PATHS_H_

#include <string>

// The running executable's path ("/proc/self/exe"); "" when unknown.
std::string ExecutablePath();
// Its folder with a trailing "/"; "./" when unknown.
std::string ExecutableDir();

// The browser's data folder, with a trailing "/": "<exe dir>cef_temp/" when
// that folder exists or can be made and is writable. An install the player
// cannot write to (a package under /opt) gets a folder in the player's
// cache instead: |xdg_cache_home| + "/duskmere/cef_temp/", or, with no such
// setting, |home| + "/.cache/duskmere/cef_temp/". The folder is created;
// "" when none can be.
std::string BrowserDataDir(const std::string& exe_dir, const char* xdg_cache_home,
                           const char* home);

#endif  // SHELL_CLIENT_PATHS_H_
