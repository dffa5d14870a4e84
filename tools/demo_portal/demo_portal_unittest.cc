/*
 * Tests the demo portal over real HTTP and checks its site on disk. ResolvePath is tested directly
 * against a made-up root. Each server test starts a DemoPortal on a free port and fetches through
 * libsoup with a chosen Host header, so the loopback address can answer for every portal host. The
 * other tests cover the /test/ routes, the login page at the access path, byte ranges on the
 * game's sound, stopping right after starting, and refusing a bad root or a taken port. A last
 * test scans every HTML page's links and checks that each one resolves to a regular file.
 */
#include "tools/demo_portal/demo_portal.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace demo_portal {
namespace {

const std::string kRoot = std::string(DSKM_SOURCE_DIR) + "/tools/demo_portal/site";

// ResolvePath only joins and checks strings: "/r" need not exist, and "/" maps to the host
// folder's index.html.
TEST(ResolvePathTest, StaysInsideTheHostFolder) {
  struct Case {
    const char* host;
    const char* path;
    std::string expected;
  } cases[] = {
      {"www.portal.localhost", "/", "/r/www.portal.localhost/index.html"},
      {"www.portal.localhost", "/a/b.html", "/r/www.portal.localhost/a/b.html"},
      {"www.portal.localhost", "/a%20b.html", "/r/www.portal.localhost/a b.html"},
      {"www.portal.localhost", "/../etc/passwd", ""},
      {"www.portal.localhost", "/a/%2e%2e/%2e%2e/x", ""},
      {"www.portal.localhost", "/a%2f..%2fx", ""},
      {"www.portal.localhost", "/a%00b", ""},
      {"www.portal.localhost", "/a\\..\\x", ""},
      {"..", "/x", ""},
      // What the pages share is one folder for every host.
      {"www.portal.localhost", "/shared/portal.css", "/r/shared/portal.css"},
      {"dskm.portal.localhost", "/shared/portal.js", "/r/shared/portal.js"},
      {"www.portal.localhost", "/shared/../x", ""},
      {"www.portal.localhost", "/x/shared/a", "/r/www.portal.localhost/x/shared/a"},
      {"", "/x", ""},
  };
  // Among these cases, encoded dots ("%2e%2e"), an encoded slash ("%2f"), NUL ("%00"),
  // backslashes, and a host of ".." or "" must each give "". A "shared" segment counts only when
  // it comes first.
  for (const auto& c : cases)
    EXPECT_EQ(ResolvePath("/r", c.host, c.path), c.expected) << c.host << c.path;
}

// Fetches `url` through a proxy-less session that sends every host to the portal.
struct Fetched {
  // 0 when no status was set.
  int status = 0;
  std::string body;
  std::string location;
  std::string type;
  std::string accept_ranges;
  // The response headers, each empty when absent.
  std::string content_range;
};

std::string Header(SoupMessage* msg, const char* name) {
  const char* v = soup_message_headers_get_one(soup_message_get_response_headers(msg), name);
  return v ? v : "";
}

Fetched Fetch(int port, const std::string& host, const std::string& path,
              const char* range = nullptr) {
  // Direct: no proxy lookup (which may wait on a desktop bus that is not there).
  SoupSession* session = soup_session_new_with_options("proxy-resolver", nullptr, nullptr);
  // The connection always goes to loopback, and the Host header set below picks the portal host
  // the server sees.
  std::string url = "http://127.0.0.1:" + std::to_string(port) + path;
  SoupMessage* msg = soup_message_new("GET", url.c_str());
  soup_message_headers_replace(soup_message_get_request_headers(msg), "Host", host.c_str());
  if (range)
    soup_message_headers_replace(soup_message_get_request_headers(msg), "Range", range);
  // Without this, libsoup would follow a 302 and the test could not see the status and Location as
  // sent.
  soup_message_set_flags(msg, SOUP_MESSAGE_NO_REDIRECT);
  // Blocks until the whole body is read. The portal answers on its own thread, so this thread
  // needs no main loop.
  GBytes* bytes = soup_session_send_and_read(session, msg, nullptr, nullptr);
  Fetched f;
  f.status = static_cast<int>(soup_message_get_status(msg));
  if (bytes) {
    gsize n;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &n));
    f.body.assign(data, n);
    g_bytes_unref(bytes);
  }
  f.location = Header(msg, "Location");
  f.type = Header(msg, "Content-Type");
  f.accept_ranges = Header(msg, "Accept-Ranges");
  f.content_range = Header(msg, "Content-Range");
  g_object_unref(msg);
  g_object_unref(session);
  return f;
}

TEST(DemoPortalTest, ServesEachHostFromItsFolderAndCountsRequests) {
  DemoPortal portal;
  std::string error;
  ASSERT_TRUE(portal.Start(0, kRoot, &error)) << error;
  ASSERT_GT(portal.port(), 0);

  Fetched www = Fetch(portal.port(), "www.portal.localhost", "/");
  EXPECT_EQ(www.status, 200);
  EXPECT_NE(www.body.find("Demo portal"), std::string::npos);
  // A Host that carries a port is counted under its plain name, as
  // RequestCount("pay.portal.localhost") shows below.
  Fetched pay = Fetch(portal.port(), "pay.portal.localhost:18080", "/");
  EXPECT_NE(pay.body.find("Payment desk"), std::string::npos);
  EXPECT_EQ(Fetch(portal.port(), "www.portal.localhost", "/missing.html").status, 404);
  // Clients fold dot segments away themselves; what arrives stays inside the host.
  EXPECT_NE(Fetch(portal.port(), "www.portal.localhost", "/%2e%2e/pay.portal.localhost/").status, 200);

  // Three www requests were made — "/", "/missing.html" and the encoded-dots path — and each
  // counts whatever its answer.
  EXPECT_EQ(portal.RequestCount("www.portal.localhost"), 3);
  EXPECT_EQ(portal.RequestCount("pay.portal.localhost"), 1);
  EXPECT_EQ(portal.RequestCount("dskm.portal.localhost"), 0);
  EXPECT_EQ(portal.LastPath("pay.portal.localhost"), "/");
}

TEST(DemoPortalTest, TestRoutes) {
  DemoPortal portal;
  std::string error;
  ASSERT_TRUE(portal.Start(0, kRoot, &error)) << error;
  Fetched r = Fetch(portal.port(), "www.portal.localhost",
                    "/test/redirect?to=http%3A%2F%2Fpay.portal.localhost%2F");
  EXPECT_EQ(r.status, 302);
  EXPECT_EQ(r.location, "http://pay.portal.localhost/");
  // Without a `to` parameter the route answers 400.
  EXPECT_EQ(Fetch(portal.port(), "www.portal.localhost", "/test/redirect").status, 400);
  EXPECT_EQ(Fetch(portal.port(), "www.portal.localhost", "/test/status?code=503").status, 503);
  // The reply waits about 100 ms before coming back.
  Fetched slow = Fetch(portal.port(), "www.portal.localhost", "/test/slow?ms=100");
  EXPECT_EQ(slow.status, 200);
  EXPECT_NE(slow.body.find("slow page"), std::string::npos);
}

TEST(DemoPortalTest, AnswersTheAccessPathWithTheLoginPage) {
  DemoPortal portal;
  std::string error;
  ASSERT_TRUE(portal.Start(0, kRoot, &error)) << error;
  for (const char* path : {"/game/s/wdAccess/?name=dskm&uid=A1&suid=f", "/game/s/wdAccess/",
                           "/game/s/wdAccess/?name=dskm&uid=%3Cb%3E&suid="}) {
    Fetched login = Fetch(portal.port(), "www.portal.localhost:18080", path);
    EXPECT_EQ(login.status, 200) << path;
    EXPECT_EQ(login.type, "text/html; charset=utf-8") << path;
    EXPECT_NE(login.body.find("选择服务器"), std::string::npos) << path;
  }
  // LastPath keeps the path without its query.
  EXPECT_EQ(portal.LastPath("www.portal.localhost"), "/game/s/wdAccess/");
  // The access path is a folder: its file only, under its own name.
  EXPECT_EQ(Fetch(portal.port(), "www.portal.localhost", "/game/s/wdAccess").status, 404);
  EXPECT_EQ(Fetch(portal.port(), "www.portal.localhost", "/game/s/wdAccess/x.html").status, 404);
  EXPECT_EQ(Fetch(portal.port(), "pay.portal.localhost", "/game/s/wdAccess/").status, 404);
  // The shared folder answers on every host, with a content type by extension.
  Fetched css = Fetch(portal.port(), "pay.portal.localhost", "/shared/portal.css");
  EXPECT_EQ(css.status, 200);
  EXPECT_EQ(css.type, "text/css");
}

TEST(DemoPortalTest, ServesTheGameSoundWithItsTypeAndInParts) {
  DemoPortal portal;
  std::string error;
  ASSERT_TRUE(portal.Start(0, kRoot, &error)) << error;
  const std::string path = "/wd/audio/mere.wav";
  std::ifstream in(kRoot + "/dskm.portal.localhost" + path, std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Longer than a 44-byte canonical WAV header, so there is sample data after it.
  ASSERT_GT(file.size(), 44u);

  Fetched whole = Fetch(portal.port(), "dskm.portal.localhost", path);
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.type, "audio/wav");
  EXPECT_EQ(whole.accept_ranges, "bytes");
  EXPECT_TRUE(whole.body == file);

  // A media player reads the header, then seeks.
  const std::string size = std::to_string(file.size());
  // Ranges are inclusive. "bytes=0-11" is 12 bytes, "bytes=100-" runs to the last byte, and
  // "bytes=-4" is the last four bytes, from size−4 to size−1.
  const struct {
    std::string range;
    size_t from, to;
  } parts[] = {
      {"bytes=0-11", 0, 11},
      {"bytes=100-", 100, file.size() - 1},
      {"bytes=-4", file.size() - 4, file.size() - 1},
  };
  for (const auto& p : parts) {
    Fetched part = Fetch(portal.port(), "dskm.portal.localhost", path, p.range.c_str());
    EXPECT_EQ(part.status, 206) << p.range;
    EXPECT_EQ(part.content_range,
              "bytes " + std::to_string(p.from) + "-" + std::to_string(p.to) + "/" + size)
        << p.range;
    // Length is to − from + 1; for example, 0–11 gives substr(0, 12).
    EXPECT_TRUE(part.body == file.substr(p.from, p.to - p.from + 1)) << p.range;
  }
  EXPECT_EQ(file.compare(0, 4, "RIFF"), 0);
  EXPECT_EQ(file.compare(8, 4, "WAVE"), 0);
  // The first byte position equals the size, one past the last byte at size−1, so nothing can be
  // served and the answer is 416.
  Fetched beyond = Fetch(portal.port(), "dskm.portal.localhost", path,
                         ("bytes=" + size + "-").c_str());
  EXPECT_EQ(beyond.status, 416);
  EXPECT_EQ(Fetch(portal.port(), "dskm.portal.localhost", "/wd/audio/none.wav").status, 404);
}

// Every page's links and resources inside the portal name a file that is
// there: absolute links to the portal's hosts (default port) and paths from
// the host's root. Routes of the server itself ("/test/") are not files.
TEST(DemoPortalSiteTest, EveryLinkInsideThePortalNamesAFile) {
  // Captures the double-quoted value of each href, src, action or data-href attribute.
  const std::regex attr(R"re(\b(?:href|src|action|data-href)\s*=\s*"([^"]*)")re");
  // An absolute URL on a *.localhost host at port 18080. Group 1 is the host, and group 2 the path
  // up to any query or fragment.
  const std::regex absolute(R"re(^https?://([a-z0-9.-]+\.localhost):18080(/[^?#]*)?.*$)re");
  int checked = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kRoot)) {
    if (entry.path().extension() != ".html")
      continue;
    std::string rel = entry.path().lexically_relative(kRoot).string();
    // The first folder under the root names the page's host, for example "dskm.portal.localhost"
    // or "shared".
    std::string host = rel.substr(0, rel.find('/'));
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    std::string page = text.str();
    for (std::sregex_iterator m(page.begin(), page.end(), attr), end; m != end; ++m) {
      std::string url = (*m)[1];
      std::string target_host = host, path;
      std::smatch parts;
      if (std::regex_match(url, parts, absolute)) {
        target_host = parts[1];
        path = parts[2].matched && parts[2].length() ? parts[2].str() : "/";
      } else if (url.starts_with("/") && !url.starts_with("//")) {
        path = url.substr(0, url.find_first_of("?#"));
      } else {
        continue;  // Same-page anchors, other sites, relative names.
      }
      // Test routes are server routes, not files, and pages under shared/ are not checked.
      if (path.starts_with("/test/") || host == "shared")
        continue;
      // Uses the same mapping the server uses, then requires a regular file at the result.
      std::string file = ResolvePath(kRoot, target_host, path);
      struct stat st;
      EXPECT_TRUE(!file.empty() && stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode))
          << rel << " links to " << url;
      ++checked;
    }
  }
  EXPECT_GT(checked, 20);
}

// A stop right behind the start must not be lost before the server's loop runs.
TEST(DemoPortalTest, StopsRightAfterStarting) {
  // 200 start–stop pairs make a lost Stop, one that comes before the server's loop is running,
  // likely to show as a hang.
  for (int i = 0; i < 200; ++i) {
    DemoPortal portal;
    std::string error;
    ASSERT_TRUE(portal.Start(0, kRoot, &error)) << error;
    portal.Stop();
  }
}

TEST(DemoPortalTest, RefusesABadRootAndATakenPort) {
  DemoPortal a, b, c;
  std::string error;
  // A file given as the root is refused, and an error message is set.
  EXPECT_FALSE(a.Start(0, kRoot + "/www.portal.localhost/index.html", &error));
  EXPECT_FALSE(error.empty());
  ASSERT_TRUE(b.Start(0, kRoot, &error)) << error;
  // A second portal on b's port must fail while b still holds it.
  EXPECT_FALSE(c.Start(b.port(), kRoot, &error));
  b.Stop();
  // Stops an already stopped portal; the destructor will stop it once more.
  b.Stop();
}

}  // namespace
}  // namespace demo_portal
