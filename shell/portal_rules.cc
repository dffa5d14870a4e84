/*
 * Applies the navigation and popup rules of the login and game windows as plain substring checks.
 * The one-argument ClassifyLoginNavigation uses the process-wide hosts from SetPortalHosts.
 */
#include "shell/portal_rules.h"

#include "shell/system_browser.h"

namespace {

bool Contains(const std::wstring& text, const std::wstring& pattern) {
  return text.find(pattern) != std::wstring::npos;
}

}  // namespace

NavigationVerdict ClassifyLoginNavigation(const std::wstring& url,
                                          const PortalHosts& hosts) {
  // Checked first, so "m=game" anywhere wins, even in a payment or new-server URL, or inside
  // "room=games".
  if (Contains(url, L"m=game"))
    return NavigationVerdict::kStartGame;
  if (Contains(url, L"mg/s/new_server/"))
    return NavigationVerdict::kRefuse;
  // An empty host setting would match everything; such a row is skipped.
  if (!hosts.portal_host.empty() && Contains(url, hosts.portal_host + L"/kefu/"))
    return NavigationVerdict::kRefuse;
  if (!hosts.payment_host.empty() && Contains(url, hosts.payment_host))
    return NavigationVerdict::kRefuse;
  if (!hosts.game_host.empty() && Contains(url, hosts.game_host) &&
      !Contains(url, hosts.game_host + L"/wd/")) {
    return NavigationVerdict::kRefuse;
  }
  return NavigationVerdict::kAllow;
}

NavigationVerdict ClassifyLoginNavigation(const std::wstring& url) {
  return ClassifyLoginNavigation(url, CurrentPortalHosts());
}

NavigationVerdict ClassifyGameNavigation(const std::wstring&) {
  return NavigationVerdict::kAllow;
}

bool HandleLoginPopup(const std::wstring& url) noexcept {
  OpenInDefaultBrowser(url);  // A failure to launch changes nothing here.
  return true;
}

bool HandleGamePopup(const std::wstring&) {
  return true;
}
