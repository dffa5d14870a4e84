#include "ui_foundation/markup_document.h"

#include <locale.h>
#include <wctype.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <limits>
#include <new>

#include "platform/file_reader.h"
#include "platform/utf8.h"
#include "ui_foundation/shared_resources.h"

namespace ui {

namespace {

constexpr size_t kInitialElements = 500;
// UTF-8 is decoded this many bytes at a time just ahead of the parser, so
// the wide text is still in cache when the parser reads it.
constexpr size_t kChunkBytes = 16 * 1024;
// Once a scan stops, at least this much text after it is decoded (unless the
// input ends first), enough for every fixed look-ahead and error context.
constexpr ptrdiff_t kLookahead = 64;
constexpr size_t kMaxMessageLength = 99;
constexpr size_t kMaxContextLength = 49;
// Offsets are 32-bit; the file limit keeps real documents far below this.
constexpr size_t kMaxTextLength = std::numeric_limits<uint32_t>::max() - 1;

constexpr wchar_t kErrorOpening[] = L"Error opening file";
constexpr wchar_t kErrorEmpty[] = L"File is empty";
constexpr wchar_t kErrorTooLarge[] = L"File too large";
constexpr wchar_t kErrorReading[] = L"Could not read file";
// Not a fault of the text: the tree or the decoded text did not fit in memory.
constexpr wchar_t kErrorMemory[] = L"Out of memory";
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

struct Entity {
  const wchar_t* text;
  size_t length;
  wchar_t value;
};
constexpr Entity kEntities[] = {
    {L"&amp;", 5, L'&'},   {L"&lt;", 4, L'<'},    {L"&gt;", 4, L'>'},
    {L"&quot;", 6, L'"'},  {L"&apos;", 6, L'\''},
};

// The first of |stop|, '&' or the end of the text at or after |p|.
inline wchar_t* FindValueEnd(wchar_t* p, wchar_t stop) {
#if defined(__SSE2__)
  static_assert(sizeof(wchar_t) == 4, "wide text is one code point per unit");
  // Attribute values run long (image strings); look at four units at once.
  // The buffer's zero padding keeps every load inside it.
  const __m128i stops = _mm_set1_epi32(stop);
  const __m128i amps = _mm_set1_epi32(L'&');
  const __m128i zeros = _mm_setzero_si128();
  for (;;) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi32(units, stops), _mm_cmpeq_epi32(units, amps)),
        _mm_cmpeq_epi32(units, zeros));
    const int mask = _mm_movemask_epi8(hits);
    if (mask != 0)
      return p + (__builtin_ctz(static_cast<unsigned>(mask)) >> 2);
    p += 4;
  }
#else
  while (*p != stop && *p != 0 && *p != L'&')
    ++p;
  return p;
#endif
}

}  // namespace

// --- MarkupElement ---------------------------------------------------------

bool MarkupElement::FindAttribute(std::wstring_view name,
                                  std::wstring* value) const {
  const int count = AttributeCount();
  const wchar_t* text = count ? document_->text_.get() : nullptr;
  for (int i = 0; i < count; ++i) {
    const auto& attribute = document_->attributes_[attribute_begin_ + i];
    if (name != std::wstring_view(text + attribute.name))
      continue;
    std::wstring_view found(text + attribute.value);
    if (value)
      value->assign(found.substr(0, kMaxAttributeCopy));
    return true;
  }
  return false;
}

void MarkupElement::LoadAttributes() const {
  attribute_count_ = 0;
  if (!document_ || !document_->Record(index_))
    return;
  const auto& firsts = document_->first_attribute_;
  const size_t begin = firsts[index_];
  const size_t end = index_ + 1 < firsts.size() ? firsts[index_ + 1]
                                                : document_->attributes_.size();
  attribute_begin_ = static_cast<uint32_t>(begin);
  attribute_count_ = static_cast<int>(
      std::min(end - begin, static_cast<size_t>(kMaxAttributes)));
}

// --- MarkupDocument --------------------------------------------------------

MarkupDocument::MarkupDocument() {
  // Failing must not need memory: the error texts fit from the start.
  error_message_.reserve(kMaxMessageLength);
  error_context_.reserve(kMaxContextLength);
}

MarkupElement MarkupDocument::Root() const {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (elements_.size() < 2)
    return MarkupElement();
  return MarkupElement(this, 1);
}

void MarkupDocument::Clear() {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  text_.reset();
  text_capacity_ = 0;
  std::vector<ElementRecord>().swap(elements_);
  std::vector<AttributeRecord>().swap(attributes_);
  std::vector<uint32_t>().swap(first_attribute_);
}

void MarkupDocument::Reset() {
  elements_.clear();
  attributes_.clear();
  first_attribute_.clear();
  if (text_)
    text_[0] = 0;
}

namespace {

// The text is followed by four zeros, so that a four-unit load starting
// anywhere up to the terminator stays inside the buffer.
size_t PaddedLength(size_t length) {
  return length + 4;
}

}  // namespace

wchar_t* MarkupDocument::PrepareText(size_t length) {
  const size_t needed = PaddedLength(length);
  if (!text_ || text_capacity_ < needed) {
    text_.reset();
    text_ = std::make_unique_for_overwrite<wchar_t[]>(needed);
    text_capacity_ = needed;
  }
  return text_.get();
}

bool MarkupDocument::ParseText(const wchar_t* text) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  Reset();
  if (!text)
    text = L"";
  const size_t length = std::wcslen(text);
  if (length > kMaxTextLength)
    return Fail(kErrorTooLarge, nullptr);
  try {
    wchar_t* buffer = PrepareText(length);
    std::wmemcpy(buffer, text, length);
    decoded_end_ = buffer + length;
    std::wmemset(decoded_end_, 0, 4);
    return ParseBuffer();
  } catch (const std::bad_alloc&) {
    return Fail(kErrorMemory, nullptr);
  }
}

bool MarkupDocument::ParseUtf8(const char* bytes, size_t length) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  Reset();
  if (!bytes)
    length = 0;
  if (length > 2 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
    bytes += 3;
    length -= 3;
  }
  if (length > kMaxTextLength)
    return Fail(kErrorTooLarge, nullptr);
  bool ok = false;
  try {
    // A byte never decodes to more than one wide character.
    decoded_end_ = PrepareText(length);
    std::wmemset(decoded_end_, 0, 4);
    pending_ = bytes;
    pending_end_ = bytes + length;
    Refill();
    ok = ParseBuffer();
  } catch (const std::bad_alloc&) {
    ok = Fail(kErrorMemory, nullptr);
  }
  pending_ = pending_end_ = nullptr;
  return ok;
}

bool MarkupDocument::ParseFile(const std::wstring& path) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  Reset();
  std::string bytes;
  platform::ReadFileResult result = platform::ReadFileResult::kOutOfMemory;
  try {
    std::wstring full = path;
    if (full.empty() || full[0] != L'/')
      full = SharedResources::ResourceDirectory() + path;
    result = platform::ReadWholeFile(platform::WideToUtf8(full), kMaxFileSize, &bytes);
  } catch (const std::bad_alloc&) {
  }
  switch (result) {
    case platform::ReadFileResult::kOk:
      break;
    case platform::ReadFileResult::kCannotOpen:
    case platform::ReadFileResult::kNotRegular:
      return Fail(kErrorOpening, nullptr);
    case platform::ReadFileResult::kTooLarge:
      return Fail(kErrorTooLarge, nullptr);
    case platform::ReadFileResult::kReadError:
    case platform::ReadFileResult::kOutOfMemory:
      return Fail(kErrorReading, nullptr);
  }
  if (bytes.empty())
    return Fail(kErrorEmpty, nullptr);
  return ParseUtf8(bytes.data(), bytes.size());
}

bool MarkupDocument::ParseBuffer() {
  error_message_.clear();
  error_context_.clear();
  elements_.reserve(kInitialElements);
  first_attribute_.reserve(kInitialElements);
  elements_.push_back(ElementRecord{});
  first_attribute_.push_back(0);
  return Parse();
}

uint32_t MarkupDocument::AddElement(uint32_t name_start,
                                    uint32_t parent,
                                    uint32_t previous) {
  if (elements_.size() == elements_.capacity()) {
    const size_t grown = elements_.size() + elements_.size() / 2 + 500;
    elements_.reserve(grown);
    first_attribute_.reserve(grown);
  }
  const auto index = static_cast<uint32_t>(elements_.size());
  elements_.push_back(ElementRecord{name_start, 0, 0, parent, 0});
  first_attribute_.push_back(static_cast<uint32_t>(attributes_.size()));
  if (previous != 0)
    elements_[previous].next_sibling = index;
  else if (parent != 0)
    elements_[parent].first_child = index;
  return index;
}


// --- Scanning over text that is decoded as parsing goes ---------------------
//
// The decoded text ends at decoded_end_, which always holds four zeros.
// Every scan stops at a zero; one at decoded_end_ while input is pending is
// not the end of the text, so the scan decodes more and goes on.

bool MarkupDocument::Refill() {
  if (pending_ == pending_end_)
    return false;
  const char* cut = pending_end_;
  if (static_cast<size_t>(pending_end_ - pending_) > kChunkBytes) {
    // Cut before a byte that continues no sequence: move back to the lead
    // byte when the cut falls inside one.
    cut = pending_ + kChunkBytes;
    if ((static_cast<unsigned char>(*cut) & 0xC0) == 0x80) {
      for (int back = 1; back <= 3; ++back) {
        const auto c = static_cast<unsigned char>(cut[-back]);
        if ((c & 0xC0) != 0x80) {
          if (c >= 0xC0)
            cut -= back;
          break;
        }
      }
    }
  }
  decoded_end_ += platform::DecodeUtf8(pending_, static_cast<size_t>(cut - pending_),
                             decoded_end_);
  pending_ = cut;
  std::wmemset(decoded_end_, 0, 4);
  return true;
}

void MarkupDocument::EnsureLookahead(const wchar_t* p, ptrdiff_t count) {
  while (decoded_end_ - p < count && Refill()) {
  }
}

inline void MarkupDocument::SkipBlanks(wchar_t*& p) {
  for (;;) {
    while (IsBlank(*p))
      ++p;
    if (p != decoded_end_ || !Refill())
      break;
  }
  if (decoded_end_ - p < kLookahead)
    EnsureLookahead(p, kLookahead);
}

inline wchar_t* MarkupDocument::SkipName(wchar_t* p) {
  for (;;) {
    while (IsNameChar(*p))
      ++p;
    if (p != decoded_end_ || !Refill())
      break;
  }
  if (decoded_end_ - p < kLookahead)
    EnsureLookahead(p, kLookahead);
  return p;
}

void MarkupDocument::SkipPast(wchar_t*& p, wchar_t first, wchar_t second) {
  for (;;) {
    if (decoded_end_ - p < 2)
      EnsureLookahead(p, kLookahead);
    if (*p == 0)
      break;
    if (p[0] == first && p[1] == second) {
      p += 2;
      break;
    }
    ++p;
  }
  if (decoded_end_ - p < kLookahead)
    EnsureLookahead(p, kLookahead);
}

void MarkupDocument::DecodeValue(wchar_t*& p, wchar_t*& dest, wchar_t stop) {
  // Until the first entity the text is already where it belongs.
  for (;;) {
    p = FindValueEnd(p, stop);
    if (p != decoded_end_ || !Refill())
      break;
  }
  dest = p;
  while (*p != stop) {
    if (*p == 0) {
      if (p != decoded_end_ || !Refill())
        break;
      continue;
    }
    if (*p == L'&') {
      if (decoded_end_ - p < kLookahead)
        EnsureLookahead(p, kLookahead);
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
  if (decoded_end_ - p < kLookahead)
    EnsureLookahead(p, kLookahead);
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
    if (!ParseAttributes(p, base))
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

bool MarkupDocument::ParseAttributes(wchar_t*& p, wchar_t* base) {
  if (*p == L'>' || *p == L'/')
    return true;
  ++p;
  SkipBlanks(p);
  while (*p != 0 && *p != L'>' && *p != L'/') {
    const wchar_t* name = p;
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
    const wchar_t* value = p;
    wchar_t* dest;
    DecodeValue(p, dest, L'"');
    if (*p != L'"')
      return Fail(kErrorAttributeString, p);
    *dest = 0;
    ++p;
    attributes_.push_back(AttributeRecord{static_cast<uint32_t>(name - base),
                                          static_cast<uint32_t>(value - base)});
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
  EnsureLookahead(p, static_cast<ptrdiff_t>(length) + 1);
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
    EnsureLookahead(position, kMaxContextLength);
    size_t n = 0;
    while (n < kMaxContextLength && position[n] != 0)
      ++n;
    error_context_.assign(position, n);
  }
  Clear();
  return false;
}

}  // namespace ui
