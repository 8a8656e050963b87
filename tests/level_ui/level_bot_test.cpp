#include "board_fixture.h"
#include "level_ui/level_dialogs.h"
#include "ui/audio_manager.h"

namespace BoardTest {
namespace {

using BotTest = BoardFixture;

// Picks the free tile whose kind already has the most tiles in the store.
BlockItem* Choose(const BoardFixture& t, const LevelModule& level) {
    std::map<int, int> inStore;
    for (const auto* d : level.listStoreBlockData) ++inStore[GameClient::ToInt(d->Type)];
    BlockItem* best = nullptr;
    int bestScore = -1;
    for (auto& [kind, tiles] : t.FreeByKindPublic()) {
        const int score = inStore[kind] * 10 + static_cast<int>(tiles.size());
        if (score > bestScore) {
            bestScore = score;
            best = tiles.front();
        }
    }
    return best;
}

TEST_F(BotTest, PlaysLevelOneToAWinThroughTaps) {
    // With the game's sound channels, so every tile, clear and win sound is played on the way.
    ASSERT_NE(AudioManager::Create(app.Scenes().Active()), nullptr);
    OpenAndFlyIn(1);
    int taps = 0;
    while (level->UnlockMaxLevel < 2 && taps < 200) {
        if (!level->isAllBlocksFlyEnd() || level->IsNeedWaitDestroy) {
            app.Step();
            if (!level->isAllBlocksFlyEnd()) continue;
        }
        BlockItem* pick = Choose(*this, *level);
        if (!pick) {
            app.Step();
            continue;
        }
        ASSERT_TRUE(Tap(pick)) << "a free tile cannot be reached by a tap";
        ++taps;
        app.Advance(0.2f);
        ASSERT_FALSE(level->IsShowProFailed) << "the bot filled the store";
    }
    app.Advance(1.0f);
    EXPECT_GE(level->UnlockMaxLevel, 2);
    EXPECT_GE(level->GetLevelInfo(1)->StarsCount, 1);
    // The win opened the result dialog over the board.
    EXPECT_NE(UI::ModMenu::Ins()->gameObject()->GetComponentInChildren<UI::GameWinDialog>(),
              nullptr);
}

}  // namespace
}  // namespace BoardTest
