// Dealing, the store, clearing, win and loss, the clock and stars, unlocking and saving.
#include <gtest/gtest.h>

#include <map>

#include "engine/random.h"
#include "level/level_driver.h"
#include "support/game_fixture.h"

namespace {

using namespace GameTest;

// Plays LevelModule on small hand-made tables and checks the rules of an attempt by exact numbers.
// Most tests skip the views: they put a tile in the store with SetStoreBlock, set IsFlyEnd by hand
// in place of a flight, then call DestroyThreeBlocks, which clears triples and reports a win or a
// loss through its callbacks. That order matters, because a tile counts towards a triple only once
// its IsFlyEnd is set. Store() wraps the first two steps and shares the index `next` between
// calls. The later tests cover progress, resets and the saved form.
class LevelRules : public GameFixture {
protected:
    // Three one-floor levels of 24 tiles and a last one, kinds as given.
    void StartLevels(int kinds = 8) {
        // All four levels share floor row 1, whose 3 x 8 rectangle gives the 24 positions that
        // TotalNum has to equal.
        Start(Tables(
            {{1, 1, Rect(1, 1, 3, 8)}},
            {{1, 24, "1", kinds}, {2, 24, "1", kinds}, {3, 24, "1", kinds}, {4, 24, "1", kinds}}));
    }
    // Gives the first tiles of the current attempt these kinds and puts them in the store.
    std::vector<BlockData*> Store(const std::vector<int>& kinds, bool landed = true) {
        std::vector<BlockData*> out;
        // An empty store means a new round, so counting starts again at index 20. While the store
        // holds tiles a second call goes on downwards and takes no tile twice. Index 0 stays out
        // of reach of these short lists, so tests can tap it as a fresh tile.
        if (level.listStoreBlockData.empty()) next = 20;
        for (size_t i = 0; i < kinds.size(); ++i) {
            BlockData* b = level.listBlockData[next--];
            // The dealt kind is overwritten before the tile is stored, because SetStoreBlock picks
            // the cell by kind.
            b->Type = BlockTypeT(kinds[i]);
            level.SetStoreBlock(b);
            b->IsFlyEnd = landed;
            // The result keeps the order of `kinds`, not the store's order, which may differ when
            // a tile is inserted into an earlier group.
            out.push_back(b);
        }
        return out;
    }
    int next = 20;  // Store() takes tiles from here down
    std::vector<int> StoreKinds() const {
        std::vector<int> out;
        for (const BlockData* b : level.listStoreBlockData) out.push_back(ToInt(b->Type));
        return out;
    }
};

// Kinds are dealt in whole triples, handed round in turn from kind 1. The totals are therefore
// fixed and only the positions vary with the seed.
TEST_F(LevelRules, DealsEveryKindInThrees) {
    struct Case {
        int positions, total, kinds;
        std::map<int, int> counts;
    };
    // With 9 tiles and 5 kinds there are just three triples, so kinds 4 and 5 do not appear. With
    // 30 tiles and 4 kinds there are ten triples: two for each kind and the two left over go to
    // kinds 1 and 2, giving 9, 9, 6, 6.
    const Case cases[] = {
        {6, 6, 1, {{1, 6}}},
        {9, 9, 5, {{1, 3}, {2, 3}, {3, 3}}},
        {12, 12, 2, {{1, 6}, {2, 6}}},
        {30, 30, 4, {{1, 9}, {2, 9}, {3, 6}, {4, 6}}},
    };
    for (const Case& c : cases) {
        LevelModule fresh;
        JsonLiteDB tables;
        tables.Load(Tables({{1, 1, Cells(c.positions)}}, {{1, c.total, "1", c.kinds}}));
        fresh.LoadTables(tables);
        for (uint64_t seed : {1u, 2u, 3u}) {
            Engine::Random::Seed(seed);
            ASSERT_TRUE(fresh.InitLevel(1));
            std::map<int, int> counts;
            for (const BlockData* b : fresh.listBlockData) ++counts[ToInt(b->Type)];
            // Comparing whole maps also fails on a kind that should not be there, such as a tile
            // left at NONE.
            EXPECT_EQ(counts, c.counts) << c.positions << " positions, " << c.kinds << " kinds";
            EXPECT_EQ(fresh.BlocksNum(), c.positions);
            fresh.ResetLevel("MainBoard");
        }
    }
}

TEST_F(LevelRules, DealingIsRandomOverPositions) {
    StartLevels(8);
    std::set<int> firstKinds;
    for (int i = 0; i < 20; ++i) {
        level.InitLevel(1);
        firstKinds.insert(ToInt(level.listBlockData[0]->Type));
        level.ResetLevel("MainBoard");
    }
    // In a uniform deal tile 0 is equally likely to be each of the 8 kinds. Seeing two kinds or
    // fewer in 20 deals then has odds of about 28 x (1/4)^20, so this does not fail by chance.
    EXPECT_GT(firstKinds.size(), 2u);
}

TEST_F(LevelRules, StoreInsertsAfterItsKindsGroup) {
    struct Case {
        std::vector<int> before;
        int tapped;
        int index;
        std::vector<int> after;
    };
    // A tile goes right behind the last one of its kind: 2 into 1, 1, 2, 3 lands at index 3 and
    // pushes the 3 along. A kind the store does not hold goes to the end, which is index 0 when
    // the store is empty.
    const Case cases[] = {
        {{1, 2}, 1, 1, {1, 1, 2}},
        {{1, 1, 2, 3}, 2, 3, {1, 1, 2, 2, 3}},
        {{1, 1, 2, 2, 3}, 3, 5, {1, 1, 2, 2, 3, 3}},
        {{1, 2}, 4, 2, {1, 2, 4}},
        {{}, 5, 0, {5}},
    };
    StartLevels();
    for (const Case& c : cases) {
        level.InitLevel(1);
        level.maxStoreNum = 8;
        Store(c.before);
        BlockData* t = level.listBlockData[0];
        t->Type = BlockTypeT(c.tapped);
        EXPECT_EQ(level.SetStoreBlock(t), c.index);
        EXPECT_EQ(StoreKinds(), c.after);
        // The board count drops at the tap, not at the landing: IsFlyEnd of the tapped tile is
        // never set here.
        EXPECT_EQ(level.BlocksNum(), 24 - static_cast<int>(c.after.size()));
        level.ResetLevel("MainBoard");
    }
}

TEST_F(LevelRules, FullStoreRefusesATap) {
    StartLevels();
    level.InitLevel(1);
    level.maxStoreNum = 7;
    Store({1, 2, 3, 4, 5, 6, 7});
    BlockData* t = level.listBlockData[0];
    EXPECT_EQ(level.SetStoreBlock(t), -1);
    EXPECT_EQ(level.listStoreBlockData.size(), 7u);
    // The refused tile stays on the board: 24 less the 7 stored leaves 17.
    EXPECT_EQ(level.BlocksNum(), 17);
}

TEST_F(LevelRules, LossOnlyWhenTheLastFlightLandsWithoutATriple) {
    StartLevels();
    level.InitLevel(1);
    // Eight cells and eight different kinds: the store is full with the last tap, yet no triple
    // can save it.
    level.maxStoreNum = 8;
    int losses = 0;
    auto lose = [&] { ++losses; };
    // Six landed, two still flying: the first landing decides nothing.
    Store({1, 2, 3, 4, 5, 6});
    auto flying = Store({7, 8}, false);
    flying[0]->IsFlyEnd = true;
    level.DestroyThreeBlocks(flying[0], lose, {});
    EXPECT_EQ(losses, 0);
    flying[1]->IsFlyEnd = true;
    level.DestroyThreeBlocks(flying[1], lose, {});
    EXPECT_EQ(losses, 1);

    // A full store whose last arrival completes a triple goes on.
    level.ResetLevel("RePlayLevel");
    level.InitLevel(1);
    level.maxStoreNum = 8;
    losses = 0;
    // Seven tiles and one more of kind 1 fill all eight cells. The triple is looked for before the
    // loss is decided, so three cells come free and five tiles remain.
    Store({1, 1, 2, 3, 4, 5, 6});
    auto last = Store({1}, false);
    last[0]->IsFlyEnd = true;
    auto cleared = level.DestroyThreeBlocks(last[0], lose, {});
    EXPECT_EQ(cleared.size(), 3u);
    EXPECT_EQ(losses, 0);
    EXPECT_EQ(StoreKinds(), (std::vector<int>{2, 3, 4, 5, 6}));
    EXPECT_TRUE(level.IsNeedWaitDestroy);
}

TEST_F(LevelRules, TriplesCountOnlyArrivedTiles) {
    StartLevels();
    level.InitLevel(1);
    auto landed = Store({1, 1});
    auto flying = Store({1}, false);
    // The returned list holds the arrived tiles of the kind even when they are too few to clear. A
    // size of 2 therefore means that nothing was removed, and the store still has all three.
    EXPECT_EQ(level.DestroyThreeBlocks(landed[1], {}, {}).size(), 2u);
    EXPECT_FALSE(level.IsNeedWaitDestroy);
    EXPECT_EQ(level.listStoreBlockData.size(), 3u);
    EXPECT_FALSE(level.isAllBlocksFlyEnd());
    flying[0]->IsFlyEnd = true;
    EXPECT_EQ(level.DestroyThreeBlocks(flying[0], {}, {}).size(), 3u);
    EXPECT_TRUE(level.listStoreBlockData.empty());
}

TEST_F(LevelRules, WinWhenTheBoardIsEmptyAfterTheLastLanding) {
    Start(Tables({{1, 1, Rect(1, 1, 1, 6)}}, {{1, 6, "1", 2}, {2, 6, "1", 2}}));
    level.InitLevel(1);
    LevelDriver driver(level);
    driver.Begin();
    // Tap every tile at once; the win comes with the last landing only.
    for (BlockData* b : std::vector<BlockData*>(level.listBlockData)) ASSERT_TRUE(driver.Tap(b));
    EXPECT_EQ(driver.Flying(), 6);
    // The board is already empty here, but tiles in flight hold the win back.
    EXPECT_EQ(driver.outcome(), LevelDriver::Outcome::Playing);
    driver.Tick();
    EXPECT_EQ(driver.outcome(), LevelDriver::Outcome::Won);
    // Several landings happen with the board empty, and the win must still be counted once.
    EXPECT_EQ(driver.WinCount(), 1);
    EXPECT_EQ(level.UnlockMaxLevel, 2);
    EXPECT_FALSE(level.GetLevelInfo(2)->IsLock());
}

// Tiles taken one at a time, each landing before the next: the win comes with the landing of
// the last tile, never while one is left on the board.
TEST_F(LevelRules, WinComesWithTheLastTileOnly) {
    struct Case {
        int tiles;
        int kinds;
    };
    const Case cases[] = {{3, 1}, {6, 2}, {9, 3}, {12, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tiles) + " tiles of " + std::to_string(c.kinds) + " kinds");
        LevelModule m;
        JsonLiteDB tables;
        tables.Load(Tables({{1, 1, Cells(c.tiles)}}, {{1, c.tiles, "1", c.kinds}}));
        m.Init(tables, JObject::New(), [] {});
        ASSERT_TRUE(m.InitLevel(1));
        std::vector<BlockData*> order(m.listBlockData);
        // Sorted by kind, the tiles complete a triple at every third landing. The store never
        // holds more than three, so it cannot fill up and refuse one.
        std::stable_sort(order.begin(), order.end(),
                         [](const BlockData* a, const BlockData* b) { return a->Type < b->Type; });
        std::vector<int> winsAfter;
        for (size_t i = 0; i < order.size(); ++i) {
            ASSERT_GE(m.SetStoreBlock(order[i]), 0);
            order[i]->IsFlyEnd = true;
            m.DestroyThreeBlocks(order[i], {}, [&] { winsAfter.push_back(int(i) + 1); });
        }
        // One entry equal to the tile count proves both that the win came with the last landing
        // and that it came once.
        EXPECT_EQ(winsAfter, std::vector<int>{c.tiles});
    }
}

TEST_F(LevelRules, ClockRunsDownAndClearsAddFiveUpToTheCap) {
    StartLevels();
    level.InitLevel(1);
    EXPECT_FLOAT_EQ(level.LeftOverTime, 100.0f);
    level.FrameUpdate(1.0f);
    EXPECT_FLOAT_EQ(level.LeftOverTime, 100.0f);  // not started
    level.clock.Start();
    level.FrameUpdate(3.0f);
    EXPECT_FLOAT_EQ(level.LeftOverTime, 97.0f);
    auto tiles = Store({1, 1, 1});
    level.DestroyThreeBlocks(tiles[2], {}, {});
    // 97 + 5 would be 102, so the cap of 100 applies.
    EXPECT_FLOAT_EQ(level.LeftOverTime, 100.0f);
    level.LeftOverTime = 40.0f;
    tiles = Store({2, 2, 2});
    level.DestroyThreeBlocks(tiles[2], {}, {});
    EXPECT_FLOAT_EQ(level.LeftOverTime, 45.0f);
    level.FrameUpdate(60.0f);
    // 45 - 60 stops at zero instead of going negative.
    EXPECT_FLOAT_EQ(level.LeftOverTime, 0.0f);

    // A stall (the phone slept, the process was stopped) comes as one long frame: the clock
    // loses one frame's longest step (a third of a second), not the stall.
    level.LeftOverTime = 90.0f;
    app.RunFrame(30.0f);
    level.FrameUpdate();
    EXPECT_NEAR(level.LeftOverTime, 90.0f - 1.0f / 3, 1e-4);
}

TEST_F(LevelRules, StarsUseStrictThresholds) {
    // Stars need more than 80, 50 or 20 seconds left, so a time exactly on a threshold gets the
    // lower count: 80.0 gives 2.
    const std::pair<float, int> cases[] = {{100.0f, 3}, {80.01f, 3}, {80.0f, 2}, {50.01f, 2},
                                           {50.0f, 1},  {20.01f, 1}, {20.0f, 0}, {0.0f, 0}};
    for (auto [time, stars] : cases) {
        level.LeftOverTime = time;
        EXPECT_EQ(level.GetStars(), stars) << time;
    }
}

TEST_F(LevelRules, WinningUnlocksOnlyFromTheFrontier) {
    StartLevels();
    auto win = [&](int lv, float time) {
        level.InitLevel(lv);
        // The time is set after InitLevel, which starts the attempt with 100 seconds.
        level.LeftOverTime = time;
        level.GameWin();
        level.ResetLevel("NextLevel");
    };
    level.UnlockMaxLevel = 3;
    level.GetLevelInfo(2)->StarsCount = 1;
    level.GetLevelInfo(3)->StarsCount = 0;
    // Level 3 is the highest open level, so winning it opens level 4 with 0 stars, which means
    // open but not yet won with a star.
    win(3, 90.0f);
    EXPECT_EQ(level.UnlockMaxLevel, 4);
    EXPECT_EQ(level.GetLevelInfo(4)->StarsCount, 0);
    EXPECT_EQ(level.GetLevelInfo(3)->StarsCount, 3);
    win(2, 60.0f);  // an older level: stars only
    EXPECT_EQ(level.UnlockMaxLevel, 4);
    EXPECT_EQ(level.GetLevelInfo(2)->StarsCount, 2);
    // 10 seconds are worth 0 stars, and the better result of 3 is kept.
    win(3, 10.0f);  // never downgraded
    EXPECT_EQ(level.GetLevelInfo(3)->StarsCount, 3);
    win(4, 85.0f);  // the last level
    EXPECT_EQ(level.UnlockMaxLevel, 4);
    // Levels 3, 2 and 4 in the order they were won; level 1 still has 0.
    EXPECT_EQ(level.OwnStars(), 3 + 2 + 3);
    EXPECT_EQ(level.TotalStars(), 12);
}

TEST_F(LevelRules, NewProgressAndNextLevel) {
    StartLevels();
    EXPECT_FALSE(level.GetLevelInfo(1)->IsLock());
    for (int l = 2; l <= 4; ++l) EXPECT_TRUE(level.GetLevelInfo(l)->IsLock());
    level.CurrentLevel = 4;
    // The last level has no successor, so the index stays at 4.
    EXPECT_EQ(level.NextLevelIndex(), 4);
    level.CurrentLevel = 2;
    EXPECT_EQ(level.NextLevelIndex(), 3);
}

TEST_F(LevelRules, ProgressIsTheClearedShare) {
    Start(Tables({{1, 1, Rect(1, 1, 3, 9)}, {2, 2, Rect(1, 1, 1, 3)}}, {{1, 30, "1,2", 5}}));
    level.InitLevel(1);
    EXPECT_DOUBLE_EQ(level.LevelProgress(), 0.0);
    // One cleared triple: 3 of 30 tiles gone.
    std::vector<BlockData*> three;
    // Ten triples over five kinds give six tiles of kind 1, so three are always found.
    for (BlockData* b : level.listBlockData)
        if (b->Type == BlockTypeT(1) && three.size() < 3) three.push_back(b);
    for (BlockData* b : three) {
        level.SetStoreBlock(b);
        b->IsFlyEnd = true;
        // Tiles waiting in the store do not count as progress; only the clear below does.
        EXPECT_DOUBLE_EQ(level.LevelProgress(), 0.0);
    }
    level.DestroyThreeBlocks(three[2], {}, {});
    EXPECT_DOUBLE_EQ(level.LevelProgress(), 0.1);
}

TEST_F(LevelRules, ResetClearsTheAttemptAndTheCellFlag) {
    StartLevels();
    // Level 2, so that the return of CurrentLevel to 1 shows.
    level.InitLevel(2);
    Store({1});
    game.IsGetCell = true;
    int cellEvents = 0;
    int key = 0;
    GameModule::EventOnRefreshCellState.Register(
        Listener::Of(&key, [&](const ClientEvent&, const EventArgs&) { ++cellEvents; }));
    // Kept before the reset, which empties the list; the tile itself is still there afterwards
    // with its kind set back to NONE.
    BlockData* first = level.listBlockData[0];
    level.ResetLevel("MainBoard");
    EXPECT_EQ(first->Type, BlockType::NONE);
    EXPECT_TRUE(level.listBlockData.empty());
    EXPECT_TRUE(level.listStoreBlockData.empty());
    EXPECT_EQ(level.BlocksNum(), 0);
    EXPECT_EQ(level.CurrentLevel, 1);
    EXPECT_EQ(level.CurrentLevelData, nullptr);
    EXPECT_FALSE(game.IsGetCell);
    EXPECT_EQ(cellEvents, 1);
}

TEST_F(LevelRules, ReplayDealsTheSameLevelAndAnnouncesIt) {
    StartLevels();
    level.InitLevel(3);
    int replays = 0;
    int key = 0;
    LevelModule::EventOnRePlayLevel.Register(
        Listener::Of(&key, [&](const ClientEvent&, const EventArgs&) { ++replays; }));
    level.RePlayLevel();
    EXPECT_EQ(level.CurrentLevel, 3);
    EXPECT_EQ(level.BlocksNum(), 24);
    // The first deal and the replay each count as a play.
    EXPECT_EQ(level.PlayNum, 2);
    EXPECT_EQ(replays, 1);
}

TEST_F(LevelRules, SavedProgressRestoresMemberByMember) {
    struct Case {
        const char* save;
        std::map<int, int> stars;  // level -> expected StarsCount
        int unlock;
    };
    // Each damaged member falls back on its own and leaves its neighbours alone; -1 stars means
    // locked. The key "x" and the entry 5 are skipped, while the text "3" is read as a number. An
    // unlock level of "abc" becomes 1 and 99 is cut to 4, the number of levels. Stars and unlock
    // level are restored separately: in the first case level 3 has its 2 stars although the unlock
    // level is 1.
    const Case cases[] = {
        {R"({"ModLevel":{"LevelInfo":{"3":{"Stars":2}}}})", {{1, 0}, {2, -1}, {3, 2}}, 1},
        {R"({"ModLevel":{"LevelInfo":{"2":{"Stars":1},"x":{"Stars":3}},"UnlockMaxLevel":2}})",
         {{1, 0}, {2, 1}, {3, -1}},
         2},
        {R"({"ModLevel":{"LevelInfo":{"2":5,"3":{"Stars":"3"}},"UnlockMaxLevel":"abc"}})",
         {{2, -1}, {3, 3}},
         1},
        {R"({"ModLevel":{"LevelInfo":[1,2],"UnlockMaxLevel":99}})", {{1, 0}, {2, -1}}, 4},
        {R"({"ModLevel":7})", {{1, 0}, {4, -1}}, 1},
    };
    for (const Case& c : cases) {
        LevelModule fresh;
        JsonLiteDB tables;
        tables.Load(Tables({{1, 1, Rect(1, 1, 1, 3)}},
                           {{1, 3, "1", 1}, {2, 3, "1", 1}, {3, 3, "1", 1}, {4, 3, "1", 1}}));
        fresh.Init(tables, JObject::Parse(c.save), [] {});
        for (auto [lv, stars] : c.stars)
            EXPECT_EQ(fresh.GetLevelInfo(lv)->StarsCount, stars) << c.save;
        EXPECT_EQ(fresh.UnlockMaxLevel, c.unlock) << c.save;
    }
}

TEST_F(LevelRules, SavedValueRoundTrips) {
    StartLevels();
    level.GetLevelInfo(2)->StarsCount = 3;
    level.GetLevelInfo(3)->StarsCount = 0;
    level.UnlockMaxLevel = 3;
    auto saved = level.ToJsonValue();
    // Level 4 is locked and therefore not written; on reading, a level without an entry is locked
    // again.
    EXPECT_EQ(
        saved->ToJsonText(),
        R"({"LevelInfo":{"1":{"Stars":0},"2":{"Stars":3},"3":{"Stars":0}},"UnlockMaxLevel":3})");
    auto doc = JObject::New();
    // ToJsonValue returns the module's part alone, while Init looks for it under "ModLevel" in the
    // whole document.
    doc->Add("ModLevel", saved);
    LevelModule again;
    again.Init(db, doc, [] {});
    EXPECT_EQ(again.GetLevelInfo(2)->StarsCount, 3);
    EXPECT_TRUE(again.GetLevelInfo(4)->IsLock());
    EXPECT_EQ(again.UnlockMaxLevel, 3);
}

TEST_F(LevelRules, CentringOffsetFollowsTheLowestFloor) {
    // Floor 2 lies far to the lower right on purpose: if it counted, the columns would reach 9 and
    // the first number would be 0 instead of 6.
    Start(Tables({{1, 1, Rect(1, 1, 2, 3)}, {2, 2, Rect(8, 7, 8, 9)}}, {{1, 9, "1,2", 3}}));
    level.InitLevel(1);
    // Columns 1..3 and rows 1..2: (10 - 1 - 3, 10 - 1 - 2).
    EXPECT_EQ(level.GetBlockParentOffset(), std::make_pair(6, 7));
}

}  // namespace
