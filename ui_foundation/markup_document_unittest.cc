/*
 * Exercises MarkupDocument through its three entry points: ParseText for wide strings, ParseUtf8
 * for bytes and ParseFile for paths. Each result is compared against a compact rendering built by
 * the local Dump helper. The tests pin down tree shape, whitespace and entity handling, the exact
 * error message and context for malformed input, attribute limits and lookup, and that a failed
 * parse leaves no root. The UTF-8 tests check that decoding in pieces matches decoding at once.
 * The file tests run in a temporary directory that is installed as the resource directory and
 * restored afterwards.
 */
#include "ui_foundation/markup_document.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/utf8.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/test_allocation_limit.h"
#include "ui_foundation/test_special_files.h"

namespace ui {
namespace {

// Name[attr=value ...]'text'(children) for one element and its siblings.
std::wstring Dump(MarkupElement e) {
  // Dump recurses once per nesting level, so it suits the short trees here; the 200000-deep test
  // walks FirstChild in a loop instead.
  std::wstring out;
  for (; e.IsValid(); e = e.NextSibling()) {
    // Siblings are separated by one space, so "<Box/><Label/>" renders as "Box Label".
    if (!out.empty())
      out += L' ';
    out += e.Name();
    // Brackets appear only when HasAttributes is true, so an element without attributes shows no
    // "[]".
    if (e.HasAttributes()) {
      out += L'[';
      for (int i = 0; i < e.AttributeCount(); ++i) {
        if (i)
          out += L' ';
        out += e.AttributeName(i);
        out += L'=';
        out += e.AttributeValue(i);
      }
      out += L']';
    }
    // Empty text is left out, which is why "<Window/>" renders as just "Window" with no quotes.
    if (*e.Text())
      out += std::wstring(L"'") + e.Text() + L"'";
    // Children are wrapped in parentheses after the text, as in "Window'lead'(Box)".
    if (e.HasChildren())
      out += L'(' + Dump(e.FirstChild()) + L')';
  }
  return out;
}

// Pairs an input text with the Dump string expected for its root and the root's siblings.
struct TreeCase {
  const wchar_t* text;
  const wchar_t* tree;
};

// Together with ReportsErrors, these cases show that text is kept only before an element's first
// child. Whitespace after a child is skipped, as with the "\r\n" before "</ Window >", while other
// text there fails with "Expected start tag".
TEST(MarkupDocumentTest, ParsesTrees) {
  const TreeCase cases[] = {
      {L"<Window/>", L"Window"},
      {L"<Box/><Label/>", L"Box Label"},
      {L"<Box /><Label/>", L"Box Label"},
      {L"<Window><Box/><Label/></Window>", L"Window(Box Label)"},
      {L"  <Window >\n\t<Box></Box >\r\n</ Window >  ", L"Window'\n\t'(Box)"},
      {L"<Window>hello</Window>", L"Window'hello'"},
      {L"<Window>  text\n</Window>", L"Window'  text\n'"},
      {L"<Window>lead<Box/></Window>", L"Window'lead'(Box)"},
      {L"<Box a=\"1\" b = \"two words\"\t c\n=\n\"\"/>", L"Box[a=1 b=two words c=]"},
      {L"<Box a=\"1\"></Box>", L"Box[a=1]"},
      {L"<Box a=\"x>y/z\" />", L"Box[a=x>y/z]"},
      {L"<Box a=\"1\"b=\"2\"/>", L"Box[a=1 b=2]"},
      {L"<ns:Box x_y:z=\"1\"/>", L"ns:Box[x_y:z=1]"},
      // Entities, also in a row; anything else after "&" stays as it is.
      {L"<B v=\"a &amp; b &lt;c&gt; &unknown; &#65;\"/>",
       L"B[v=a & b <c> &unknown; &#65;]"},
      {L"<B v=\"&quot;&apos;&amp;&amp;&\">&lt;&lt;x&gt;</B>",
       L"B[v=\"'&&&]'<<x>'"},
      {L"<B a=\"&amp;&amp;&amp;\" b=\"2\"/>", L"B[a=&&& b=2]"},
      // Comments and processing instructions are skipped anywhere.
      {L"<?xml version=\"1.0\"?><!-- c --><Window><!-- c --><Box/><? p ?></Window><!-- c -->",
       L"Window(Box)"},
      // Unclosed root, or unclosed child of the root, at the end of the text.
      {L"<Window>", L"Window"},
      {L"<Window><Box>", L"Window(Box)"},
      {L"<Window><Box></Box>", L"Window(Box)"},
      // Non-ASCII letters are name characters.
      {L"<\u7A97\u53E3 \u540D=\"\u503C\"/>", L"\u7A97\u53E3[\u540D=\u503C]"},
      // A stray end tag at the top level ends the document.
      {L"<Window/></Other><More", L"Window"},
  };
  // A fresh document per case means nothing from an earlier parse can carry into a later one.
  for (const TreeCase& c : cases) {
    MarkupDocument doc;
    // ASSERT stops at the first failing case and prints the message and context that explain it.
    ASSERT_TRUE(doc.ParseText(c.text))
        << c.text << " -> " << doc.ErrorMessage() << " at " << doc.ErrorContext();
    EXPECT_EQ(Dump(doc.Root()), c.tree) << c.text;
    EXPECT_EQ(doc.ErrorMessage(), L"");
    EXPECT_EQ(doc.ErrorContext(), L"");
  }
}

// Pairs a malformed text with the exact message and the remaining input the document reports as
// context.
struct ErrorCase {
  const wchar_t* text;
  const wchar_t* message;
  const wchar_t* context;
};

// The context is the unread rest of the text from where the reader stopped; for "<Box></Boxx>",
// matching stops after "Box" and leaves "x>". An empty context means the text ran out.
TEST(MarkupDocumentTest, ReportsErrors) {
  const ErrorCase cases[] = {
      {L"Window", L"Expected start tag", L"Window"},
      {L"<Window><Box><Label>", L"Expected end-tag start", L""},
      {L"<Box>text<Label/>more</Box>", L"Expected start tag", L"more</Box>"},
      {L"<A><B><C></C>", L"Expected start tag", L""},
      {L"<Window", L"Error parsing element name", L""},
      {L"<Box a=\"1\" / >", L"Expected start-tag closing", L"/ >"},
      {L"<Box a=\"1\"", L"Expected start-tag closing", L""},
      {L"<Box></Boxx>", L"Unmatched closing tag", L"x>"},
      {L"<Box></Label>", L"Unmatched closing tag", L"Label>"},
      {L"<Box></Box", L"Unmatched closing tag", L""},
      {L"<Box font-size=\"3\"/>", L"Error while parsing attributes", L"-size=\"3\"/>"},
      {L"<Box a/>", L"Error while parsing attributes", L"/>"},
      {L"<Box a='1'/>", L"Expected attribute value", L"'1'/>"},
      {L"<Box a=1/>", L"Expected attribute value", L"1/>"},
      {L"<Box a=\"1/>", L"Error while parsing attribute string", L""},
      {L"<W><B></B>x</W>", L"Expected start tag", L"x</W>"},
      // The context holds at most 49 characters.
      {L"<Box></Label this closing tag goes on for quite a while, past the limit>",
       L"Unmatched closing tag", L"Label this closing tag goes on for quite a while,"},
  };
  for (const ErrorCase& c : cases) {
    MarkupDocument doc;
    EXPECT_FALSE(doc.ParseText(c.text)) << c.text;
    EXPECT_EQ(doc.ErrorMessage(), c.message) << c.text;
    EXPECT_EQ(doc.ErrorContext(), c.context) << c.text;
    // Every failure must also drop the tree rather than leave a partial one.
    EXPECT_FALSE(doc.Root().IsValid()) << c.text;
  }
}

// Text with no element at all, including an unterminated comment, still parses successfully but
// yields no root.
TEST(MarkupDocumentTest, DocumentWithoutElementsHasNoRoot) {
  for (const wchar_t* text : {L"", L"  \n", L"<!-- only -->", L"<?xml version=\"1.0\"?>",
                              L"<!-- never closed"}) {
    MarkupDocument doc;
    EXPECT_TRUE(doc.ParseText(text)) << text;
    EXPECT_FALSE(doc.Root().IsValid()) << text;
  }
}

// Builds 70 short attributes and one of 600 characters. The expectations below hold together only
// if kMaxAttributes is 64, so a65 to a70 and long are dropped without failing the parse.
TEST(MarkupDocumentTest, AttributeLimitsAndLookup) {
  std::wstring text = L"<Box";
  for (int i = 1; i <= 70; ++i)
    text += L" a" + std::to_wstring(i) + L"=\"v" + std::to_wstring(i) + L"\"";
  text += L" long=\"" + std::wstring(600, L'x') + L"\"/>";
  MarkupDocument doc;
  ASSERT_TRUE(doc.ParseText(text.c_str()));
  MarkupElement box = doc.Root();
  EXPECT_EQ(box.AttributeCount(), MarkupElement::kMaxAttributes);
  EXPECT_STREQ(box.AttributeName(63), L"a64");
  EXPECT_STREQ(box.AttributeValue(63), L"v64");
  // Indexes out of range on either side return an empty string.
  EXPECT_STREQ(box.AttributeName(64), L"");
  EXPECT_STREQ(box.AttributeValue(-1), L"");

  // Seeded so that a failed lookup can be shown to leave the output alone.
  std::wstring value = L"untouched";
  EXPECT_TRUE(box.FindAttribute(L"a64", &value));
  EXPECT_EQ(value, L"v64");
  // a65 lies past the limit, so it is not found even though it was in the text.
  EXPECT_FALSE(box.FindAttribute(L"a65", &value));
  EXPECT_FALSE(box.FindAttribute(L"long", &value));
  EXPECT_FALSE(box.FindAttribute(L"A1", &value));  // Case-sensitive.
  // None of the three failed lookups changed value; it still holds the last successful result.
  EXPECT_EQ(value, L"v64");

  // Values are cut at 499 characters when copied out; the first of two
  // attributes with one name wins.
  ASSERT_TRUE(doc.ParseText((L"<Box v=\"" + std::wstring(600, L'y') +
                             L"\" dup=\"1\" dup=\"2\"/>").c_str()));
  // Parsing again replaces the tree, so box must be fetched again from the new root.
  box = doc.Root();
  EXPECT_TRUE(box.FindAttribute(L"v", &value));
  EXPECT_EQ(value, std::wstring(MarkupElement::kMaxAttributeCopy, L'y'));
  // The stored value keeps all 600 characters; only the copy made by FindAttribute is cut to
  // kMaxAttributeCopy.
  EXPECT_EQ(std::wcslen(box.AttributeValue(0)), 600u);
  EXPECT_TRUE(box.FindAttribute(L"dup", &value));
  EXPECT_EQ(value, L"1");

  ASSERT_TRUE(doc.ParseText(L"<Box>  </Box>"));
  EXPECT_FALSE(doc.Root().HasAttributes());
  // An empty name finds nothing on an element without attributes.
  EXPECT_FALSE(doc.Root().FindAttribute(L"", &value));
}

// A default-constructed MarkupElement refers to no element, and every accessor must answer with an
// empty string, zero or false.
TEST(MarkupDocumentTest, InvalidHandleIsInert) {
  MarkupElement none;
  std::wstring value;
  EXPECT_FALSE(none.IsValid());
  EXPECT_FALSE(none.FirstChild().IsValid());
  EXPECT_FALSE(none.NextSibling().IsValid());
  EXPECT_FALSE(none.HasChildren());
  EXPECT_STREQ(none.Name(), L"");
  EXPECT_STREQ(none.Text(), L"");
  EXPECT_EQ(none.AttributeCount(), 0);
  EXPECT_STREQ(none.AttributeName(0), L"");
  EXPECT_FALSE(none.FindAttribute(L"a", &value));
  EXPECT_FALSE(MarkupDocument().Root().IsValid());
}

// The error message lives apart from the tree. A failed parse clears the tree and sets the
// message, Clear drops only the tree, and a successful parse resets the message to empty.
TEST(MarkupDocumentTest, ParsingReplacesAndFailureClears) {
  MarkupDocument doc;
  ASSERT_TRUE(doc.ParseText(L"<A><B/></A>"));
  ASSERT_FALSE(doc.ParseText(L"<A></B>"));
  EXPECT_FALSE(doc.Root().IsValid());
  EXPECT_EQ(doc.ErrorMessage(), L"Unmatched closing tag");
  doc.Clear();
  EXPECT_EQ(doc.ErrorMessage(), L"Unmatched closing tag");  // Kept by Clear.
  ASSERT_TRUE(doc.ParseText(L"<C/>"));
  EXPECT_EQ(doc.ErrorMessage(), L"");
  EXPECT_EQ(Dump(doc.Root()), L"C");
  doc.Clear();
  EXPECT_FALSE(doc.Root().IsValid());
}

// 5000 siblings check that the element storage grows without losing or reordering elements;
// attribute n must match each element's position.
TEST(MarkupDocumentTest, GrowsElementArrayAndNestsDeeply) {
  // Many siblings outgrow the first allocation several times.
  std::wstring text = L"<Window>";
  for (int i = 0; i < 5000; ++i)
    text += L"<Item n=\"" + std::to_wstring(i) + L"\"/>";
  text += L"</Window>";
  MarkupDocument doc;
  ASSERT_TRUE(doc.ParseText(text.c_str()));
  int count = 0;
  std::wstring value;
  for (MarkupElement e = doc.Root().FirstChild(); e.IsValid(); e = e.NextSibling()) {
    ASSERT_TRUE(e.FindAttribute(L"n", &value));
    EXPECT_EQ(value, std::to_wstring(count));
    ++count;
  }
  EXPECT_EQ(count, 5000);

  // Nesting far deeper than any call stack would allow.
  constexpr int kDepth = 200000;
  std::wstring deep;
  for (int i = 0; i < kDepth; ++i)
    deep += L"<a>";
  for (int i = 0; i < kDepth; ++i)
    deep += L"</a>";
  // The parser must handle this depth without recursing per level, and the walk below is a loop
  // for the same reason.
  ASSERT_TRUE(doc.ParseText(deep.c_str()));
  int depth = 0;
  for (MarkupElement e = doc.Root(); e.IsValid(); e = e.FirstChild())
    ++depth;
  EXPECT_EQ(depth, kDepth);
  // Removing 8 characters drops the last two "</a>" tags, leaving the root and its only child
  // unclosed; "<A><B><C></C>" in ReportsErrors fails the same way.
  deep.resize(deep.size() - 8);  // The root may stay open; its child not.
  EXPECT_FALSE(doc.ParseText(deep.c_str()));
  EXPECT_EQ(doc.ErrorMessage(), L"Expected start tag");
}

// One attribute holds a three-byte character, an entity and a two-byte character, and it must read
// the same with or without a leading byte order mark.
TEST(MarkupDocumentTest, Utf8InputWithAndWithoutBom) {
  const std::string body =
      "<Window title=\"\xE4\xB8\xAD &amp; \xC3\xA9\"><Label text=\"ok\"/></Window>";
  MarkupDocument plain, bom;
  ASSERT_TRUE(plain.ParseUtf8(body.data(), body.size()));
  const std::string with_bom = "\xEF\xBB\xBF" + body;
  ASSERT_TRUE(bom.ParseUtf8(with_bom.data(), with_bom.size()));
  EXPECT_EQ(Dump(plain.Root()), Dump(bom.Root()));
  EXPECT_EQ(Dump(plain.Root()), L"Window[title=\u4E2D & \u00E9](Label[text=ok])");

  // Invalid bytes read as U+FFFD and parsing goes on; a zero byte ends the text.
  const std::string bad = "<W a=\"x\xFF\xE4\xB8y\"/>";
  ASSERT_TRUE(plain.ParseUtf8(bad.data(), bad.size()));
  // The expectation shows that the lone 0xFF and the truncated pair E4 B8 each become a single
  // U+FFFD, rather than one per byte.
  EXPECT_STREQ(plain.Root().AttributeValue(0), L"x\uFFFD\uFFFDy");
  const std::string nul("<W/>\0<X", 7);
  ASSERT_TRUE(plain.ParseUtf8(nul.data(), nul.size()));
  // The bytes after the zero, "<X", are never seen, so the unclosed tag causes no error.
  EXPECT_EQ(Dump(plain.Root()), L"W");
  // Only the byte order mark is dropped: a lone one is an empty document.
  ASSERT_TRUE(plain.ParseUtf8("\xEF\xBB\xBF", 3));
  EXPECT_FALSE(plain.Root().IsValid());
  // A partial byte order mark is not dropped; its bytes decode as text before any tag, so the
  // parse fails.
  ASSERT_FALSE(plain.ParseUtf8("\xEF\xBB", 2));
  EXPECT_EQ(plain.ErrorMessage(), L"Expected start tag");
}

// UTF-8 is decoded in pieces while parsing; wherever a piece ends (inside a
// name, a value, an entity, a comment, an end tag or a multibyte character)
// the result must be the one of the whole text decoded at once.
TEST(MarkupDocumentTest, Utf8ParseMatchesWholeTextAtEveryCut) {
  // Repeated buttons pad the body past 40000 bytes so the text spans many decoding pieces. Each
  // repetition puts a multibyte character, entities, a comment with a four-byte character and a
  // long element name in the path of a boundary.
  std::string body = "<Window caption=\"\xE4\xB8\xAD\xE6\x96\x87\">";
  for (int i = 0; body.size() < 40000; ++i) {
    body += "<Button name=\"btn_" + std::to_string(i) +
            "\" text=\"a &amp; b &lt;\xE4\xB8\xAD&quot;\" normalimage=\"file='x.png' "
            "corner='2,2,2,2'\"/><!-- \xF0\x9F\x98\x80 - > --><Label>t\xC3\xA9xt &gt;</Label>"
            "<VeryLongElementNameThatMayBeCutSomewhereInTheMiddleAndRunsPastEveryFixedLookAheadOfTheReader></"
            "VeryLongElementNameThatMayBeCutSomewhereInTheMiddleAndRunsPastEveryFixedLookAheadOfTheReader>\n";
  }
  const std::string good = body + "</Window>";
  // The bad variant differs only in its last end tag, so the error message and context must also
  // match at every cut.
  const std::string bad = body + "</Windo>";
  // Shifts of 0, 3, and so on up to 198 leading spaces move every piece boundary onto a different
  // byte of the body.
  for (size_t shift = 0; shift < 200; shift += 3) {
    for (const std::string* text : {&good, &bad}) {
      const std::string bytes = std::string(shift, ' ') + *text;
      MarkupDocument pieces, whole;
      const bool ok = pieces.ParseUtf8(bytes.data(), bytes.size());
      const std::wstring wide = platform::Utf8ToWide(bytes);
      // The wide reference is decoded by platform::Utf8ToWide in one go, apart from the reader's
      // own piecewise decoding.
      ASSERT_EQ(ok, whole.ParseText(wide.c_str())) << shift;
      ASSERT_EQ(ok, text == &good) << shift;
      ASSERT_EQ(pieces.ErrorMessage(), whole.ErrorMessage()) << shift;
      ASSERT_EQ(pieces.ErrorContext(), whole.ErrorContext()) << shift;
      ASSERT_EQ(Dump(pieces.Root()), Dump(whole.Root())) << shift;
    }
  }
}

// Each test gets a fresh directory from mkdtemp, which also becomes the resource directory, so
// relative names given to ParseFile resolve inside it.
class MarkupFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/markup_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The previous resource directory is saved so TearDown can restore it for later tests.
    saved_directory_ = SharedResources::ResourceDirectory();
    // Widening byte by byte is enough here because the mkdtemp path is plain ASCII.
    SharedResources::SetResourceDirectory(std::wstring(dir_.begin(), dir_.end()));
  }
  void TearDown() override {
    SharedResources::SetResourceDirectory(saved_directory_);
    // The directory may hold files and a subdirectory, so it is removed recursively.
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  void Write(const std::string& name, const std::string& bytes) {
    // Binary mode writes the bytes exactly as given, including a byte order mark, or nothing at
    // all for an empty file.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }

  std::string dir_;
  std::wstring saved_directory_;
};

TEST_F(MarkupFileTest, ReadsRelativeAndAbsolutePaths) {
  Write("global.xml", "\xEF\xBB\xBF<Global><Font id=\"f\"/></Global>");
  MarkupDocument doc;
  // A relative name is looked up in the resource directory set by SetUp, and the file's byte order
  // mark is dropped as in ParseUtf8.
  ASSERT_TRUE(doc.ParseFile(L"global.xml"));
  EXPECT_EQ(Dump(doc.Root()), L"Global(Font[id=f])");
  const std::wstring absolute = std::wstring(dir_.begin(), dir_.end()) + L"/global.xml";
  ASSERT_TRUE(doc.ParseFile(absolute));
  EXPECT_EQ(Dump(doc.Root()), L"Global(Font[id=f])");
}

// Builds a file of exactly kMaxFileSize bytes, and one a single byte larger, to pin the size limit
// at its edge. The exact file is 3 bytes for "<A>", kMaxFileSize - 8 spaces and 5 bytes for
// "</A>\n".
TEST_F(MarkupFileTest, FileErrors) {
  Write("empty.xml", "");
  Write("bad.xml", "<A></B>");
  std::string exact = "<A>";
  exact += std::string(MarkupDocument::kMaxFileSize - 8, ' ');
  exact += "</A>\n";
  ASSERT_EQ(exact.size(), MarkupDocument::kMaxFileSize);
  Write("exact.xml", exact);
  Write("over.xml", exact + " ");
  // A directory with a markup-like name must fail to open rather than be read.
  ASSERT_EQ(mkdir((dir_ + "/folder.xml").c_str(), 0700), 0);

  struct {
    const wchar_t* name;
    bool ok;
    const wchar_t* message;
  } cases[] = {
      {L"exact.xml", true, L""},
      {L"over.xml", false, L"File too large"},
      {L"empty.xml", false, L"File is empty"},
      {L"missing.xml", false, L"Error opening file"},
      {L"folder.xml", false, L"Error opening file"},
      {L"/dev/zero", false, L"Error opening file"},
      {L"bad.xml", false, L"Unmatched closing tag"},
  };
  for (const auto& c : cases) {
    MarkupDocument doc;
    EXPECT_EQ(doc.ParseFile(c.name), c.ok) << c.name;
    EXPECT_EQ(doc.ErrorMessage(), c.message) << c.name;
    // A root exists exactly when the file parsed, whatever caused a failure.
    EXPECT_EQ(doc.Root().IsValid(), c.ok) << c.name;
  }
}

// A fifo is refused with the same message as a missing file, and the call must finish promptly
// rather than block on it.
TEST_F(MarkupFileTest, FifoIsRefusedAtOnce) {
  const std::string fifo = test::MakeFifo(dir_ + "/fifo.xml");
  ASSERT_FALSE(fifo.empty());
  MarkupDocument doc;
  bool parsed = true;
  // An absolute path: the reading thread is not the UI thread, which alone
  // may consult the resource directory.
  const std::wstring path(fifo.begin(), fifo.end());
  EXPECT_TRUE(test::FinishesPromptly(fifo, [&] { parsed = doc.ParseFile(path); }));
  EXPECT_FALSE(parsed);
  EXPECT_EQ(doc.ErrorMessage(), L"Error opening file");
}

// Under a 4096-byte allocation limit, a text of over 100000 bytes cannot be parsed. Once the
// limit's scope ends, the same text parses, so a memory failure leaves the document usable.
TEST(MarkupDocumentTest, RunningOutOfMemoryFailsTheParse) {
  const std::string text = "<Window>" + std::string(100000, ' ') + "</Window>";
  MarkupDocument doc;
  {
    test::ScopedAllocationLimit limit(4096);
    EXPECT_FALSE(doc.ParseUtf8(text.data(), text.size()));
  }
  // Running out of memory is reported as a message like any parse error, and the tree is dropped.
  EXPECT_EQ(doc.ErrorMessage(), L"Out of memory");
  EXPECT_FALSE(doc.Root().IsValid());
  EXPECT_TRUE(doc.ParseUtf8(text.data(), text.size()));
}

}  // namespace
}  // namespace ui
