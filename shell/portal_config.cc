#include "shell/portal_config.h"

#include <limits.h>

#include "shell/ini_reader.h"

namespace {

PortalHosts& current_hosts() {
  static PortalHosts* hosts = new PortalHosts;
  return *hosts;
}

}  // namespace

std::string ConfigFilePath(const std::string& executable_path) {
  const size_t slash = executable_path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : executable_path.substr(0, slash + 1);
  return folder + "config.ini";
}

PortalConfig ReadPortalConfig(const std::string& executable_path) {
  PortalConfig config;
  const std::string path = ConfigFilePath(executable_path);
  if (path.size() >= PATH_MAX)
    return config;
  config.uid = ReadIniFileValue(path, kGameCode, L"uid");
  config.filename = ReadIniFileValue(path, kGameCode, L"filename");
  return config;
}

PortalHosts ReadPortalHosts(const std::string& executable_path) {
  PortalHosts hosts;
  const std::string path = ConfigFilePath(executable_path);
  if (path.size() >= PATH_MAX)
    return hosts;
  // An empty host would match every URL in the refusal rules, so it never
  // replaces a default.
  const struct {
    const wchar_t* key;
    std::wstring* field;
  } settings[] = {
      {L"portal_host", &hosts.portal_host},
      {L"payment_host", &hosts.payment_host},
      {L"game_host", &hosts.game_host},
  };
  for (const auto& setting : settings) {
    std::wstring value = ReadIniFileValue(path, L"portal", setting.key);
    if (!value.empty())
      *setting.field = std::move(value);
  }
  return hosts;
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
