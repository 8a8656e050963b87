// Draws the board in a few states. Every tile must be drawn; with TT_SHOTS_DIR set the frames
// are also written as PNGs for looking at.
#include <cstdlib>

#include "board_fixture.h"
#include "engine/graphic.h"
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
