// List cells from a file, bound by index on the recycling list: binding after fast scrolls both
// ways with pointer input, bounded objects, cell state across reuse, scrolling to an index, and
// a list whose cells are of another type failing the load.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/input.h"
#include "engine/paths.h"
#include "engine/rect_transform.h"
#include "engine/routine.h"
#include "engine/scroll_list.h"
#include "engine/text.h"
#include "engine/tween.h"
#include "engine/ui_test_util.h"
#include "ui/cell_list.h"
#include "ui/gallery.h"
#include "ui/localization.h"
#include "ui/localized_dict.h"
#include "ui/screen_file.h"
#include "ui/ui_mod.h"
#include "ui_test_support.h"

namespace {

using Engine::GameObject;
using Engine::Vec2;
using UiTest::At;

class Board;

// A cell as the level list's: its button shakes it and reports its index; it may also run a
// routine that writes into it later.
class TestCell : public CoreUI::ListCell {
public:
    Engine::Ref<Engine::Text> txtLabel;
    Engine::Tween tw;
    static void Bind(CoreUI::Bindings<TestCell>& b) {
        b.Field("txtLabel", &TestCell::txtLabel).On("BtnPick", &TestCell::BtnPick);
    }
    void BtnPick();
    Engine::Routine WriteLater() {
        co_await Engine::WaitForSeconds(0.5f);
        txtLabel->SetText("stale");
    }
};

class OtherCell : public CoreUI::ListCell {};

class Board : public Engine::Component {
public:
    CoreUI::CellList<TestCell> list;
    int picked = -1;
    int binds = 0;
    static void Bind(CoreUI::Bindings<Board>& b) { b.Field("list", &Board::list); }
};

void TestCell::BtnPick() {
    if (!tw.IsActive()) tw = Engine::DOShakePosition(gameObject(), 1, 20, 20, 50, true, true);
    if (auto* board = gameObject()->GetComponentInParent<Board>()) board->picked = index();
}

// 1000 px of view over 120 px steps: nine cells in view and one more.
constexpr const char* kScreen = R"({"children": [
    {"name": "list", "size": [600, 1000], "mask": true, "image": {"raycast": true},
     "scrollList": {"cell": "UI/T/Cell", "cellSize": [0, 100], "spacing": 20}}]})";
constexpr const char* kCell = R"({"image": {"raycast": true}, "children": [
    {"name": "txtLabel", "anchor": [0, 0.5], "pos": [150, 0], "size": [280, 80], "text": {}},
    {"name": "BtnPick", "anchor": [1, 0.5], "pos": [-60, 0], "size": [100, 80], "image": {},
     "button": {"onClick": "BtnPick", "feedback": "none", "sound": ""}}]})";
constexpr int kLive = 10;
constexpr float kStep = 120;

int CountObjects(const GameObject* o) {
    int n = 1;
    for (auto& c : o->Children()) n += CountObjects(c.get());
    return n;
}

class CellListTest : public ::testing::Test {
protected:
    UiTest::TempTree tree;
    UiTest::LogCapture log;
    UiTest::World w;
    Board* board = nullptr;

    void SetUp() override {
        tree.WriteAsset("UI/T/Cell.json", kCell);
        tree.WriteAsset("UI/T/Plain.json", kCell);
        tree.WriteAsset("UI/T/Other.json", R"({"image": {}})");
        tree.WriteAsset("UI/T/Screen.json", kScreen);
        CoreUI::RegisterPartFile<TestCell>("UI/T/Cell");
        CoreUI::RegisterPartFile<OtherCell>("UI/T/Other");
        CoreUI::RegisterPartFile("UI/T/Plain");
    }
    void Open() {
        board = CoreUI::MakeFromFile<Board>("UI/T/Screen", w.Canvas("Canvas"));
        board->list.Show(200, [this](TestCell& cell, int index) {
            ++board->binds;
            cell.txtLabel->SetText("#" + std::to_string(index));
        });
        w.app.Step();
    }
    Engine::ScrollList* list() const { return board->list.list(); }
    GameObject* content() const { return list()->content()->gameObject(); }

    // The cell under a point of the view (its label or button hit), or null.
    TestCell* CellAt(Vec2 p) {
        for (GameObject* o = Engine::Input::Raycast(p); o; o = o->Parent())
            if (auto* c = o->GetComponent<TestCell>()) return c;
        return nullptr;
    }
    // Every shown cell carries its own index's label and stands at its index's place; no more
    // cells exist than the view needs.
    void ExpectCellsRight() {
        int shown = 0;
        for (auto& child : content()->Children()) {
            auto* cell = child->GetComponent<TestCell>();
            ASSERT_NE(cell, nullptr);
            if (!child->activeSelf()) continue;
            ++shown;
            EXPECT_EQ(cell->txtLabel->text(), "#" + std::to_string(cell->index()));
            EXPECT_EQ(Engine::RectTransform::Of(child.get())->anchoredPosition().y,
                      -kStep * float(cell->index()))
                << cell->index();
            EXPECT_EQ(board->list.CellFor(cell->index()), cell);
        }
        EXPECT_GE(shown, kLive - 1);
        EXPECT_LE(content()->ChildCount(), kLive);
        // The cell at the top of the view shows the index the scroll offset puts there.
        float scrolled = list()->content()->anchoredPosition().y;
        TestCell* top = CellAt(At(-200, 500 - 5));
        if (scrolled >= 0 && top) {
            EXPECT_EQ(top->index(), int((scrolled + 5) / kStep)) << scrolled;
        }
    }
    void Fling(float dy) {
        Engine::Input::InjectPointerDown(At(-200, -dy / 2));
        for (int i = 1; i <= 6; ++i) {
            Engine::Input::InjectPointerMove(At(-200, -dy / 2 + dy * float(i) / 6));
            w.app.Step();
        }
        Engine::Input::InjectPointerUp(At(-200, dy / 2));
    }
};

TEST_F(CellListTest, CellsStayBoundByIndexThroughFastScrollsBothWays) {
    Open();
    ExpectCellsRight();
    const int objects = CountObjects(board->gameObject());
    // Flings down the list and back, checked every few frames while they coast, then the wheel.
    for (float dy : {900.f, 900.f, -900.f, 900.f, -900.f, -900.f}) {
        Fling(dy);
        for (int f = 0; f < 40; ++f) {
            w.app.Step(5);
            ExpectCellsRight();
            if (HasFailure()) return;
        }
    }
    // Then by the wheel, to the end of the list and back to its start.
    for (float wheel : {-40.f, -40.f, 25.f, -400.f, 400.f}) {
        Engine::Input::InjectScroll(At(0, 0), {0, wheel});
        w.app.Step();
        ExpectCellsRight();
    }
    EXPECT_EQ(CountObjects(board->gameObject()), objects);  // nothing made as it scrolled
    EXPECT_GT(board->binds, 200);  // more binds than entries, all on the same ten cells

    // A press on a cell's button reaches the screen with the index that cell shows.
    list()->JumpTo(57);
    w.app.Step();
    TestCell* cell = CellAt(At(240, 500 - 50));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->index(), 57);
    Engine::Input::InjectClick(At(240, 500 - 50));
    EXPECT_EQ(board->picked, 57);
}

TEST_F(CellListTest, WhatRanOnACellStopsBeforeItShowsAnotherIndex) {
    Open();
    // Cell 0 shakes and has a routine under way when the wheel scrolls it out of view: the list
    // reuses it at once for the cell coming in at the bottom.
    Engine::Input::InjectClick(At(240, 500 - 50));
    ASSERT_EQ(board->picked, 0);
    TestCell* shaken = board->list.CellFor(0);
    ASSERT_NE(shaken, nullptr);
    shaken->StartCoroutine(shaken->WriteLater());
    w.app.Advance(0.2f);
    ASSERT_TRUE(shaken->tw.IsPlaying());

    Engine::Input::InjectScroll(At(0, 0), {0, -3});  // 180 px: rows 1..10 in view
    w.app.Step();
    ASSERT_TRUE(shaken->gameObject()->activeSelf());
    EXPECT_EQ(shaken->index(), kLive);
    EXPECT_FALSE(shaken->tw.IsActive());
    w.app.Advance(1.0f);  // past the shake's end and the routine's wait
    EXPECT_EQ(shaken->txtLabel->text(), "#" + std::to_string(kLive));
    EXPECT_EQ(Engine::RectTransform::Of(shaken->gameObject())->anchoredPosition(),
              (Vec2{0, -kStep * kLive}));

    // Back at the top, cell 0 is shown by some cell again, still and at its place.
    Engine::Input::InjectScroll(At(0, 0), {0, 10});
    w.app.Step();
    ExpectCellsRight();
    TestCell* again = board->list.CellFor(0);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->tw.IsActive());
    EXPECT_EQ(Engine::RectTransform::Of(again->gameObject())->anchoredPosition(), (Vec2{0, 0}));
}

TEST_F(CellListTest, ABindThatRefreshesItsOwnListLeavesItRight) {
    Open();
    // An entry whose display refreshes the list it is in (an event the bind raises), once per
    // pass; the wheel brings it in with other cells.
    bool refreshing = false;
    board->list.Show(200, [&](TestCell& cell, int index) {
        cell.txtLabel->SetText("#" + std::to_string(index));
        if (index == 12 && !refreshing) {
            refreshing = true;
            board->list.Refresh();
            board->list.Show(
                200, [](TestCell& c, int i) { c.txtLabel->SetText("#" + std::to_string(i)); });
        }
    });
    Engine::Input::InjectScroll(At(0, 0), {0, -5});  // 300 px: rows 2..11 in view
    w.app.Step();
    ExpectCellsRight();
    Engine::Input::InjectScroll(At(0, 0), {0, -4});
    w.app.Step();
    ExpectCellsRight();
    EXPECT_TRUE(refreshing);
    EXPECT_TRUE(log.errors.empty());

    // One that refreshes on every bind gives up after a few passes, and says so.
    board->list.Show(200, [&](TestCell& cell, int index) {
        cell.txtLabel->SetText("#" + std::to_string(index));
        board->list.Refresh();
    });
    ExpectCellsRight();
    EXPECT_EQ(log.Count("[ScrollList] list: the cells' bind keeps laying the list out again"), 1);
}

TEST_F(CellListTest, JumpsToAnIndexAtBothEndsAndBetween) {
    Open();
    struct Case {
        int index;
        int top;  // the index at the top of the view afterwards
    } cases[] = {
        {199, 191},                 // the end: the last cell sits at the bottom edge
        {0, 0},                     // the start
        {std::max(1, 40 - 8), 32},  // the level list opened for a player on level 40
        {500, 191},                 // past the ends: clamped
        {-3, 0},
    };
    for (const Case& c : cases) {
        board->list.JumpTo(c.index);
        w.app.Step();
        SCOPED_TRACE(c.index);
        TestCell* top = CellAt(At(-200, 500 - 5));
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->index(), c.top);
        ExpectCellsRight();
    }
    board->list.JumpTo(199);
    w.app.Step();
    TestCell* bottom = CellAt(At(-200, -500 + 5));
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(bottom->txtLabel->text(), "#199");
    EXPECT_EQ(board->list.count(), 200);
}

TEST_F(CellListTest, AListWhoseCellsAreNotTheFieldsTypeFailsTheLoad) {
    struct Case {
        const char* node;
        const char* expected;
    } cases[] = {
        {R"("scrollList": {"cell": "UI/T/Other", "cellSize": [0, 100]})",
         R"(its cells ("UI/T/Other") are (anonymous namespace)::OtherCell, not (anonymous namespace)::TestCell)"},
        {R"("scrollList": {"cell": "UI/T/Plain", "cellSize": [0, 100]})",
         R"(its cells ("UI/T/Plain") have no component; register the file with RegisterPartFile<)"},
        {R"("scrollList": {"cellSize": [0, 100]})", R"(its scrollList has no "cell" file)"},
        {R"("image": {})", "the node has no scrollList"},
    };
    for (const Case& c : cases) {
        tree.WriteAsset("UI/T/Wrong.json",
                        std::string(R"({"children": [{"name": "list", )") + c.node + "}]}");
        CoreUI::ScreenFiles::CheckForChanges();  // drop the cached copy of the last case
        try {
            CoreUI::MakeFromFile<Board>("UI/T/Wrong", w.Canvas("Canvas"));
            ADD_FAILURE() << "loaded: " << c.node;
        } catch (const CoreUI::ScreenFileError& e) {
            EXPECT_NE(std::string(e.what()).find(
                          std::string(R"(UI/T/Wrong: node "list", field "list": )") + c.expected),
                      std::string::npos)
                << e.what();
        }
    }
}

// The gallery's list on the shipped files, as a player uses it: opened from the page's Play
// button near the level reached, and a cell's button saying which index it shows.
TEST(GalleryList, OpensNearTheLevelReachedAndTellsWhichCellWasPressed) {
    UiTest::ShippedGallery gallery;
    UiTest::World& w = gallery.w;
    auto FindNamed = [](GameObject* root, std::string_view name) {
        return UiTest::FindShown(root, name);
    };
    auto click = [&](GameObject* o) {
        ASSERT_NE(o, nullptr);
        Engine::Input::InjectClick(Engine::RectTransform::Of(o)->WorldRect().Center());
        w.app.Advance(0.6f);  // the dialog's pop-in
    };
    click(FindNamed(UI::ModMenu::Ins()->gameObject(), "BtnPlay"));  // the page's Play
    GameObject* list = FindNamed(UI::ModMenu::Ins()->gameObject(), "levels");
    ASSERT_NE(list, nullptr);
    GameObject* content = list->Find("Content");
    ASSERT_NE(content, nullptr);
    EXPECT_LE(content->ChildCount(), 10);  // of 200 entries

    // The cells in view, top first, by the titles they show.
    auto cellOf = [&](const std::string& title) -> GameObject* {
        for (auto& cell : content->Children())
            if (cell->activeSelf() &&
                cell->Find("txtLevel")->GetComponent<Engine::Text>()->text() == title)
                return cell.get();
        return nullptr;
    };
    GameObject* top = cellOf("Level 33");  // index max(1, 40 - 8)
    ASSERT_NE(top, nullptr);
    Engine::Rect view = Engine::RectTransform::Of(list)->WorldRect();
    EXPECT_TRUE(Engine::RectTransform::Of(top)->WorldRect().Contains(
        {view.Center().x, view.y + view.height - 2}));  // at the list's top edge
    GameObject* open = cellOf("Level 35");
    ASSERT_NE(open, nullptr);
    click(open->Find("BtnPlay"));
    auto* picked = FindNamed(UI::ModMenu::Ins()->gameObject(), "txtPicked");
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->GetComponent<Engine::Text>()->text(), "Cell 34 pressed: level 35");
    Engine::Input::InjectScroll(view.Center(), {0, -8});  // 480 px further down
    w.app.Step();
    GameObject* locked = cellOf("Level 42");
    ASSERT_NE(locked, nullptr);
    click(locked->Find("BtnPlay"));
    EXPECT_EQ(picked->GetComponent<Engine::Text>()->text(), "Cell 41 pressed: level 42 (locked)");
    EXPECT_TRUE(gallery.log.errors.empty()) << gallery.log.errors.front();
}

}  // namespace
