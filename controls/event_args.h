// The event record every input and notification of a window travels as, the
// event types with their layout names, and the handler lists controls keep.
//
// Delivery order for one record (DispatchEvent of Control and Box):
//   1. handlers attached by code to the sender for the record's type, then for
//      "all"; when both let it go on, the layout handlers (type, then "all");
//   2. in every box on the way up, its bubbled code handlers (type, "all") and,
//      when those let it go on, its bubbled layout handlers;
//   3. the default reaction (Control::HandleEvent), which passes what it does
//      not consume to the parent's DispatchEvent.
// A handler returning false stops the record where it is. UI thread only.
#ifndef CONTROLS_EVENT_ARGS_H_
#define CONTROLS_EVENT_ARGS_H_

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32_types.h"

namespace ui {

class Control;

// The numeric order is relied on (mouse events are one range); the range
// markers are never raised.
enum EventType : int32_t {
  kEventInternalDoubleClick = 0,
  kEventInternalMenu = 1,
  kEventInternalSetFocus = 2,
  kEventInternalKillFocus = 3,
  kEventNone = 4,
  kEventFirst = 5,
  kEventAll = 6,
  kEventKeyBegin = 7,
  kEventKeyDown = 8,
  kEventKeyUp = 9,
  kEventChar = 10,
  kEventSystemKey = 11,
  kEventKeyEnd = 12,
  kEventMouseBegin = 13,
  kEventMouseMove = 14,
  kEventMouseEnter = 15,
  kEventMouseLeave = 16,
  kEventMouseHover = 17,
  kEventMouseButtonDown = 18,
  kEventMouseButtonUp = 19,
  kEventMouseRightButtonDown = 20,
  kEventMouseRightButtonUp = 21,
  kEventMouseDoubleClick = 22,
  kEventMouseMenu = 23,
  kEventMouseScrollWheel = 24,
  kEventMouseEnd = 25,
  kEventTouchBegin = 26,
  kEventTouchDown = 27,
  kEventTouchMove = 28,
  kEventTouchUp = 29,
  kEventTouchEnd = 30,
  kEventPointBegin = 31,
  kEventPointDown = 32,
  kEventPointMove = 33,
  kEventPointUp = 34,
  kEventPointEnd = 35,
  kEventSetFocus = 36,
  kEventKillFocus = 37,
  kEventWindowSize = 38,
  kEventWindowClose = 39,
  kEventSetCursor = 40,
  kEventClick = 41,
  kEventSelect = 42,
  kEventUnSelect = 43,
  kEventTextChange = 44,
  kEventReturn = 45,
  kEventTab = 46,
  kEventCustomLinkClick = 47,
  kEventImeStartComposition = 48,
  kEventImeEndComposition = 49,
  kEventScrollChange = 50,
  kEventValueChange = 51,
  kEventResize = 52,
  kEventLast = 53,
};

inline bool IsMouseEvent(EventType type) {
  return type > kEventMouseBegin && type < kEventMouseEnd;
}

struct EventArgs {
  EventType type = kEventNone;
  // The control the event concerns; bubbling does not change it. Not owned.
  Control* sender = nullptr;
  // Tick count in milliseconds when the record was made.
  uint32_t timestamp = 0;
  // Window client coordinates.
  platform::POINT mouse_point{0, 0};
  // The character, or for keydown and keyup the virtual-key code.
  wchar_t key_char = 0;
  platform::WPARAM w_param = 0;
  platform::LPARAM l_param = 0;
  // Pointer pressure in [0, 1]; 0 for other events.
  float pressure = 0.0f;
};

// Returns true to let the event go on, false to stop it. Bind objects that may
// die before the control with nbase::SupportWeakCallback::MakeWeakCallback: a
// dead one returns false and so stops the list.
using EventCallback = std::function<bool(EventArgs*)>;
using EventCallbackList = std::vector<EventCallback>;
using EventMap = std::map<EventType, EventCallbackList>;

// The value of a layout name ("buttondown", "all" ...), exact and
// case-sensitive; kEventNone for any other name. Clicks have no layout name.
EventType EventTypeFromName(std::wstring_view name);

// Runs |list| in order; the first false stops it and is the result. An empty
// list gives true.
bool RunEventCallbacks(const EventCallbackList& list, EventArgs* args);

// Attaches the handlers of one layout "Event" (|bubbled| false) or
// "BubbledEvent" element inside |owner|'s element: for every name of |type|
// and every name of |receiver| (both separated by runs of spaces; types outer,
// receivers inner) a handler bound weakly to |owner| that applies
// |apply_attribute| (Control::ApplyAttributeText) to the receiver. A receiver
// written ".\name" or "./name" is looked up in |owner|'s subtree ignoring case,
// any other in the whole window by exact name. The handlers always return
// true. A "BubbledEvent" on a control that is not a box attaches nothing.
void AttachDeclarativeEvent(Control* owner, bool bubbled, const std::wstring& type,
                            const std::wstring& receiver,
                            const std::wstring& apply_attribute);

}  // namespace ui

#endif  // CONTROLS_EVENT_ARGS_H_
