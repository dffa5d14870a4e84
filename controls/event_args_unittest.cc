/*
 * Tests the event machinery on a control tree that is not in any window: layout names, dispatch
 * order across own, layout and bubbled handlers and the default reaction, stopping with false,
 * weak bindings, handlers that destroy their control, declarative events and the hot and pushed
 * states. Trace records the names of the handlers in the order they run. Tree builds a VBox root
 * holding an HBox middle that holds an Activatable leaf, laid out at 100 x 100, so the leaf fills
 * {0, 0, 100, 100}. Each test builds its own tree and handlers.
 */
#include "controls/event_args.h"

#include <memory>
#include <string>
#include <vector>

#include "controls/box.h"
#include "controls/control.h"
#include "gtest/gtest.h"
#include "task_runtime/weak_callback.h"

namespace ui {
namespace {

// A button-like control that counts its activations.
class Activatable : public Control {
 public:
  // Counts activations, so a test sees whether a press and release counted as one.
  void Activate() override { ++activations; }
  int activations = 0;
};

// Records the order in which handlers see events.
class Trace {
 public:
  // The handler captures this, so the Trace must outlive every dispatch that can reach it. go_on
  // false makes the handler stop the event.
  EventCallback Step(const std::string& name, bool go_on = true) {
    return [this, name, go_on](EventArgs*) {
      steps.push_back(name);
      return go_on;
    };
  }
  std::vector<std::string> steps;
};

// The root is held by value; middle and leaf are owned by their boxes and reached through the raw
// pointers.
struct Tree {
  Tree() {
    auto middle_box = std::make_unique<HBox>();
    middle = middle_box.get();
    auto leaf_control = std::make_unique<Activatable>();
    leaf = leaf_control.get();
    middle->Add(std::move(leaf_control));
    root.Add(std::move(middle_box));
    root.SetPos({0, 0, 100, 100});
  }
  VBox root;
  HBox* middle;
  Activatable* leaf;
};

TEST(EventTypeTest, LayoutNamesMapToTheirValues) {
  struct Case {
    const wchar_t* name;
    EventType type;
  } cases[] = {{L"all", kEventAll},           {L"buttondown", kEventMouseButtonDown},
               {L"mouseenter", kEventMouseEnter}, {L"menu", kEventMouseMenu},
               {L"windowclose", kEventWindowClose}, {L"valuechange", kEventValueChange},
               {L"click", kEventNone},         {L"ButtonDown", kEventNone},
               {L"", kEventNone}};
  // The streamed length identifies which case failed.
  for (const Case& c : cases)
    EXPECT_EQ(EventTypeFromName(c.name), c.type) << std::wstring(c.name).size();
  // Pins the numeric value of kEventClick.
  EXPECT_EQ(kEventClick, 41);
  EXPECT_TRUE(IsMouseEvent(kEventMouseMove));
  EXPECT_TRUE(IsMouseEvent(kEventMouseScrollWheel));
  EXPECT_FALSE(IsMouseEvent(kEventSetFocus));
}

// Although "leaf all" is added before "leaf typed", the typed list runs first, then "all", then
// the layout handlers.
TEST(EventDispatchTest, OrderIsOwnHandlersThenBubbledOutwardsThenDefault) {
  Tree tree;
  Trace trace;
  tree.leaf->AddLayoutEventHandler(kEventMouseButtonDown, trace.Step("leaf layout"));
  tree.leaf->AddEventHandler(kEventAll, trace.Step("leaf all"));
  tree.leaf->AddEventHandler(kEventMouseButtonDown, trace.Step("leaf typed"));
  tree.middle->AddEventHandler(kEventMouseButtonDown, trace.Step("middle own"));
  tree.middle->AddLayoutBubbledHandler(kEventMouseButtonDown, trace.Step("middle bubbled layout"));
  tree.middle->AddBubbledHandler(kEventAll, trace.Step("middle bubbled all"));
  tree.root.AddBubbledHandler(kEventMouseButtonDown, trace.Step("root bubbled"));

  // buttondown is consumed by the leaf's default reaction; a scroll-wheel
  // event is passed up and bubbles.
  tree.leaf->SendEvent(kEventMouseButtonDown, 0, 0, 0, 0, {5, 5});
  EXPECT_EQ(trace.steps, (std::vector<std::string>{"leaf typed", "leaf all", "leaf layout"}));
  EXPECT_EQ(tree.leaf->GetState(), ControlState::kPushed);

  trace.steps.clear();
  tree.leaf->AddEventHandler(kEventMouseScrollWheel, trace.Step("leaf wheel"));
  tree.root.AddBubbledHandler(kEventAll, trace.Step("root bubbled all"));
  // The wheel passes up. "middle bubbled layout" and "root bubbled" are for buttondown only, so
  // just the two "all" bubbled handlers run, middle before root.
  tree.leaf->SendEvent(kEventMouseScrollWheel);
  // The middle box's own handler never sees another sender's event.
  EXPECT_EQ(trace.steps, (std::vector<std::string>{"leaf wheel", "leaf all",
                                                   "middle bubbled all", "root bubbled all"}));
}

TEST(EventDispatchTest, FalseStopsTheListLayoutHandlersDefaultAndBubbling) {
  Tree tree;
  Trace trace;
  // "typed" returns false, which skips "typed second", the layout handler and the default
  // reaction, so the leaf stays normal.
  tree.leaf->AddEventHandler(kEventMouseButtonDown, trace.Step("typed", false));
  tree.leaf->AddEventHandler(kEventMouseButtonDown, trace.Step("typed second"));
  tree.leaf->AddLayoutEventHandler(kEventMouseButtonDown, trace.Step("layout"));
  tree.leaf->SendEvent(kEventMouseButtonDown);
  EXPECT_EQ(trace.steps, (std::vector<std::string>{"typed"}));
  EXPECT_EQ(tree.leaf->GetState(), ControlState::kNormal);

  // An "all" handler that says true lets it go on after all.
  trace.steps.clear();
  // "typed" still stops its own list, but this "all" handler returning true carries the event on
  // to the layout handler and the push.
  tree.leaf->AddEventHandler(kEventAll, trace.Step("all"));
  tree.leaf->SendEvent(kEventMouseButtonDown);
  EXPECT_EQ(trace.steps, (std::vector<std::string>{"typed", "all", "layout"}));
  EXPECT_EQ(tree.leaf->GetState(), ControlState::kPushed);

  // A bubbled handler that stops keeps the event from boxes further out.
  trace.steps.clear();
  // The leaf has no wheel handler, so only its "all" handler runs; middle then stops the event
  // before root.
  tree.middle->AddBubbledHandler(kEventMouseScrollWheel, trace.Step("middle", false));
  tree.root.AddBubbledHandler(kEventMouseScrollWheel, trace.Step("root"));
  tree.leaf->SendEvent(kEventMouseScrollWheel);
  EXPECT_EQ(trace.steps, (std::vector<std::string>{"all", "middle"}));
}

TEST(EventDispatchTest, RootBubbledClickHandlerSeesEveryButtonAsSender) {
  Tree tree;
  auto second = std::make_unique<Activatable>();
  Activatable* other = second.get();
  tree.root.Add(std::move(second));
  std::vector<Control*> senders;
  // Bubbling keeps the original sender, so one handler on the root tells apart clicks from both
  // controls.
  tree.root.AddBubbledHandler(kEventClick, [&senders](EventArgs* args) {
    senders.push_back(args->sender);
    return true;
  });
  tree.leaf->SendEvent(kEventClick);
  other->SendEvent(kEventClick);
  EXPECT_EQ(senders, (std::vector<Control*>{tree.leaf, other}));
}

TEST(EventDispatchTest, WeaklyBoundHandlerOfAGoneObjectStopsTheChain) {
  Tree tree;
  Trace trace;
  auto owner = std::make_unique<nbase::WeakCallbackFlag>();
  tree.leaf->AddEventHandler(kEventMouseButtonDown,
                             owner->MakeWeakCallback(trace.Step("weak")));
  tree.leaf->AddEventHandler(kEventMouseButtonDown, trace.Step("after"));
  tree.leaf->SendEvent(kEventMouseButtonDown);
  EXPECT_EQ(trace.steps, (std::vector<std::string>{"weak", "after"}));
  // Releasing the button keeps the leaf from staying pushed, so the check after the reset tests
  // the new press alone.
  tree.leaf->SendEvent(kEventMouseButtonUp);

  owner.reset();
  trace.steps.clear();
  // The flag is gone, so the weak handler returns false: "after" and the default reaction are
  // skipped and the leaf is not pushed.
  tree.leaf->SendEvent(kEventMouseButtonDown);
  EXPECT_TRUE(trace.steps.empty());
  EXPECT_NE(tree.leaf->GetState(), ControlState::kPushed);
}

TEST(EventDispatchTest, HandlerDestroyingItsControlEndsTheDispatch) {
  VBox root;
  Trace trace;
  root.AddBubbledHandler(kEventAll, trace.Step("root"));
  auto doomed = std::make_unique<Control>();
  Control* raw = doomed.get();
  root.Add(std::move(doomed));
  raw->AddEventHandler(kEventMouseScrollWheel, [&root, raw](EventArgs*) {
    // With no window the control is destroyed at once, so dispatch must end without its layout
    // handler or the root's bubbled "all" handler running.
    root.Remove(raw);  // No window: destroyed at once.
    return true;
  });
  raw->AddLayoutEventHandler(kEventMouseScrollWheel, trace.Step("layout"));
  raw->SendEvent(kEventMouseScrollWheel);
  EXPECT_TRUE(trace.steps.empty());
  EXPECT_EQ(root.GetCount(), 0u);
}

TEST(DeclarativeEventTest, AttachesOneHandlerPerTypeAndReceiver) {
  Tree tree;
  tree.leaf->SetName(L"leaf");
  tree.middle->SetName(L"Mid");
  // Two types and two receivers attach four handlers. The extra spaces fall away when splitting,
  // and ".\\mid" matches "Mid" ignoring case.
  AttachDeclarativeEvent(&tree.root, false, L"  buttondown   mouseenter ", L"./LEAF .\\mid",
                         L"bkcolor=\"red\" dataid=\"x\"");
  EventArgs args;
  args.sender = &tree.root;
  args.type = kEventMouseButtonDown;
  // Dispatched directly with the root as sender, so the root's own layout handlers fire.
  tree.root.DispatchEvent(&args);
  // Looked up in the owner's subtree, ignoring case.
  EXPECT_EQ(tree.leaf->GetBkColor(), L"red");
  EXPECT_EQ(tree.middle->GetDataId(), L"x");

  // The other type of the list works too; an unknown one never fires.
  tree.leaf->SetBkColor(L"");
  args.type = kEventMouseEnter;
  tree.root.DispatchEvent(&args);
  EXPECT_EQ(tree.leaf->GetBkColor(), L"red");

  tree.leaf->SetBkColor(L"");
  // "click" has no layout name, so this handler is attached under kEventNone and a click never
  // reaches it.
  AttachDeclarativeEvent(tree.leaf, false, L"click", L"./leaf", L"bkcolor=\"blue\"");
  tree.leaf->SendEvent(kEventClick);
  EXPECT_EQ(tree.leaf->GetBkColor(), L"");
}

TEST(DeclarativeEventTest, BubbledOnlyOnBoxesAndNeverStopsTheEvent) {
  Tree tree;
  tree.leaf->SetName(L"leaf");
  // On a plain control: nothing attached.
  AttachDeclarativeEvent(tree.leaf, true, L"all", L"./leaf", L"bkcolor=\"red\"");
  tree.leaf->SendEvent(kEventMouseScrollWheel);
  EXPECT_EQ(tree.leaf->GetBkColor(), L"");

  Trace trace;
  tree.root.AddBubbledHandler(kEventMouseScrollWheel, trace.Step("root"));
  // "./missing" matches nothing and is skipped; "./leaf" turns the leaf green, and returning true
  // lets the event reach root.
  AttachDeclarativeEvent(tree.middle, true, L"scrollwheel", L"./missing ./leaf",
                         L"bkcolor=\"green\"");
  tree.leaf->SendEvent(kEventMouseScrollWheel);
  EXPECT_EQ(tree.leaf->GetBkColor(), L"green");
  EXPECT_EQ(trace.steps, (std::vector<std::string>{"root"}));
}

TEST(ControlStateTest, PressAndReleaseInsideActivatesOutsideDoesNot) {
  Tree tree;
  Activatable* leaf = tree.leaf;
  ASSERT_EQ(leaf->GetPos(), (platform::RECT{0, 0, 100, 100}));

  // Enter makes the leaf hot. A press inside pushes it, and a release inside returns it to hot at
  // full hot alpha and activates it once.
  leaf->SendEvent(kEventMouseEnter);
  EXPECT_EQ(leaf->GetState(), ControlState::kHot);
  leaf->SendEvent(kEventMouseButtonDown, 0, 0, 0, 0, {10, 10});
  EXPECT_EQ(leaf->GetState(), ControlState::kPushed);
  EXPECT_TRUE(leaf->IsMousePressed());
  leaf->SendEvent(kEventMouseButtonUp, 0, 0, 0, 0, {10, 10});
  EXPECT_EQ(leaf->GetState(), ControlState::kHot);
  EXPECT_EQ(leaf->GetHotAlpha(), 255);
  EXPECT_EQ(leaf->activations, 1);

  leaf->SendEvent(kEventMouseButtonDown, 0, 0, 0, 0, {10, 10});
  // (200, 10) lies outside {0, 0, 100, 100}, so the release ends normal with hot alpha 0 and no
  // activation.
  leaf->SendEvent(kEventMouseButtonUp, 0, 0, 0, 0, {200, 10});
  EXPECT_EQ(leaf->GetState(), ControlState::kNormal);
  EXPECT_EQ(leaf->GetHotAlpha(), 0);
  EXPECT_EQ(leaf->activations, 1);

  // A button-up without a press does nothing; a pointer-up ends normal.
  leaf->SendEvent(kEventMouseButtonUp, 0, 0, 0, 0, {10, 10});
  EXPECT_EQ(leaf->activations, 1);
  // A pointer press and release activates too, but the control ends normal rather than hot.
  leaf->SendEvent(kEventPointDown, 0, 0, 0, 0, {10, 10});
  leaf->SendEvent(kEventPointUp, 0, 0, 0, 0, {10, 10});
  EXPECT_EQ(leaf->GetState(), ControlState::kNormal);
  EXPECT_EQ(leaf->activations, 2);

  leaf->SetEnabled(false);
  EXPECT_EQ(leaf->GetState(), ControlState::kDisabled);
  // While disabled, presses and enters leave the state at disabled; enabling again returns it to
  // normal.
  leaf->SendEvent(kEventMouseButtonDown, 0, 0, 0, 0, {10, 10});
  leaf->SendEvent(kEventMouseEnter);
  EXPECT_EQ(leaf->GetState(), ControlState::kDisabled);
  leaf->SetEnabled(true);
  EXPECT_EQ(leaf->GetState(), ControlState::kNormal);
}

TEST(ControlStateTest, MouseDisabledControlPassesMouseEventsUp) {
  Tree tree;
  Trace trace;
  tree.middle->AddBubbledHandler(kEventMouseButtonDown, trace.Step("middle"));
  // With mouse input off, the leaf leaves its state alone and passes the press to the parent.
  // Middle's bubbled handler sees it, and middle's own default reaction pushes middle.
  tree.leaf->SetMouseEnabled(false);
  tree.leaf->SendEvent(kEventMouseButtonDown);
  EXPECT_EQ(tree.leaf->GetState(), ControlState::kNormal);
  EXPECT_EQ(trace.steps, (std::vector<std::string>{"middle"}));
  // The box's own default reaction takes it: it is pushed now.
  EXPECT_EQ(tree.middle->GetState(), ControlState::kPushed);
}

}  // namespace
}  // namespace ui
