#include "tools/demo_portal/demo_portal.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <string>

namespace demo_portal {
namespace {

const std::string kRoot = std::string(DSKM_SOURCE_DIR) + "/tools/demo_portal/site";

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
      {"", "/x", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResolvePath("/r", c.host, c.path), c.expected) << c.host << c.path;
}

// Fetches `url` through a proxy-less session that sends every host to the portal.
struct Fetched {
  int status = 0;
  std::string body;
  std::string location;
};

Fetched Fetch(int port, const std::string& host, const std::string& path) {
  // Direct: no proxy lookup (which may wait on a desktop bus that is not there).
  SoupSession* session = soup_session_new_with_options("proxy-resolver", nullptr, nullptr);
  std::string url = "http://127.0.0.1:" + std::to_string(port) + path;
  SoupMessage* msg = soup_message_new("GET", url.c_str());
  soup_message_headers_replace(soup_message_get_request_headers(msg), "Host", host.c_str());
  soup_message_set_flags(msg, SOUP_MESSAGE_NO_REDIRECT);
  GBytes* bytes = soup_session_send_and_read(session, msg, nullptr, nullptr);
  Fetched f;
  f.status = static_cast<int>(soup_message_get_status(msg));
  if (bytes) {
    gsize n;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &n));
    f.body.assign(data, n);
    g_bytes_unref(bytes);
  }
  const char* loc = soup_message_headers_get_one(soup_message_get_response_headers(msg), "Location");
  f.location = loc ? loc : "";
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
  Fetched pay = Fetch(portal.port(), "pay.portal.localhost:18080", "/");
  EXPECT_NE(pay.body.find("Payment desk"), std::string::npos);
  EXPECT_EQ(Fetch(portal.port(), "www.portal.localhost", "/missing.html").status, 404);
  // Clients fold dot segments away themselves; what arrives stays inside the host.
  EXPECT_NE(Fetch(portal.port(), "www.portal.localhost", "/%2e%2e/pay.portal.localhost/").status, 200);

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
  EXPECT_EQ(Fetch(portal.port(), "www.portal.localhost", "/test/redirect").status, 400);
  EXPECT_EQ(Fetch(portal.port(), "www.portal.localhost", "/test/status?code=503").status, 503);
  Fetched slow = Fetch(portal.port(), "www.portal.localhost", "/test/slow?ms=100");
  EXPECT_EQ(slow.status, 200);
  EXPECT_NE(slow.body.find("slow page"), std::string::npos);
}

TEST(DemoPortalTest, RefusesABadRootAndATakenPort) {
  DemoPortal a, b, c;
  std::string error;
  EXPECT_FALSE(a.Start(0, kRoot + "/www.portal.localhost/index.html", &error));
  EXPECT_FALSE(error.empty());
  ASSERT_TRUE(b.Start(0, kRoot, &error)) << error;
  EXPECT_FALSE(c.Start(b.port(), kRoot, &error));
  b.Stop();
  b.Stop();
}

}  // namespace
}  // namespace demo_portal
