#include "shell/system_browser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "platform/utf8.h"

extern char** environ;

namespace {

bool StartsWithIgnoringAsciiCase(const std::wstring& text, const wchar_t* prefix) {
  size_t i = 0;
  for (; prefix[i] != 0; ++i) {
    if (i >= text.size())
      return false;
    wchar_t c = text[i];
    if (c >= L'A' && c <= L'Z')
      c = c - L'A' + L'a';
    if (c != prefix[i])
      return false;
  }
  return true;
}

}  // namespace

bool IsWebAddress(const std::wstring& url) {
  return StartsWithIgnoringAsciiCase(url, L"http://") ||
         StartsWithIgnoringAsciiCase(url, L"https://");
}

pid_t SpawnUrlOpener(const std::wstring& url) {
  if (!IsWebAddress(url))
    return -1;
  std::string program = "xdg-open";
  std::string argument = platform::WideToUtf8(url);
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
    return -1;
  return pid;
}

bool OpenInDefaultBrowser(const std::wstring& url) {
  const pid_t pid = SpawnUrlOpener(url);
  if (pid < 0)
    return false;
  // The opener returns once the browser is on its way; reaping it keeps no
  // zombie behind without touching the process's SIGCHLD handling.
  std::thread([pid] {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}
