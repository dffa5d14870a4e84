/*
 * Reads config.ini from the executable's folder into identity values and portal hosts, keeps one
 * process-wide set of hosts, and builds the access and login URLs. ReadPortalSettings does the
 * only file read; ReadPortalConfig and ReadPortalHosts each call it and keep one half.
 * CurrentPortalHosts, SetPortalHosts and the argument-free BaseAccessUrl all share one object
 * created on first use, so those URLs follow whatever SetPortalHosts stored last.
 */
#include "shell/portal_config.h"

#include <limits.h>

#include "shell/ini_reader.h"

namespace {

PortalHosts& current_hosts() {
  // Created on the first call and deleted nowhere here, so the returned reference stays usable
  // until the process ends.
  static PortalHosts* hosts = new PortalHosts;
  return *hosts;
}

}  // namespace

std::string ConfigFilePath(const std::string& executable_path) {
  // Example: "/opt/dskm/duskmere" has its last slash at index 9, so the folder is "/opt/dskm/"; a
  // path without a slash gives an empty folder and plain "config.ini".
  const size_t slash = executable_path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : executable_path.substr(0, slash + 1);
  return folder + "config.ini";
}

PortalSettings ReadPortalSettings(const std::string& executable_path) {
  PortalSettings settings;
  const std::string path = ConfigFilePath(executable_path);
  // A path of PATH_MAX bytes or more is not read at all: empty identity fields and the built-in
  // hosts come back.
  if (path.size() >= PATH_MAX)
    return settings;
  const IniText ini = IniText::FromFile(path);
  settings.config.uid = ini.Value(kGameCode, L"uid");
  settings.config.filename = ini.Value(kGameCode, L"filename");
  // An empty host would match every URL in the refusal rules, so it never
  // replaces a default.
  const struct {
    // Each row pairs a key of the "portal" section with the field it fills, so all three hosts go
    // through one loop.
    const wchar_t* key;
    std::wstring* field;
  } hosts[] = {
      {L"portal_host", &settings.hosts.portal_host},
      {L"payment_host", &settings.hosts.payment_host},
      {L"game_host", &settings.hosts.game_host},
  };
  for (const auto& host : hosts) {
    // A missing key reads as empty here too, so absent and blank values both keep the default.
    std::wstring value = ini.Value(L"portal", host.key);
    if (!value.empty())
      *host.field = std::move(value);
  }
  return settings;
}

PortalConfig ReadPortalConfig(const std::string& executable_path) {
  return ReadPortalSettings(executable_path).config;
}

PortalHosts ReadPortalHosts(const std::string& executable_path) {
  return ReadPortalSettings(executable_path).hosts;
}

const PortalHosts& CurrentPortalHosts() {
  return current_hosts();
}

void SetPortalHosts(const PortalHosts& hosts) {
  current_hosts() = hosts;
}

std::wstring BaseAccessUrl(const PortalHosts& hosts) {
  return L"http://" + hosts.portal_host + kAccessPath + L"?name=" + kGameCode;
}

std::wstring BaseAccessUrl() {
  return BaseAccessUrl(CurrentPortalHosts());
}

std::wstring BuildLoginUrl(const std::wstring& base, const PortalConfig& config) {
  return base + L"&uid=" + config.uid + L"&suid=" + config.filename;
}
