// The line's frames, its browser end's queue and its page end's watch, over
// a socket pair in one process.
#include "browser/runtime/message_line.h"

#include <glib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "browser/runtime/message_codec.h"
#include "browser/runtime/runtime_strings.h"
#include "gtest/gtest.h"

namespace cef_runtime {
namespace {

using Params = std::unique_ptr<GVariant, decltype(&g_variant_unref)>;

Params Encode(int64_t frame_id, const CefListValue& args) {
  return Params(g_variant_ref_sink(EncodeArguments(frame_id, args)), g_variant_unref);
}

CefRefPtr<CefListValue> Sample(int n, const std::wstring& text) {
  CefRefPtr<CefListValue> args = CefListValue::Create();
  args->SetInt(0, n);
  args->SetBool(1, n % 2 == 0);
  args->SetString(2, text);
  args->SetDouble(3, 0.5);
  args->SetNull(4);
  return args;
}

// The frame the browser end writes.
std::string Frame(const std::string& name, GVariant* params) {
  const char* body = static_cast<const char*>(g_variant_get_data(params));
  return LineFrameHead(name, g_variant_get_size(params)) +
         std::string(body, g_variant_get_size(params));
}

std::string RawFrame(uint32_t rest, uint32_t name_size, const std::string& tail) {
  std::string f(8, '\0');
  std::memcpy(f.data(), &rest, 4);
  std::memcpy(f.data() + 4, &name_size, 4);
  return f + tail;
}

void ExpectSample(const LineReader::Message& m, const std::string& name, int64_t frame, int n,
                  const std::wstring& text) {
  EXPECT_EQ(ToUtf8(m.message->GetName()), name);
  EXPECT_EQ(m.frame_id, frame);
  CefRefPtr<CefListValue> args = m.message->GetArgumentList();
  ASSERT_EQ(args->GetSize(), 5u);
  EXPECT_EQ(args->GetInt(0), n);
  EXPECT_EQ(args->GetBool(1), n % 2 == 0);
  EXPECT_EQ(args->GetString(2), text);
  EXPECT_EQ(args->GetDouble(3), 0.5);
  EXPECT_EQ(args->GetType(4), VTYPE_NULL);
}

TEST(LineReaderTest, FramesArriveWholeWhateverTheirPieces) {
  std::string stream;
  for (int i = 0; i < 3; ++i) {
    Params p = Encode(i == 1 ? 7 : 0, *Sample(i, L"h\u00e9llo " + std::to_wstring(i)));
    stream += Frame("Msg" + std::to_string(i), p.get());
  }
  // Every way of cutting the stream gives the same three messages.
  for (size_t piece : {size_t{1}, size_t{3}, size_t{8}, size_t{13}, stream.size()}) {
    LineReader reader;
    std::vector<LineReader::Message> got;
    for (size_t at = 0; at < stream.size(); at += piece)
      ASSERT_TRUE(reader.Feed(stream.data() + at, std::min(piece, stream.size() - at), &got));
    ASSERT_EQ(got.size(), 3u) << piece;
    for (int i = 0; i < 3; ++i)
      ExpectSample(got[i], "Msg" + std::to_string(i), i == 1 ? 7 : 0, i,
                   L"h\u00e9llo " + std::to_wstring(i));
    EXPECT_EQ(reader.wanted(), kLineHeaderSize);
  }
}

TEST(LineReaderTest, BrokenFramesStopTheStream) {
  Params good = Encode(0, *Sample(1, L"x"));
  std::string body(static_cast<const char*>(g_variant_get_data(good.get())),
                   g_variant_get_size(good.get()));
  // A wrong shape: "(xav)"'s bytes cut short, or another type's.
  Params other(g_variant_ref_sink(g_variant_new("(ss)", "a", "b")), g_variant_unref);
  std::string other_body(static_cast<const char*>(g_variant_get_data(other.get())),
                         g_variant_get_size(other.get()));
  std::string not_normal = body;
  not_normal.back() = static_cast<char>(0xFF);  // The offset table points outside.
  struct Case {
    const char* what;
    std::string frame;
  } cases[] = {
      {"length below its own field", RawFrame(3, 0, "")},
      {"length over the limit", RawFrame(static_cast<uint32_t>(kMaxLineFrame + 1), 0, "")},
      {"length near 4 GiB", RawFrame(0xFFFFFFFFu, 0, "")},
      {"name longer than its frame", RawFrame(10, 7, "abcdef")},
      {"no parameters", RawFrame(4 + 3, 3, "abc")},
      {"parameters cut short", RawFrame(static_cast<uint32_t>(4 + 1 + body.size() - 3), 1,
                                        "M" + body.substr(0, body.size() - 3))},
      {"parameters not in normal form",
       RawFrame(static_cast<uint32_t>(4 + 1 + not_normal.size()), 1, "M" + not_normal)},
      {"parameters of another type",
       RawFrame(static_cast<uint32_t>(4 + 1 + other_body.size()), 1, "M" + other_body)},
  };
  for (const Case& c : cases) {
    LineReader reader;
    std::vector<LineReader::Message> got;
    // A good frame before the bad one still counts; nothing after it does.
    std::string stream = Frame("Before", good.get()) + c.frame + Frame("After", good.get());
    EXPECT_FALSE(reader.Feed(stream.data(), stream.size(), &got)) << c.what;
    EXPECT_TRUE(reader.failed()) << c.what;
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_EQ(got[0].message->GetName(), L"Before");
    std::string more = Frame("Later", good.get());
    EXPECT_FALSE(reader.Feed(more.data(), more.size(), &got)) << c.what;
    EXPECT_EQ(got.size(), 1u) << c.what;
  }
}

// Runs the default context's loop until `done` or a time limit.
bool Spin(const std::function<bool()>& done, int ms = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

class LineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    line_ = std::make_shared<MessageLine>(fds[0], nullptr);
    page_end_ = fds[1];
  }
  void TearDown() override {
    watch_.reset();
    if (page_end_ >= 0)
      close(page_end_);
    line_.reset();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  void Watch() {
    watch_ = std::make_unique<LineWatch>(
        page_end_, nullptr, [this](LineReader::Message& m) { got_.push_back(m); },
        [this](const std::string& reason) { closed_ = reason; });
    page_end_ = -1;
  }
  std::shared_ptr<MessageLine> line_;
  int page_end_ = -1;
  std::unique_ptr<LineWatch> watch_;
  std::vector<LineReader::Message> got_;
  std::string closed_;
};

// A page that reads nothing for a while must not hold up the sender: a
// 10 MB message and small ones behind it are taken at once, and arrive
// whole and in order once the page reads, from senders on two threads.
TEST_F(LineTest, ASlowPageNeverBlocksTheSenderAndLosesNothing) {
  std::wstring big(10 * 1024 * 1024, L'x');
  big[12345] = L'\u6e38';
  Params huge = Encode(0, *Sample(0, big));
  auto start = std::chrono::steady_clock::now();
  std::thread ui([&] {
    EXPECT_TRUE(line_->Send("Big", huge.get()));
    for (int i = 1; i <= 200; ++i)
      EXPECT_TRUE(line_->Send("Small", Encode(i, *Sample(i, L"s")).get()));
  });
  ui.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_GT(line_->pending(), 0u);
  Watch();
  // The runtime thread's loop flushes the rest as the page reads it.
  ASSERT_TRUE(Spin([&] { return got_.size() == 201; }));
  EXPECT_EQ(line_->pending(), 0u);
  ExpectSample(got_[0], "Big", 0, 0, big);
  for (int i = 1; i <= 200; ++i)
    ExpectSample(got_[i], "Small", i, i, L"s");
  EXPECT_EQ(closed_, "");
}

TEST_F(LineTest, AGonePageEndClosesTheLine) {
  close(page_end_);
  page_end_ = -1;
  // No signal ends the process; the sender learns the message did not go.
  EXPECT_FALSE(line_->Send("M", Encode(0, *Sample(1, L"a")).get()));
  EXPECT_TRUE(line_->closed());
  EXPECT_FALSE(line_->Send("M", Encode(0, *Sample(1, L"a")).get()));
}

TEST_F(LineTest, APendingQueueGoesWithAClosedLine) {
  Params huge = Encode(0, *Sample(0, std::wstring(4 * 1024 * 1024, L'y')));
  ASSERT_TRUE(line_->Send("Big", huge.get()));
  ASSERT_GT(line_->pending(), 0u);
  line_->Close();
  EXPECT_EQ(line_->pending(), 0u);
  // The watch the queue had held the line; with it gone, the line is freed.
  std::weak_ptr<MessageLine> weak = line_;
  line_.reset();
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_TRUE(weak.expired());
}

TEST_F(LineTest, ThePageEndClosesOnABadFrameAndOnTheBrowsersClose) {
  // A browser end that writes anything it is given.
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  close(page_end_);
  int browser_end = fds[0];
  page_end_ = fds[1];
  Watch();
  Params good = Encode(0, *Sample(2, L"ok"));
  std::string stream = Frame("Good", good.get()) + RawFrame(10, 7, "abcdef");
  ASSERT_EQ(write(browser_end, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
  ASSERT_TRUE(Spin([&] { return !closed_.empty(); }));
  ASSERT_EQ(got_.size(), 1u);
  EXPECT_EQ(closed_, "bad frame: name longer than its frame");
  EXPECT_TRUE(watch_->closed());
  close(browser_end);

  // The browser end closing is an end of its own kind.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  page_end_ = fds[1];
  closed_.clear();
  Watch();
  close(fds[0]);
  ASSERT_TRUE(Spin([&] { return !closed_.empty(); }));
  EXPECT_EQ(closed_, "closed by the browser process");
}

TEST_F(LineTest, AWatchDestroyedByItsOwnMessageStopsThere) {
  watch_ = std::make_unique<LineWatch>(
      page_end_, nullptr,
      [this](LineReader::Message& m) {
        got_.push_back(m);
        watch_.reset();
      },
      [this](const std::string& reason) { closed_ = reason; });
  page_end_ = -1;
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(line_->Send("M", Encode(0, *Sample(i, L"a")).get()));
  ASSERT_TRUE(Spin([&] { return !watch_; }));
  for (int i = 0; i < 5; ++i)
    g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(got_.size(), 1u);
  EXPECT_EQ(closed_, "");
}

// The route's choices, with the runtime thread's queue in the test's hands.
class PageRouteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    route_ = std::make_shared<PageRoute>(
        [this](std::function<void()> task) {
          if (!runtime_running_)
            return false;
          queue_.push_back(std::move(task));
          return true;
        },
        [this](const std::string& name, GVariant*) { engine_.push_back(name); });
  }
  void TearDown() override {
    if (page_end_ >= 0)
      close(page_end_);
  }
  void OpenLine() {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    if (page_end_ >= 0)
      close(page_end_);
    page_end_ = fds[1];
    route_->SetLine(std::make_shared<MessageLine>(fds[0], nullptr));
  }
  void Send(const std::string& name, bool on_runtime = false) {
    SendFor(route_->document(), name, on_runtime);
  }
  void SendFor(uint64_t document, const std::string& name, bool on_runtime = false) {
    std::shared_ptr<GVariant> params(g_variant_ref_sink(EncodeArguments(0, *Sample(1, L"p"))),
                                     g_variant_unref);
    route_->Send(on_runtime, document, name, params);
  }
  void RunQueue() {
    std::vector<std::function<void()>> tasks;
    tasks.swap(queue_);
    for (auto& t : tasks)
      t();
  }
  // What the page's end has read so far, by name.
  std::vector<std::string> Line() {
    char buffer[65536];
    ssize_t n;
    std::vector<LineReader::Message> got;
    while ((n = recv(page_end_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
      EXPECT_TRUE(reader_.Feed(buffer, static_cast<size_t>(n), &got));
    std::vector<std::string> names;
    for (auto& m : got)
      names.push_back(ToUtf8(m.message->GetName()));
    return names;
  }
  using Names = std::vector<std::string>;

  std::shared_ptr<PageRoute> route_;
  std::vector<std::function<void()>> queue_;
  bool runtime_running_ = true;
  Names engine_;
  int page_end_ = -1;
  LineReader reader_;
};

// Sent before the line exists, a message goes the runtime thread's way; once
// the line is there, a later one must still wait behind it.
TEST_F(PageRouteTest, NoMessageOvertakesOneSentBeforeItAsTheLineArrives) {
  Send("a1");
  Send("a2");
  EXPECT_EQ(queue_.size(), 2u);
  OpenLine();
  Send("a3");  // Two still on their way: this one queues behind them.
  EXPECT_EQ(Line(), Names{});
  RunQueue();
  Send("a4");  // Nothing on its way: straight to the line.
  EXPECT_TRUE(queue_.empty());
  EXPECT_EQ(Line(), (Names{"a1", "a2", "a3", "a4"}));
  EXPECT_EQ(engine_, Names{});
}

TEST_F(PageRouteTest, TheRuntimeThreadsOwnSendsTakeTheEngineAtOnce) {
  Send("r1", true);
  OpenLine();
  Send("r2", true);
  Send("u1");
  EXPECT_EQ(engine_, (Names{"r1", "r2"}));
  EXPECT_EQ(Line(), Names{"u1"});
}

TEST_F(PageRouteTest, MessagesForAGoneDocumentAreDropped) {
  OpenLine();
  uint64_t old = route_->document();
  Send("direct");
  route_->NewDocument();  // Takes the line with it.
  EXPECT_FALSE(route_->line_open());
  SendFor(old, "late");
  SendFor(old, "late on the runtime thread", true);
  Send("posted");  // For the new document, before its line.
  EXPECT_EQ(queue_.size(), 1u);
  EXPECT_EQ(Line(), Names{"direct"});
  // One posted for the old document when the new one came: dropped as well.
  SendFor(route_->document(), "new");
  uint64_t middle = route_->document();
  route_->NewDocument();
  RunQueue();
  EXPECT_EQ(engine_, Names{});
  SendFor(middle, "gone");
  OpenLine();
  Send("fresh");
  EXPECT_EQ(Line(), Names{"fresh"});
  EXPECT_EQ(engine_, Names{});
}

TEST_F(PageRouteTest, ALineWhosePageEndWentGivesWayToTheEngine) {
  OpenLine();
  close(page_end_);
  page_end_ = -1;
  Send("m1");  // The write fails: the message goes the engine's way.
  Send("m2");
  EXPECT_FALSE(route_->line_open());
  RunQueue();
  EXPECT_EQ(engine_, (Names{"m1", "m2"}));
  // With the runtime gone, nothing is left counted as on its way.
  runtime_running_ = false;
  Send("m3");
  runtime_running_ = true;
  OpenLine();
  Send("m4");
  EXPECT_EQ(Line(), Names{"m4"});
}

}  // namespace
}  // namespace cef_runtime
