// Draws the board in a few states. Every tile must be drawn; with TT_SHOTS_DIR set the frames
// are also written as PNGs for looking at.
#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "board_fixture.h"
#include "engine/graphic.h"
#include "engine/random.h"
#include "engine/ui_test_util.h"
#include "meta/wallpaper_module.h"
#include "ui/ui_helpers.h"

namespace BoardTest {
namespace {

// Frames written for looking at are drawn at full size.
class ShotsTest : public BoardFixture {
protected:
    [[nodiscard]] Engine::RendererOptions RenderOptions() const override {
        return std::getenv("TT_SHOTS_DIR") ? Engine::RendererOptions{}
                                           : BoardFixture::RenderOptions();
    }
};

void Shot(BoardFixture& t, const char* name) {
    auto* renderer = Engine::Renderer::Ins();
    ASSERT_NE(renderer, nullptr);
    renderer->DrawFrame();
    for (BlockItem* tile : t.board->listBlocks)
        EXPECT_GE(tile->imgBody->drawOrder(), 0) << name << ": a board tile was not drawn";
    if (const char* dir = std::getenv("TT_SHOTS_DIR")) {
        EXPECT_TRUE(renderer->WriteScreenshot(std::string(dir) + "/" + name + ".png"));
    }
}

// Every tile picture (body, icon, covered or not, on the board or in the tray) comes from one
// texture, so the densest board costs no more draw calls than the screen without its tiles.
TEST_F(ShotsTest, TheDensestBoardDrawsItsTilesFromOneTexture) {
    int densest = 1, tiles = 0;
    for (GameClient::LevelData* d : level->GetLevelDatas())
        if (d->IsValid && d->PositionCount() > tiles) {
            tiles = d->PositionCount();
            densest = d->Level;
        }
    OpenAndFlyIn(densest);
    ASSERT_GT(board->listBlocks.size(), 200u);
    // Some covered, one in the air, one in the tray.
    ASSERT_FALSE(FreeTiles().empty());
    ASSERT_TRUE(Tap(FreeTiles().front()));
    app.Advance(0.6f);
    ASSERT_TRUE(Tap(FreeTiles().back()));
    app.Advance(0.1f);
    int covered = 0;
    for (BlockItem* tile : board->listBlocks) covered += !tile->IsCanClick;
    EXPECT_GT(covered, 100);
    EXPECT_EQ(board->listStoreBlocks.size(), 2u);

    auto* renderer = Engine::Renderer::Ins();
    renderer->DrawFrame();
    const int withTiles = renderer->drawCalls();
    board->goBlockParent->SetActive(false);
    board->trsStoreChild->SetActive(false);
    renderer->DrawFrame();
    const int without = renderer->drawCalls();
    board->goBlockParent->SetActive(true);
    board->trsStoreChild->SetActive(true);
    EXPECT_LE(withTiles, without + 2) << board->listBlocks.size() << " tiles";
}

TEST_F(ShotsTest, BoardStatesDrawEveryTile) {
    OpenAndFlyIn(1);
    Shot(*this, "board_level1");

    // The deepest shipped level among the first hundred, with its covered tiles grey.
    int deep = 1, floors = 0;
    for (GameClient::LevelData* d : level->GetLevelDatas())
        if (d->IsValid && d->Level <= 100 && FloorCount(*d) > floors) {
            floors = FloorCount(*d);
            deep = d->Level;
        }
    level->ResetLevel("NextLevel");
    board->ResetData();
    ASSERT_TRUE(level->InitLevel(deep));
    board->InitData();
    FlyIn();
    int grey = 0;
    for (BlockItem* tile : board->listBlocks)
        grey += !tile->IsCanClick && tile->imgBody->color() == BlockItem::kCovered;
    EXPECT_GT(grey, 0);
    Shot(*this, "board_deep");

    // Tiles in the air and in the tray.
    for (int i = 0; i < 4; ++i) {
        auto free = FreeTiles();
        ASSERT_FALSE(free.empty());
        ASSERT_TRUE(Tap(free[free.size() / 2]));
        app.Advance(i < 2 ? 0.55f : 0.1f);
    }
    EXPECT_FALSE(level->isAllBlocksFlyEnd());
    Shot(*this, "board_flight");

    // The revoke refusal tip on the revoke unlock level.
    level->ResetLevel("NextLevel");
    board->ResetData();
    ASSERT_TRUE(level->InitLevel(Client::Ins()->Config->back_rune_unlock));
    board->InitData();
    FlyIn();
    Click(board->trsRevoke.Get());
    app.Advance(0.4f);
    ASSERT_NE(CoreUI::CommonTip::Ins(), nullptr);
    EXPECT_TRUE(CoreUI::CommonTip::Ins()->gameObject()->activeSelf());
    Shot(*this, "board_revoke_tip");

    // A wallpaper behind the board.
    auto* papers = Client::Ins()->WallPaper;
    ASSERT_GE(papers->Infos.size(), 4u);
    board->ChangeWallPaperInGame(papers->Infos[3]->Data->ID, false);
    app.Advance(1.5f);
    EXPECT_TRUE(board->rawPaper->gameObject()->activeSelf());
    EXPECT_GE(board->rawPaper->drawOrder(), 0);
    Shot(*this, "board_wallpaper");
}

}  // namespace
}  // namespace BoardTest

namespace BoardTest {
namespace {
// The tiles are shown from a kept picture while they stand still and something moves over them
// (a tile on its way to the tray, the clock, a wallpaper behind). At every presented frame of a
// few taps the screen must show exactly what drawing every tile shows. (A partial repaint once
// sampled a scaled picture cut by the repainted rectangle's edge differently from drawing it
// whole; which deals showed it depended on where the edges fell, so the deal is fixed here.)
TEST_F(ShotsTest, TheKeptBoardPictureShowsWhatDrawingTheTilesShows) {
    Engine::Random::Seed(33);
    OpenAndFlyIn(30);
    auto* renderer = Engine::Renderer::Ins();
    auto* papers = Client::Ins()->WallPaper;
    ASSERT_GE(papers->Infos.size(), 4u);
    board->ChangeWallPaperInGame(papers->Infos[3]->Data->ID, false);
    app.Advance(1.5f);
    auto pixels = [&] { return UiTest::ReadPixels(*renderer); };
    auto different = [](const std::vector<Uint32>& a, const std::vector<Uint32>& b) {
        int n = 0;
        for (size_t k = 0; k < a.size(); ++k) n += ((a[k] ^ b[k]) & 0xFFFFFFu) != 0;
        return n;
    };
    int kept = 0, checked = 0;
    for (int tap = 0; tap < 4; ++tap) {
        auto free = FreeTiles();
        ASSERT_FALSE(free.empty());
        ASSERT_TRUE(Tap(free[free.size() / 2]));
        for (int frame = 0; frame < 40; ++frame) {
            app.Step();
            // A frame not presented (the clock's bar creeping) leaves the older picture up.
            if (frame % 4 != 3 || !renderer->lastFrameChanged()) continue;
            std::vector<Uint32> shown = pixels();
            kept += renderer->layerUsed();
            renderer->DrawFrame();
            ++checked;
            ASSERT_EQ(different(shown, pixels()), 0) << "tap " << tap << ", frame " << frame;
        }
    }
    EXPECT_GT(kept, checked / 2) << "the kept picture was hardly ever used";
}
}  // namespace
}  // namespace BoardTest
