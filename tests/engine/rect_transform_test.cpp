#include <gtest/gtest.h>

#include "engine/rect_transform.h"
#include "ui_test_util.h"

using namespace Engine;

namespace {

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
    EXPECT_EQ(rt->anchoredPosition(), c.anchored) << c.name;
}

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
    rt->SetOffsetMax({-30, -40});
    EXPECT_EQ(rt->WorldRect(), (Rect{350, 880, 360, 140}));
    EXPECT_EQ(rt->offsetMin(), (Vec2{10, 20}));
    EXPECT_EQ(rt->offsetMax(), (Vec2{-30, -40}));
}

TEST(RectTransform, LocalPositionStaysAuthoritativeWhenParentResizes) {
    UiTest::World w;
    GameObject* canvas = w.Canvas("Canvas");
    GameObject* parent = UiTest::Box(canvas, "Parent", {0, 0}, {400, 200}, false);
    GameObject* child = parent->AddChild("Child");
    auto* rt = RectTransform::Of(child);
    rt->SetAnchors({1, 1}, {1, 1});
    rt->SetAnchoredPosition({-10, -10});
    Vec3 before = child->localPosition();
    RectTransform::Of(parent)->SetSizeDelta({600, 200});
    EXPECT_EQ(child->localPosition(), before);
    EXPECT_EQ(rt->anchoredPosition(), (Vec2{-110, -10}));
}

TEST(RectTransform, RootCanvasCoversTheReferenceScreen) {
    UiTest::World w;
    GameObject* canvas = w.Canvas("Canvas");
    EXPECT_EQ(RectTransform::Of(canvas)->WorldRect(), (Rect{0, 0, 1080, 1920}));
}

}  // namespace
