// The portal's pages as the web engine runs them, served on a port other than
// the default one: what the player sees must come through as text, links must
// follow the portal to its port, the client's buttons must report what the
// client (or the dialogs) answered, and the game must animate and play.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tools/demo_portal/demo_portal.h"

// What the toolkit and the engine keep for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer calls this hook and reads each newline-separated "leak:" line as a pattern; a
  // report whose stack passes through one of these shared libraries is dropped.
  return "leak:libdbus-1.so\nleak:libjavascriptcoregtk-4.1.so\nleak:libwebkit2gtk-4.1.so\n"
         "leak:libgtk-3.so\nleak:libfontconfig.so\n";
}

namespace demo_portal {
namespace {

// DSKM_SOURCE_DIR is a macro the build must define as a string. The checked-in site folder is the
// portal's root, so the pages tested are the ones in the source tree.
const std::string kRoot = std::string(DSKM_SOURCE_DIR) + "/tools/demo_portal/site";

// Runs one non-blocking iteration of the default main context and then sleeps 1 ms, until `done`
// returns true (result true) or `ms` pass (result false). WebKit's signals and script callbacks
// are only delivered during these iterations, so every wait in this file goes through here.
bool SpinUntil(const std::function<bool()>& done, int ms = 15000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    // FALSE means return at once when nothing is pending, so the deadline is checked about every
    // millisecond instead of blocking on an idle loop.
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

void Spin(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The extra second keeps SpinUntil's own deadline from ending the wait early. For example,
  // Spin(50) runs until 50 ms have passed, under a 1050 ms limit.
  SpinUntil([&] { return std::chrono::steady_clock::now() > end; }, ms + 1000);
}

// One portal serves the whole suite, while each test gets a fresh window and web view. The view's
// load, dialog and new-window signals go to static handlers that write into the fixture.
class PagesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // gtk_init must come before any widget is made.
    gtk_init(nullptr, nullptr);
    portal_ = new DemoPortal();
    std::string error;
    // Port 0 picks a free port, so the pages never run on kDefaultPort and a link that kept 18080
    // can be caught. Only the result is kept here; SetUp checks it per test.
    started_ = portal_->Start(0, kRoot, &error);
  }
  static void TearDownTestSuite() {
    delete portal_;
    portal_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(started_);
    // If the port were the default one, links that still name 18080 would look correct.
    ASSERT_NE(portal_->port(), kDefaultPort);
    // The client lets the game start its sound by itself.
    WebKitWebsitePolicies* policies =
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
    // The autoplay policy is set at construction, through the view's property, so the game's sound
    // may start without a user gesture.
    view_ = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "website-policies", policies, nullptr));
    g_object_unref(policies);
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // A shown 800×500 toplevel gives the pages a real size to lay out in.
    gtk_window_set_default_size(GTK_WINDOW(window_), 800, 500);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    // `this` is the user data, and each handler casts it back. Destroying the window in TearDown
    // takes the view and its connections with it.
    g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoad), this);
    g_signal_connect(view_, "script-dialog", G_CALLBACK(OnDialog), this);
    g_signal_connect(view_, "create", G_CALLBACK(OnCreate), this);
    gtk_widget_show_all(window_);
  }
  void TearDown() override {
    if (window_)
      gtk_widget_destroy(window_);
    // Lets the main loop run the teardown work before the next test creates its own view.
    Spin(50);
  }

  std::string Url(const std::string& host, const std::string& path) const {
    return "http://" + host + ":" + std::to_string(portal_->port()) + path;
  }

  bool Load(const std::string& url) {
    // Cleared before the load starts, so a finish event from the previous page doesn't end this
    // wait.
    loaded_ = false;
    webkit_web_view_load_uri(view_, url.c_str());
    return SpinUntil([&] { return loaded_; });
  }

  // The script's result as a string ("error: ..." when it threw).
  std::string Js(const std::string& script) {
    // Lives on this frame. The callback fills it through the user-data pointer, and SpinUntil
    // below waits for `done`.
    struct Result {
      bool done = false;
      std::string text;
    } result;
    // Length -1 means the script ends at its NUL. The null world name, source URI and cancellable
    // run it in the page's default world.
    webkit_web_view_evaluate_javascript(
        view_, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* res, gpointer data) {
          auto* r = static_cast<Result*>(data);
          GError* error = nullptr;
          JSCValue* value =
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), res, &error);
          if (value) {
            // The value is turned into text, so callers compare strings such as "0" or "true".
            char* s = jsc_value_to_string(value);
            r->text = s;
            g_free(s);
            g_object_unref(value);
          } else {
            // A script that threw, or failed to evaluate, arrives as a GError. Its message is kept
            // after the prefix so a failed expectation shows it.
            r->text = std::string("error: ") + (error ? error->message : "?");
            g_clear_error(&error);
          }
          r->done = true;
        },
        &result);
    SpinUntil([&] { return result.done; });
    return result.text;
  }

  static void OnLoad(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_FINISHED)
      static_cast<PagesTest*>(self)->loaded_ = true;
  }
  // Answers like a player who agrees and types a name.
  static gboolean OnDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
    // Every dialog's message is kept in order, so a test can count them; an alert needs no answer.
    static_cast<PagesTest*>(self)->dialogs_.push_back(webkit_script_dialog_get_message(dialog));
    if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
      webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
    if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_PROMPT)
      webkit_script_dialog_prompt_set_text(dialog, "月影湖旅人");
    // TRUE marks the dialog handled, so no dialog is shown and the page receives the answers set
    // above.
    return TRUE;
  }
  // No window of its own, as in the client; the address is kept.
  static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // An empty string is kept when the request has no URI.
    static_cast<PagesTest*>(self)->popups_.push_back(uri ? uri : "");
    // Returning null gives WebKit no new view, so the page's window.open gets null back.
    return nullptr;
  }

  // Shared by every test of the suite; `inline` lets these statics be defined inside the class.
  static inline DemoPortal* portal_ = nullptr;
  static inline bool started_ = false;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool loaded_ = false;
  std::vector<std::string> dialogs_;
  std::vector<std::string> popups_;
};

// Splits on '\n'. An empty text gives no lines, and a trailing newline adds no empty last line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

TEST_F(PagesTest, LoginPageShowsThePlayerAsTextAndFollowsThePortalsPort) {
  // Markup that would run script if the page inserted it as HTML; the page passes only if it keeps
  // it as text.
  const std::string uid = "<img src=x onerror=\"document.title='injected'\">";
  // With no allowed reserved characters, every reserved character is escaped, so the markup
  // survives the query string intact.
  gchar* escaped = g_uri_escape_string(uid.c_str(), nullptr, FALSE);
  ASSERT_TRUE(Load(Url("www.portal.localhost", "/game/s/wdAccess/?name=dskm&uid=") + escaped +
                   "&suid=f"));
  g_free(escaped);
  EXPECT_EQ(Js("document.getElementById('player').textContent"), uid);
  // No element under #player and no img anywhere means the markup was never parsed.
  EXPECT_EQ(Js("String(document.querySelectorAll('#player *, img').length)"), "0");
  EXPECT_NE(Js("document.title"), "injected");

  const std::string port = ":" + std::to_string(portal_->port());
  // Collects the raw href or data-href attribute text, not the resolved URL, one per line.
  std::vector<std::string> links = Lines(Js(
      "[...document.querySelectorAll('a[href], [data-href]')]"
      ".map(e => e.getAttribute('href') || e.getAttribute('data-href')).join('\\n')"));
  ASSERT_GT(links.size(), 10u);
  int absolute = 0;
  for (const std::string& link : links) {
    EXPECT_EQ(link.find(":18080"), std::string::npos) << link;
    // Absolute links must name a portal host on the portal's actual port; every other link must be
    // a path from the host's root.
    if (link.starts_with("http")) {
      EXPECT_NE(link.find(".portal.localhost" + port + "/"), std::string::npos) << link;
      ++absolute;
    } else {
      EXPECT_TRUE(link.starts_with("/")) << link;
    }
  }
  EXPECT_GT(absolute, 5);
  // Only the port moves: the title parts stay as the portal wrote them.
  EXPECT_NE(std::find(links.begin(), links.end(),
                      Url("dskm.portal.localhost",
                          "/wd/game.html?m=game&sid=1|%B0%B5%D4%F3|S1")),
            links.end());
  // And the page keeps them on the default port when it runs there.
  EXPECT_EQ(Js("DuskmerePortal.samePort('http://pay.portal.localhost:18080/x?a=1')"),
            Url("pay.portal.localhost", "/x?a=1"));
  // A host outside the portal keeps its :18080 untouched.
  EXPECT_EQ(Js("DuskmerePortal.samePort('http://example.com:18080/')"),
            "http://example.com:18080/");
}

TEST_F(PagesTest, ClientButtonsReportWhatTheyGot) {
  ASSERT_TRUE(Load(Url("www.portal.localhost", "/game/s/wdAccess/?name=dskm&uid=A1&suid=f")));
  // Clicks the button with that data-action and reads the outbox text in the same script, right
  // after the click.
  auto press = [&](const std::string& action) {
    return Js("document.querySelector('[data-action=" + action +
              "]').click(); document.querySelector('[data-outbox] .out').textContent");
  };
  // An ordinary browser has no client object: the page says so.
  EXPECT_NE(press("msgbox").find("客户端中使用"), std::string::npos);

  // The client's object: call(name, arg, callback), answered later.
  Js("window.NimCefWebInstance = { call: function (name, arg, cb) {"
     "  window.calls = JSON.stringify([name, arg]);"
     "  setTimeout(function () { cb(false, { message: 'Success.' }); }, 0); } }; ''");
  // This time the stub defined just above receives the call.
  press("msgbox");
  EXPECT_EQ(Js("window.calls"), "[\"ShowMessageBox\",\"hello\"]");
  // The stub answers through setTimeout, so the outbox changes only after later turns of the main
  // loop; polling the text waits for that.
  EXPECT_TRUE(SpinUntil([&] {
    return Js("document.querySelector('[data-outbox] .out').textContent") ==
           "客户端回复：{\"message\":\"Success.\"}";
  }));

  // alert, confirm and prompt each go through OnDialog. confirm gives true because OnDialog
  // confirms, and prompt gives back the name OnDialog typed.
  EXPECT_EQ(press("alert"), "alert 返回 undefined");
  EXPECT_EQ(press("confirm"), "confirm 返回 true");
  EXPECT_EQ(press("prompt"), "prompt 返回 \"月影湖旅人\"");
  // The three native dialogs only; the msgbox presses went through the client object, not through
  // dialogs.
  EXPECT_EQ(dialogs_.size(), 3u);
  EXPECT_EQ(press("open"), "window.open 返回 null");
  // OnCreate refused the window but kept its address, which names the portal's actual port.
  EXPECT_EQ(popups_, std::vector<std::string>{Url("www.portal.localhost", "/news/#festival")});
}

TEST_F(PagesTest, EveryOtherPageRunsItsScripts) {
  // Each check is the body of a function that tells whether the page did what
  // it is there for; on every page the links follow the portal's port.
  const struct {
    // Host the page is loaded from.
    const char* host;
    const char* path;
    // Function body that returns whether the page did its job.
    const char* check;
  } pages[] = {
      {"pay.portal.localhost", "/?game=dskm",
       "document.querySelector('[data-yuan=\"648\"]').click(); pay.click();"
       "return total.textContent === '¥648' &&"
       "  document.querySelector('.out').textContent.includes('¥648');"},
      {"www.portal.localhost", "/kefu/",
       "const f = document.getElementById('ticket'), out = document.querySelector('.out');"
       "f.requestSubmit(); const empty = out.textContent;"
       "f.elements.text.value = '<b>x</b>'; f.requestSubmit();"
       "return empty === '请先填写问题描述' && out.textContent.startsWith('已受理');"},
      {"www.portal.localhost", "/mg/s/new_server/",
       "return ['cd-h', 'cd-m', 'cd-s'].every("
       "  id => /^\\d\\d$/.test(document.getElementById(id).firstChild.nodeValue));"},
      {"www.portal.localhost", "/news/",
       "return document.querySelectorAll('article').length === 3;"},
      {"dskm.portal.localhost", "/",
       "return document.querySelector('.btn.gold').href.includes('/game/s/wdAccess/');"},
      {"dskm.portal.localhost", "/guide.html",
       "return document.querySelectorAll('.steps li').length === 6;"},
      {"dskm.portal.localhost", "/wd/notice.html",
       "return document.querySelectorAll('.card').length === 3;"},
  };
  for (const auto& page : pages) {
    ASSERT_TRUE(Load(Url(page.host, page.path))) << page.host << page.path;
    // Each check becomes an arrow function that is called at once. document.links gives resolved
    // absolute hrefs, so a relative link that somehow resolved to :18080 would also fail.
    EXPECT_EQ(Js(std::string("(() => { ") + page.check + " })() && [...document.links]"
                 ".every(a => !a.href.includes(':18080')) ? 'ok' : 'no'"),
              "ok")
        << page.host << page.path;
  }
}

TEST_F(PagesTest, GamePageAnimatesAndPlaysItsSound) {
  ASSERT_TRUE(Load(Url("dskm.portal.localhost", "/wd/game.html?m=game&sid=1|%B0%B5%D4%F3|S1")));
  // The server element is read right after the load, from the sid parameter in this URL.
  EXPECT_EQ(Js("document.getElementById('server').textContent"), "暗泽 · S1");

  // window.sceneFrames is the page's frame counter. The first wait is for any frame, and the
  // second for at least three more, so the animation keeps running rather than drawing once.
  ASSERT_TRUE(SpinUntil([&] { return Js("String(window.sceneFrames > 0)") == "true"; }));
  int before = std::stoi(Js("String(window.sceneFrames)"));
  EXPECT_TRUE(SpinUntil([&] { return std::stoi(Js("String(window.sceneFrames)")) > before + 2; }));
  // A scene, not a blank canvas: many colours along its middle column.
  const char* colours =
      "(() => { const c = document.getElementById('scene');"
      "  const d = c.getContext('2d').getImageData(c.width / 2, 0, 1, c.height).data;"
      "  const seen = new Set(); for (let i = 0; i < d.length; i += 4)"
      "    seen.add(d[i] << 16 | d[i + 1] << 8 | d[i + 2]);"
      "  return String(seen.size); })()";
  // Each pixel's RGB is packed into one integer, and the distinct values down the middle column
  // are counted. More than 20 of them rules out a blank or single-colour canvas.
  EXPECT_GT(std::stoi(Js(colours)), 20);

  // The sound arrives whole, decodes, loops and plays.
  EXPECT_TRUE(SpinUntil([&] {
    // readyState 2 or more means current data is available. The sound must also be unpaused and
    // past 0.2 s, so it is actually playing; on failure the message below dumps that state.
    return Js("String(bgm.readyState >= 2 && !bgm.paused && bgm.currentTime > 0.2)") == "true";
  })) << Js("JSON.stringify({r: bgm.readyState, p: bgm.paused, t: bgm.currentTime, "
            "e: bgm.error && bgm.error.code})");
  EXPECT_EQ(Js("String(bgm.error)"), "null");
  // The sound's length, rounded to whole seconds, is 6.
  EXPECT_EQ(Js("String(Math.round(bgm.duration))"), "6");
  EXPECT_EQ(Js("String(bgm.loop)"), "true");
  EXPECT_EQ(Js("document.getElementById('music').textContent"), "♪ 音乐：开");

  // The second page, reached without the title parts, still names the server.
  EXPECT_EQ(Js("document.querySelector('a[target=_blank]').getAttribute('href')"),
            "/wd/notice.html");
  // This URL has no query, so the server name checked below must come from something other than
  // this address.
  ASSERT_TRUE(Load(Url("dskm.portal.localhost", "/wd/game2.html")));
  EXPECT_EQ(Js("document.body.dataset.scene"), "night");
  EXPECT_EQ(Js("document.getElementById('server').textContent"), "暗泽 · S1");
}

}  // namespace
}  // namespace demo_portal
