// The player's identity values and the portal's hosts, and the URLs built
// from them. Pure functions over files and strings; no window, no browser.
#ifndef SHELL_PORTAL_CONFIG_H_
#define SHELL_PORTAL_CONFIG_H_

#include <string>

// The game's code on the portal: the section of config.ini and the value of
// the "name" query key.
inline constexpr wchar_t kGameCode[] = L"dskm";
inline constexpr wchar_t kAccessPath[] = L"/game/s/wdAccess/";
inline constexpr wchar_t kFallbackTitle[] = L"Duskmere";

// Identity values from config.ini; either may be empty.
struct PortalConfig {
  std::wstring uid;       // Sent as the query key "uid".
  std::wstring filename;  // Sent as the query key "suid".
};

// The three hosts of the portal's domain, each written as it appears in
// URLs (with a port where the portal uses one). The defaults are the bundled
// demo portal on the loopback interface; a deployment overrides them in the
// "portal" section of config.ini (keys "portal_host", "payment_host",
// "game_host"), one key at a time.
struct PortalHosts {
  std::wstring portal_host = L"www.portal.localhost:18080";
  std::wstring payment_host = L"pay.portal.localhost:18080";
  std::wstring game_host = L"dskm.portal.localhost:18080";  // kGameCode first.
};

// config.ini in the folder of |executable_path|: the folder of the file
// that path names (a path without "/" names a file in the current folder).
std::string ConfigFilePath(const std::string& executable_path);

// Everything the client takes from config.ini.
struct PortalSettings {
  PortalConfig config;
  PortalHosts hosts;
};

// Reads config.ini beside the executable once (see IniText::FromFile for
// what reads as missing) and takes from it:
// - keys "uid" and "filename" of section "dskm", each value keeping at most
//   255 UTF-16 units; anything missing gives an empty field;
// - the default hosts, each replaced by a non-empty value of the "portal"
//   section.
// The file is never written.
PortalSettings ReadPortalSettings(const std::string& executable_path);

// Each half of ReadPortalSettings alone.
PortalConfig ReadPortalConfig(const std::string& executable_path);
PortalHosts ReadPortalHosts(const std::string& executable_path);

// The hosts the rules use, process-wide; the defaults until set. The
// launcher sets them once at start-up, on the UI thread, before any rule
// runs; later calls only read them.
const PortalHosts& CurrentPortalHosts();
void SetPortalHosts(const PortalHosts& hosts);

// "http://" + portal host + "/game/s/wdAccess/?name=dskm".
std::wstring BaseAccessUrl(const PortalHosts& hosts);
std::wstring BaseAccessUrl();

// |base| + "&uid=" + uid + "&suid=" + filename, values inserted as read.
std::wstring BuildLoginUrl(const std::wstring& base, const PortalConfig& config);

#endif  // SHELL_PORTAL_CONFIG_H_
