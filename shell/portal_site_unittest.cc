// The bundled portal's login page against the rules the client applies to it:
// every way off the page that the rules know must be on it, and each must get
// the verdict its destination calls for. The destination is read here by
// taking the address apart, not by the rules' substring search, so a link that
// only passes by accident (a host named in a query, a missing "/wd/") shows.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/utf8.h"
#include "shell/game_title.h"
#include "shell/portal_config.h"
#include "shell/portal_rules.h"

// Verdicts by name in failure messages.
void PrintTo(NavigationVerdict v, std::ostream* os) {
  static const char* kNames[] = {"kStartGame", "kRefuse", "kAllow"};
  *os << kNames[static_cast<int>(v)];
}

namespace {

constexpr char kLoginPage[] =
    "/tools/demo_portal/site/www.portal.localhost/game/s/wdAccess/index.html";

struct Link {
  std::wstring url;    // Absolute.
  std::wstring text;   // What the player reads on it.
  enum Popup { kNone, kByTarget, kByScript } popup = kNone;  // Asks for a window.
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string DecodeEntities(std::string s) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "},
      {"&amp;", "&"},  // Last: "&amp;lt;" is "&lt;" as text.
  };
  for (const auto& [from, to] : kEntities) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
      s.replace(at, std::char_traits<char>::length(from), to);
  }
  return s;
}

std::string Attribute(const std::string& attrs, const std::string& name) {
  std::smatch m;
  std::regex re("(?:^|\\s)" + name + "\\s*=\\s*\"([^\"]*)\"");
  return std::regex_search(attrs, m, re) ? DecodeEntities(m[1]) : std::string();
}

// An address as the page's own origin resolves it; the page keeps to absolute
// addresses and paths from the root, so anything else is a fault of the page.
std::wstring Absolute(const std::string& href) {
  if (href.starts_with("http://") || href.starts_with("https://"))
    return platform::Utf8ToWide(href);
  if (href.starts_with("/") && !href.starts_with("//"))
    return L"http://www.portal.localhost:18080" + platform::Utf8ToWide(href);
  ADD_FAILURE() << "relative link " << href;
  return {};
}

std::vector<Link> LinksOf(const std::string& page) {
  std::vector<Link> links;
  const std::regex anchor(R"re(<a\s([^>]*)>([\s\S]*?)</a>)re");
  const std::regex tag(R"re(<[^>]*>)re");
  for (std::sregex_iterator m(page.begin(), page.end(), anchor), end; m != end; ++m) {
    std::string attrs = (*m)[1];
    Link link;
    link.url = Absolute(Attribute(attrs, "href"));
    link.text = platform::Utf8ToWide(DecodeEntities(std::regex_replace((*m)[2].str(), tag, "")));
    link.popup = Attribute(attrs, "target") == "_blank" ? Link::kByTarget : Link::kNone;
    links.push_back(link);
  }
  // Buttons that open a window by script name their address in data-href.
  const std::regex opener(R"re(<button\s([^>]*data-action="open"[^>]*)>([\s\S]*?)</button>)re");
  for (std::sregex_iterator m(page.begin(), page.end(), opener), end; m != end; ++m) {
    links.push_back({Absolute(Attribute((*m)[1], "data-href")),
                     platform::Utf8ToWide((*m)[2].str()), Link::kByScript});
  }
  return links;
}

// Where an address leads, from its parts.
enum class Kind { kEnterServer, kPortalPage, kPayment, kService, kNewServer, kGameSite, kUnknown };

const char* Name(Kind k) {
  static const char* kNames[] = {"enter server", "portal page", "payment",  "customer service",
                                 "new server",   "game site",   "unknown"};
  return kNames[static_cast<int>(k)];
}

Kind KindOf(const std::wstring& url, const PortalHosts& hosts) {
  size_t scheme = url.find(L"://");
  if (scheme == std::wstring::npos)
    return Kind::kUnknown;
  size_t host_end = url.find_first_of(L"/?#", scheme + 3);
  std::wstring host = url.substr(scheme + 3, host_end - (scheme + 3));
  std::wstring rest = host_end == std::wstring::npos ? L"/" : url.substr(host_end);
  std::wstring path = rest.substr(0, rest.find_first_of(L"?#"));
  std::wstring query;
  if (size_t q = rest.find(L'?'); q != std::wstring::npos)
    query = L"&" + rest.substr(q + 1, rest.find(L'#') - (q + 1));
  if (path.starts_with(L"/mg/s/new_server/"))
    return Kind::kNewServer;
  if (host == hosts.payment_host)
    return Kind::kPayment;
  if (host == hosts.game_host) {
    if (!path.starts_with(L"/wd/"))
      return Kind::kGameSite;
    return query.find(L"&m=game") != std::wstring::npos ? Kind::kEnterServer : Kind::kUnknown;
  }
  if (host == hosts.portal_host)
    return path.starts_with(L"/kefu/") ? Kind::kService : Kind::kPortalPage;
  return Kind::kUnknown;
}

NavigationVerdict Expected(Kind k) {
  switch (k) {
    case Kind::kEnterServer:
      return NavigationVerdict::kStartGame;
    case Kind::kPortalPage:
      return NavigationVerdict::kAllow;
    default:
      return NavigationVerdict::kRefuse;
  }
}

class PortalSiteTest : public testing::Test {
 protected:
  void SetUp() override {
    page_ = ReadFile(std::string(DSKM_SOURCE_DIR) + kLoginPage);
    ASSERT_FALSE(page_.empty());
    links_ = LinksOf(page_);
  }

  const PortalHosts hosts_;  // The defaults: the bundled portal's.
  std::string page_;
  std::vector<Link> links_;
};

TEST_F(PortalSiteTest, EveryLinkGetsTheVerdictItsDestinationCallsFor) {
  std::map<Kind, int> seen;
  for (const Link& link : links_) {
    std::string url = platform::WideToUtf8(link.url);
    Kind kind = KindOf(link.url, hosts_);
    EXPECT_NE(kind, Kind::kUnknown) << url;
    EXPECT_EQ(ClassifyLoginNavigation(link.url, hosts_), Expected(kind))
        << Name(kind) << ": " << url;
    ++seen[kind];
  }
  for (Kind k : {Kind::kEnterServer, Kind::kPortalPage, Kind::kPayment, Kind::kService,
                 Kind::kNewServer, Kind::kGameSite}) {
    EXPECT_GT(seen[k], 0) << "no link of kind " << Name(k);
  }
}

TEST_F(PortalSiteTest, PopupsOpenOutsideAndInPlaceOnlyWhereTheRulesAllow) {
  // The login window hands every popup to the system browser and then loads it
  // itself under the rules: the page has one of each outcome.
  std::set<NavigationVerdict> in_place;
  std::set<Link::Popup> ways;
  for (const Link& link : links_) {
    if (link.popup == Link::kNone)
      continue;
    in_place.insert(ClassifyLoginNavigation(link.url, hosts_));
    ways.insert(link.popup);
  }
  EXPECT_EQ(in_place, (std::set<NavigationVerdict>{NavigationVerdict::kRefuse,
                                                    NavigationVerdict::kAllow}));
  EXPECT_EQ(ways, (std::set<Link::Popup>{Link::kByTarget, Link::kByScript}));
}

TEST_F(PortalSiteTest, EachServerShowsItsOwnNameAsTheGameWindowTitle) {
  std::set<std::wstring> titles;
  for (const Link& link : links_) {
    if (KindOf(link.url, hosts_) != Kind::kEnterServer)
      continue;
    std::optional<std::wstring> title = MakeGameWindowTitle(link.url);
    ASSERT_TRUE(title) << platform::WideToUtf8(link.url);
    size_t dash = title->find(L'-');
    ASSERT_NE(dash, std::wstring::npos);
    std::wstring name = title->substr(0, dash), id = title->substr(dash + 1);
    // What the player clicked is what the window then says.
    EXPECT_FALSE(name.empty());
    EXPECT_NE(link.text.find(name), std::wstring::npos) << platform::WideToUtf8(*title);
    EXPECT_NE(link.text.find(id), std::wstring::npos) << platform::WideToUtf8(*title);
    titles.insert(*title);
  }
  EXPECT_EQ(titles, (std::set<std::wstring>{L"暗泽-S1", L"星落-S2", L"雾川-S3", L"听潮-S4",
                                            L"青萍-S5", L"月影湖-S6"}));
  const std::wstring first =
      L"http://dskm.portal.localhost:18080/wd/game.html?m=game&sid=1|%B0%B5%D4%F3|S1";
  bool listed = false;
  for (const Link& link : links_)
    listed = listed || link.url == first;
  EXPECT_TRUE(listed);
  EXPECT_EQ(MakeGameWindowTitle(first), L"暗泽-S1");
}

}  // namespace
