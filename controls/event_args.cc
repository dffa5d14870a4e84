/*
 * Turns layout event names into EventType values, runs handler lists and wires declarative "Event"
 * and "BubbledEvent" elements. AttachDeclarativeEvent splits its type and receiver lists with
 * SplitBySpaces and maps each type through EventTypeFromName. For every type and receiver pair it
 * attaches a callback weakly bound to the owner, which on firing calls ApplyToReceiver. That
 * function resolves the receiver, in the owner's subtree for a "./" or ".\" prefix and in the
 * whole window otherwise, and applies the attribute text to it. The only shared state is the
 * read-only kLayoutNames table.
 */
#include "controls/event_args.h"

#include <cwctype>
#include <utility>

#include "controls/box.h"
#include "controls/control.h"
#include "platform/utf8.h"
#include "ui_foundation/window/window.h"

namespace ui {

namespace {

// One row of the name table: a layout name and the event value it stands for.
struct NamedType {
  const wchar_t* name;
  EventType type;
};

// Searched in this order.
constexpr NamedType kLayoutNames[] = {
    {L"all", kEventAll},
    {L"keydown", kEventKeyDown},
    {L"keyup", kEventKeyUp},
    {L"char", kEventChar},
    {L"syskey", kEventSystemKey},
    {L"setfocus", kEventSetFocus},
    {L"killfocus", kEventKillFocus},
    {L"setcursor", kEventSetCursor},
    {L"mousemove", kEventMouseMove},
    {L"mouseenter", kEventMouseEnter},
    {L"mouseleave", kEventMouseLeave},
    {L"mousehover", kEventMouseHover},
    {L"buttondown", kEventMouseButtonDown},
    {L"buttonup", kEventMouseButtonUp},
    {L"rbuttondown", kEventMouseRightButtonDown},
    {L"doubleclick", kEventMouseDoubleClick},
    {L"select", kEventSelect},
    {L"unselect", kEventUnSelect},
    {L"menu", kEventMouseMenu},
    {L"scrollwheel", kEventMouseScrollWheel},
    {L"scrollchange", kEventScrollChange},
    {L"valuechange", kEventValueChange},
    {L"return", kEventReturn},
    {L"tab", kEventTab},
    {L"windowclose", kEventWindowClose},
};

// Words separated by runs of spaces.
std::vector<std::wstring> SplitBySpaces(const std::wstring& text) {
  // Only L' ' separates words, so tabs stay inside a word. Example: "  buttondown   mouseenter "
  // gives {"buttondown", "mouseenter"}; an empty or all-space text gives an empty vector.
  std::vector<std::wstring> words;
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && text[pos] == L' ')
      ++pos;
    const size_t end = text.find(L' ', pos);
    const size_t stop = end == std::wstring::npos ? text.size() : end;
    // Trailing spaces move pos to the end without starting a word, which makes stop equal pos and
    // adds no empty entry.
    if (stop > pos)
      words.push_back(text.substr(pos, stop - pos));
    pos = stop;
  }
  return words;
}

// Strings of different lengths are never equal; otherwise each pair of characters is compared
// after std::towlower.
bool EqualsIgnoringCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(a[i]) != std::towlower(b[i]))
      return false;
  }
  return true;
}

// Applies one declarative event's attribute list to its receiver.
bool ApplyToReceiver(Control* owner, const std::wstring& receiver,
                     const std::wstring& attributes) {
  Control* target = nullptr;
  // At least two characters are needed, so "." alone falls to the window search, while "./" alone
  // leaves an empty name to match in the subtree.
  const bool local = receiver.size() >= 2 && receiver[0] == L'.' &&
                     (receiver[1] == L'\\' || receiver[1] == L'/');
  if (local) {
    std::wstring name = receiver.substr(2);
    // The predicate returns the control itself on a case-insensitive name match and null
    // otherwise.
    target = owner->FindControl(
        [&name](Control* control, void*) -> Control* {
          return EqualsIgnoringCase(control->GetName(), name) ? control : nullptr;
        },
        nullptr, 0);
  } else if (Window* window = owner->GetWindow()) {
    target = window->FindControlByName(receiver);
  }
  if (target)
    target->ApplyAttributeText(attributes);
  // The result is true whether or not a receiver was found, so declarative handlers never stop an
  // event.
  return true;
}

}  // namespace

// A linear, case-sensitive scan in table order. "ButtonDown", "click" and "" all give kEventNone.
EventType EventTypeFromName(std::wstring_view name) {
  for (const NamedType& entry : kLayoutNames) {
    if (name == entry.name)
      return entry.type;
  }
  return kEventNone;
}

bool RunEventCallbacks(const EventCallbackList& list, EventArgs* args) {
  // Index-based: a handler may attach further handlers to the same list.
  for (size_t i = 0; i < list.size(); ++i) {
    // The handler is copied before it is called, because a handler that appends to the list may
    // reallocate it while it runs. An empty handler stops the list like false.
    EventCallback callback = list[i];
    if (!callback || !callback(args))
      return false;
  }
  return true;
}

void AttachDeclarativeEvent(Control* owner, bool bubbled, const std::wstring& type,
                            const std::wstring& receiver,
                            const std::wstring& apply_attribute) {
  if (!owner)
    return;
  // A bubbled element needs a Box, because only boxes keep bubbled handlers; a non-box owner with
  // bubbled true returns here with nothing attached.
  Box* box = dynamic_cast<Box*>(owner);
  if (bubbled && !box)
    return;
  // Receivers are split once and reused for every type.
  const std::vector<std::wstring> receivers = SplitBySpaces(receiver);
  for (const std::wstring& type_name : SplitBySpaces(type)) {
    // An unknown type name still attaches its handlers, under kEventNone.
    const EventType event_type = EventTypeFromName(type_name);
    for (const std::wstring& name : receivers) {
      // The lambda captures the owner pointer, the name and the attributes by value. The weak
      // binding makes it return false instead of touching an owner that is gone.
      EventCallback callback = owner->MakeWeakCallback(
          [owner, name, apply_attribute](EventArgs*) {
            return ApplyToReceiver(owner, name, apply_attribute);
          });
      if (bubbled)
        box->AddLayoutBubbledHandler(event_type, std::move(callback));
      else
        owner->AddLayoutEventHandler(event_type, std::move(callback));
    }
  }
}

}  // namespace ui
