// Feeds arbitrary bytes to the markup reader and walks whatever tree results.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "ui_foundation/markup_document.h"
#include "platform/utf8.h"

namespace {

void Check(bool condition) {
  if (!condition)
    std::abort();
}

size_t Walk(const ui::MarkupDocument& doc) {
  size_t total = 0;
  std::vector<ui::MarkupElement> pending;
  for (ui::MarkupElement e = doc.Root(); e.IsValid(); e = e.NextSibling())
    pending.push_back(e);
  std::wstring value;
  while (!pending.empty()) {
    ui::MarkupElement e = pending.back();
    pending.pop_back();
    total += std::wcslen(e.Name()) + std::wcslen(e.Text());
    const int count = e.AttributeCount();
    Check(count >= 0 && count <= ui::MarkupElement::kMaxAttributes);
    Check(e.HasAttributes() == (count > 0));
    for (int i = 0; i < count; ++i) {
      const wchar_t* name = e.AttributeName(i);
      total += std::wcslen(name) + std::wcslen(e.AttributeValue(i));
      Check(e.FindAttribute(name, &value));
      Check(value.size() <= ui::MarkupElement::kMaxAttributeCopy);
    }
    Check(*e.AttributeName(count) == 0);
    for (ui::MarkupElement c = e.FirstChild(); c.IsValid(); c = c.NextSibling())
      pending.push_back(c);
  }
  return total;
}

// The dump of a tree, for comparing two parses.
std::wstring Dump(const ui::MarkupDocument& doc) {
  std::wstring out;
  std::vector<ui::MarkupElement> pending;
  for (ui::MarkupElement e = doc.Root(); e.IsValid(); e = e.NextSibling())
    pending.push_back(e);
  while (!pending.empty()) {
    ui::MarkupElement e = pending.back();
    pending.pop_back();
    out += e.Name();
    out += L'\1';
    out += e.Text();
    for (int i = 0; i < e.AttributeCount(); ++i) {
      out += L'\2';
      out += e.AttributeName(i);
      out += L'\3';
      out += e.AttributeValue(i);
    }
    out += L'\4';
    for (ui::MarkupElement c = e.FirstChild(); c.IsValid(); c = c.NextSibling())
      pending.push_back(c);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  // Blanks in front move the input across the point where the reader
  // decodes its next piece of UTF-8; the first byte chooses how far.
  std::string bytes(16384 - 8 - data[0] % 128, ' ');
  bytes.append(reinterpret_cast<const char*>(data) + 1, size - 1);
  ui::MarkupDocument doc;
  const bool ok = doc.ParseUtf8(bytes.data(), bytes.size());
  Check(ok == doc.ErrorMessage().empty());
  Check(doc.ErrorContext().size() <= 49);
  if (!ok)
    Check(!doc.Root().IsValid());
  else
    Walk(doc);

  // The same text handed over whole must read the same.
  ui::MarkupDocument whole;
  std::wstring wide = platform::Utf8ToWide(bytes);
  Check(whole.ParseText(wide.c_str()) == ok);
  Check(whole.ErrorMessage() == doc.ErrorMessage());
  Check(whole.ErrorContext() == doc.ErrorContext());
  Check(Dump(whole) == Dump(doc));
  return 0;
}
