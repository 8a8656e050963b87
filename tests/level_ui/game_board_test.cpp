/*
 * Drives a real board through taps and clicks and checks its prop buttons, their labels and the
 * piggy bank pill. A test opens a level, usually with its tiles flown in, acts through the
 * pointer, then steps the app so that flights, shakes and tips can progress before it looks at the
 * board and level state. Timing is part of each check, because a revoke acts only on landed tiles
 * and a refusal is ignored while its button still shakes. Levels are mostly taken from the
 * config's unlock levels, so the tests follow that setting.
 */
#include "board_fixture.h"
#include "engine/button.h"
#include "level_ui/gift_dialogs.h"
#include "ui/screen_registry.h"
#include "ui/ui_helpers.h"

namespace BoardTest {
namespace {

using GameClient::ItemType;
using BoardScreenTest = BoardFixture;

// The count a prop label should show: 5 gives "5", while zero or less gives "+".
std::string Expected(int amount) {
    return amount <= 0 ? "+" : std::to_string(amount);
}

TEST_F(BoardScreenTest, PropLabelsMarkOnlyTheUnlockLevelInfinite) {
    const auto& cfg = *Client::Ins()->Config;
    for (int lv : {2, 3, 4}) {
        SCOPED_TRACE(lv);
        if (!board)
            Open(lv);
        else {
            // Levels 3 and 4 reuse the board opened for level 2. The old attempt is cleared first,
            // and the level is loaded before the board's InitData runs.
            level->ResetLevel("NextLevel");
            board->ResetData();
            ASSERT_TRUE(level->InitLevel(lv));
            board->InitData();
        }
        EXPECT_EQ(board->goRevoke->activeSelf(), lv >= cfg.back_rune_unlock);
        EXPECT_EQ(board->goMagic->activeSelf(), lv >= cfg.seek_rune_unlock);
        // Only revoke is expected to show the infinity sign, and only on its own unlock level. One
        // level later its label is the plain count again.
        const std::string revoke =
            lv == cfg.back_rune_unlock ? "∞" : Expected(Amount(ItemType::PropRevoke));
        EXPECT_EQ(board->txtRevokeNum->text(), revoke);
        EXPECT_EQ(board->txtMagicNum->text(), Expected(Amount(ItemType::PropMagic)));
        EXPECT_EQ(board->txtShufflingNum->text(), Expected(Amount(ItemType::PropShuffling)));
    }
}

TEST_F(BoardScreenTest, ThePiggyBankPillOpensTheBank) {
    OpenAndFlyIn(2);
    Engine::GameObject* bank = board->gameObject()->Find("trsTopUI/Bank");
    ASSERT_NE(bank, nullptr);
    Click(bank);
    app.Step();
    ASSERT_NE(UI::PiggyBankDialog::Ins(), nullptr);
    EXPECT_EQ(Engine::Time::timeScale(), 0.0f) << "the bank stops game time while open";
}

TEST_F(BoardScreenTest, RevokeReturnsTheTileToWhereItStoodOnTheBoard) {
    const int lv = Client::Ins()->Config->back_rune_unlock;
    OpenAndFlyIn(lv);
    BlockItem* tile = FreeTiles().back();
    // Parent and position are noted before the tap, since they are what the returned tile is
    // compared with.
    Engine::GameObject* home = tile->trsPreParent.Get();
    const Vec3 before = tile->gameObject()->position();
    const int props = Amount(ItemType::PropRevoke);
    ASSERT_TRUE(Tap(tile));
    // The tile has to land first: a revoke pressed in mid-flight takes nothing back.
    app.Advance(BlockItem::FLY_TIME + 0.05f);
    ASSERT_TRUE(tile->blockData->IsFlyEnd);
    Click(board->trsRevoke.Get());
    app.Step();
    // The move leaves the undo list at the click, before the tile has had time to travel back.
    EXPECT_TRUE(level->listBlockItemCommand.empty());
    app.Advance(1.1f);
    const Vec3 after = tile->gameObject()->position();
    EXPECT_NEAR(after.x, before.x, 0.5f);
    EXPECT_NEAR(after.y, before.y, 0.5f);
    EXPECT_EQ(tile->gameObject()->Parent(), home);
    EXPECT_TRUE(tile->IsCanClick);
    EXPECT_FALSE(tile->blockData->IsFlyEnd);
    EXPECT_EQ(Amount(ItemType::PropRevoke), props) << "the unlock level consumed a revoke";
    EXPECT_EQ(level->listStoreBlockData.size(), 0u);
}

// The undo button waits for the tiles in flight: pressed mid-flight it takes nothing back and
// spends nothing, and the tile lands in the tray.
TEST_F(BoardScreenTest, RevokeDoesNothingWhileATileIsInFlight) {
    // One level past the unlock level the label shows a count instead of infinity, so an unchanged
    // amount here really shows that nothing was spent.
    OpenAndFlyIn(Client::Ins()->Config->back_rune_unlock + 1);
    BlockItem* tile = FreeTiles().back();
    const int props = Amount(ItemType::PropRevoke);
    ASSERT_TRUE(Tap(tile));
    app.Advance(BlockItem::FLY_TIME / 3);
    ASSERT_FALSE(tile->blockData->IsFlyEnd);
    Click(board->trsRevoke.Get());
    app.Step();
    EXPECT_EQ(level->listBlockItemCommand.size(), 1u);
    EXPECT_EQ(Amount(ItemType::PropRevoke), props);
    // With the third of the flight already passed this makes 4/3 of FLY_TIME, enough for the tile
    // to land.
    app.Advance(BlockItem::FLY_TIME);
    EXPECT_TRUE(tile->blockData->IsFlyEnd);
    EXPECT_EQ(level->listStoreBlockData.size(), 1u);
}

// One refused prop: name becomes the suffix of the test's name, and magic picks the button, tip
// text and setup.
struct RefusalCase {
    const char* name;
    bool magic;
};

class RefusalTest : public BoardFixture, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, OneShakeAndOneTipPerShake) {
    const auto& cfg = *Client::Ins()->Config;
    const bool magic = GetParam().magic;
    OpenAndFlyIn(magic ? cfg.seek_rune_unlock : cfg.back_rune_unlock);
    // Revoke needs no setup, because a freshly opened board has no move to take back.
    if (magic) {
        // One tile in the store and a single free cell: nothing can complete a triple.
        ASSERT_TRUE(Tap(FreeTiles().front()));
        app.Advance(BlockItem::FLY_TIME + 0.05f);
        level->maxStoreNum = 2;
    }
    const std::string text =
        LocalizedUtil::T(magic ? "UI_GAMEBOARD_BTNMAGIC" : "UI_GAMEBOARD_BTNREVOKE");
    Engine::GameObject* button = magic ? board->trsMagic.Get() : board->trsRevoke.Get();
    const Vec3 rest = button->localPosition();
    const int storeBefore = static_cast<int>(level->listStoreBlockData.size());
    Click(button);
    app.Step();
    auto* tip = CoreUI::CommonTip::Ins();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->gameObject()->activeSelf());
    EXPECT_EQ(tip->text->text(), text);
    // The handle stands for one showing of the tip, so comparing it later tells a restarted tip
    // from one still running.
    const Engine::Sequence first = tip->sequence();
    Click(button);
    app.Step(3);
    // The second refusal during the shake neither restarts the tip nor shows another.
    EXPECT_TRUE(tip->sequence() == first);
    EXPECT_TRUE(first.IsActive());
    EXPECT_TRUE((magic ? board->twMagic : board->twRevoke).IsActive());
    EXPECT_EQ(static_cast<int>(level->listStoreBlockData.size()), storeBefore);
    // Long enough for the shake to end; the button must then be exactly where it rested, with no
    // drift left over.
    app.Advance(1.05f);
    EXPECT_FALSE((magic ? board->twMagic : board->twRevoke).IsActive());
    EXPECT_EQ(button->localPosition(), rest);
    Click(button);
    app.Step();
    EXPECT_FALSE(tip->sequence() == first) << "a refusal after the shake shows the tip again";
    EXPECT_TRUE(tip->sequence().IsActive());
}

INSTANTIATE_TEST_SUITE_P(Props, RefusalTest,
                         ::testing::Values(RefusalCase{"Revoke", false},
                                           RefusalCase{"Magic", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// One level below the unlock level, the click must shake the button without even creating a tip.
TEST_F(BoardScreenTest, ALockedPropOnlyShakes) {
    OpenAndFlyIn(Client::Ins()->Config->back_rune_unlock - 1);
    Click(board->trsRevoke.Get());
    app.Step();
    EXPECT_TRUE(board->twRevoke.IsActive());
    EXPECT_EQ(CoreUI::CommonTip::Ins(), nullptr) << "a locked prop showed a tip";
}

}  // namespace
}  // namespace BoardTest
