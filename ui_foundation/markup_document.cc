#include "ui_foundation/markup_document.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <limits>

#include "ui_foundation/markup_utf8.h"
#include "ui_foundation/shared_resources.h"

namespace ui {

namespace {

constexpr size_t kInitialElements = 500;
constexpr size_t kMaxMessageLength = 99;
constexpr size_t kMaxContextLength = 49;
// Offsets are 32-bit; the file limit keeps real documents far below this.
constexpr size_t kMaxTextLength = std::numeric_limits<uint32_t>::max() - 1;

constexpr wchar_t kErrorOpening[] = L"Error opening file";
constexpr wchar_t kErrorEmpty[] = L"File is empty";
constexpr wchar_t kErrorTooLarge[] = L"File too large";
constexpr wchar_t kErrorReading[] = L"Could not read file";
constexpr wchar_t kErrorStartTag[] = L"Expected start tag";
constexpr wchar_t kErrorElementName[] = L"Error parsing element name";
constexpr wchar_t kErrorStartTagClosing[] = L"Expected start-tag closing";
constexpr wchar_t kErrorEndTagStart[] = L"Expected end-tag start";
constexpr wchar_t kErrorUnmatched[] = L"Unmatched closing tag";
constexpr wchar_t kErrorAttributes[] = L"Error while parsing attributes";
constexpr wchar_t kErrorAttributeValue[] = L"Expected attribute value";
constexpr wchar_t kErrorAttributeString[] = L"Error while parsing attribute string";

// Every unit from U+0001 to U+0020; U+0000 is the end of the text, which no
// skip may pass.
inline bool IsBlank(wchar_t c) {
  return static_cast<uint32_t>(c) - 1u < 0x20u;
}

inline void SkipBlanks(wchar_t*& p) {
  while (IsBlank(*p))
    ++p;
}

// Letters and digits by Unicode, whatever locale the process runs in.
locale_t UnicodeLocale() {
  static locale_t locale = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  }();
  return locale;
}

struct NameCharTable {
  bool ascii[128] = {};
  constexpr NameCharTable() {
    for (int c = '0'; c <= '9'; ++c)
      ascii[c] = true;
    for (int c = 'a'; c <= 'z'; ++c)
      ascii[c] = ascii[c - 'a' + 'A'] = true;
    ascii['_'] = ascii[':'] = true;
  }
};
constexpr NameCharTable kNameChars;

inline bool IsNameChar(wchar_t c) {
  const auto u = static_cast<uint32_t>(c);
  if (u < 128)
    return kNameChars.ascii[u];
  return u <= 0x10FFFF && iswalnum_l(static_cast<wint_t>(u), UnicodeLocale());
}

inline wchar_t* SkipName(wchar_t* p) {
  while (IsNameChar(*p))
    ++p;
  return p;
}

// Skips to just past the next |marker| (two characters), or to the end.
void SkipPast(wchar_t*& p, wchar_t first, wchar_t second) {
  while (*p != 0 && !(p[0] == first && p[1] == second))
    ++p;
  if (*p != 0)
    p += 2;
}

struct Entity {
  const wchar_t* text;
  size_t length;
  wchar_t value;
};
constexpr Entity kEntities[] = {
    {L"&amp;", 5, L'&'},   {L"&lt;", 4, L'<'},    {L"&gt;", 4, L'>'},
    {L"&quot;", 6, L'"'},  {L"&apos;", 6, L'\''},
};

// Decodes in place from |p| up to |stop| or the end of the text, writing at
// |dest| (never ahead of |p|). Leaves |p| on the stop character or the end.
void DecodeValue(wchar_t*& p, wchar_t*& dest, wchar_t stop) {
  // Until the first entity the text is already where it belongs.
  while (*p != stop && *p != 0 && *p != L'&')
    ++p;
  dest = p;
  while (*p != stop && *p != 0) {
    if (*p == L'&') {
      bool decoded = false;
      for (const Entity& entity : kEntities) {
        if (std::wcsncmp(p, entity.text, entity.length) == 0) {
          *dest++ = entity.value;
          p += entity.length;
          decoded = true;
          break;
        }
      }
      if (decoded)
        continue;
    }
    *dest++ = *p++;
  }
}

}  // namespace

// --- MarkupElement ---------------------------------------------------------

bool MarkupElement::IsValid() const {
  return document_ && document_->Record(index_);
}

MarkupElement MarkupElement::FirstChild() const {
  const auto* record = document_ ? document_->Record(index_) : nullptr;
  if (!record || record->first_child == 0)
    return MarkupElement();
  return MarkupElement(document_, record->first_child);
}

MarkupElement MarkupElement::NextSibling() const {
  const auto* record = document_ ? document_->Record(index_) : nullptr;
  if (!record || record->next_sibling == 0)
    return MarkupElement();
  return MarkupElement(document_, record->next_sibling);
}

bool MarkupElement::HasChildren() const {
  const auto* record = document_ ? document_->Record(index_) : nullptr;
  return record && record->first_child != 0;
}

const wchar_t* MarkupElement::Name() const {
  const auto* record = document_ ? document_->Record(index_) : nullptr;
  return record ? document_->text_.get() + record->name_start : L"";
}

const wchar_t* MarkupElement::Text() const {
  const auto* record = document_ ? document_->Record(index_) : nullptr;
  return record ? document_->text_.get() + record->data_start : L"";
}

int MarkupElement::AttributeCount() const {
  if (attribute_count_ < 0)
    BuildAttributeMap();
  return attribute_count_;
}

const wchar_t* MarkupElement::AttributeName(int index) const {
  if (index < 0 || index >= AttributeCount())
    return L"";
  return document_->text_.get() + attributes_[index][0];
}

const wchar_t* MarkupElement::AttributeValue(int index) const {
  if (index < 0 || index >= AttributeCount())
    return L"";
  return document_->text_.get() + attributes_[index][1];
}

bool MarkupElement::FindAttribute(std::wstring_view name,
                                  std::wstring* value) const {
  const int count = AttributeCount();
  const wchar_t* text = count ? document_->text_.get() : nullptr;
  for (int i = 0; i < count; ++i) {
    if (name != std::wstring_view(text + attributes_[i][0]))
      continue;
    std::wstring_view found(text + attributes_[i][1]);
    if (value)
      value->assign(found.substr(0, kMaxAttributeCopy));
    return true;
  }
  return false;
}

// The parser leaves the attribute area of a start tag in this shape, which is
// what lets it be read again without keeping anything per attribute:
//   name \0 [blanks, "="] '"' value \0 [blanks] name \0 ...
// A name holds only name characters (an empty one is just its \0); a value
// holds no \0 and starts right after a '"'.
void MarkupElement::BuildAttributeMap() const {
  attribute_count_ = 0;
  const auto* record = document_ ? document_->Record(index_) : nullptr;
  if (!record)
    return;
  const wchar_t* text = document_->text_.get();
  const size_t end = record->data_start;
  size_t pos = record->name_start + std::wcslen(text + record->name_start) + 1;
  while (pos < end && attribute_count_ < kMaxAttributes) {
    while (pos < end && IsBlank(text[pos]))
      ++pos;
    if (pos >= end || text[pos] == L'>' || text[pos] == L'/')
      return;
    const size_t name = pos;
    pos += std::wcslen(text + pos);
    while (pos < end && text[pos] != L'"')
      ++pos;
    if (pos >= end)
      return;
    const size_t value = ++pos;
    pos += std::wcslen(text + pos) + 1;
    attributes_[attribute_count_][0] = static_cast<uint32_t>(name);
    attributes_[attribute_count_][1] = static_cast<uint32_t>(value);
    ++attribute_count_;
  }
}

// --- MarkupDocument --------------------------------------------------------

const MarkupDocument::ElementRecord* MarkupDocument::Record(
    uint32_t index) const {
  if (index == 0 || index >= elements_.size())
    return nullptr;
  return &elements_[index];
}

MarkupElement MarkupDocument::Root() const {
  if (elements_.size() < 2)
    return MarkupElement();
  return MarkupElement(this, 1);
}

void MarkupDocument::Clear() {
  text_.reset();
  std::vector<ElementRecord>().swap(elements_);
}

bool MarkupDocument::ParseText(const wchar_t* text) {
  Clear();
  if (!text)
    text = L"";
  const size_t length = std::wcslen(text);
  if (length > kMaxTextLength)
    return Fail(kErrorTooLarge, nullptr);
  auto buffer = std::make_unique_for_overwrite<wchar_t[]>(length + 1);
  std::wmemcpy(buffer.get(), text, length + 1);
  return ParseBuffer(std::move(buffer), length);
}

bool MarkupDocument::ParseUtf8(const char* bytes, size_t length) {
  Clear();
  if (!bytes)
    length = 0;
  if (length > 2 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
    bytes += 3;
    length -= 3;
  }
  if (length > kMaxTextLength)
    return Fail(kErrorTooLarge, nullptr);
  auto buffer = std::make_unique_for_overwrite<wchar_t[]>(length + 1);
  const size_t decoded = length ? DecodeUtf8(bytes, length, buffer.get()) : 0;
  buffer[decoded] = 0;
  return ParseBuffer(std::move(buffer), decoded);
}

bool MarkupDocument::ParseFile(const std::wstring& path) {
  Clear();
  std::wstring full = path;
  if (full.empty() || full[0] != L'/')
    full = SharedResources::ResourceDirectory() + path;
  const int fd = ::open(WideToUtf8(full).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return Fail(kErrorOpening, nullptr);
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return Fail(kErrorOpening, nullptr);
  }
  const auto size = static_cast<size_t>(info.st_size);
  if (size == 0) {
    ::close(fd);
    return Fail(kErrorEmpty, nullptr);
  }
  if (size > kMaxFileSize) {
    ::close(fd);
    return Fail(kErrorTooLarge, nullptr);
  }
  auto bytes = std::make_unique_for_overwrite<char[]>(size);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, bytes.get() + got, size - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (got < size)
    return Fail(kErrorReading, nullptr);
  return ParseUtf8(bytes.get(), size);
}

bool MarkupDocument::ParseBuffer(std::unique_ptr<wchar_t[]> text,
                                 size_t length) {
  text_ = std::move(text);
  text_[length] = 0;
  error_message_.clear();
  error_context_.clear();
  elements_.reserve(kInitialElements);
  elements_.push_back(ElementRecord{});
  return Parse();
}

uint32_t MarkupDocument::AddElement(uint32_t name_start,
                                    uint32_t parent,
                                    uint32_t previous) {
  if (elements_.size() == elements_.capacity())
    elements_.reserve(elements_.size() + elements_.size() / 2 + 500);
  const auto index = static_cast<uint32_t>(elements_.size());
  elements_.push_back(ElementRecord{name_start, 0, 0, parent, 0});
  if (previous != 0)
    elements_[previous].next_sibling = index;
  else if (parent != 0)
    elements_[parent].first_child = index;
  return index;
}

// The element tree is kept without a stack of our own: the open element is
// |parent|, and its end tag hands control back to its own parent, so deep
// nesting cannot exhaust the thread's stack.
bool MarkupDocument::Parse() {
  wchar_t* const base = text_.get();
  wchar_t* p = base;
  uint32_t parent = 0;
  uint32_t previous = 0;
  SkipBlanks(p);
  for (;;) {
    // At the end of the text an unclosed root, or an unclosed child of the
    // root, is accepted.
    if (*p == 0 && parent <= 1)
      return true;
    SkipBlanks(p);
    if (*p != L'<')
      return Fail(kErrorStartTag, p);
    if (p[1] == L'/') {
      if (parent == 0)
        return true;
      if (!ParseEndTag(parent, p))
        return false;
      previous = parent;
      parent = elements_[parent].parent;
      SkipBlanks(p);
      continue;
    }
    // A '<' ends the text before it, so it becomes that text's terminator.
    *p++ = 0;
    SkipBlanks(p);
    if (*p == L'!' || *p == L'?') {
      if (*p == L'!')
        SkipPast(p, L'-', L'>');
      else
        SkipPast(p, L'?', L'>');
      SkipBlanks(p);
      continue;
    }
    const uint32_t element =
        AddElement(static_cast<uint32_t>(p - base), parent, previous);
    wchar_t* name_end = SkipName(p);
    p = name_end;
    if (*p == 0)
      return Fail(kErrorElementName, p);
    if (!ParseAttributes(p))
      return false;
    SkipBlanks(p);
    if (p[0] == L'/' && p[1] == L'>') {
      elements_[element].data_start = static_cast<uint32_t>(p - base);
      *name_end = 0;
      *p = 0;
      p += 2;
      SkipBlanks(p);
      previous = element;
      continue;
    }
    if (*p != L'>')
      return Fail(kErrorStartTagClosing, p);
    ++p;
    elements_[element].data_start = static_cast<uint32_t>(p - base);
    *name_end = 0;
    wchar_t* dest;
    DecodeValue(p, dest, L'<');
    if (dest != p)
      *dest = 0;
    if (*p == 0 && parent <= 1)
      return true;
    if (*p != L'<')
      return Fail(kErrorEndTagStart, p);
    if (p[1] != L'/') {
      parent = element;
      previous = 0;
      continue;
    }
    if (!ParseEndTag(element, p))
      return false;
    previous = element;
    SkipBlanks(p);
  }
}

bool MarkupDocument::ParseAttributes(wchar_t*& p) {
  if (*p == L'>' || *p == L'/')
    return true;
  ++p;
  SkipBlanks(p);
  while (*p != 0 && *p != L'>' && *p != L'/') {
    wchar_t* name_end = SkipName(p);
    p = name_end;
    SkipBlanks(p);
    if (*p != L'=')
      return Fail(kErrorAttributes, p);
    *name_end = 0;
    ++p;
    SkipBlanks(p);
    if (*p != L'"')
      return Fail(kErrorAttributeValue, p);
    ++p;
    wchar_t* dest;
    DecodeValue(p, dest, L'"');
    if (*p != L'"')
      return Fail(kErrorAttributeString, p);
    // Blank out what entity decoding left behind, so the attribute area can
    // be scanned again later (see BuildAttributeMap).
    *dest = 0;
    while (++dest <= p)
      *dest = L' ';
    ++p;
    SkipBlanks(p);
  }
  return true;
}

bool MarkupDocument::ParseEndTag(uint32_t element, wchar_t*& p) {
  *p = 0;
  p += 2;
  SkipBlanks(p);
  const wchar_t* name = text_.get() + elements_[element].name_start;
  const size_t length = std::wcslen(name);
  if (std::wcsncmp(p, name, length) != 0)
    return Fail(kErrorUnmatched, p);
  p += length;
  SkipBlanks(p);
  if (*p != L'>')
    return Fail(kErrorUnmatched, p);
  ++p;
  return true;
}

bool MarkupDocument::Fail(const wchar_t* message, const wchar_t* position) {
  error_message_.assign(message, std::min(std::wcslen(message),
                                          kMaxMessageLength));
  error_context_.clear();
  if (position) {
    size_t n = 0;
    while (n < kMaxContextLength && position[n] != 0)
      ++n;
    error_context_.assign(position, n);
  }
  Clear();
  return false;
}

}  // namespace ui
