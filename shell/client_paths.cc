/*
 * Finds the running executable through /proc/self/exe and picks a writable folder for browser
 * data. A folder beside the executable comes first, and the user's cache folder is the fallback.
 */
#include "shell/client_paths.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

std::string ExecutablePath() {
  char buffer[PATH_MAX];
  // readlink does not null-terminate, so the length it returns builds the string. Failure (-1) or
  // zero gives "".
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string ExecutableDir() {
  const std::string path = ExecutablePath();
  const size_t slash = path.rfind('/');
  // For example, "/opt/dskm/duskmere" gives "/opt/dskm/".
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

namespace {

bool UsableFolder(const std::string& folder) {
  std::error_code error;
  // Creation errors are ignored on purpose. What counts is that the folder then exists as a
  // directory this process can write to and enter.
  std::filesystem::create_directories(folder, error);
  return std::filesystem::is_directory(folder, error) && access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

std::string BrowserDataDir(const std::string& exe_dir, const char* xdg_cache_home,
                           const char* home) {
  const std::string beside = exe_dir + "cef_temp/";
  if (UsableFolder(beside))
    return beside;
  // Only absolute settings count: a relative one would land wherever the
  // program happened to be started.
  std::string cache;
  // XDG_CACHE_HOME wins over HOME. For example, with no XDG setting and home "/home/p", the result
  // is "/home/p/.cache/duskmere/cef_temp/".
  if (xdg_cache_home && xdg_cache_home[0] == '/')
    cache = xdg_cache_home;
  else if (home && home[0] == '/')
    cache = std::string(home) + "/.cache";
  else
    return std::string();
  const std::string fallback = cache + "/duskmere/cef_temp/";
  return UsableFolder(fallback) ? fallback : std::string();
}
