/*
 * Turns short lists of rows into the JSON text of the game tables and starts the modules on it. A
 * test picks cells with Rect or Cells, passes rows through Tables and gives the text to Start,
 * which loads the database before the modules read it. SetUp hooks the fixture's own modules into
 * the client, and TearDown unhooks them before the client is destroyed. Log lines are gathered on
 * the way for Logged to search.
 */
#pragma once
// A host with the level, item, bag, player and game modules over small hand-made tables, without
// the start-up routine (nothing is saved). Events reach listeners through the host's event module.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/client.h"
#include "core/event_bus.h"
#include "core/json_lite_db.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "level/level_module.h"
#include "meta/bag_module.h"
#include "meta/game_module.h"
#include "meta/item_module.h"
#include "meta/player_module.h"
#include "support/sandbox.h"

namespace GameTest {

using namespace GameClient;

// "r,c" lists -> the "Floor" row's posBlock text.
inline std::string PosBlock(const std::vector<std::pair<int, int>>& cells) {
    // The list is JSON inside a JSON string, so its quotes carry a backslash: cells {1,2} and
    // {3,4} give [\"1,2\",\"3,4\"]. No cells give [].
    std::string s = "[";
    for (size_t i = 0; i < cells.size(); ++i)
        s += (i ? "," : "") + std::string("\\\"") + std::to_string(cells[i].first) + "," +
             std::to_string(cells[i].second) + "\\\"";
    return s + "]";
}

// The BlockNum column has no field here, because Tables fills it from the number of cells and the
// two cannot disagree.
struct FloorRow {
    int id;
    int floor;
    std::vector<std::pair<int, int>> cells;
};
// Tables writes level twice, as ID and as Level. The blocks text goes in as it is, so any quote in
// it must already be escaped.
struct LevelRow {
    int level;
    int total;
    std::string blocks;
    int kinds;
};

inline std::string Tables(const std::vector<FloorRow>& floors, const std::vector<LevelRow>& levels,
                          const std::string& extra = {}) {
    std::string s = R"({"Floor":{"Columes":["ID","Floor","BlockNum","posBlock"],"Values":[)";
    for (size_t i = 0; i < floors.size(); ++i)
        s += (i ? "," : "") + std::string("[") + std::to_string(floors[i].id) + "," +
             std::to_string(floors[i].floor) + "," + std::to_string(floors[i].cells.size()) +
             ",\"" + PosBlock(floors[i].cells) + "\"]";
    s += R"(]},"Level":{"Columes":["ID","Level","TotalNum","Blocks","BlockTypeNum"],"Values":[)";
    for (size_t i = 0; i < levels.size(); ++i)
        s += (i ? "," : "") + std::string("[") + std::to_string(levels[i].level) + "," +
             std::to_string(levels[i].level) + "," + std::to_string(levels[i].total) + ",\"" +
             levels[i].blocks + "\"," + std::to_string(levels[i].kinds) + "]";
    s += "]}";
    s +=
        R"(,"Item":{"Columes":["ID","ItemType","InitAmount","MaxAmount","ItemParam","AtlasName","SpriteName"],"Values":[
        [1,1,200,0,0,"UI/Atlas/Icon","Icon_Coin_1"],[2,2,5,0,0,"",""],[3,3,5,0,0,"",""],[4,4,5,0,0,"",""],
        [7,6,0,10,0,"",""],[1001,5,0,1,0,"",""],[1002,5,0,1,0,"",""],[1003,5,0,1,0,"",""],[1004,5,0,1,0,"",""]]})";
    // This lands between the Item table and the closing brace, so text that is not empty must
    // begin with a comma, as in ,"Name":{...}.
    s += extra;
    return s + "}";
}

// Cells of a filled rectangle.
inline std::vector<std::pair<int, int>> Rect(int r1, int c1, int r2, int c2) {
    // Both corners are included: Rect(1, 1, 2, 3) gives 2 x 3 = 6 cells. If the second corner lies
    // before the first, the list is empty.
    std::vector<std::pair<int, int>> out;
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) out.emplace_back(r, c);
    return out;
}

// The first n cells of the grid, row by row.
inline std::vector<std::pair<int, int>> Cells(int n) {
    std::vector<std::pair<int, int>> out;
    // Rows have 9 columns and counting starts at 1: i = 8 gives (1,9) and i = 9 gives (2,1).
    for (int i = 0; i < n; ++i) out.emplace_back(i / 9 + 1, i % 9 + 1);
    return out;
}

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Paths::Configure("", dir);
        Engine::Log::SetSink(
            [](Engine::LogLevel, std::string_view text, void* user) {
                // The text is only a view, so it is copied into the list. The cast must match the
                // type of logLines, whose address is passed as user.
                static_cast<std::vector<std::string>*>(user)->emplace_back(text);
            },
            &logLines);
        client = Client::Create();
        client->Event = &events;
        client->Item = &items;
        client->Bag = &bag;
        client->Game = &game;
        client->Player = &player;
        client->Level = &level;
    }
    void TearDown() override {
        // The modules are members of the fixture, so the client must let go of them before
        // Destroy.
        client->Event = nullptr;
        client->Item = nullptr;
        client->Bag = nullptr;
        client->Game = nullptr;
        client->Player = nullptr;
        client->Level = nullptr;
        client->Destroy();
        app.Step(1);
        // The sink writes into logLines, which is the first member to be destroyed, so it has to
        // be removed before then.
        Engine::Log::SetSink(nullptr, nullptr);
    }
    // Loads the tables into every module and restores `save`.
    void Start(const std::string& tables, const std::string& save = "{}") {
        db.Load(tables);
        auto json = JObject::Parse(save);
        // Items come first, since the bag is attached to them before its own Init.
        items.Init(db, json, [] {});
        bag.Attach(&items);
        bag.Init(db, json, [] {});
        game.Init(db, json, [] {});
        player.Init(db, json, [] {});
        level.Init(db, json, [] {});
    }
    bool Logged(std::string_view text) const {
        for (const auto& l : logLines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    // First, so it goes last: the modules below may still write while they are destroyed.
    TestSupport::TempFolder folder{"tt_game"};
    const std::string& dir = folder.path();
    // Declared before the modules, so it is still there while they are destroyed.
    Engine::App app;
    Client* client = nullptr;
    EventModule events;
    ItemModule items;
    BagModule bag;
    GameModule game;
    PlayerModule player;
    LevelModule level;
    JsonLiteDB db;
    std::vector<std::string> logLines;
};

}  // namespace GameTest
