// The controls the layout builder creates by element name.
#ifndef UI_FOUNDATION_WINDOW_CONTROL_TABLE_H_
#define UI_FOUNDATION_WINDOW_CONTROL_TABLE_H_

#include <string>

namespace ui {

class Control;

// A new control for |name| (exact, case-sensitive), owned by the caller; null
// for a name that is not built in.
Control* CreateControlByName(const std::wstring& name);

// Whether |control| is a button (of either flavour, or derived: options and
// check boxes), and whether it is a rich edit; the frame window's caption
// does not drag over those.
bool IsButton(const Control* control);
// Only the flavour over a plain control (and what derives from it).
bool IsControlButton(const Control* control);
bool IsRichEdit(const Control* control);
// A visible, enabled rich edit that takes Tab itself.
bool WantsTab(const Control* control);

}  // namespace ui

#endif  // UI_FOUNDATION_WINDOW_CONTROL_TABLE_H_
