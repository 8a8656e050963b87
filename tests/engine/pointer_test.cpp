/*
 * Checks how injected pointer input becomes events: which object a point hits, when a press counts
 * as a click or a drag, and how drawing order, masks and groups affect the hit. Small recording
 * components write their events into a log owned by the fixture, and the tests compare that log, a
 * count or a raycast result. Pointer injections are checked at once, while drawing numbers and a
 * back key press are read after a frame step. Positions given through At() are offsets from the
 * screen centre.
 */
#include <gtest/gtest.h>

#include "engine/button.h"
#include "engine/canvas_group.h"
#include "engine/input.h"
#include "engine/rect_mask.h"
#include "ui_test_util.h"

using namespace Engine;
using UiTest::At;
using UiTest::Box;

namespace {

// Records the pointer events it gets as "<object>:<event>".
struct Probe : Component,
               IPointerEnterHandler,
               IPointerExitHandler,
               IPointerDownHandler,
               IPointerUpHandler,
               IPointerClickHandler {
    explicit Probe(std::vector<std::string>* l) : log(l) {}
    std::vector<std::string>* log;
    // The object's name goes in front so that one list can show the order of events across several
    // objects.
    void Add(const char* e) { log->push_back(gameObject()->name() + ":" + e); }
    void OnPointerEnter(const PointerEventData&) override { Add("enter"); }
    void OnPointerExit(const PointerEventData&) override { Add("exit"); }
    void OnPointerDown(const PointerEventData&) override { Add("down"); }
    void OnPointerUp(const PointerEventData&) override { Add("up"); }
    void OnPointerClick(const PointerEventData&) override { Add("click"); }
};

// Handles the drag events and nothing else, so presses on it or its children leave no entry from
// it. Its entries carry no object name, which is enough while a test has a single one.
struct Dragger : Component, IBeginDragHandler, IDragHandler, IEndDragHandler {
    explicit Dragger(std::vector<std::string>* l) : log(l) {}
    std::vector<std::string>* log;
    void OnBeginDrag(const PointerEventData&) override { log->push_back("begin"); }
    void OnDrag(const PointerEventData&) override { log->push_back("drag"); }
    void OnEndDrag(const PointerEventData&) override { log->push_back("end"); }
};

class PointerTest : public ::testing::Test {
protected:
    UiTest::World w;
    std::vector<std::string> log;
};

TEST_F(PointerTest, TopMostTargetInDrawingOrderGetsTheClick) {
    // Canvas "High" is created first but sorts above "Low"; within a canvas later siblings draw on
    // top.
    GameObject* high = w.Canvas("High", 10);
    GameObject* low = w.Canvas("Low", 0);
    Box(low, "LowA", {0, 0}, {200, 200})->AddComponent<Probe>(&log);
    Box(low, "LowB", {0, 0}, {200, 200})->AddComponent<Probe>(&log);
    GameObject* h = Box(high, "HighA", {150, 0}, {200, 200});
    h->AddComponent<Probe>(&log);

    struct Case {
        Vec2 at;
        const char* expect;
    };
    // The Low boxes span x -100 to 100 and HighA spans 50 to 250. At -50 only the two Low boxes
    // overlap and the later sibling wins; at 100 HighA covers the point; y 300 is above
    // everything, so no click is expected.
    for (Case c : {Case{At(-50, 0), "LowB"}, Case{At(100, 0), "HighA"}, Case{At(0, 300), ""}}) {
        log.clear();
        Input::InjectClick(c.at);
        std::string clicked;
        // Clicking also logs enter, down and up, so only the click entry is kept, with its
        // six-character suffix cut off. The name stays empty when nothing was clicked.
        for (auto& e : log)
            if (e.ends_with(":click")) clicked = e.substr(0, e.size() - 6);
        EXPECT_EQ(clicked, c.expect);
        Input::InjectPointerMove(At(0, 600));  // leave everything
    }
}

TEST_F(PointerTest, DrawingOrderNumbersFollowCanvasOrderThenTree) {
    GameObject* a = w.Canvas("A", 5);
    GameObject* b = w.Canvas("B", -1);
    auto* a1 = Box(a, "a1", {0, 0}, {10, 10})->GetComponent<Image>();
    GameObject* nested = Box(a, "nested", {0, 0}, {10, 10});
    auto* n1 = nested->GetComponent<Image>();
    auto* nc = nested->AddComponent<Canvas>();
    // Takes this subtree out of A's sequence and sorts it by its own number, so n1 and n2 are
    // drawn after a2 although they come before it in the tree.
    nc->SetOverrideSorting(true);
    nc->SetSortingOrder(100);
    auto* n2 = Box(nested, "n2", {0, 0}, {10, 10})->GetComponent<Image>();
    auto* a2 = Box(a, "a2", {0, 0}, {10, 10})->GetComponent<Image>();
    auto* b1 = Box(b, "b1", {0, 0}, {10, 10})->GetComponent<Image>();
    w.app.Step();
    // B (-1), then A (5) without its overriding child, then the child (100).
    std::vector<Graphic*> order = {b1, a1, a2, n1, n2};
    // The numbers run from 0 across all canvases in one sequence; they do not restart for each
    // canvas.
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i]->drawOrder(), int(i)) << i;
    nc->SetOverrideSorting(false);  // now drawn inline, in tree order
    w.app.Step();
    // The order of 100 is still set but no longer counts once overriding is off, so the nested
    // pair returns to its place between a1 and a2.
    order = {b1, a1, n1, n2, a2};
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i]->drawOrder(), int(i)) << i;
}

TEST_F(PointerTest, EnterAndExitPairUpAlongTheHierarchy) {
    GameObject* c = w.Canvas("Canvas");
    GameObject* panel = Box(c, "Panel", {0, 0}, {400, 400});
    panel->AddComponent<Probe>(&log);
    // Inner covers x 50 to 150 within Panel's -200 to 200, so x 100 is over both and x -100 over
    // Panel alone.
    GameObject* inner = Box(panel, "Inner", {100, 0}, {100, 100});
    inner->AddComponent<Probe>(&log);
    GameObject* other = Box(c, "Other", {0, 500}, {100, 100});
    other->AddComponent<Probe>(&log);

    Input::InjectPointerMove(At(-100, 0));  // panel only
    Input::InjectPointerMove(At(100, 0));   // into inner: panel stays entered
    Input::InjectPointerMove(At(-100, 0));  // back out of inner
    Input::InjectPointerMove(At(0, 500));   // to other
    EXPECT_EQ(log, (std::vector<std::string>{"Panel:enter", "Inner:enter", "Inner:exit",
                                             "Panel:exit", "Other:enter"}));
    // A finger leaves what it touched when lifted.
    log.clear();
    // Moves the first pointer off Other, which logs the exit expected at the front of the list;
    // everything after it comes from the click.
    Input::InjectPointerMove(At(0, 900));
    Input::InjectClick(At(100, 0), 3);
    EXPECT_EQ(log.front(), "Other:exit");
    // The lift leaves the touched objects from the inside out, so Panel, the outermost, comes
    // last.
    EXPECT_EQ(log.back(), "Panel:exit");
}

TEST_F(PointerTest, EventsBubbleToTheNearestAncestorWithAHandler) {
    GameObject* c = w.Canvas("Canvas");
    GameObject* button = Box(c, "Button", {0, 0}, {300, 100});
    auto* b = button->AddComponent<Button>();
    int clicks = 0;
    b->onClick().AddListener([&] { ++clicks; });
    GameObject* label = Box(button, "Label", {0, 0}, {200, 50});
    // The hit itself is the label, which has no click handler. The click then climbs to the button
    // above it, so the count below proves the bubbling and not a direct hit.
    ASSERT_EQ(Input::Raycast(At(0, 0)), label);
    Input::InjectClick(At(0, 0));
    EXPECT_EQ(clicks, 1);
    b->SetInteractable(false);
    Input::InjectClick(At(0, 0));
    // Still 1: a button that is not interactable must not call its listener, even though the click
    // lands in the same place.
    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerTest, ClickNeedsTheSameTargetAndNoDrag) {
    GameObject* c = w.Canvas("Canvas");
    // A and B touch at x = 0: a short move can still cross from one to the other.
    Box(c, "A", {-150, 0}, {300, 300})->AddComponent<Probe>(&log);
    Box(c, "B", {150, 0}, {300, 300})->AddComponent<Probe>(&log);
    auto clicks = [&] { return std::count(log.begin(), log.end(), std::string("A:click")); };
    struct Case {
        const char* what;
        Vec2 upAt;
        long clicks;
    };
    // Every row presses at x -5, inside A. The wobble stays 2 units under the drag threshold and
    // still clicks, while 100 units within A is a drag and does not. Releasing at x 5 is a move of
    // only 10 units, so there the click is lost because the target changed.
    for (Case k :
         {Case{"still", At(-5, 0), 1}, Case{"small wobble", At(-5, Input::kDragThreshold - 2), 1},
          Case{"dragged within A", At(-5, 100), 0}, Case{"released over B", At(5, 0), 0}}) {
        log.clear();
        Input::InjectPointerDown(At(-5, 0));
        Input::InjectPointerMove(k.upAt);
        Input::InjectPointerUp(k.upAt);
        EXPECT_EQ(clicks(), k.clicks) << k.what;
        // A was pressed, so it gets exactly one up event however the press ends, even if the
        // pointer is over B by then.
        EXPECT_EQ(std::count(log.begin(), log.end(), std::string("A:up")), 1) << k.what;
    }
}

TEST_F(PointerTest, DragTakesOverFromThePressedButton) {
    GameObject* c = w.Canvas("Canvas");
    GameObject* list = Box(c, "List", {0, 0}, {600, 600});
    list->AddComponent<Dragger>(&log);
    GameObject* cell = Box(list, "Cell", {0, 0}, {200, 300});
    cell->AddComponent<Probe>(&log);
    Input::InjectPointerDown(At(0, 0));
    // Ten units are too few to start a drag, so this move adds nothing to the log. The next one,
    // at 60, makes the cell give up its press and then logs both begin and the first drag.
    Input::InjectPointerMove(At(0, 10));
    Input::InjectPointerMove(At(0, 60));
    Input::InjectPointerMove(At(0, 90));
    Input::InjectPointerUp(At(0, 90));
    // The up event comes before begin, and no click follows the release: once the list has the
    // drag, the cell is out of it. The cell has no drag handler of its own, so the drag goes to
    // its ancestor.
    EXPECT_EQ(log, (std::vector<std::string>{"Cell:enter", "Cell:down", "Cell:up", "begin", "drag",
                                             "drag", "end"}));
}

TEST_F(PointerTest, GroupsThatDoNotBlockRaycastsLetPointersThrough) {
    GameObject* c = w.Canvas("Canvas");
    GameObject* below = Box(c, "Below", {0, 0}, {300, 300});
    GameObject* overlay = Box(c, "Overlay", {0, 0}, {300, 300});
    auto* group = overlay->AddComponent<CanvasGroup>();
    EXPECT_EQ(Input::Raycast(At(0, 0)), overlay);
    group->SetBlocksRaycasts(false);
    EXPECT_EQ(Input::Raycast(At(0, 0)), below);
    // Swaps the two switches: the group blocks again but the image is no target. Either one alone
    // is enough to let the pointer through.
    overlay->GetComponent<Image>()->SetRaycastTarget(false);
    group->SetBlocksRaycasts(true);
    EXPECT_EQ(Input::Raycast(At(0, 0)), below);
}

TEST_F(PointerTest, MasksClipRaycastsAndNestedMasksIntersect) {
    GameObject* c = w.Canvas("Canvas");
    GameObject* outer = Box(c, "Outer", {0, 0}, {400, 400}, false);
    outer->AddComponent<RectMask>();
    GameObject* inner = Box(outer, "Inner", {100, 0}, {400, 400}, false);
    inner->AddComponent<RectMask>();
    // Reaches 500 units from its centre in each direction, so every tested point lies on it and a
    // miss can only come from the masks.
    GameObject* big = Box(inner, "Big", {0, 0}, {1000, 1000});
    struct Case {
        Vec2 at;
        bool hit;
    };
    // Outer spans x -200..200, inner -100..300: the visible part is -100..200.
    for (Case k : {Case{At(0, 0), true}, Case{At(150, 0), true}, Case{At(-150, 0), false},
                   Case{At(250, 0), false}, Case{At(0, 300), false}})
        EXPECT_EQ(Input::Raycast(k.at) == big, k.hit) << k.at.x - 540 << "," << k.at.y - 960;
}

TEST_F(PointerTest, BackKeyIsReportedForOneFrame) {
    int calls = 0;
    int id = Input::AddBackKeyListener([&] { ++calls; });
    Input::InjectBackKey();
    // The press waits for the next frame: the flag is still down here, goes up with the first step
    // and is down again after the second.
    EXPECT_FALSE(Input::BackKeyReleased());
    w.app.Step();
    EXPECT_TRUE(Input::BackKeyReleased());
    EXPECT_EQ(calls, 1);
    w.app.Step();
    EXPECT_FALSE(Input::BackKeyReleased());
    Input::RemoveBackKeyListener(id);
    Input::InjectBackKey();
    w.app.Step();
    EXPECT_TRUE(Input::BackKeyReleased());
    // With the listener removed the flag still reports the key, but the counter stays where it
    // was.
    EXPECT_EQ(calls, 1);
}

}  // namespace
