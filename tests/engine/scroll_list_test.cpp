/*
 * Drives a 300-row scroll list through simulated input and checks which rows a pointer would find.
 * SetUp builds the list and runs one frame, and its two callbacks record what the list does in
 * made, bound and clicked. IndexAt raycasts a point and looks the hit object up in bound, so the
 * checks see cells as a user would. The view is 1000 px high and centred on the canvas, which puts
 * its top edge at y = 500.
 */
#include <gtest/gtest.h>

#include "engine/button.h"
#include "engine/input.h"
#include "engine/rect_mask.h"
#include "engine/scroll_list.h"
#include "engine/text.h"
#include "ui_test_util.h"

using namespace Engine;
using UiTest::At;

namespace {

class ScrollListTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject* canvas = w.Canvas("Canvas");
        view = UiTest::Box(canvas, "Levels", {0, 0}, {600, 1000});
        view->AddComponent<RectMask>();
        list = view->AddComponent<ScrollList>();
        list->SetCellSize({0, 100});
        // Added to the 100 px cell height this gives the 120 px step from one row to the next that
        // the expected indices rest on.
        list->SetSpacing(20);
        list->SetCellFactory(
            [this](GameObject* content) {
                ++made;
                GameObject* cell = content->AddChild("Cell");
                cell->AddComponent<Image>();
                // The index is looked up at click time because a recycled cell serves many rows;
                // an index captured here would go stale at the next bind.
                cell->AddComponent<Button>()->onClick().AddListener(
                    [this, cell] { clicked = bound[cell]; });
                return cell;
            },
            [this](GameObject* cell, int index) { bound[cell] = index; });
        list->SetCount(300);
        w.app.Step();
    }
    // The index shown by the cell under a point, or -1.
    int IndexAt(Vec2 p) {
        GameObject* hit = Input::Raycast(p);
        // The count check keeps operator[] from adding an entry for a hit object that is no cell.
        return hit && bound.count(hit) ? bound[hit] : -1;
    }
    UiTest::World w;
    GameObject* view = nullptr;
    ScrollList* list = nullptr;
    std::map<GameObject*, int> bound;
    int made = 0;
    int clicked = -1;
};

TEST_F(ScrollListTest, MakesOnlyTheCellsInViewPlusOne) {
    // 1000 px of view over 120 px steps: 9 cells in view, plus one.
    EXPECT_EQ(list->liveCellCount(), 10);
    EXPECT_EQ(made, 10);
    EXPECT_EQ(IndexAt(At(0, 500 - 50)), 0);  // first cell at the top of the view
    EXPECT_EQ(IndexAt(At(0, 500 - 170)), 1);
}

TEST_F(ScrollListTest, JumpToShowsThatCellAtTheTop) {
    struct Case {
        int index;
        int top;  // cell at the top of the view afterwards
    };
    // The last row cannot reach the top: 300 rows take 300 * 120 - 20 = 35980 px, so scrolling
    // ends at 34980, and 10 px below the top edge is 34990 / 120, row 291.
    for (Case c : {Case{150, 150}, Case{0, 0}, Case{299, 291}, Case{7, 7}}) {
        list->JumpTo(c.index);
        w.app.Step();
        EXPECT_EQ(IndexAt(At(0, 500 - 10)), c.top) << c.index;
        EXPECT_NE(list->CellFor(c.index), nullptr) << c.index;
        EXPECT_LE(list->liveCellCount(), 10);
    }
    EXPECT_EQ(made, 10);
}

TEST_F(ScrollListTest, DragScrollsWithInertiaAndCellsAreRecycled) {
    Input::InjectPointerDown(At(0, -300));
    for (int i = 1; i <= 10; ++i) {
        Input::InjectPointerMove(At(0, -300 + i * 60));
        w.app.Step();
    }
    Input::InjectPointerUp(At(0, 300));
    float afterDrag = list->content()->anchoredPosition().y;
    EXPECT_NEAR(afterDrag, 600, 1);
    EXPECT_EQ(clicked, -1);  // the drag took over from the cell's button
    w.app.Step(30);
    float coasted = list->content()->anchoredPosition().y;
    EXPECT_GT(coasted, afterDrag + 100);  // kept moving after the release
    w.app.Step(300);
    float settled = list->content()->anchoredPosition().y;
    w.app.Step();
    // Exact equality, so a list that still crept by fractions of a pixel would fail.
    EXPECT_EQ(list->content()->anchoredPosition().y, settled);
    EXPECT_EQ(list->velocity().y, 0);
    EXPECT_EQ(made, 10);
    int top = IndexAt(At(0, 500 - 5));
    EXPECT_EQ(top, int((list->content()->anchoredPosition().y + 5) / 120));
    // A tap on a cell still clicks it.
    Input::InjectClick(At(0, 500 - 5));
    EXPECT_EQ(clicked, top);
}

TEST_F(ScrollListTest, PulledPastTheStartItSpringsBack) {
    Input::InjectPointerDown(At(0, 0));
    Input::InjectPointerMove(At(0, -200));
    Input::InjectPointerMove(At(0, -400));
    float pulled = list->content()->anchoredPosition().y;
    EXPECT_LT(pulled, -50);
    EXPECT_GT(pulled, -400);  // rubber band: less than the finger moved
    Input::InjectPointerUp(At(0, -400));
    w.app.Step(120);
    EXPECT_NEAR(list->content()->anchoredPosition().y, 0, 0.5f);
}

TEST_F(ScrollListTest, MouseWheelScrolls) {
    Input::InjectScroll(At(0, 0), {0, -3});
    EXPECT_FLOAT_EQ(list->content()->anchoredPosition().y, 3 * list->scrollSensitivity());
    // From 3 notches in, 10 back would land 7 notches before the start.
    Input::InjectScroll(At(0, 0), {0, 10});  // past the start: clamped
    EXPECT_FLOAT_EQ(list->content()->anchoredPosition().y, 0);
}

}  // namespace
