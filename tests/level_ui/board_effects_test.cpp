/*
 * Drives the opened board frame by frame and checks its timed effects: the floors' fly-in, a star
 * mark going dark, the guide pointer and the flying coins. Each test opens a level through the
 * fixture, triggers one effect, then advances the app's time to just before and just after the
 * moment it should change. Effect objects are counted by name under their parent node, so a test
 * sees both their creation and their removal.
 */
#include <cmath>

#include "board_fixture.h"
#include "engine/tween.h"

namespace BoardTest {
namespace {

using EffectsTest = BoardFixture;

// A child already marked for destruction is left out, since it can still be listed under its
// parent.
int CountChildren(const Engine::GameObject* parent, const std::string& name) {
    int n = 0;
    for (auto& c : parent->Children()) n += c->name() == name && !c->IsDestroying();
    return n;
}

TEST_F(EffectsTest, ASixFloorLevelFliesInFromTheFourSidesAndThenStartsTheClock) {
    int six = 0;
    // Both counts must be six: FloorCount skips empty floors while Blocks.size() includes them, so
    // together they rule out a level with an empty floor in between.
    for (GameClient::LevelData* d : level->GetLevelDatas())
        if (d->IsValid && FloorCount(*d) == 6 && static_cast<int>(d->Blocks.size()) == 6) {
            six = d->Level;
            break;
        }
    ASSERT_GT(six, 0) << "no shipped level has six floors";
    Open(six);
    const float start = Engine::Time::time();
    // Floors 0 and 4 from above, 1 and 5 from the right, 2 from below, 3 from the left.
    const Vec3 expected[6] = {{0, 2 * 1920.f, 0},  {2 * 1080.f, 0, 0}, {0, -2 * 1920.f, 0},
                              {-2 * 1080.f, 0, 0}, {0, 2 * 1920.f, 0}, {2 * 1080.f, 0, 0}};
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(board->trsFloor[size_t(i)]->localPosition(), expected[i]) << i;
    EXPECT_FALSE(level->IsLevelStart());
    const float total = 6 * GameBoard::FLOOR_FLYTIME + 0.1f;
    // Stops two frames short of the end, where the clock must still be unstarted and full; the
    // loop below then allows up to four frames for the start.
    app.Advance(total - 2.0f / 60);
    EXPECT_FALSE(level->IsLevelStart());
    EXPECT_EQ(level->LeftOverTime, LevelModule::LEVEL_TIME);
    for (int i = 0; i < 4 && !level->IsLevelStart(); ++i) app.Step();
    ASSERT_TRUE(level->IsLevelStart());
    EXPECT_NEAR(board->flyInEndTime - start, total, 1.5f / 60);
    EXPECT_FALSE(board->goMask->activeSelf());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(board->trsFloor[size_t(i)]->localPosition(), Vec3::Zero());
    app.Advance(0.5f);
    EXPECT_LT(level->LeftOverTime, LevelModule::LEVEL_TIME);
}

TEST_F(EffectsTest, AStarMarkGoesDarkOnceWhenTheTimeFallsPastItsThreshold) {
    OpenAndFlyIn(1);
    level->clock.Stop();  // the test drives the clock
    Engine::GameObject* star = board->goStars[2].Get();
    // The petals are counted under the star's parent, which stays reachable once the star itself
    // is inactive.
    Engine::GameObject* slot = star->Parent();
    // 81 and 79 lie on either side of the third star's threshold, so the single step after each
    // shows one state.
    level->LeftOverTime = 81.0f;
    app.Step();
    EXPECT_TRUE(star->activeSelf());
    EXPECT_EQ(CountChildren(slot, "Eff_Flower"), 0);
    level->LeftOverTime = 79.0f;
    app.Step();
    EXPECT_FALSE(star->activeSelf());
    const int petals = CountChildren(slot, "Eff_Flower");
    EXPECT_GE(petals, 3);
    EXPECT_LE(petals, 5);
    app.Step(10);
    EXPECT_EQ(CountChildren(slot, "Eff_Flower"), petals) << "the mark went dark twice";
    EXPECT_TRUE(board->goStars[1]->activeSelf());
    app.Advance(5.1f);
    EXPECT_EQ(CountChildren(slot, "Eff_Flower"), 0);
}

TEST_F(EffectsTest, ThePointerStartedForMagicKillsTheRevokePointer) {
    OpenAndFlyIn(1);
    board->PlayPronGuide(1);
    app.Step();
    EXPECT_TRUE(board->finger->activeSelf());
    EXPECT_EQ(board->finger->position(), board->fingerRowPos1->position());
    // Keeps a handle to the first sequence, because the next call replaces board->seq.
    Engine::Sequence revoke = board->seq;
    board->PlayPronGuide(2);
    app.Step();
    EXPECT_FALSE(revoke.IsActive());
    EXPECT_TRUE(board->seq.IsActive());
    EXPECT_EQ(board->fingerRowPos.Get(), board->fingerRowPos2.Get());
    EXPECT_EQ(board->finger->position(), board->fingerRowPos2->position());
    EXPECT_TRUE(board->finger->activeSelf());
    board->seq.Pause();
    EXPECT_FALSE(board->finger->activeSelf());
    board->PlayPronGuide(7);  // not a pointer type: nothing changes
    EXPECT_EQ(board->fingerRowPos.Get(), board->fingerRowPos2.Get());
}

TEST_F(EffectsTest, CoinsOfTheEffectLandOnTheCounterAfterOneSecond) {
    OpenAndFlyIn(1);
    board->GetCurrencyEff({0, -60, 0}, GameClient::CurrencyType::Coin);
    Engine::GameObject* layer = board->trsEffects.Get();
    const int coins = CountChildren(layer, "Eff_Coin");
    EXPECT_GE(coins, 3);
    EXPECT_LE(coins, 9);
    const Vec3 target = board->BankMoney->gameObject()->position();
    // 0.9 s and then 0.15 s more bracket the one-second flight: every coin is still there at 0.9,
    // none at 1.05.
    app.Advance(0.9f);
    EXPECT_EQ(CountChildren(layer, "Eff_Coin"), coins);
    // The largest distance is enough, as one child still away from the counter proves that not all
    // have landed.
    float farthest = 0;
    for (auto& c : layer->Children())
        farthest = std::max(farthest, (c->position() - target).Length());
    EXPECT_GT(farthest, 0.5f) << "coins arrived before their second was up";
    app.Advance(0.15f);
    EXPECT_EQ(CountChildren(layer, "Eff_Coin"), 0);
}

}  // namespace
}  // namespace BoardTest
