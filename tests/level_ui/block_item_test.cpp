/*
 * Plays levels on the board with clicks and stepped frames and checks how tiles answer: the flight
 * to the store, the clearing of a triple, the refusal of a tap and the icon shown. A test opens a
 * level, lets the floors fly in, taps tiles and moves the time on, then compares the level's store
 * and undo list with the board's own lists. Suitable tiles are searched for at run time, so the
 * tests do not rest on one particular deal.
 */
#include <algorithm>
#include <set>

#include "board_fixture.h"

namespace BoardTest {
namespace {

using TileTest = BoardFixture;

// The first level (from `from` on) where some kind has three free tiles after the fly-in.
int LevelWithFreeTriple(TileTest& t, int from, std::vector<BlockItem*>& triple) {
    for (int lv = from; lv < from + 20; ++lv) {
        t.level->ResetLevel("RePlayLevel");
        if (lv > from) {
            // Open is needed for the first level tried; later ones reuse its board. The new deal
            // must exist before InitData fills the board again. After twenty levels without a find
            // the function returns 0 and leaves the triple as it was.
            t.board->ResetData();
            EXPECT_TRUE(t.level->InitLevel(lv));
            t.board->InitData();
        } else {
            t.Open(lv);
        }
        t.FlyIn();
        for (auto& [kind, tiles] : t.FreeByKind())
            if (tiles.size() >= 3) {
                triple.assign(tiles.begin(), tiles.begin() + 3);
                return lv;
            }
    }
    return 0;
}

TEST_F(TileTest, TappingThreeOfAKindClearsThemAndLeavesTheUndoListEmpty) {
    std::vector<BlockItem*> triple;
    ASSERT_GT(LevelWithFreeTriple(*this, 1, triple), 0);
    std::vector<Engine::Ref<Engine::GameObject>> objects;
    for (BlockItem* tile : triple) {
        // These references turn false once their object is destroyed, so the test can ask about
        // tiles that are gone, which the plain pointers in triple would not allow.
        objects.emplace_back(tile->gameObject());
        ASSERT_TRUE(Tap(tile));
        EXPECT_FALSE(tile->IsCanClick);  // answered in the frame of the tap
        app.Step();
    }
    EXPECT_EQ(level->listBlockItemCommand.size(), 3u);
    app.Advance(BlockItem::FLY_TIME + 0.05f);
    // Landed and clearing: the triple has left the store.
    EXPECT_TRUE(level->listStoreBlockData.empty());
    // The store empties as soon as the triple lands, but the tile objects live a little longer;
    // this wait covers their clearing.
    app.Advance(0.25f);
    for (auto& o : objects) EXPECT_FALSE(o) << "a cleared tile is still alive";
    EXPECT_TRUE(level->listBlockItemCommand.empty());
    EXPECT_TRUE(board->listStoreBlocks.empty());
}

TEST_F(TileTest, TapsOnAFlyingOrACoveredTileDoNothing) {
    OpenAndFlyIn(6);
    // A covered tile that a tap can reach somewhere on its face.
    BlockItem* covered = nullptr;
    Vec2 p;
    // After the fly-in a tile that cannot be clicked is a covered one. TapPoint also leaves in p
    // the spot to click.
    for (BlockItem* t : board->listBlocks)
        if (!t->IsCanClick && TapPoint(t, p)) {
            covered = t;
            break;
        }
    ASSERT_NE(covered, nullptr) << "level 6 has no reachable covered tile";
    const size_t boardCount = board->listBlocks.size();
    Engine::Input::InjectClick(p);
    app.Step();
    EXPECT_EQ(board->listBlocks.size(), boardCount);
    EXPECT_TRUE(level->listStoreBlockData.empty());

    BlockItem* flying = FreeTiles().front();
    ASSERT_TRUE(Tap(flying));
    // At nine tenths of the flight the tile is still in the air, so the click is aimed at where
    // its image is now. It already holds its store cell from the first tap, and the second must
    // not add another entry or undo command.
    app.Advance(BlockItem::FLY_TIME * 0.9f);
    const Vec3 at = flying->trsImg->position();
    Engine::Input::InjectClick({at.x, at.y});
    app.Step();
    EXPECT_EQ(level->listStoreBlockData.size(), 1u);
    EXPECT_EQ(level->listBlockItemCommand.size(), 1u);
}

TEST_F(TileTest, TheLastFreeCellIsAcceptedAndTheNextTapIgnored) {
    // Taps 8 free tiles with at most two of a kind (no triple clears), on the first level
    // that allows it.
    for (int lv = 4; lv <= 30; ++lv) {
        if (lv == 4)
            Open(lv);
        else {
            level->ResetLevel("RePlayLevel");
            board->ResetData();
            ASSERT_TRUE(level->InitLevel(lv));
            board->InitData();
        }
        FlyIn();
        std::map<int, int> inStore;
        int taps = 0;
        while (taps < 8) {
            BlockItem* pick = nullptr;
            // Two of a kind is the limit, so eight taps need at least four kinds. If no tile
            // qualifies, or the chosen one cannot be tapped, this level is given up and the next
            // is tried.
            for (BlockItem* t : FreeTiles())
                if (inStore[GameClient::ToInt(t->blockData->Type)] < 2) {
                    pick = t;
                    break;
                }
            if (!pick || !Tap(pick)) break;
            ++inStore[GameClient::ToInt(pick->blockData->Type)];
            ++taps;
            app.Step();
        }
        if (taps < 8) continue;  // this layout cannot fill the store without a triple
        ASSERT_EQ(level->listStoreBlockData.size(), 8u);
        auto free = FreeTiles();
        ASSERT_FALSE(free.empty());
        BlockItem* extra = free.front();
        const size_t onBoard = board->listBlocks.size();
        ASSERT_TRUE(Tap(extra));
        app.Step();
        // An accepted tap turns IsCanClick off at once; the refused ninth tile keeps it on and
        // stays on the board.
        EXPECT_TRUE(extra->IsCanClick);
        EXPECT_EQ(board->listBlocks.size(), onBoard);
        EXPECT_EQ(level->listStoreBlockData.size(), 8u);
        app.Advance(BlockItem::FLY_TIME + 0.1f);
        EXPECT_TRUE(level->IsShowProFailed) << "the full store did not end the attempt";
        return;
    }
    FAIL() << "no level lets eight taps fill the store";
}

TEST_F(TileTest, AKindShowsItsNumberedIcon) {
    OpenAndFlyIn(1);
    std::set<int> seen;
    for (BlockItem* t : board->listBlocks) {
        ASSERT_NE(t->imgIcon->sprite(), nullptr);
        EXPECT_EQ(t->imgIcon->sprite()->name,
                  "Icon_Block_" + std::to_string(GameClient::ToInt(t->blockData->Type)));
        seen.insert(GameClient::ToInt(t->blockData->Type));
    }
    // Guards against a board of one kind, on which the name check would prove little.
    EXPECT_GT(seen.size(), 1u);
}

}  // namespace
}  // namespace BoardTest
