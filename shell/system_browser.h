// Hands web addresses to the user's default browser through "xdg-open",
// started directly (never through a shell) with the address as its one
// argument.
#ifndef SHELL_SYSTEM_BROWSER_H_
#define SHELL_SYSTEM_BROWSER_H_

#include <sys/types.h>

#include <string>

// Only http and https addresses (scheme in any case) are handed on: a page
// must not be able to make the desktop open local files or programs.
bool IsWebAddress(const std::wstring& url);

// Starts "xdg-open" (looked up in PATH) on |url| and returns its process id,
// which the caller must wait for; -1 when |url| is not a web address or the
// program cannot be started.
pid_t SpawnUrlOpener(const std::wstring& url) noexcept;

// Starts the opener on |url| without leaving a child of ours behind: it is
// started through a short-lived intermediate process, so no thread waits for
// it and no zombie remains. Returns whether the opener started; what it then
// does is not followed. Never throws.
bool OpenInDefaultBrowser(const std::wstring& url) noexcept;

#endif  // SHELL_SYSTEM_BROWSER_H_
