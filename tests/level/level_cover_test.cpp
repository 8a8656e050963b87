// The cover test: hand-drawn examples, and the occupancy grid against a walk of the floor lists.
#include <gtest/gtest.h>

#include "engine/random.h"
#include "level/level_driver.h"
#include "support/game_fixture.h"

namespace {

using namespace GameTest;

class LevelCover : public GameFixture {};

// The floors 1 … 4 with one tile each; `upper` places the other tile.
struct CoverCase {
    int floor, x, y;  // the upper tile
    bool covers;      // does it cover floor 1's (5, 5)
};

TEST_F(LevelCover, RuleExamples) {
    const CoverCase cases[] = {
        {2, 4, 4, true},  {2, 3, 5, false}, {2, 5, 5, true}, {2, 4, 5, true},
        {2, 5, 6, false}, {4, 3, 3, true},  {4, 4, 4, true}, {4, 2, 2, false},
        {3, 4, 4, false}, {3, 5, 5, false}, {6, 2, 2, true}, {5, 3, 3, false},
    };
    for (const CoverCase& c : cases) {
        // Every floor from 1 to the upper tile's must be listed: far corners fill the gaps.
        std::vector<FloorRow> floors = {{1, 1, {{5, 5}}}};
        std::string blocks = "1";
        for (int f = 2; f <= c.floor; ++f) {
            std::vector<std::pair<int, int>> cells = {{9, 9}};
            if (f == c.floor) cells = {{c.x, c.y}};
            floors.push_back({f, f, cells});
            blocks += "," + std::to_string(f);
        }
        LevelModule fresh;
        JsonLiteDB tables;
        tables.Load(Tables(floors, {{1, 3 * ((c.floor + 2) / 3), blocks, 1}}));
        fresh.LoadTables(tables);
        // TotalNum need not match for this check; deal whatever is listed.
        fresh.GetLevelData(1)->IsValid = true;
        fresh.GetLevelData(1)->TotalNum = 0;
        ASSERT_TRUE(fresh.InitLevel(1));
        EXPECT_EQ(fresh.IsBeCovered(10 - 1, 5, 5), c.covers)
            << "floor " << c.floor << " at (" << c.x << "," << c.y << ")";
    }
}

// The slow answer: walk the floor lists.
bool CoveredByList(const LevelModule& m, int f, int x, int y) {
    for (int k = 0;; ++k) {
        const int fk = f - 2 * k, xk = x - k, yk = y - k, g = fk - 1;
        if (m.IsHaveBlockByList(g, xk - 1, yk - 1) || m.IsHaveBlockByList(g, xk - 1, yk) ||
            m.IsHaveBlockByList(g, xk, yk - 1) || m.IsHaveBlockByList(g, xk, yk))
            return true;
        if (g < yk || g < xk || xk < 2 || fk < 7 || yk <= 1) return false;
    }
}

TEST_F(LevelCover, GridAgreesWithTheFloorListsOnRandomBoards) {
    Engine::Random::Seed(77);
    for (int board = 0; board < 40; ++board) {
        const int floorsNum = 1 + board % 6;
        std::vector<FloorRow> floors;
        std::string blocks;
        int total = 0;
        for (int f = 1; f <= floorsNum; ++f) {
            std::vector<std::pair<int, int>> cells;
            for (int r = 1; r <= 9; ++r)
                for (int c = 1; c <= 9; ++c)
                    if (Engine::Random::Range(0, 100) < 45) cells.emplace_back(r, c);
            if (cells.empty()) cells.emplace_back(5, 5);
            total += static_cast<int>(cells.size());
            floors.push_back({f, f, cells});
            blocks += (f > 1 ? "," : "") + std::to_string(f);
        }
        LevelModule m;
        JsonLiteDB tables;
        tables.Load(Tables(floors, {{1, total, blocks, 7}}));
        m.LoadTables(tables);
        m.GetLevelData(1)->IsValid = true;  // totals need not be multiples of 3 here
        m.GetLevelData(1)->TotalNum = total - total % 3;
        ASSERT_TRUE(m.InitLevel(1));
        m.maxStoreNum = 1000;
        auto all = m.listBlockData;
        auto agree = [&] {
            for (int g = -1; g <= 10; ++g)
                for (int x = 0; x <= 10; ++x)
                    for (int y = 0; y <= 10; ++y)
                        if (m.IsHaveBlock(g, x, y) != m.IsHaveBlockByList(g, x, y)) return false;
            for (const BlockData* b : all)
                if (m.IsBeCovered(10 - b->Floor, b->X, b->Y) !=
                    CoveredByList(m, 10 - b->Floor, b->X, b->Y))
                    return false;
            return true;
        };
        ASSERT_TRUE(agree()) << "board " << board << " as dealt";
        // Take tiles out and put some back, checking after every change.
        for (int step = 0; step < 60 && !all.empty(); ++step) {
            BlockData* b = all[Engine::Random::Range(0, static_cast<int>(all.size()))];
            if (m.GetStoreBlockIndex(b) < 0) {
                m.SetStoreBlock(b);
                b->IsFlyEnd = true;
            }
            ASSERT_TRUE(agree()) << "board " << board << " step " << step;
        }
    }
}

// Tiles put back on the board (an undo, the continue after a loss) must be back in the
// occupancy grid too: otherwise the tiles under them turn tappable, or stay buried for good.
TEST_F(LevelCover, GridAgreesWithTheFloorListsAfterUndoAndContinue) {
    // Floor 2's row 1 lies over floor 1's rows 1-2, columns 1-7.
    Start(Tables({{1, 1, Rect(1, 1, 3, 8)}, {2, 2, Rect(1, 1, 1, 6)}}, {{1, 30, "1,2", 28}}));
    struct Case {
        const char* name;
        std::vector<int> taps;  // listBlockData indices: 0-23 floor 1, 24-29 floor 2
        bool lose;              // then the store-full continue, else one undo
    };
    const Case cases[] = {
        {"undo", {24, 25}, false},
        {"continue", {16, 17, 18, 19, 20, 24, 25, 26}, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(level.InitLevel(1));
        // No two tiles of a kind: nothing clears, the eighth landing fills the store.
        for (size_t i = 0; i < level.listBlockData.size(); ++i)
            level.listBlockData[i]->Type = BlockTypeT(static_cast<int>(i) % 28 + 1);
        LevelDriver driver(level);
        driver.Begin();
        for (int i : c.taps) ASSERT_TRUE(driver.Tap(level.listBlockData[i])) << c.name << " " << i;
        driver.Settle();
        ASSERT_EQ(driver.outcome() == LevelDriver::Outcome::Lost, c.lose) << c.name;
        if (c.lose)
            ASSERT_EQ(driver.Continue(), 3) << c.name;
        else
            ASSERT_TRUE(driver.Revoke(true)) << c.name;
        driver.Settle();
        for (int g = -1; g <= 10; ++g)
            for (int x = 0; x <= 10; ++x)
                for (int y = 0; y <= 10; ++y)
                    ASSERT_EQ(level.IsHaveBlock(g, x, y), level.IsHaveBlockByList(g, x, y))
                        << c.name << ": floor " << 10 - g << " (" << x << "," << y << ")";
        // What the player sees: every board tile tappable exactly when the rule says so.
        for (const BlockData* b : level.listBlockData) {
            if (level.GetStoreBlockIndex(b) >= 0) continue;
            EXPECT_EQ(driver.IsCanClick(b), !CoveredByList(level, 10 - b->Floor, b->X, b->Y))
                << c.name << ": tile on floor " << b->Floor << " (" << b->X << "," << b->Y << ")";
        }
        level.ResetLevel("MainBoard");
    }
}

TEST_F(LevelCover, DriverKeepsTappableStatesInStepWithAFullRefresh) {
    Start(Tables({{1, 1, Rect(1, 1, 8, 8)},
                  {2, 2, Rect(1, 1, 7, 7)},
                  {3, 3, Rect(2, 2, 6, 6)},
                  {4, 4, Rect(2, 2, 5, 5)}},
                 {{1, 64 + 49 + 25 + 16 - 1, "1,2,3,4", 10}}));
    // 154 positions: one stays NONE; the layout matters here, not the deal.
    level.GetLevelData(1)->IsValid = true;
    Engine::Random::Seed(5);
    level.InitLevel(1);
    LevelDriver fast(level);
    fast.Begin();
    level.maxStoreNum = 1000;
    for (int step = 0; step < 120 && !fast.Tappable().empty(); ++step) {
        const auto& t = fast.Tappable();
        ASSERT_TRUE(fast.Tap(t[Engine::Random::Range(0, static_cast<int>(t.size()))]));
        if (step % 7 == 3) fast.Revoke(false);
        fast.Tick();
        for (const BlockData* b : level.listBlockData) {
            const bool onBoard = level.GetStoreBlockIndex(b) < 0 && !b->IsFlyEnd;
            if (!onBoard) continue;
            const bool free = !level.IsBeCovered(10 - b->Floor, b->X, b->Y);
            ASSERT_EQ(fast.IsCanClick(b), free) << "step " << step;
        }
    }
}

}  // namespace
