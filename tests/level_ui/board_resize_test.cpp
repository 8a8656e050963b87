// The board when the screen changes shape mid-level (a phone turned, a window resized): the tiles
// on the board and in the tray stay centred with the bars, the gift that drifted in stays beside
// the props instead of sliding over them, and a tile taken back lands on its slot.
#include <cstdlib>
#include <string>

#include "board_fixture.h"
#include "engine/rect_transform.h"
#include "engine/renderer.h"
#include "level_ui/coin_diamond.h"
#include "ui/screen_fit.h"

namespace BoardTest {
namespace {

using Engine::Rect;

// A 3:4 surface: the layout frame is 1440 wide, or 1080 (letterboxed) when the widest shape the
// screen fit allows is 9:16.
class BoardResizeTest : public BoardFixture, public ::testing::WithParamInterface<bool> {
protected:
    // With TT_SHOTS_DIR set, larger frames after the turns are written there for looking at.
    [[nodiscard]] Engine::RendererOptions RenderOptions() const override {
        Engine::RendererOptions o = BoardFixture::RenderOptions();
        const bool shots = std::getenv("TT_SHOTS_DIR") != nullptr;
        o.width = shots ? 900 : 300;
        o.height = shots ? 1200 : 400;
        return o;
    }
    void Reshape(bool wide) {
        auto* fit = CoreUI::ScreenFit::Ins();
        ASSERT_NE(fit, nullptr);
        fit->Wide = wide ? Engine::Vec2{3, 4} : Engine::Vec2{1080, 1920};
        fit->Resize();
        app.Step(2);
        ASSERT_FLOAT_EQ(Engine::Renderer::LayoutFrame().x, wide ? 1440.0f : 1080.0f);
    }
    // x relative to the middle of the frame.
    static float FromMiddle(float x) { return x - Engine::Renderer::LayoutFrame().x / 2; }
};

TEST_P(BoardResizeTest, EverythingOnTheBoardFollowsTheScreensShape) {
    const bool startWide = GetParam();
    Reshape(startWide);
    Client::Ins()->Config->game_rev_gift = 1;  // the gift comes soon
    OpenAndFlyIn(50);
    // One tile in the tray, one still on the board to take back later.
    BlockItem* stored = FreeTiles().front();
    ASSERT_TRUE(Tap(stored));
    app.Advance(BlockItem::FLY_TIME + 0.1f);
    ASSERT_TRUE(stored->blockData->IsFlyEnd);
    // The gift drifts in after its wait and comes to rest beside the props.
    app.Advance(3.0f);
    ASSERT_FALSE(board->IsGiftFlying);
    ASSERT_NEAR(board->gift->position().x, board->giftPOS->position().x, 0.5f);

    std::vector<float> tiles;
    for (BlockItem* t : board->listBlocks)
        tiles.push_back(FromMiddle(t->gameObject()->position().x));
    const float storedX = FromMiddle(stored->gameObject()->position().x);
    const float giftX = FromMiddle(board->gift->position().x);
    // A few turns of the phone, ending in the other shape.
    for (bool wide : {!startWide, startWide, !startWide}) Reshape(wide);

    EXPECT_NEAR(FromMiddle(MidX(WorldRect(board->trsTray.Get()))), 0, 0.5f);
    EXPECT_NEAR(FromMiddle(MidX(WorldRect(board->trsTopUI->Find("Card")))), 0, 0.5f);
    int moved = 0;
    for (size_t i = 0; i < tiles.size(); ++i)
        moved += std::fabs(FromMiddle(board->listBlocks[i]->gameObject()->position().x) -
                           tiles[i]) > 0.5f;
    EXPECT_EQ(moved, 0) << "tiles left their places on the board";
    EXPECT_NEAR(FromMiddle(stored->gameObject()->position().x), storedX, 0.5f);
    EXPECT_NEAR(FromMiddle(board->gift->position().x), giftX, 0.5f);
    EXPECT_NEAR(board->gift->position().x, board->giftPOS->position().x, 0.5f);

    if (const char* dir = std::getenv("TT_SHOTS_DIR")) {
        EXPECT_TRUE(Engine::Renderer::Ins()->WriteScreenshot(
            std::string(dir) + "/Resized_" + (startWide ? "FromWide" : "FromNarrow") + ".png"));
    }
    // A tap on the shuffle button is the shuffle's, not the gift's.
    Click(board->trsShuffling.Get());
    app.Step();
    EXPECT_EQ(UI::AddDiamondDialog::Ins(), nullptr) << "the gift took the shuffle's tap";

    // Taken back after the turn, the tile lands on its slot, not where the slot stood before.
    app.Advance(2.0f);  // the shuffle's fly-out and fly-in
    ASSERT_FALSE(level->listBlockItemCommand.empty());
    ASSERT_TRUE(level->Flow().Revoke(false));
    app.Advance(1.2f);
    EXPECT_EQ(stored->gameObject()->Parent(), stored->trsPreParent.Get());
    EXPECT_NEAR(stored->gameObject()->localPosition().x, 0, 0.5f);
    EXPECT_NEAR(stored->gameObject()->localPosition().y, 0, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, BoardResizeTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "FromWide" : "FromNarrow"; });

}  // namespace
}  // namespace BoardTest
