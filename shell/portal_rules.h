// What the login and game windows let their pages do: which navigations
// start the game, are refused or go ahead, and what happens to popups. No
// page ever gets a browser window of its own.
#ifndef SHELL_PORTAL_RULES_H_
#define SHELL_PORTAL_RULES_H_

#include <string>

#include "shell/portal_config.h"

enum class NavigationVerdict {
  kStartGame,  // Not loaded; the whole URL goes to the launcher.
  kRefuse,     // Cancelled; nothing else happens.
  kAllow,
};

// The login page's rule, for every request (frames and redirects alike).
// Plain case-sensitive substring tests over the whole URL; the first match
// decides: "m=game" starts the game; "mg/s/new_server/", the portal host
// followed by "/kefu/", the payment host, and the game host anywhere except
// followed by "/wd/" are refused; everything else is allowed.
NavigationVerdict ClassifyLoginNavigation(const std::wstring& url,
                                          const PortalHosts& hosts);
NavigationVerdict ClassifyLoginNavigation(const std::wstring& url);

// The game window refuses nothing.
NavigationVerdict ClassifyGameNavigation(const std::wstring& url);

// A popup of the login page: an http or https URL also opens in the user's
// default browser (see OpenInDefaultBrowser); returns true so the login
// browser loads it too, under ClassifyLoginNavigation.
bool HandleLoginPopup(const std::wstring& url) noexcept;

// A popup of the game page loads in the game browser itself: returns true.
bool HandleGamePopup(const std::wstring& url);

#endif  // SHELL_PORTAL_RULES_H_
