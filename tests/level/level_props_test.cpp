// Revoke, magic, shuffle and the continue after a loss, through the headless tile views.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/random.h"
#include "level/level_driver.h"
#include "support/game_fixture.h"

namespace {

using namespace GameTest;

// Tests share the fixture's `level` and the current `driver`. In a dealt level, `listBlockData`
// indices 0-23 are floor 1 (rows 1-3, eight columns) and 24-29 are floor 2 (row 6), so a test can
// name tiles by index. Deal comes first because it creates the driver that TapFirst uses, and
// tests that deal again on the fixture's level reset it in between.
class LevelProps : public GameFixture {
protected:
    // Level n (1 … 9) is one floor of 24 tiles under a second floor of 6: every level alike,
    // so the unlock levels 3, 5 and 8 can be compared with their neighbours.
    void SetUp() override {
        GameFixture::SetUp();
        std::vector<LevelRow> rows;
        for (int l = 1; l <= 9; ++l) rows.push_back({l, 30, "1,2", 5});
        Start(Tables({{1, 1, Rect(1, 1, 3, 8)}, {2, 2, Rect(6, 1, 6, 6)}}, rows));
    }
    void Deal(int lv, const std::vector<int>& kinds = {}) {
        // The kinds are overwritten after the deal, so the number of tiles of a kind need not stay
        // a multiple of three. Only the listed tiles have a known kind; the rest keep whatever was
        // dealt.
        level.InitLevel(lv);
        // Chosen kinds for the first tiles of floor 1 (all uncovered: floor 2 lies elsewhere).
        for (size_t i = 0; i < kinds.size(); ++i)
            level.listBlockData[i]->Type = BlockTypeT(kinds[i]);
        driver = std::make_unique<LevelDriver>(level);
        driver->Begin();
    }
    void TapFirst(int n) {
        // A failed ASSERT here leaves only this helper, not the calling test, so later
        // expectations still run. The single Tick after the loop is enough for the default driver
        // to land every tapped tile.
        for (int i = 0; i < n; ++i) ASSERT_TRUE(driver->Tap(level.listBlockData[i]));
        driver->Tick();
    }
    int Amount(ItemType t) const { return items.FindItemByType(t)->NowAmount(); }
    std::vector<int> StoreKinds() const {
        std::vector<int> out;
        for (const BlockData* b : level.listStoreBlockData) out.push_back(ToInt(b->Type));
        return out;
    }
    // Searches the floor's list by pointer, so a tile of the same kind elsewhere on that floor
    // does not count. Tapped tiles leave this list and a revoke puts them back.
    bool OnBoard(const BlockData* b) const {
        const auto* list = level.FloorList(b->Floor);
        return std::find(list->begin(), list->end(), b) != list->end();
    }
    std::unique_ptr<LevelDriver> driver;
};

TEST_F(LevelProps, RevokeTakesBackTheNewestTapFirst) {
    Deal(2, {1, 2});
    TapFirst(2);
    BlockData* a = level.listBlockData[0];
    BlockData* b = level.listBlockData[1];
    // Called on the module directly, not through the driver: the tile is back in its floor list
    // and out of the store at once, with no Tick for a flight home.
    auto cmd = level.Prop_Revoke(true);
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->Item->data(), b);
    EXPECT_TRUE(OnBoard(b));
    EXPECT_EQ(level.listStoreBlockData, std::vector<BlockData*>{a});
    cmd = level.Prop_Revoke(true);
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->Item->data(), a);
    // Both moves are used up, so the third call returns null.
    EXPECT_FALSE(level.Prop_Revoke(true));
}

TEST_F(LevelProps, RevokeIsFreeOnlyOnItsUnlockLevel) {
    struct Case {
        int level;
        int used;
    };
    // Level 3 is the unlock level; its neighbours 2 and 4 show that the free use neither starts
    // early nor carries on.
    for (const Case& c : {Case{3, 0}, Case{2, 1}, Case{4, 1}}) {
        Deal(c.level, {1});
        TapFirst(1);
        const int before = Amount(ItemType::PropRevoke);
        ASSERT_TRUE(driver->Revoke(true));
        EXPECT_EQ(before - Amount(ItemType::PropRevoke), c.used) << "level " << c.level;
        // The tile must finish its flight home before its tappable state is checked.
        driver->Settle();
        EXPECT_TRUE(driver->IsCanClick(level.listBlockData[0]));
        level.ResetLevel("MainBoard");
    }
}

TEST_F(LevelProps, ClearedTriplesCannotBeRevoked) {
    Deal(2, {1, 1, 1});
    const int before = Amount(ItemType::PropRevoke);
    // Three tiles of kind 1 land and clear within the one Tick, and their undo commands go with
    // them. The refused revoke then costs nothing.
    TapFirst(3);
    EXPECT_TRUE(level.listStoreBlockData.empty());
    EXPECT_TRUE(level.listBlockItemCommand.empty());
    EXPECT_FALSE(level.Prop_Revoke(true));
    EXPECT_EQ(Amount(ItemType::PropRevoke), before);
}

TEST_F(LevelProps, AClearingTileBlocksRevokeUntilItIsGone) {
    level.InitLevel(2);
    for (int i = 0; i < 3; ++i) level.listBlockData[i]->Type = BlockTypeT(1);
    // Built by hand instead of by Deal, because the clearing views have to outlast the first Tick.
    // Until they are gone the three commands stay listed, yet a revoke is refused.
    LevelDriver slow(level, LevelDriver::Options{1.0f, 2.0f, 8, true});
    slow.Begin();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(slow.Tap(level.listBlockData[i]));
    slow.Tick();  // landed and cleared, views still shrinking
    EXPECT_EQ(level.listBlockItemCommand.size(), 3u);
    EXPECT_FALSE(level.Prop_Revoke(false));
    slow.Tick(2);
    EXPECT_TRUE(level.listBlockItemCommand.empty());
}

TEST_F(LevelProps, MagicPicksTheKindToComplete) {
    struct Case {
        std::vector<int> store;  // kinds tapped in, in order
        int maxStore;
        int kind;  // expected kind of the result, 0 = null
        size_t count;
    };
    // A kind with two in the store needs one more tile, a single needs two, and the missing tiles
    // must fit the free cells. With 1, 2, 3 in four cells one cell is free but two tiles are
    // needed, so the result is null. With 1, 2, 3, 4, 4, 5 in seven cells the single 5 does not
    // fit, so the pair of 4s is completed. Among equals the later kind wins, as in 1, 2 giving 2.
    const Case cases[] = {
        {{1, 1}, 8, 1, 1},
        {{1, 2}, 8, 2, 2},
        {{1, 1, 2, 2, 3, 3}, 7, 3, 1},
        {{1, 2, 3}, 4, 0, 0},
        {{1, 2, 3, 4, 4, 5}, 7, 4, 1},
    };
    for (const Case& c : cases) {
        Deal(2, c.store);
        level.maxStoreNum = c.maxStore;
        TapFirst(static_cast<int>(c.store.size()));
        const int before = Amount(ItemType::PropMagic);
        auto list = level.Prop_Magic();
        if (c.kind == 0) {
            EXPECT_FALSE(list);
            EXPECT_EQ(Amount(ItemType::PropMagic), before);  // nothing to complete: not consumed
            EXPECT_TRUE(level.IsCanUseMagic);
        } else {
            ASSERT_TRUE(list);
            EXPECT_EQ(list->size(), c.count);
            for (const BlockData* b : *list) {
                EXPECT_EQ(ToInt(b->Type), c.kind);
                // The result holds only the tiles still to be fetched, none already in the store.
                EXPECT_LT(level.GetStoreBlockIndex(b), 0);
            }
            EXPECT_EQ(Amount(ItemType::PropMagic), before - 1);
            EXPECT_FALSE(level.IsCanUseMagic);
        }
        level.ResetLevel("MainBoard");
    }
}

TEST_F(LevelProps, MagicOnAnEmptyStoreStartsOnTheHighestFloor) {
    for (uint64_t seed : {1u, 2u, 3u, 4u}) {
        Engine::Random::Seed(seed);
        Deal(2);
        auto list = level.Prop_Magic();
        ASSERT_TRUE(list);
        ASSERT_EQ(list->size(), 3u);
        EXPECT_EQ((*list)[0]->Floor, 2);
        for (const BlockData* b : *list) EXPECT_EQ(b->Type, (*list)[0]->Type);
        // The driver taps them in and the triple clears.
        level.IsCanUseMagic = true;
        level.ResetLevel("MainBoard");
        // The same seed repeats the deal, so the driver plays the board whose search result was
        // just checked.
        Engine::Random::Seed(seed);
        Deal(2);
        ASSERT_TRUE(driver->Magic());
        driver->Tick();
        EXPECT_TRUE(level.listStoreBlockData.empty());
        // 30 tiles less the cleared triple.
        EXPECT_EQ(level.BlocksNum(), 27);
        level.ResetLevel("MainBoard");
    }
}

TEST_F(LevelProps, MagicIsFreeOnItsUnlockLevelAndConsumedWhenTheSearchFails) {
    Deal(5, {1, 2});
    TapFirst(2);
    const int before = Amount(ItemType::PropMagic);
    ASSERT_TRUE(level.Prop_Magic());
    EXPECT_EQ(Amount(ItemType::PropMagic), before);
    level.ResetLevel("MainBoard");

    // Kind 9 is not on the board: the search fails after the prop is spent.
    Deal(6, {9});
    TapFirst(1);
    EXPECT_FALSE(level.Prop_Magic());
    // Level 5 was free, so `before` still holds. Unlike the refusal for lack of room, this failed
    // search costs one prop.
    EXPECT_EQ(Amount(ItemType::PropMagic), before - 1);
}

TEST_F(LevelProps, MagicRefusesTilesOnTheirWayBack) {
    Deal(2);
    // Kind 2 stands only on tiles 1, 2 and 3 of floor 1; everything else is kind 3.
    for (BlockData* b : level.listBlockData) b->Type = BlockTypeT(3);
    level.listBlockData[0]->Type = BlockTypeT(1);
    for (int i = 1; i <= 3; ++i) level.listBlockData[i]->Type = BlockTypeT(2);
    TapFirst(2);
    ASSERT_TRUE(driver->Revoke(false));  // tile 1 flies home, still "arrived"
    ASSERT_TRUE(driver->Tap(level.listBlockData[2]));
    // Store 1, 2: magic wants tiles 3 and 1, and tile 1 is not home yet.
    const size_t stored = level.listStoreBlockData.size();
    // The refusal must come before any tile is tapped: the store keeps its size and the flag stays
    // up, so the retry after the Tick can work.
    EXPECT_FALSE(driver->Magic());
    EXPECT_TRUE(level.IsCanUseMagic);
    EXPECT_EQ(level.listStoreBlockData.size(), stored);
    driver->Tick();
    EXPECT_TRUE(driver->Magic());  // home again: the same search now goes ahead
    driver->Tick();
    // Tiles 1, 2 and 3 cleared as a triple of kind 2, leaving only tile 0.
    EXPECT_EQ(StoreKinds(), std::vector<int>{1});
}

TEST_F(LevelProps, ShuffleKeepsTheKindsOnTheBoardAndTheStore) {
    Deal(9, {1, 2, 3});
    TapFirst(3);
    // Counts kinds through the floor lists, so stored tiles are left out; they are compared
    // separately, in order.
    auto census = [&] {
        std::map<int, int> k;
        for (const auto& f : level.dicFloorsBlock)
            for (const BlockData* b : f.blocks) ++k[ToInt(b->Type)];
        return k;
    };
    const auto before = census();
    const auto store = StoreKinds();
    std::vector<int> order;
    for (const BlockData* b : level.listBlockData) order.push_back(ToInt(b->Type));
    const int shuffles = Amount(ItemType::PropShuffling);
    bool changed = false;
    for (int i = 0; i < 5; ++i) {
        level.Prop_Shuffling();
        std::vector<int> now;
        for (const BlockData* b : level.listBlockData) now.push_back(ToInt(b->Type));
        // Compared with the order before the first shuffle. One difference in five is enough,
        // since a single random shuffle may happen to give the same kinds back.
        changed = changed || now != order;
        EXPECT_EQ(census(), before);
        EXPECT_EQ(StoreKinds(), store);
    }
    EXPECT_TRUE(changed);
    EXPECT_EQ(Amount(ItemType::PropShuffling), shuffles - 5);
    level.ResetLevel("MainBoard");
    Deal(8);
    level.Prop_Shuffling();
    EXPECT_EQ(Amount(ItemType::PropShuffling), shuffles - 5);  // free on its unlock level
}

TEST_F(LevelProps, ContinueTakesBackAtMostThreeMoves) {
    struct Case {
        int taps;
        int back;
    };
    // Two taps leave fewer than three moves to take back; five taps leave 5 - 3 = 2 tiles stored.
    // The kinds all differ, so nothing clears in between.
    for (const Case& c : {Case{2, 2}, Case{5, 3}}) {
        Deal(2, {1, 2, 3, 4, 5});
        TapFirst(c.taps);
        const int before = Amount(ItemType::PropRevoke);
        EXPECT_EQ(driver->Continue(), c.back);
        EXPECT_EQ(level.listStoreBlockData.size(), static_cast<size_t>(c.taps - c.back));
        // The moves come back without spending revoke props.
        EXPECT_EQ(Amount(ItemType::PropRevoke), before);
        level.ResetLevel("MainBoard");
    }
}

TEST_F(LevelProps, LosingThenContinuingPlaysOn) {
    // Eight different kinds fill the 8-cell store: the last landing loses.
    std::vector<LevelRow> rows = {{1, 24, "1", 8}};
    LevelModule m;
    JsonLiteDB tables;
    tables.Load(Tables({{1, 1, Rect(1, 1, 3, 8)}}, rows));
    m.LoadTables(tables);
    m.InitLevel(1);
    for (int i = 0; i < 8; ++i) m.listBlockData[i]->Type = BlockTypeT(i + 1);
    LevelDriver d(m);
    d.Begin();
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(d.Tap(m.listBlockData[i]));
    // Tiles still in flight already take up store cells, so the ninth tap is refused before the
    // loss itself is decided on landing.
    EXPECT_FALSE(d.Tap(m.listBlockData[8]));  // the store is full
    d.Tick();
    EXPECT_EQ(d.outcome(), LevelDriver::Outcome::Lost);
    EXPECT_TRUE(m.IsShowProFailed);
    EXPECT_EQ(d.Continue(), 3);
    EXPECT_EQ(d.outcome(), LevelDriver::Outcome::Playing);
    // 8 - 3 = 5 tiles stay stored, which leaves room to play on.
    EXPECT_EQ(m.listStoreBlockData.size(), 5u);
}

}  // namespace
