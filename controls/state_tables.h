// A control's colour and images per interaction state, and how they are
// painted (with the hot fade blending normal into hot). Owned by the control.
#ifndef CONTROLS_STATE_TABLES_H_
#define CONTROLS_STATE_TABLES_H_

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "ui_foundation/image_record.h"

namespace ui {

class Control;
class IRenderContext;

enum class ControlState { kNormal = 0, kHot = 1, kPushed = 2, kDisabled = 3 };

// The two selected kinds are used by check boxes and options.
enum class StateImageKind {
  kBackground = 0,
  kFore = 1,
  kSelectedBackground = 2,
  kSelectedFore = 3,
};

class StateColorTable {
 public:
  explicit StateColorTable(Control* owner) : owner_(owner) {}

  std::wstring Get(ControlState state) const;
  void Set(ControlState state, const std::wstring& color) { colors_[state] = color; }
  bool HasHotColor() const { return !Get(ControlState::kHot).empty(); }
  // Normal then hot at the hot alpha while the hot fade runs in the normal
  // or hot state; otherwise the state's colour with the fallbacks pushed ->
  // hot -> normal and disabled -> normal.
  void Paint(IRenderContext* context, ControlState state);

 private:
  Control* owner_;
  std::map<ControlState, std::wstring> colors_;
};

// The images of one kind, one per state.
class StateImages {
 public:
  explicit StateImages(Control* owner) : owner_(owner) {}

  ImageRecord& Get(ControlState state) { return images_[static_cast<size_t>(state)]; }
  const std::wstring& GetString(ControlState state) { return Get(state).image_string(); }
  bool HasHotImage() { return !Get(ControlState::kHot).image_spec().file.empty(); }
  // Whether any state has an image string (painting skips the kind if not).
  bool IsEmpty() const;
  // False when nothing was drawn.
  bool Paint(IRenderContext* context, ControlState state);
  void ClearPictures();

 private:
  Control* owner_;
  std::array<ImageRecord, 4> images_;
};

class StateImageTable {
 public:
  explicit StateImageTable(Control* owner);

  StateImages& Of(StateImageKind kind) { return kinds_[static_cast<size_t>(kind)]; }
  ImageRecord& Get(StateImageKind kind, ControlState state) { return Of(kind).Get(state); }
  void SetImage(StateImageKind kind, ControlState state, const std::wstring& image);
  bool HasHotImage();
  bool Paint(IRenderContext* context, StateImageKind kind, ControlState state);
  // The first background state image with a file, in state order; null when
  // none has one.
  ImageRecord* SizingImage();
  void ClearPictures();

 private:
  std::array<StateImages, 4> kinds_;
};

}  // namespace ui

#endif  // CONTROLS_STATE_TABLES_H_
