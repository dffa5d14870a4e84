#include "shell/system_browser.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/utf8.h"

extern char** environ;

namespace {

constexpr char kOpenerName[] = "xdg-open";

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

// The opener's full path, looked up in PATH here so that the forked child
// below only has to make async-signal-safe calls. "" when not found.
std::string FindOpener() {
  const char* path = getenv("PATH");
  std::string_view dirs = path && *path ? path : "/bin:/usr/bin";
  while (true) {
    const size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    if (dir.empty())
      dir = ".";
    const std::string candidate = dir + "/" + kOpenerName;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (colon == std::string_view::npos)
      return std::string();
    dirs.remove_prefix(colon + 1);
  }
}

void CloseQuietly(int fd) {
  while (close(fd) < 0 && errno == EINTR) {
  }
}

// Starts |program| as a grandchild: an intermediate child forks it and exits
// at once, so the opener is re-parented to init (or the session's subreaper)
// and nothing of ours has to wait for it. The intermediate is reaped here
// before returning. Returns whether the program was executed.
bool SpawnDetached(const char* program, char* const argv[]) {
  // Closed on exec; a failed exec writes its errno through it instead.
  int status_pipe[2];
  if (pipe2(status_pipe, O_CLOEXEC) != 0)
    return false;
  const pid_t intermediate = fork();
  if (intermediate < 0) {
    CloseQuietly(status_pipe[0]);
    CloseQuietly(status_pipe[1]);
    return false;
  }
  if (intermediate == 0) {
    // Only async-signal-safe calls from here: other threads of the parent
    // may have held locks at the fork.
    close(status_pipe[0]);
    const pid_t opener = fork();
    if (opener == 0) {
      // The browser should not inherit what this process blocks or ignores.
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      signal(SIGPIPE, SIG_DFL);
      execve(program, argv, environ);
      const int error = errno;
      (void)!write(status_pipe[1], &error, sizeof(error));
      _exit(127);
    }
    if (opener < 0) {
      const int error = errno;
      (void)!write(status_pipe[1], &error, sizeof(error));
    }
    _exit(0);
  }
  CloseQuietly(status_pipe[1]);
  int status;
  while (waitpid(intermediate, &status, 0) < 0 && errno == EINTR) {
  }
  // End of file without data: the exec went through.
  int error = 0;
  ssize_t n;
  while ((n = read(status_pipe[0], &error, sizeof(error))) < 0 && errno == EINTR) {
  }
  CloseQuietly(status_pipe[0]);
  return n == 0;
}

}  // namespace

bool IsWebAddress(const std::wstring& url) {
  return StartsWithIgnoringAsciiCase(url, L"http://") ||
         StartsWithIgnoringAsciiCase(url, L"https://");
}

pid_t SpawnUrlOpener(const std::wstring& url) noexcept {
  if (!IsWebAddress(url))
    return -1;
  try {
    std::string program = kOpenerName;
    std::string argument = platform::WideToUtf8(url);
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
      return -1;
    return pid;
  } catch (...) {
    return -1;
  }
}

bool OpenInDefaultBrowser(const std::wstring& url) noexcept {
  if (!IsWebAddress(url))
    return false;
  try {
    std::string program = FindOpener();
    if (program.empty())
      return false;
    std::string argument = platform::WideToUtf8(url);
    char* argv[] = {program.data(), argument.data(), nullptr};
    return SpawnDetached(program.c_str(), argv);
  } catch (...) {
    return false;
  }
}
