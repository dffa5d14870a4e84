// The attribute table of Control and the attribute-list reader.
#include <string>
#include <string_view>

#include "controls/control.h"
#include "ui_foundation/image_spec.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/window/window.h"

namespace ui {

namespace {

// Only the exact lowercase text "true" gives true; "1", "True" or an empty value all give false.
bool ParseBool(const std::wstring& value) { return value == L"true"; }

int32_t ParseInt(const std::wstring& value) {
  size_t pos = 0;
  return ReadLong(value, &pos, 10);
}

// Integers separated by single characters, as wcstol reads them one after
// the other.
void ParseInts(const std::wstring& value, int32_t* out[], size_t count) {
  // One cursor runs through the whole string, so each field continues where the previous number
  // stopped.
  size_t pos = 0;
  for (size_t i = 0; i < count; ++i) {
    *out[i] = ReadLong(value, &pos, 10);
    // After each number exactly one character is skipped, whatever it is. For "1,2,3,4" this gives
    // 1, 2, 3 and 4 in turn.
    if (pos < value.size())
      ++pos;
  }
}

platform::RECT ParseRect(const std::wstring& value) {
  // Starts zeroed so that fields the text never reaches have a defined value.
  platform::RECT r{0, 0, 0, 0};
  // The text's order is left, top, right, bottom; "2,4,2,4" sets left 2, top 4, right 2, bottom 4.
  int32_t* fields[] = {&r.left, &r.top, &r.right, &r.bottom};
  ParseInts(value, fields, 4);
  return r;
}

platform::SIZE ParseSize(const std::wstring& value) {
  platform::SIZE s{0, 0};
  int32_t* fields[] = {&s.cx, &s.cy};
  ParseInts(value, fields, 2);
  return s;
}

// Only the exact words map to the sentinels. Any other text goes to ParseInt, so a literal "-1"
// also yields kLengthStretch.
int32_t ParseLength(const std::wstring& value) {
  if (value == L"stretch")
    return kLengthStretch;
  if (value == L"auto")
    return kLengthAuto;
  return ParseInt(value);
}

struct StateName {
  const wchar_t* prefix;
  ControlState state;
};
constexpr StateName kStates[] = {{L"normal", ControlState::kNormal},
                                 {L"hot", ControlState::kHot},
                                 {L"pushed", ControlState::kPushed},
                                 {L"disabled", ControlState::kDisabled}};

// The state named by |name| = prefix + state + suffix, e.g. "hotcolor".
bool StateFromName(std::wstring_view name, std::wstring_view prefix, std::wstring_view suffix,
                   ControlState* state) {
  // The full name is rebuilt for each state. With prefix "fore" and suffix "image", "forehotimage"
  // matches the second entry and gives kHot.
  for (const StateName& entry : kStates) {
    std::wstring full(prefix);
    full += entry.prefix;
    full += suffix;
    if (name == full) {
      *state = entry.state;
      return true;
    }
  }
  return false;
}

}  // namespace

// Names are compared one by one in this chain, and an unknown name is ignored without notice.
// |state| is written only by a successful StateFromName, and each branch that reads it runs only
// after that call returns true.
void Control::SetAttribute(const std::wstring& name, const std::wstring& value) {
  ControlState state;
  if (name == L"class") {
    SetClass(value);
  } else if (name == L"halign") {
    if (value == L"left")
      SetHorAlign(HorAlign::kLeft);
    else if (value == L"center")
      SetHorAlign(HorAlign::kCenter);
    else if (value == L"right")
      SetHorAlign(HorAlign::kRight);
  } else if (name == L"valign") {
    if (value == L"top")
      SetVerAlign(VerAlign::kTop);
    else if (value == L"center")
      SetVerAlign(VerAlign::kCenter);
    else if (value == L"bottom")
      SetVerAlign(VerAlign::kBottom);
  } else if (name == L"margin") {
    SetMargin(ParseRect(value), true);
  } else if (name == L"bkcolor") {
    SetBkColor(value);
  } else if (name == L"bkcolor1") {
    SetBkColor2(value);
  } else if (name == L"bordersize") {
    // A value without a comma sets one size through SetBorderSize. With a comma it is read as four
    // per-side sizes in rect order.
    if (value.find(L',') == std::wstring::npos)
      SetBorderSize(ParseInt(value));
    else
      SetBorderSizes(ParseRect(value));
  } else if (name == L"borderround") {
    SetBorderRound(ParseSize(value));
  } else if (name == L"width") {
    SetFixedWidth(ParseLength(value), true, true);
  } else if (name == L"height") {
    SetFixedHeight(ParseLength(value), true);
  } else if (name == L"maxwidth") {
    SetMaxWidth(ParseInt(value));
  } else if (name == L"maxheight") {
    SetMaxHeight(ParseInt(value));
  } else if (name == L"state") {
    // "normal" and "hot" also set the hot alpha to 0 and 255, which keeps it in step with the
    // state. "pushed" and "disabled" leave the hot alpha as it was.
    if (value == L"normal") {
      SetState(ControlState::kNormal);
      SetHotAlpha(0);
    } else if (value == L"hot") {
      SetState(ControlState::kHot);
      SetHotAlpha(255);
    } else if (value == L"pushed") {
      SetState(ControlState::kPushed);
    } else if (value == L"disabled") {
      SetState(ControlState::kDisabled);
    }
  } else if (name == L"cursortype") {
    // Written straight to the field; no setter or repaint is involved.
    if (value == L"arrow")
      cursor_type_ = CursorType::kArrow;
    else if (value == L"hand")
      cursor_type_ = CursorType::kHand;
    else if (value == L"ibeam")
      cursor_type_ = CursorType::kIBeam;
  } else if (name == L"renderoffset") {
    // The offset is read as two integers and each passes through SharedResources::ScaleInt before
    // SetRenderOffset.
    platform::SIZE offset = ParseSize(value);
    SetRenderOffset({SharedResources::ScaleInt(offset.cx), SharedResources::ScaleInt(offset.cy)});
  } else if (StateFromName(name, L"", L"color", &state)) {
    SetStateColor(state, value);
  } else if (name == L"bordercolor") {
    SetBorderColor(value);
  } else if (name == L"leftbordersize") {
    SetLeftBorderSize(ParseInt(value));
  } else if (name == L"topbordersize") {
    SetTopBorderSize(ParseInt(value));
  } else if (name == L"rightbordersize") {
    SetRightBorderSize(ParseInt(value));
  } else if (name == L"bottombordersize") {
    SetBottomBorderSize(ParseInt(value));
  } else if (name == L"bkimage") {
    SetBkImage(value);
  } else if (name == L"minwidth") {
    SetMinWidth(ParseInt(value));
  } else if (name == L"minheight") {
    SetMinHeight(ParseInt(value));
  } else if (name == L"name") {
    SetName(value);
  } else if (name == L"tooltiptext") {
    SetToolTipText(value);
  } else if (name == L"tooltiptextid") {
    SetToolTipTextId(value);
  } else if (name == L"dataid") {
    SetDataId(value);
  } else if (name == L"enabled") {
    SetEnabled(ParseBool(value));
  } else if (name == L"mouse") {
    SetMouseEnabled(ParseBool(value));
  } else if (name == L"keyboard") {
    SetKeyboardEnabled(ParseBool(value));
  } else if (name == L"visible") {
    SetVisible(ParseBool(value));
  } else if (name == L"fadevisible") {
    SetFadeVisible(ParseBool(value));
  } else if (name == L"float") {
    SetFloat(ParseBool(value));
  } else if (name == L"menu") {
    SetContextMenuEnabled(ParseBool(value));
  } else if (name == L"cache") {
    // Only the flag changes here; the painting in Paint reads it later.
    cache_ = ParseBool(value);
  } else if (name == L"nofocus") {
    // The value is not read, so nofocus="false" turns focus off too.
    SetNoFocus();
  } else if (name == L"alpha") {
    SetAlpha(ParseInt(value));
  } else if (StateFromName(name, L"", L"image", &state)) {
    SetStateImage(state, value);
  } else if (StateFromName(name, L"fore", L"image", &state)) {
    SetForeStateImage(state, value);
  } else if (name == L"fadealpha") {
    animations_.SetFadeAlpha(ParseBool(value));
  } else if (name == L"fadehot") {
    animations_.SetFadeHot(ParseBool(value));
  } else if (name == L"fadewidth") {
    animations_.SetFadeWidth(ParseBool(value));
  } else if (name == L"fadeheight") {
    animations_.SetFadeHeight(ParseBool(value));
  } else if (name == L"fadeinoutxfromleft") {
    // The second argument is false for the from-left and from-top forms and true for the
    // from-right and from-bottom forms.
    animations_.SetFadeInOutX(ParseBool(value), false);
  } else if (name == L"fadeinoutxfromright") {
    animations_.SetFadeInOutX(ParseBool(value), true);
  } else if (name == L"fadeinoutyfromtop") {
    animations_.SetFadeInOutY(ParseBool(value), false);
  } else if (name == L"fadeinoutyfrombottom") {
    animations_.SetFadeInOutY(ParseBool(value), true);
  } else if (name == L"receivepointer") {
    receive_pointer_ = ParseBool(value);
  }
}

void Control::ApplyAttributeText(const std::wstring& text) {
  // The weak flag is taken before the loop because SetAttribute can destroy this control. Checking
  // it after each call stops the loop before it touches a dead object.
  std::weak_ptr<nbase::WeakFlag> alive = AcquireWeakFlag();
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t equals = text.find(L'=', pos);
    if (equals == std::wstring::npos)
      return;
    const std::wstring name = text.substr(pos, equals - pos);
    // The value must open with a quote right after '='. Values cannot contain a quote because
    // there is no escaping.
    if (equals + 1 >= text.size() || text[equals + 1] != L'"')
      return;
    const size_t value_start = equals + 2;
    const size_t quote = text.find(L'"', value_start);
    if (quote == std::wstring::npos)
      return;
    SetAttribute(name, text.substr(value_start, quote - value_start));
    if (alive.expired())
      return;
    // Pairs are separated by exactly one space, and something must follow.
    if (quote + 2 >= text.size() || text[quote + 1] != L' ')
      return;
    pos = quote + 2;
  }
}

void Control::SetClass(const std::wstring& names) {
  size_t pos = 0;
  // Class names are separated by runs of spaces and applied in order, so a later class overrides
  // an earlier one.
  while (pos < names.size()) {
    while (pos < names.size() && names[pos] == L' ')
      ++pos;
    size_t end = names.find(L' ', pos);
    if (end == std::wstring::npos)
      end = names.size();
    if (end > pos) {
      const std::wstring name = names.substr(pos, end - pos);
      // The shared style table is consulted first. The window's local classes are used only when
      // it has nothing and a window is set.
      std::wstring attributes = SharedResources::StyleClassAttributes(name);
      if (attributes.empty() && window_)
        attributes = window_->LocalStyleClassAttributes(name);
      if (!attributes.empty())
        ApplyAttributeText(attributes);
    }
    // pos now sits on a space or at the end, and the loop's leading skip handles it.
    pos = end;
  }
}

}  // namespace ui
