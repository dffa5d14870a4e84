// The base of every element of a window's control tree.
//
// PlaceHolder carries what anything that takes space in a layout needs (name,
// window, parent, sizing rules, position, visibility, the off-screen surface);
// Control adds states, colours, images, border, tooltip, fades, the default
// reaction to input and painting.
//
// Ownership: a control is owned by its parent box (Box::Add takes it), the
// root by its window. The window and the parent are lent. Destroying a control
// makes the window forget it and silences every weak callback bound to it
// (timers, animations, handlers).
//
// Threads: everything runs on the UI thread of the owning window.
#ifndef CONTROLS_CONTROL_H_
#define CONTROLS_CONTROL_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "controls/animation_set.h"
#include "controls/event_args.h"
#include "controls/state_tables.h"
#include "platform/thread_checker.h"
#include "platform/win32_types.h"
#include "task_runtime/weak_callback.h"
#include "ui_foundation/image_record.h"

namespace ui {

class Box;
class IRenderContext;
class Window;

// Sentinels of a fixed width or height.
constexpr int32_t kLengthStretch = -1;
constexpr int32_t kLengthAuto = -2;
// The default maximum width and height.
constexpr int32_t kMaxLength = 9999999;

enum class CursorType { kArrow = 0, kHand = 1, kIBeam = 2 };
enum class HorAlign { kLeft = 0, kCenter = 1, kRight = 2 };
enum class VerAlign { kTop = 0, kCenter = 1, kBottom = 2 };

// FindControl flags.
constexpr uint32_t kFindVisible = 0x00000001;
constexpr uint32_t kFindEnabled = 0x00000002;
constexpr uint32_t kFindHitTest = 0x00000004;
constexpr uint32_t kFindTopFirst = 0x00000008;
constexpr uint32_t kFindMeFirst = 0x80000000;

// The test of FindControl: the control itself when it matches, else null.
// For hit tests |data| points at a platform::POINT.
using FindControlTest = std::function<Control*(Control* control, void* data)>;

// Polymorphic user data attached to a control by code; owned by it.
class UserDataBase {
 public:
  virtual ~UserDataBase() = default;
};

class PlaceHolder : public virtual nbase::SupportWeakCallback {
 public:
  PlaceHolder();
  PlaceHolder(const PlaceHolder&) = delete;
  PlaceHolder& operator=(const PlaceHolder&) = delete;
  ~PlaceHolder() override;

  virtual Window* GetWindow() const { return window_; }
  virtual void SetWindow(Window* window) { window_ = window; }
  // Joins a tree: sets both, then Init when |init| and a parent is given.
  virtual void SetWindowAndParent(Window* window, Box* parent, bool init);
  virtual void Init() { InitOnce(); }
  // Derived controls finish their setup here (runs on every Init).
  virtual void InitOnce() {}
  virtual bool IsVisible() const { return visible_ && inner_visible_; }
  // The size the control asks for within |available|: fixed lengths or the
  // sentinels kLengthStretch / kLengthAuto here.
  virtual platform::SIZE MeasureSize(platform::SIZE available);
  // The position; without the shadow's left and top widths when
  // |with_shadow| is false and the window has a shadow attached.
  virtual platform::RECT GetPos(bool with_shadow = true) const;
  virtual void SetPos(platform::RECT rect);
  // RequestAncestorLayout for auto sizes, else RequestOwnLayout.
  virtual void RequestLayout();
  // Marks the size stale and has the nearest ancestor with a fixed size (or
  // the root) laid out again.
  virtual void RequestAncestorLayout();
  // Repaints the control's area of the window.
  virtual void Invalidate();
  // Lays this control out again at the window's next paint.
  virtual void RequestOwnLayout();

  const std::wstring& GetName() const { return name_; }
  void SetName(const std::wstring& name) { name_ = name; }
  Box* GetParent() const { return parent_; }

  bool IsFloat() const { return float_; }
  void SetFloat(bool value);
  HorAlign GetHorAlign() const { return hor_align_; }
  void SetHorAlign(HorAlign value) { hor_align_ = value; }
  VerAlign GetVerAlign() const { return ver_align_; }
  void SetVerAlign(VerAlign value) { ver_align_ = value; }

  int32_t GetFixedWidth() const { return fixed_width_; }
  int32_t GetFixedHeight() const { return fixed_height_; }
  // Widths below 0 other than the sentinels are ignored.
  void SetFixedWidth(int32_t width, bool arrange = true, bool dpi_scale = true);
  void SetFixedHeight(int32_t height, bool dpi_scale = true);
  int32_t GetMinWidth() const { return min_width_; }
  int32_t GetMinHeight() const { return min_height_; }
  int32_t GetMaxWidth() const { return max_width_; }
  int32_t GetMaxHeight() const { return max_height_; }
  void SetMinWidth(int32_t width);
  void SetMinHeight(int32_t height);
  void SetMaxWidth(int32_t width);
  void SetMaxHeight(int32_t height);

  bool IsReEstimateSize() const { return re_estimate_; }
  void SetReEstimateSize(bool value) { re_estimate_ = value; }
  bool IsArrangePending() const { return arrange_pending_; }
  bool IsCacheDirty() const { return cache_dirty_; }
  bool IsCached() const { return cache_; }

 protected:
  std::wstring name_;
  Window* window_ = nullptr;
  Box* parent_ = nullptr;
  int32_t fixed_width_ = kLengthStretch;
  int32_t fixed_height_ = kLengthStretch;
  int32_t min_width_ = -1;
  int32_t min_height_ = -1;
  int32_t max_width_ = kMaxLength;
  int32_t max_height_ = kMaxLength;
  platform::RECT pos_{0, 0, 0, 0};
  HorAlign hor_align_ = HorAlign::kLeft;
  VerAlign ver_align_ = VerAlign::kTop;
  bool float_ = false;
  bool re_estimate_ = true;
  bool visible_ = true;
  bool inner_visible_ = true;
  bool arrange_pending_ = true;
  bool cache_ = false;
  bool cache_dirty_ = false;
  std::unique_ptr<IRenderContext> surface_;
  platform::ThreadChecker thread_checker_;
};

class Control : public PlaceHolder {
 public:
  Control();
  ~Control() override;

  platform::SIZE MeasureSize(platform::SIZE available) override;
  void SetPos(platform::RECT rect) override;

  // The image an auto size is taken from: the background image, else the
  // first background state image (normal, hot, pushed, disabled) with a file.
  virtual ImageRecord* GetSizingImage();
  virtual CursorType GetCursorType() const { return cursor_type_; }
  virtual std::wstring GetToolTipText() const;
  virtual std::string GetToolTipTextUtf8() const;
  // Every "<n>" becomes a line break.
  virtual void SetToolTipText(const std::wstring& text);
  virtual void SetToolTipTextUtf8(const std::string& text);
  virtual void SetToolTipTextId(const std::wstring& id);
  virtual void SetToolTipTextIdUtf8(const std::string& id);
  virtual void SetToolTipWidth(int32_t width);
  virtual int32_t GetToolTipWidth() const { return tooltip_width_; }
  virtual bool IsContextMenuEnabled() const { return context_menu_; }
  virtual void SetContextMenuEnabled(bool value) { context_menu_ = value; }
  virtual std::wstring GetDataId() const { return data_id_; }
  virtual std::string GetDataIdUtf8() const;
  virtual void SetDataId(const std::wstring& id) { data_id_ = id; }
  virtual void SetDataIdUtf8(const std::string& id);
  virtual UserDataBase* GetUserData() const { return user_data_.get(); }
  virtual void SetUserData(std::unique_ptr<UserDataBase> data) { user_data_ = std::move(data); }
  // Shows or hides through the fade animations (AnimationSet).
  virtual void SetFadeVisible(bool visible);
  virtual void SetInnerVisible(bool visible);
  virtual void SetVisible(bool visible);
  virtual bool IsEnabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  virtual bool IsMouseEnabled() const { return mouse_enabled_; }
  virtual void SetMouseEnabled(bool enabled) { mouse_enabled_ = enabled; }
  virtual bool IsKeyboardEnabled() const { return keyboard_enabled_; }
  virtual void SetKeyboardEnabled(bool enabled) { keyboard_enabled_ = enabled; }
  virtual bool IsFocused() const { return focused_; }
  // Asks the window for the focus unless "nofocus" was set.
  virtual void SetFocus();
  virtual bool IsTabStop() const { return true; }
  virtual bool IsMousePressed() const { return mouse_pressed_; }
  virtual void SetMousePressed(bool pressed) { mouse_pressed_ = pressed; }
  virtual bool IsActivatable() const { return IsVisible() && IsEnabled(); }
  // The button family raises its click here.
  virtual void Activate() {}
  // See kFind*; |scroll_pos| is the offset boxes apply to hit points of
  // their children.
  virtual Control* FindControl(const FindControlTest& test, void* data, uint32_t flags,
                               platform::POINT scroll_pos = {0, 0});
  virtual platform::RECT GetMargin() const { return margin_; }
  virtual void SetMargin(platform::RECT margin, bool dpi_scale = true);
  // The text's size; the label family overrides it and may set
  // |*re_estimate| again.
  virtual platform::SIZE MeasureTextSize(platform::SIZE available, bool* re_estimate);
  virtual bool IsPointInScrolled(platform::POINT point) const;
  // The entry point of every event; see event_args.h for the order.
  virtual void DispatchEvent(EventArgs* args);
  virtual bool HasHotState();
  // Derived classes handle their own names first and pass the rest here.
  virtual void SetAttribute(const std::wstring& name, const std::wstring& value);
  // Paints the control (and, through PaintChildren, its children) where it
  // meets |dirty|: through a temporary surface for alpha below 255, through
  // the kept surface with "cache" on, directly otherwise.
  virtual void Paint(IRenderContext* context, const platform::RECT& dirty);
  // Background colour, background image, state colours, state images, text,
  // border.
  virtual void PaintLayers(IRenderContext* context, const platform::RECT& dirty);
  virtual void PaintChildren(IRenderContext* /*context*/, const platform::RECT& /*dirty*/) {}
  virtual void LoadImageFromCache();
  virtual void UnloadImage();
  virtual void ClearImages();
  // The default reaction, run after the handlers: state changes, focus,
  // cursor, menu; what it does not consume goes to the parent.
  virtual void HandleEvent(EventArgs* args);
  virtual bool OnMouseEnter(EventArgs* args);
  virtual bool OnMouseLeave(EventArgs* args);
  virtual bool OnButtonDown(EventArgs* args);
  virtual bool OnButtonUp(EventArgs* args);
  virtual void PaintBackgroundColor(IRenderContext* context);
  virtual void PaintBackgroundImage(IRenderContext* context);
  virtual void PaintStateColors(IRenderContext* context);
  virtual void PaintStateImages(IRenderContext* context);
  virtual void PaintText(IRenderContext* /*context*/) {}
  virtual void PaintBorder(IRenderContext* context);

  // Events.
  void AddEventHandler(EventType type, EventCallback callback);
  void AddClickHandler(EventCallback callback) { AddEventHandler(kEventClick, std::move(callback)); }
  void AddLayoutEventHandler(EventType type, EventCallback callback);
  // Handlers called with key 1 when the background animation ends by
  // reaching its play count.
  void AddAnimationEndHandler(int key, EventCallback callback);
  // Builds a record with this control as sender and dispatches it; a mouse
  // point of (0, 0) stands for the window's last mouse position.
  void SendEvent(EventType type, platform::WPARAM w_param = 0, platform::LPARAM l_param = 0,
                 wchar_t key_char = 0, float pressure = 0.0f,
                 platform::POINT mouse_point = {0, 0});

  // The scroll position that applies to this control's position.
  platform::POINT GetScrollOffset() const;
  // Applies name="value" pairs separated by single spaces; stops silently at
  // the first malformed pair.
  void ApplyAttributeText(const std::wstring& text);
  void SetClass(const std::wstring& names);

  ControlState GetState() const { return state_; }
  void SetState(ControlState state);
  std::wstring GetStateColor(ControlState state) const;
  void SetStateColor(ControlState state, const std::wstring& color);
  std::wstring GetStateImage(ControlState state) const;
  void SetStateImage(ControlState state, const std::wstring& image);
  std::wstring GetForeStateImage(ControlState state) const;
  void SetForeStateImage(ControlState state, const std::wstring& image);
  StateImageTable& GetStateImages() { return state_images_; }
  const std::wstring& GetBkColor() const { return bk_color_; }
  void SetBkColor(const std::wstring& color);
  void SetBkColor2(const std::wstring& color);
  const std::wstring& GetBkImage() const { return bk_image_.image_string(); }
  void SetBkImage(const std::wstring& image);
  ImageRecord* GetBkImageRecord() { return &bk_image_; }

  void SetBorderColor(const std::wstring& color);
  void SetBorderSize(int32_t size);
  void SetBorderSizes(platform::RECT sizes);
  void SetLeftBorderSize(int32_t size);
  void SetTopBorderSize(int32_t size);
  void SetRightBorderSize(int32_t size);
  void SetBottomBorderSize(int32_t size);
  void SetBorderRound(platform::SIZE round);
  int32_t GetBorderSize() const { return border_size_; }
  platform::RECT GetBorderSizes() const { return border_sizes_; }
  platform::SIZE GetBorderRound() const { return border_round_; }

  int32_t GetAlpha() const { return alpha_; }
  void SetAlpha(int32_t alpha);
  int32_t GetHotAlpha() const { return hot_alpha_; }
  void SetHotAlpha(int32_t alpha);
  platform::POINT GetRenderOffset() const { return render_offset_; }
  void SetRenderOffset(platform::POINT offset);
  void SetRenderOffsetX(int32_t x);
  void SetRenderOffsetY(int32_t y);
  bool IsClip() const { return clip_; }
  void SetClip(bool clip) { clip_ = clip; }
  bool IsNoFocus() const { return no_focus_; }
  void SetNoFocus() { no_focus_ = true; }
  bool IsReceivePointer() const { return receive_pointer_; }
  bool IsButtonUpOnFocusLoss() const { return button_up_on_focus_loss_; }
  void SetButtonUpOnFocusLoss(bool value) { button_up_on_focus_loss_ = value; }
  platform::SIZE GetEstimatedSize() const { return estimated_size_; }
  void SetEstimatedSize(platform::SIZE size) { estimated_size_ = size; }
  const platform::RECT& GetPaintRect() const { return paint_rect_; }
  AnimationSet& GetAnimationSet() { return animations_; }

  // Draws |record| where the control is (or at its "dest" inside it), with
  // |modify| parsed over a copy of its attributes. |fade| -1 takes the record's.
  // Loads the picture on first use; false when there is no picture to draw.
  bool DrawImage(IRenderContext* context, ImageRecord* record,
                 const std::wstring& modify = std::wstring(), int fade = -1);

  // Whether this is an item of a list control (Box::NearestSelectable looks
  // for those); the list items override it.
  virtual bool IsListItem() const { return false; }

  // Whether the background animation is running.
  bool IsBkAnimationPlaying() const { return bk_image_.playing(); }

 protected:
  // Loads |record|'s picture through the image cache; false when it has no
  // file or the file cannot be decoded.
  bool LoadImage(ImageRecord* record);
  // Runs one step of the background animation (see control_image.cc).
  void PlayBkAnimation();
  void StopBkAnimation();
  // The lists of |map| for the record's type and for "all", each that exists
  // replacing |*result|; false when a handler destroyed this control.
  bool RunHandlers(const EventMap& map, EventArgs* args, bool* result);
  // Handlers that see the events of descendants too; only boxes have them.
  // False when the control died.
  virtual bool RunBubbledHandlers(EventArgs* /*args*/, bool* /*result*/) { return true; }
  void PaintToSurface(IRenderContext* context, bool with_children,
                      const platform::RECT& dirty);
  void PaintDirect(IRenderContext* context, const platform::RECT& dirty);

  EventMap layout_handlers_;
  EventMap handlers_;
  std::map<int, EventCallbackList> animation_end_handlers_;
  std::unique_ptr<UserDataBase> user_data_;
  bool context_menu_ = false;
  bool enabled_ = true;
  bool mouse_enabled_ = true;
  bool keyboard_enabled_ = true;
  bool focused_ = false;
  bool mouse_pressed_ = false;
  bool resizing_ = false;
  bool no_focus_ = false;
  bool clip_ = true;
  bool animate_bk_ = true;
  bool receive_pointer_ = true;
  bool button_up_on_focus_loss_ = false;
  int32_t border_size_ = 0;
  int32_t tooltip_width_ = 300;
  int32_t alpha_ = 255;
  int32_t hot_alpha_ = 0;
  platform::SIZE estimated_size_{0, 0};
  platform::POINT render_offset_{0, 0};
  platform::SIZE border_round_{0, 0};
  platform::RECT margin_{0, 0, 0, 0};
  platform::RECT paint_rect_{0, 0, 0, 0};
  platform::RECT border_sizes_{0, 0, 0, 0};
  CursorType cursor_type_ = CursorType::kArrow;
  ControlState state_ = ControlState::kNormal;
  std::wstring tooltip_text_;
  std::wstring tooltip_text_id_;
  std::wstring data_id_;
  std::wstring bk_color_;
  std::wstring bk_color2_;
  StateColorTable state_colors_;
  ImageRecord bk_image_;
  StateImageTable state_images_;
  std::wstring border_color_;
  nbase::WeakCallbackFlag bk_animation_flag_;
  AnimationSet animations_;
  nbase::WeakCallbackFlag image_loading_flag_;
};

}  // namespace ui

#endif  // CONTROLS_CONTROL_H_
