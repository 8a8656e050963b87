/*
 * Checks where a rectangle lands for given anchors, pivot, size and anchored position, and how it
 * follows changes to its parent. The placement tests build a fresh world with a canvas and a 400
 * by 200 parent in its centre, then read a child's rectangle locally, relative to its own pivot,
 * and in world units, with the origin at the lower left and y pointing up. Results are read
 * straight after the setters, with no frame step between, so they have to be current at once.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/rect_transform.h"
#include "ui_test_util.h"

using namespace Engine;

namespace {

// The expected values follow one rule. The size is the anchor span times the parent's size, plus
// sizeDelta. The local rectangle starts at minus pivot times size, so a pivot of .5 and a width of
// 100 give x -50.
struct RectCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
    Rect local;  // expected rect()
    Rect world;  // expected world rect, the parent being 400 x 200 centred at (540, 960)
};

class RectTransformTable : public ::testing::TestWithParam<RectCase> {};

TEST_P(RectTransformTable, RectAndWorldPlacement) {
    const RectCase& c = GetParam();
    UiTest::World w;
    GameObject* canvas = w.Canvas("Canvas");
    GameObject* parent = UiTest::Box(canvas, "Parent", {0, 0}, {400, 200}, false);
    GameObject* child = parent->AddChild("Child");
    auto* rt = RectTransform::Of(child);
    rt->SetAnchors(c.anchorMin, c.anchorMax);
    rt->SetPivot(c.pivot);
    rt->SetSizeDelta(c.sizeDelta);
    rt->SetAnchoredPosition(c.anchored);
    EXPECT_EQ(rt->rect(), c.local) << c.name;
    EXPECT_EQ(rt->WorldRect(), c.world) << c.name;
    // The position must read back as it was set, whatever the anchors and pivot, so callers can
    // read it, adjust it and write it again.
    EXPECT_EQ(rt->anchoredPosition(), c.anchored) << c.name;
}

// The parent spans x 340 to 740 and y 860 to 1060. For "top-left pivot" the anchor is (340, 1060),
// the offset moves the pivot to (350, 1050), and the 80 by 40 box hangs below it from y 1010. For
// "stretch inset" a sizeDelta of -40 by -20 leaves 360 by 180, and the centred pivot splits the
// loss into 20 at each side and 10 at top and bottom.
INSTANTIATE_TEST_SUITE_P(Anchors, RectTransformTable,
                         ::testing::Values(RectCase{"centre",
                                                    {.5f, .5f},
                                                    {.5f, .5f},
                                                    {.5f, .5f},
                                                    {100, 50},
                                                    {0, 0},
                                                    {-50, -25, 100, 50},
                                                    {490, 935, 100, 50}},
                                           RectCase{"stretch",
                                                    {0, 0},
                                                    {1, 1},
                                                    {.5f, .5f},
                                                    {0, 0},
                                                    {0, 0},
                                                    {-200, -100, 400, 200},
                                                    {340, 860, 400, 200}},
                                           RectCase{"stretch inset",
                                                    {0, 0},
                                                    {1, 1},
                                                    {.5f, .5f},
                                                    {-40, -20},
                                                    {0, 0},
                                                    {-180, -90, 360, 180},
                                                    {360, 870, 360, 180}},
                                           RectCase{"top-left pivot",
                                                    {0, 1},
                                                    {0, 1},
                                                    {0, 1},
                                                    {80, 40},
                                                    {10, -10},
                                                    {0, -40, 80, 40},
                                                    {350, 1010, 80, 40}},
                                           RectCase{"bottom-right",
                                                    {1, 0},
                                                    {1, 0},
                                                    {1, 0},
                                                    {60, 30},
                                                    {-5, 5},
                                                    {-60, 0, 60, 30},
                                                    {675, 865, 60, 30}},
                                           RectCase{"top stretch bar",
                                                    {0, 1},
                                                    {1, 1},
                                                    {.5f, 1},
                                                    {0, 100},
                                                    {0, 0},
                                                    {-200, -100, 400, 100},
                                                    {340, 960, 400, 100}}));

TEST(RectTransform, OffsetsMoveEdgesOnly) {
    UiTest::World w;
    GameObject* canvas = w.Canvas("Canvas");
    GameObject* parent = UiTest::Box(canvas, "Parent", {0, 0}, {400, 200}, false);
    auto* rt = RectTransform::Of(parent->AddChild("Child"));
    rt->Stretch();
    rt->SetOffsetMin({10, 20});
    // The upper offset is measured from the parent's upper-right corner, so negative values move
    // inwards. The edges end at x 350 and 710 and y 880 and 1020, which makes 360 by 140.
    rt->SetOffsetMax({-30, -40});
    EXPECT_EQ(rt->WorldRect(), (Rect{350, 880, 360, 140}));
    EXPECT_EQ(rt->offsetMin(), (Vec2{10, 20}));
    // Both offsets are read back after both were set, which shows that setting the upper one has
    // not disturbed the lower one.
    EXPECT_EQ(rt->offsetMax(), (Vec2{-30, -40}));
}

TEST(RectTransform, ChildrenKeepTheirAnchoredPlaceWhenTheParentRectChanges) {
    UiTest::World w;
    GameObject* canvas = w.Canvas("Canvas");
    GameObject* parent = UiTest::Box(canvas, "Parent", {0, 0}, {400, 200}, false);
    GameObject* child = parent->AddChild("Child");
    auto* rt = RectTransform::Of(child);
    // With both anchors on one corner the size comes from sizeDelta alone, so a resized parent
    // moves the child without stretching it. The grandchild is tied to the opposite corner to
    // check that the change passes down a second level.
    rt->SetAnchors({1, 1}, {1, 1});
    rt->SetSizeDelta({20, 20});
    rt->SetAnchoredPosition({-10, -10});
    GameObject* grandchild = child->AddChild("Grandchild");
    auto* g = RectTransform::Of(grandchild);
    g->SetAnchors({0, 0}, {0, 0});
    g->SetSizeDelta({4, 4});
    g->SetAnchoredPosition({2, 2});
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    auto* prt = RectTransform::Of(parent);
    // The changes build on one another: the pivot is moved on a parent that is already 600 by 300,
    // and the stretch comes after the child's own pivot has changed.
    for (Change c : {Change{"size",
                            [&] {
                                prt->SetSizeDelta({600, 300});
                            }},
                     Change{"pivot",
                            [&] {
                                prt->SetPivot({0, 0});
                            }},
                     Change{"child pivot",
                            [&] {
                                // The child's pivot point must stay where it is while its
                                // rectangle shifts to end there, so the grandchild has to move
                                // along with the child's lower-left corner.
                                rt->SetPivot({1, 1});
                            }},
                     Change{"stretch", [&] { prt->Stretch(); }}}) {
        c.apply();
        // Read again after every change, so the expected places follow from the parent's current
        // rectangle and need no fixed numbers per row.
        Rect pr = prt->WorldRect();
        // The child's pivot stays 10 px in from the parent's upper-right corner, the
        // grandchild's 2 px in from the child's lower-left one.
        Rect cr = rt->WorldRect();
        EXPECT_EQ(child->position().XY(), (Vec2{pr.x + pr.width - 10, pr.y + pr.height - 10}))
            << c.what;
        EXPECT_EQ(grandchild->position().XY(), (Vec2{cr.x + 2, cr.y + 2})) << c.what;
    }
    // A moved localPosition (a tween) is what the anchored position reads afterwards.
    child->SetLocalPosition(child->localPosition() + Vec3{5, 0, 0});
    // The 5 units added to x turn -10 into -5 and y is untouched, so the anchored position is
    // worked out from the local one and does not return a stale stored value.
    EXPECT_EQ(rt->anchoredPosition(), (Vec2{-5, -10}));
}

TEST(RectTransform, RootCanvasCoversTheReferenceScreen) {
    UiTest::World w;
    GameObject* canvas = w.Canvas("Canvas");
    // The world rectangle is in reference units and starts at the lower-left corner. Its centre is
    // (540, 960), the point the expected world values in the table are built around.
    EXPECT_EQ(RectTransform::Of(canvas)->WorldRect(), (Rect{0, 0, 1080, 1920}));
}

}  // namespace
