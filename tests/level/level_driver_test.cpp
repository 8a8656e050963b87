// The headless tile views on the game's virtual time, and the bot on the shipped levels.
#include <gtest/gtest.h>

#include "engine/random.h"
#include "engine/resources.h"
#include "level/level_bot.h"
#include "level/level_driver.h"
#include "support/game_fixture.h"

namespace {

using namespace GameTest;

class LevelDriverTest : public GameFixture {};

TEST_F(LevelDriverTest, FlightsLandAfterHalfASecondOfGameTime) {
    Start(Tables({{1, 1, Rect(1, 1, 1, 6)}}, {{1, 6, "1", 2}}));
    level.InitLevel(1);
    auto* object = app.Scenes().Active().CreateObject("Driver");
    auto* comp = object->AddComponent<LevelDriverComponent>(level);
    comp->driver.Begin();
    level.clock.Start();
    BlockData* a = level.listBlockData[0];
    BlockData* b = level.listBlockData[1];
    ASSERT_TRUE(comp->driver.Tap(a));
    app.Step(15);  // 0.25 s
    ASSERT_TRUE(comp->driver.Tap(b));
    EXPECT_EQ(comp->driver.Flying(), 2);
    app.Step(16);  // a has flown 0.5 s
    EXPECT_TRUE(a->IsFlyEnd);
    EXPECT_FALSE(b->IsFlyEnd);
    app.Step(15);
    EXPECT_TRUE(b->IsFlyEnd);
    EXPECT_LT(level.LeftOverTime, 100.0f);  // the clock ran meanwhile
    EXPECT_GT(level.LeftOverTime, 99.0f);
    Engine::GameObject::Destroy(object);  // before the module it drives goes away
    app.Step(1);
}

TEST_F(LevelDriverTest, BotClearsTheFirstLevelsAndStrugglesWithManyKinds) {
    const auto text = Engine::Resources::LoadText("Data");
    ASSERT_TRUE(text);
    LevelModule shipped;
    JsonLiteDB tables;
    tables.Load(*text);
    shipped.LoadTables(tables);
    LevelBot bot(shipped);
    Engine::Random::Seed(3);
    for (int lv : {1, 2}) EXPECT_GE(bot.Play(lv, 200), 198) << "level " << lv;

    // One floor of 27 tiles under 9: with 12 kinds the tray overflows far more often than with 3.
    LevelModule hard;
    JsonLiteDB t2;
    t2.Load(Tables({{1, 1, Rect(1, 1, 3, 9)}, {2, 2, Rect(1, 1, 3, 3)}},
                   {{1, 36, "1,2", 3}, {2, 36, "1,2", 12}}));
    hard.LoadTables(t2);
    LevelBot bot2(hard);
    const int easy = bot2.Play(1, 300);
    const int tough = bot2.Play(2, 300);
    EXPECT_EQ(easy, 300);  // three kinds can never fill eight cells
    EXPECT_LT(tough, easy);
}

}  // namespace
