// The level-start card's extra tray cell, taken as a player takes it: Play on the card gives the
// attempt a ninth cell (the tray shows it, the tiles stand in it, the store fills only at nine),
// the card's close control starts with eight, and the next attempt is back to eight.
#include <cstdlib>
#include <set>
#include <string>

#include "board_fixture.h"
#include "engine/rect_transform.h"
#include "level/level_flow.h"
#include "level_ui/level_dialogs.h"

namespace BoardTest {
namespace {

using Engine::Rect;

// With TT_SHOTS_DIR set, full-size frames of both trays are written there for looking at.
class ExtraCellTest : public BoardFixture {
protected:
    [[nodiscard]] Engine::RendererOptions RenderOptions() const override {
        return std::getenv("TT_SHOTS_DIR") ? Engine::RendererOptions{}
                                           : BoardFixture::RenderOptions();
    }
    static void Shot(const std::string& name) {
        if (const char* dir = std::getenv("TT_SHOTS_DIR")) {
            EXPECT_TRUE(Engine::Renderer::Ins()->WriteScreenshot(std::string(dir) + "/" + name));
        }
    }
    template <class T>
    T* Open() const {
        return UI::ModMenu::Ins()->gameObject()->GetComponentInChildren<T>();
    }
    // A level with kinds enough to fill nine cells without a triple.
    int ManyKindsLevel() const {
        for (int lv : level->levelOrder)
            if (level->levelDatas.at(lv)->BlockTypeNum >= 14 && lv >= 4) return lv;
        return 0;
    }
    int ShownCells() const {
        int n = 0;
        for (const auto& c : board->trayCells) n += c->activeInHierarchy();
        return n;
    }
    // Taps free tiles of kinds the store does not hold until the store-full dialog opens;
    // returns the taps it took (0: it never opened).
    int TapsToFill() {
        for (int taps = 1; taps <= 12; ++taps) {
            std::set<int> held;
            for (const auto* d : level->listStoreBlockData) held.insert(GameClient::ToInt(d->Type));
            bool tapped = false;
            for (auto& [kind, tiles] : FreeByKind()) {
                if (held.count(kind)) continue;
                for (BlockItem* t : tiles)
                    if ((tapped = Tap(t))) break;
                if (tapped) break;
            }
            if (!tapped) return 0;
            app.Advance(BlockItem::FLY_TIME + 0.1f);
            if (level->IsShowProFailed) return taps;
        }
        return 0;
    }
};

TEST_F(ExtraCellTest, PlayOnTheCardGivesTheAttemptANinthCellAndTheCloseControlDoesNot) {
    const int lv = ManyKindsLevel();
    ASSERT_GT(lv, 0);
    level->UnlockMaxLevel = lv;
    struct Case {
        const char* button;
        int cells;
    };
    for (const Case c : {Case{"Content/btnPlay", 9}, Case{"Content/BtnClose", 8}}) {
        SCOPED_TRACE(c.button);
        // From the main menu: the card first, then the board.
        ASSERT_TRUE(GameClient::LevelFlow::WantsStartCard());
        ASSERT_TRUE(GameClient::LevelFlow::Play(lv));
        app.Advance(0.5f);
        auto* card = Open<UI::CellAddDialog>();
        ASSERT_NE(card, nullptr);
        Engine::GameObject* button = card->gameObject()->Find(c.button);
        ASSERT_NE(button, nullptr);
        Click(button);
        app.Step();
        board = GameBoard::Ins();
        ASSERT_NE(board, nullptr);
        // The card gave the clock back as it closed: wait for the floors themselves.
        for (int i = 0; i < 600 && board->goMask->activeSelf(); ++i) app.Step();
        ASSERT_FALSE(board->goMask->activeSelf());

        EXPECT_EQ(level->maxStoreNum, c.cells);
        EXPECT_EQ(ShownCells(), c.cells);
        // The tray stays on the screen, centred, its cells inside its frame.
        const Rect tray = WorldRect(board->trsTray.Get());
        const Rect screen = WorldRect(board->gameObject());
        EXPECT_GE(tray.x, screen.x);
        EXPECT_LE(tray.x + tray.width, screen.x + screen.width);
        EXPECT_NEAR(tray.x + tray.width / 2, screen.x + screen.width / 2, 0.5f);

        // The store is full only when every cell holds a tile; each tile stands in its cell.
        Shot("ExtraCell_" + std::to_string(c.cells) + ".png");
        EXPECT_EQ(TapsToFill(), c.cells);
        app.Advance(0.3f);
        ASSERT_EQ(static_cast<int>(level->listStoreBlockData.size()), c.cells);
        for (int i = 0; i < c.cells; ++i) {
            const auto* tile = level->listStoreBlockData[size_t(i)]->go.Get();
            ASSERT_NE(tile, nullptr);
            const Rect cell = WorldRect(board->trayCells[size_t(i)].Get());
            EXPECT_NEAR(tile->position().x, cell.x + cell.width / 2, 0.5f) << "cell " << i;
            const Rect face = WorldRect(tile->GetComponent<BlockItem>()->trsImg.Get());
            EXPECT_LE(face.width, cell.width * 1.2f) << "a tile larger than its cell";
        }
        EXPECT_NE(Open<UI::GameFailedProDialog>(), nullptr);
        Shot("ExtraCell_full_" + std::to_string(c.cells) + ".png");

        // The next attempt has eight cells again.
        level->ResetLevel("MainBoard");
        EXPECT_EQ(level->maxStoreNum, 8);
        EXPECT_EQ(ShownCells(), 8);
        for (int guard = 0; UI::ModMenu::Ins()->TopGroup() && guard < 8; ++guard)
            UI::ModMenu::Ins()->Back(true);
        app.Step();
    }
}

}  // namespace
}  // namespace BoardTest
