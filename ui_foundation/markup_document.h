// A small, lenient reader for the markup of the layout files and the shared
// resources: elements, double-quoted attributes, the five named entities;
// comments and processing instructions are skipped. There are no namespaces,
// DOCTYPE, CDATA or numeric character references.
//
// The whole text lives in one wide buffer that parsing cuts in place into
// zero-terminated names, values and texts; elements and attributes are
// records in two arrays that index into it. Nothing is allocated per element
// or attribute.
//
// UI thread only, like every user of it (checked in debug builds). Not
// copyable.
#ifndef UI_FOUNDATION_MARKUP_DOCUMENT_H_
#define UI_FOUNDATION_MARKUP_DOCUMENT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/thread_checker.h"

namespace ui {

class MarkupDocument;

// A light handle on one element, copied by value. It must not outlive its
// document, nor be used after the document is cleared or parsed again. Every
// operation on an invalid handle gives an invalid handle, 0, false or "".
class MarkupElement {
 public:
  static constexpr int kMaxAttributes = 64;
  // FindAttribute copies at most this many characters of a value.
  static constexpr size_t kMaxAttributeCopy = 499;

  MarkupElement() = default;

  bool IsValid() const;
  MarkupElement FirstChild() const;
  MarkupElement NextSibling() const;
  bool HasChildren() const;

  // Pointers into the document's text, valid while the document holds it.
  const wchar_t* Name() const;
  // The element's text content, entities decoded; "" for "<a/>".
  const wchar_t* Text() const;

  // Attributes in document order; only the first kMaxAttributes are seen.
  int AttributeCount() const;
  // "" for an index outside [0, AttributeCount()).
  const wchar_t* AttributeName(int index) const;
  const wchar_t* AttributeValue(int index) const;
  bool HasAttributes() const { return AttributeCount() > 0; }
  // Finds the first attribute named exactly |name| (case-sensitive) and sets
  // |*value| to at most kMaxAttributeCopy characters of its value. Returns
  // false, leaving |*value| alone, when there is none.
  bool FindAttribute(std::wstring_view name, std::wstring* value) const;

 private:
  friend class MarkupDocument;
  MarkupElement(const MarkupDocument* document, uint32_t index)
      : document_(document), index_(index) {}

  // Finds this element's attributes in the document on first use.
  void LoadAttributes() const;

  const MarkupDocument* document_ = nullptr;
  uint32_t index_ = 0;
  // The attribute map: up to kMaxAttributes entries of the document's
  // attribute table, from |attribute_begin_|.
  mutable uint32_t attribute_begin_ = 0;
  mutable int attribute_count_ = -1;  // -1 until loaded.
};

class MarkupDocument {
 public:
  // Largest file ParseFile reads, in bytes.
  static constexpr size_t kMaxFileSize = 4 * 1024 * 1024;

  MarkupDocument();
  MarkupDocument(const MarkupDocument&) = delete;
  MarkupDocument& operator=(const MarkupDocument&) = delete;
  ~MarkupDocument() = default;

  // Each parse first drops what the document held and returns true on
  // success. On failure nothing of the tree survives and ErrorMessage() and
  // ErrorContext() say what went wrong and where; running out of memory is a
  // failure too ("Out of memory"), never an exception.

  // Copies the zero-terminated |text| (null reads as empty) and parses it.
  bool ParseText(const wchar_t* text);
  // Parses UTF-8 bytes; a leading byte order mark is dropped. Invalid
  // sequences read as U+FFFD; a zero byte ends the text.
  bool ParseUtf8(const char* bytes, size_t length);
  // Reads a regular file of at most kMaxFileSize bytes and parses it as
  // UTF-8. A path not starting with "/" is taken relative to the resource
  // directory. A FIFO, a device or a folder is refused at once ("Error
  // opening file").
  bool ParseFile(const std::wstring& path);

  // Frees the text and the elements; the error fields are kept.
  void Clear();

  // Element 1, the first element of the text; invalid when there is none.
  MarkupElement Root() const;

  const std::wstring& ErrorMessage() const { return error_message_; }
  const std::wstring& ErrorContext() const { return error_context_; }

 private:
  friend class MarkupElement;

  struct ElementRecord {
    uint32_t name_start;
    uint32_t first_child;
    uint32_t next_sibling;
    uint32_t parent;
    uint32_t data_start;  // For "<a/>", the offset of the "/".
  };
  // Where an attribute's name and value start in the text.
  struct AttributeRecord {
    uint32_t name;
    uint32_t value;
  };

  // Parses text_, decoding what is pending as it goes.
  bool ParseBuffer();
  // Drops the tree but keeps the buffers for the next parse.
  void Reset();
  bool Parse();
  uint32_t AddElement(uint32_t name_start, uint32_t parent, uint32_t previous);
  bool ParseAttributes(wchar_t*& p, wchar_t* base);
  bool ParseEndTag(uint32_t element, wchar_t*& p);
  bool Fail(const wchar_t* message, const wchar_t* position);

  // Decoding just ahead of the parser (see the source).
  bool Refill();
  void EnsureLookahead(const wchar_t* p, ptrdiff_t count);
  void SkipBlanks(wchar_t*& p);
  wchar_t* SkipName(wchar_t* p);
  void SkipPast(wchar_t*& p, wchar_t first, wchar_t second);
  void DecodeValue(wchar_t*& p, wchar_t*& dest, wchar_t stop);

  const ElementRecord* Record(uint32_t index) const {
    return index != 0 && index < elements_.size() ? &elements_[index] : nullptr;
  }

  // Sizes a text buffer for |length| characters and the terminator, reusing
  // the buffer of the last parse when it is large enough.
  wchar_t* PrepareText(size_t length);

  std::unique_ptr<wchar_t[]> text_;
  size_t text_capacity_ = 0;
  // While parsing: the end of the text decoded so far, and the UTF-8 input
  // not decoded yet.
  wchar_t* decoded_end_ = nullptr;
  const char* pending_ = nullptr;
  const char* pending_end_ = nullptr;
  std::vector<ElementRecord> elements_;  // [0] is reserved.
  // Attributes in document order; those of element i start at
  // first_attribute_[i] and end where those of element i + 1 start.
  std::vector<AttributeRecord> attributes_;
  std::vector<uint32_t> first_attribute_;
  std::wstring error_message_;
  std::wstring error_context_;
  platform::ThreadChecker thread_checker_;
};


// Walking a tree calls these for every element and attribute; they are kept
// inline.

inline bool MarkupElement::IsValid() const {
  return document_ && document_->Record(index_);
}

inline MarkupElement MarkupElement::FirstChild() const {
  const auto* record = document_ ? document_->Record(index_) : nullptr;
  if (!record || record->first_child == 0)
    return MarkupElement();
  return MarkupElement(document_, record->first_child);
}

inline MarkupElement MarkupElement::NextSibling() const {
  const auto* record = document_ ? document_->Record(index_) : nullptr;
  if (!record || record->next_sibling == 0)
    return MarkupElement();
  return MarkupElement(document_, record->next_sibling);
}

inline bool MarkupElement::HasChildren() const {
  const auto* record = document_ ? document_->Record(index_) : nullptr;
  return record && record->first_child != 0;
}

inline const wchar_t* MarkupElement::Name() const {
  const auto* record = document_ ? document_->Record(index_) : nullptr;
  return record ? document_->text_.get() + record->name_start : L"";
}

inline const wchar_t* MarkupElement::Text() const {
  const auto* record = document_ ? document_->Record(index_) : nullptr;
  return record ? document_->text_.get() + record->data_start : L"";
}

inline int MarkupElement::AttributeCount() const {
  if (attribute_count_ < 0)
    LoadAttributes();
  return attribute_count_;
}

inline const wchar_t* MarkupElement::AttributeName(int index) const {
  if (index < 0 || index >= AttributeCount())
    return L"";
  return document_->text_.get() +
         document_->attributes_[attribute_begin_ + index].name;
}

inline const wchar_t* MarkupElement::AttributeValue(int index) const {
  if (index < 0 || index >= AttributeCount())
    return L"";
  return document_->text_.get() +
         document_->attributes_[attribute_begin_ + index].value;
}

}  // namespace ui

#endif  // UI_FOUNDATION_MARKUP_DOCUMENT_H_
