// The tutorial over a real board, driven through the pointer: its mock tray has the board's
// cells, the rules opened by hand leave no pointer behind, and on a first visit no tap reaches a
// tile before the guide lies over the board.
#include "board_fixture.h"
#include "engine/rect_transform.h"

namespace BoardTest {
namespace {

using Engine::Rect;

class GuideTest : public BoardFixture {
protected:
    UI::GuideDialog* OpenRules() {
        Click(board->gameObject()->Find("trsTopUI/BtnRule"));
        app.Advance(0.5f);
        return UI::GuideDialog::Ins();
    }
    void Press(Engine::GameObject* go) {
        Click(go);
        app.Step();
    }
};

TEST_F(GuideTest, TheMockTrayHasAsManyCellsAsTheBoardsTray) {
    for (const bool extra : {false, true}) {
        SCOPED_TRACE(extra ? "with the extra cell" : "eight cells");
        OpenAndFlyIn(2);
        Client::Ins()->Game->IsGetCell = extra;
        GameClient::GameModule::EventOnRefreshCellState.Trigger();
        ASSERT_EQ(level->maxStoreNum, extra ? 9 : 8);
        UI::GuideDialog* guide = OpenRules();
        ASSERT_NE(guide, nullptr);
        for (int step = 0; step < 4; ++step) {
            UI::Guide* demo = guide->Guides[static_cast<size_t>(guide->shown) - 1].Get();
            int shown = 0;
            const Rect frame = WorldRect(demo->trsStore[0]->Parent());
            for (const auto& slot : demo->trsStore) {
                if (!slot->activeInHierarchy()) continue;
                ++shown;
                const Rect r = WorldRect(slot.Get());
                EXPECT_GE(r.x, frame.x);
                EXPECT_LE(r.x + r.width, frame.x + frame.width);
            }
            EXPECT_EQ(shown, level->maxStoreNum) << "guide " << step + 1;
            // The mock tray lies on the guide's panel.
            const Rect panel = WorldRect(guide->gameObject()->Find("Content"));
            EXPECT_GE(frame.x, panel.x);
            EXPECT_LE(frame.x + frame.width, panel.x + panel.width);
            app.Advance(0.8f);
            Press(guide->gameObject()->Find("goNextMask"));
        }
        ASSERT_EQ(UI::GuideDialog::Ins(), nullptr);
        level->ResetLevel("MainBoard");
        UI::ModMenu::Ins()->Back(true);
        app.Step();
    }
}

TEST_F(GuideTest, TheRulesOpenedByHandLeaveNoPointerOnTheBoard) {
    OpenAndFlyIn(2);
    UI::GuideDialog* guide = OpenRules();
    ASSERT_NE(guide, nullptr);
    // Each demonstration long enough to reach the part where it points at its prop.
    for (int step = 0; step < 4; ++step) {
        app.Advance(2.5f);
        Press(guide->gameObject()->Find("goNextMask"));
    }
    ASSERT_EQ(UI::GuideDialog::Ins(), nullptr);
    app.Advance(3.0f);
    EXPECT_FALSE(board->finger->activeSelf()) << "the prop pointer loops over the board";
    EXPECT_FALSE(board->seq.IsPlaying());
}

TEST_F(GuideTest, OnAFirstVisitNoTapReachesATileBeforeTheGuideCoversTheBoard) {
    keepGuide = true;
    level->UnlockMaxLevel = 1;
    Open(1);
    // A player tapping away at a free tile every frame from the moment the board appears.
    const Rect screen = WorldRect(board->gameObject());
    for (int frames = 0; frames < 600 && !UI::GuideDialog::Ins(); ++frames) {
        for (BlockItem* t : board->listBlocks)
            if (const Vec3 p = t->trsImg->position();
                t->IsCanClick && screen.Contains({p.x, p.y})) {
                Engine::Input::InjectPointerMove({p.x, p.y});
                Engine::Input::InjectClick({p.x, p.y});
                break;
            }
        app.Step();
    }
    ASSERT_NE(UI::GuideDialog::Ins(), nullptr);
    app.Advance(0.6f);
    EXPECT_TRUE(level->listStoreBlockData.empty()) << "a tile went to the tray under the guide";
    EXPECT_EQ(board->listBlocks.size(), 12u);
}

}  // namespace
}  // namespace BoardTest
