// A damaged "Data" asset: the faulty level is logged with its row and stays locked; the rest plays.
#include <gtest/gtest.h>

#include "engine/resources.h"
#include "support/game_fixture.h"

namespace {

using namespace GameTest;

// Feeds LevelModule tables with one fault at a time and checks that the damage stays within its
// level. A faulty level must be logged, stay locked and refuse InitLevel, while the levels around
// it still deal. The last test holds the shipped asset to the same checks and expects no errors.
class LevelTablesTest : public GameFixture {};

TEST_F(LevelTablesTest, BrokenRowsLockOnlyTheirLevel) {
    struct Case {
        const char* what;
        std::string floors;  // rows of "Floor" after the good floor 1
        std::string level2;  // the "Level" row of level 2
        const char* message;
    };
    // The columns are ID, Floor, BlockNum and posBlock. The last is a JSON array written as text
    // inside the row, hence the escaped quotes.
    const std::string good = R"([1,1,3,"[\"1,1\",\"1,2\",\"1,3\"]"])";
    // The "Blocks" text of a level names floor rows by ID, not by their "Floor" number. So "1,2"
    // can name two rows that both have "Floor" 1, which is the repeated floor, and "1,3" with
    // floors 1 and 3 leaves a gap at 2. Each message is only a part of the logged line.
    const Case cases[] = {
        {"bad element", R"(,[2,1,3,"[\"1,1\",\"1;2\",\"1,3\"]"])", R"([2,2,3,"2",1])",
         "\"Floor\" row 2 (floor 2): \"posBlock\" element 2 (\"1;2\") is not a row and a column"},
        {"off the grid", R"(,[2,1,1,"[\"0,12\"]"])", R"([2,2,3,"2",1])",
         "lies outside the 9 x 9 grid"},
        {"not an array", R"(,[2,1,1,"oops"])", R"([2,2,3,"2",1])",
         "\"posBlock\" is not a JSON array"},
        {"unknown floor", "", R"([2,2,3,"1,9",1])",
         "\"Level\" row 2 (level 2): floor 9 is not in the"},
        {"same floor number", R"(,[2,1,3,"[\"2,1\",\"2,2\",\"2,3\"]"])", R"([2,2,6,"1,2",1])",
         "another floor of the level has \"Floor\" 1"},
        {"no kinds", "", R"([2,2,3,"1",0])", "\"BlockTypeNum\" 0 is outside 1"},
        {"too many kinds", "", R"([2,2,3,"1",29])", "\"BlockTypeNum\" 29 is outside 1"},
        {"total above positions", "", R"([2,2,6,"1",1])", "\"TotalNum\" 6 must be a multiple of 3"},
        {"total below positions", "", R"([2,2,0,"1",1])", "\"TotalNum\" 0 must be a multiple of 3"},
        {"total of its positions, not in threes", R"(,[2,1,4,"[\"2,1\",\"2,2\",\"2,3\",\"2,4\"]"])",
         R"([2,2,4,"2",1])", "\"TotalNum\" 4 must be a multiple of 3 equal to the 4 positions"},
        {"floor gap", R"(,[3,3,3,"[\"2,1\",\"2,2\",\"2,3\"]"])", R"([2,2,6,"1,3",1])",
         "the level lists no floor numbered 2"},
        {"text for a number", "", R"([2,2,"three","1",1])", "\"TotalNum\" is not an integer"},
        {"floor too high", R"(,[2,12,3,"[\"2,1\",\"2,2\",\"2,3\"]"])", R"([2,2,3,"2",1])",
         "\"Floor\" 12 is outside 1"},
    };
    for (const Case& c : cases) {
        // Level 2 stands between two sound levels, so a loader that stopped at the first fault
        // would lose level 3.
        const std::string text =
            R"({"Floor":{"Columes":["ID","Floor","BlockNum","posBlock"],"Values":[)" + good +
            c.floors +
            R"(]},"Level":{"Columes":["ID","Level","TotalNum","Blocks","BlockTypeNum"],"Values":[)" +
            R"([1,1,3,"1",1],)" + c.level2 + R"(,[3,3,3,"1",1]]}})";
        LevelModule m;
        JsonLiteDB tables;
        tables.Load(text);
        // Without this, a line from an earlier case could satisfy the check.
        logLines.clear();
        // The save claims a star for level 2: the fault must win over saved progress. Level 3 is
        // saved as open and has to stay so.
        m.Init(tables,
               JObject::Parse(R"({"ModLevel":{"LevelInfo":{"2":{"Stars":1},"3":{"Stars":0}}}})"),
               [] {});
        EXPECT_TRUE(Logged(c.message)) << c.what;
        EXPECT_TRUE(m.GetLevelInfo(2)->IsLock()) << c.what;
        EXPECT_FALSE(m.InitLevel(2)) << c.what;
        EXPECT_TRUE(m.listBlockData.empty());
        EXPECT_FALSE(m.GetLevelInfo(3)->IsLock()) << c.what;
        EXPECT_TRUE(m.InitLevel(3)) << c.what;
        EXPECT_EQ(m.BlocksNum(), 3);
    }
}

TEST_F(LevelTablesTest, MissingLevelNumbersAreLockedAndLogged) {
    LevelModule m;
    JsonLiteDB tables;
    tables.Load(
        Tables({{1, 1, Rect(1, 1, 1, 3)}}, {{1, 3, "1", 1}, {3, 3, "1", 1}, {3, 3, "1", 1}}));
    m.LoadTables(tables);
    // The row in the message is the position in the table: the third row is the second one for
    // level 3.
    EXPECT_TRUE(Logged("\"Level\" row 3 (level 3): the level is listed twice"));
    EXPECT_TRUE(Logged("Level 2 is missing"));
    // Two levels have data: the gap at 2 is not counted, nor is the repeated row.
    ASSERT_EQ(m.LevelCount(), 2);
    // The missing number still has an info entry, with no data behind it, so callers must check
    // Data.
    EXPECT_EQ(m.GetLevelInfo(2)->Data, nullptr);
    EXPECT_TRUE(m.GetLevelInfo(2)->IsLock());
    EXPECT_FALSE(m.InitLevel(2));
    EXPECT_TRUE(m.InitLevel(1));
}

TEST_F(LevelTablesTest, ShippedAssetLoadsWithoutFaults) {
    const auto text = Engine::Resources::LoadText("Data");
    ASSERT_TRUE(text) << "the level tool writes Data.txt";
    LevelModule m;
    JsonLiteDB tables;
    tables.Load(*text);
    m.LoadTables(tables);
    EXPECT_TRUE(m.LoadErrors().empty());
    EXPECT_GE(m.LevelCount(), 200);
    const LevelData* first = m.GetLevelData(1);
    ASSERT_NE(first, nullptr);
    // With at most three kinds, no more than two of each can wait without a triple. That is six
    // tiles, too few to fill eight cells.
    EXPECT_LE(first->BlockTypeNum, 3);
    EXPECT_LE(first->Blocks.size(), 2u);
}

}  // namespace
