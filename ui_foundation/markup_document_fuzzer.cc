// Feeds arbitrary bytes to the markup reader and walks whatever tree results.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "ui_foundation/markup_document.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ui::MarkupDocument doc;
  const bool ok = doc.ParseUtf8(reinterpret_cast<const char*>(data), size);
  Check(ok == doc.ErrorMessage().empty());
  Check(doc.ErrorContext().size() <= 49);
  if (!ok) {
    Check(!doc.Root().IsValid());
    return 0;
  }
  Walk(doc);
  return 0;
}
