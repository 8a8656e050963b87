/*
 * Runs one attempt at a tile-matching level and keeps the progress between attempts. Init loads
 * the tables and then lays the save over them; InitLevel deals the tiles, and ResetLevel clears
 * one attempt before RePlayLevel deals the next. A tile moves from its floor list to the tray in
 * SetStoreBlock, and DestroyThreeBlocks takes landed triples out and settles win or loss. The
 * floor lists, floorSlot and the occupancy grid describe the same board, so they have to change
 * together. Tiles are plain pointers into the loaded floor rows.
 */
#include "level/level_module.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "core/client.h"
#include "core/timers.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/time.h"
#include "level/board_geometry.h"
#include "level/level_host.h"
#include "level/level_tables.h"
#include "meta/game_module.h"
#include "services/login_module.h"
#include "services/stat_event.h"

namespace GameClient {

namespace {

constexpr int kItemPropRevoke = 2;
constexpr int kItemPropMagic = 3;
constexpr int kItemPropShuffling = 4;

// Flattens a board position into a grid index. x and y must lie in 0 to 10, which gives 0 to 120
// for the 121 cells of a floor; (3, 4) gives 37.
inline int Cell(int x, int y) {
    return x * 11 + y;
}

}  // namespace

LevelModule::LevelModule() {
    // The hooks capture nothing and take the module as an argument, so they hold no pointer to
    // this instance.
    Utility::LevelStep = [](LevelModule& level) { level.FrameUpdate(); };
    GameModule::UnlockMaxLevelOf = [](const LevelModule& level) {
        return static_cast<int>(level.UnlockMaxLevel);
    };
    GameModule::CurrentLevelOf = [](const LevelModule& level) {
        return static_cast<int>(level.CurrentLevel);
    };
}

// Writes the stars alone; the level number is the key that ToJsonValue files this object under.
JObjectPtr LevelInfo::ToJson() const {
    auto obj = JObject::New();
    obj->Add("Stars", static_cast<int>(StarsCount));
    return obj;
}

// The tables have to be loaded first, because Restore fills in the entries LoadTables creates and
// clamps to their count. The callback runs even when a data fault was reported.
void LevelModule::Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) {
    LoadTables(db);
    Restore(json);
    // Broken tables end the run (the host tells the app); a save that reaches past the last
    // level (a newer version's, most likely) plays on from the last level here, and the host
    // keeps the save as it was read.
    if (Client* client = Client::Ins()) {
        JObjectPtr obj = json ? json["ModLevel"]->OptObject() : JObject::New();
        // Read again from the save, since Restore has already clamped UnlockMaxLevel and the
        // comparison below would never see a value past the last level.
        const int saved = obj["UnlockMaxLevel"]->OptInt(1);
        if (!loadErrors.empty())
            client->ReportDataFault("the \"Level\" or \"Floor\" table: " + loadErrors.front());
        else if (LevelCount() == 0)
            client->ReportDataFault("the \"Level\" table is missing or empty");
        else if (saved > LevelCount())
            client->KeepSaveAsRead(fmt::format("[Level] the save reaches level {} but the "
                                               "\"Level\" table has {}; playing on from level {}",
                                               saved, LevelCount(), LevelCount()),
                                   kTextBeyondLastLevel);
    }
    if (cb) cb();
}

// Clearing the maps destroys the rows they own, so any FloorData, LevelData or tile pointer taken
// earlier is dead after this call.
void LevelModule::LoadTables(const JsonLiteDB& db) {
    floorDatas.clear();
    levelDatas.clear();
    levelOrder.clear();
    dicLevelInfo.clear();
    loadErrors.clear();
    LevelTables::Read(db, *this, loadErrors);
    for (const std::string& e : loadErrors) Engine::Log::Error("[Level] {}", e);
    const int n = static_cast<int>(levelDatas.size());
    // Levels are expected to run from 1 without gaps. With rows 1, 2 and 4, n is 3: level 3 is
    // reported and gets an entry without Data, which keeps it locked, and level 4 gets no entry.
    for (int level = 1; level <= n; ++level) {
        LevelInfo info(level);
        auto it = levelDatas.find(level);
        info.Data = it == levelDatas.end() ? nullptr : it->second.get();
        if (!info.Data) {
            std::string msg = fmt::format("Level {} is missing from the \"Level\" table", level);
            Engine::Log::Error("[Level] {}", msg);
            loadErrors.push_back(std::move(msg));
        }
        dicLevelInfo.emplace(level, std::move(info));
    }
}

// Lays the save over the entries that exist now. Levels the save doesn't name keep their value,
// which after LoadTables is 0 stars for level 1 and -1 (locked) for the others.
void LevelModule::Restore(const JObjectPtr& json) {
    JObjectPtr obj = json ? json["ModLevel"]->OptObject() : JObject::New();
    JTokenPtr infos = obj["LevelInfo"];
    if (infos->IsObject()) {
        for (const auto& [name, node] : *infos->AsObject()) {
            int level = 0;
            const char* end = name.data() + name.size();
            auto [ptr, ec] = std::from_chars(name.data(), end, level);
            // The whole key has to be a number. "12a" or an overflowing value becomes 0, which has
            // no entry because levels start at 1, so the member is skipped.
            if (ec != std::errc() || ptr != end) level = 0;
            auto it = dicLevelInfo.find(level);
            // A member of the wrong kind keeps that level's default.
            if (it == dicLevelInfo.end() || !node->IsObject()) continue;
            // -1 means locked and 0 means open without stars, so an object that lacks "Stars"
            // opens its level.
            it->second.StarsCount = std::clamp(node["Stars"]->OptInt(0), -1, 3);
        }
    }
    // At least 1 even with an empty table, as std::clamp needs its upper bound not to lie below
    // the lower one.
    const int n = std::max(1, LevelCount());
    UnlockMaxLevel = std::clamp(obj["UnlockMaxLevel"]->OptInt(1), 1, n);
}

// Locked levels are left out of "LevelInfo"; on the next load they fall back to the default of a
// new entry.
JObjectPtr LevelModule::ToJsonValue() {
    auto obj = JObject::New();
    if (!dicLevelInfo.empty()) {
        auto infos = JObject::New();
        for (const auto& [level, info] : dicLevelInfo) {
            if (info.StarsCount >= 0) infos->Add(std::to_string(level), info.ToJson());
        }
        obj->Add("LevelInfo", infos);
    }
    obj->Add("UnlockMaxLevel", static_cast<int>(UnlockMaxLevel));
    return obj;
}

FloorData* LevelModule::GetFloorData(int id) {
    auto it = floorDatas.find(id);
    return it == floorDatas.end() ? nullptr : it->second.get();
}

LevelData* LevelModule::GetLevelData(int level) {
    auto it = levelDatas.find(level);
    return it == levelDatas.end() ? nullptr : it->second.get();
}

LevelInfo* LevelModule::GetLevelInfo(int level) {
    auto it = dicLevelInfo.find(level);
    return it == dicLevelInfo.end() ? nullptr : &it->second;
}

// Relies on levelOrder naming only keys of levelDatas, because operator[] would insert a null row
// for any other number.
std::vector<LevelData*> LevelModule::GetLevelDatas() {
    std::vector<LevelData*> out;
    for (int level : levelOrder) out.push_back(levelDatas[level].get());
    return out;
}

// The pointers lead into map nodes and stay valid until LoadTables clears dicLevelInfo.
std::vector<LevelInfo*> LevelModule::GetLevelInfos() {
    std::vector<LevelInfo*> out;
    for (auto& [level, info] : dicLevelInfo) out.push_back(&info);
    return out;
}

int LevelModule::OwnStars() const {
    int sum = 0;
    // Locked levels hold -1 and would lower the sum if they were added.
    for (const auto& [level, info] : dicLevelInfo)
        if (info.StarsCount > 0) sum += info.StarsCount;
    return sum;
}

// Stays on the last level once it is reached: with 30 levels, both 29 and 30 give 30.
int LevelModule::NextLevelIndex() const {
    return std::clamp(CurrentLevel + 1, 1, std::max(1, LevelCount()));
}

// A refused level leaves the current attempt as it was. On success the time is filled but the
// clock isn't started, and the tray, undo list and flags are not cleared here, so a used module
// needs ResetLevel first.
bool LevelModule::InitLevel(int level) {
    LevelData* data = GetLevelData(level);
    if (!data || !data->IsValid) {
        Engine::Log::Error("[Level] level {} cannot be played: {}", level,
                           data ? data->Error : std::string("no such level"));
        return false;
    }
    CurrentLevel = level;
    PlayNum = PlayNum + 1;
    LeftOverTime = LEVEL_TIME;
    CurrentLevelData = data;
    GetRandomBlock();

    // The chosen levels send their own event as well as the general one: level 5 sends LevelStart5
    // and LevelStart, level 6 only LevelStart.
    const StatEvent* milestone = nullptr;
    switch (level) {
        case 1:
            milestone = &StatEvent::LevelStart1;
            break;
        case 5:
            milestone = &StatEvent::LevelStart5;
            break;
        case 10:
            milestone = &StatEvent::LevelStart10;
            break;
        case 20:
            milestone = &StatEvent::LevelStart20;
            break;
        case 50:
            milestone = &StatEvent::LevelStart50;
            break;
        default:
            break;
    }
    if (milestone) milestone->Trigger("level", level);
    StatEvent::LevelStart.Trigger("level", level);
    return true;
}

// Works in two passes: the first puts every tile of the level on its floor and into the grid, the
// second hands out kinds in threes at random places. Dealing whole triples is what lets the board
// be cleared completely.
void LevelModule::GetRandomBlock() {
    listBlockData.clear();
    dicFloorsBlock.clear();
    for (auto& g : grid) g.fill(0);
    floorSlot.fill(-1);
    if (!CurrentLevelData) return;

    std::vector<int> slots;
    slots.reserve(CurrentLevelData->PositionCount());
    int base = 0;
    for (FloorData* floor : CurrentLevelData->Blocks) {
        FloorBlocks list;
        list.Floor = floor->Floor;
        for (size_t j = 0; j < floor->posBlock.size(); ++j) {
            BlockData* p = &floor->posBlock[j];
            // Equals the tile's place in listBlockData, since both grow in the same order. After a
            // first floor of 20 tiles, the second floor's tiles start at 20.
            slots.push_back(base + static_cast<int>(j));
            p->index = static_cast<int>(listBlockData.size());
            listBlockData.push_back(p);
            list.blocks.push_back(p);
            GridSet(p, 1);
        }
        // Has to be stored before the push_back, while the size is still the index the new entry
        // will get.
        floorSlot[floor->Floor] = static_cast<int8_t>(dicFloorsBlock.size());
        dicFloorsBlock.push_back(std::move(list));
        base += static_cast<int>(floor->posBlock.size());
    }

    const int kindsNum = CurrentLevelData->BlockTypeNum;
    const int triples = CurrentLevelData->TotalNum / DESTROY_NUM;
    for (int i = 0; i < triples; ++i) {
        // Kinds are numbered from 1 and take turns by triple. With 12 tiles and 3 kinds the four
        // triples get 1, 2, 3, 1, so kind 1 has six tiles and the others three each. BlockTypeNum
        // must not be 0 here, as it is the divisor.
        const BlockType kind = BlockTypeT(i % kindsNum + 1);
        for (int n = 0; n < DESTROY_NUM && !slots.empty(); ++n) {
            const int r = Engine::Random::Range(0, static_cast<int>(slots.size()));
            listBlockData[slots[r]]->Type = kind;
            // Removing the drawn slot keeps a tile from being given a second kind.
            slots.erase(slots.begin() + r);
        }
    }
}

// Centres on the lowest floor number, wherever it stands in dicFloorsBlock. Only tiles still on
// the board count, so the result can change once that floor loses tiles.
std::pair<int, int> LevelModule::GetBlockParentOffset() const {
    const FloorBlocks* lowest = nullptr;
    for (const FloorBlocks& f : dicFloorsBlock)
        if (!lowest || f.Floor < lowest->Floor) lowest = &f;
    std::vector<const BlockData*> tiles;
    if (lowest) tiles.assign(lowest->blocks.begin(), lowest->blocks.end());
    return CentringOffset(tiles);
}

int LevelModule::BlocksNum() const {
    int n = 0;
    for (const FloorBlocks& f : dicFloorsBlock) n += static_cast<int>(f.blocks.size());
    return n;
}

// Share of the level's tiles already destroyed; tiles waiting in the tray don't count as done.
// With 90 tiles, 60 on the board and 5 in the tray it is 25 / 90, rounded to 0.2778.
double LevelModule::LevelProgress() const {
    if (!CurrentLevelData || CurrentLevelData->TotalNum <= 0) return 0.0;
    const int total = CurrentLevelData->TotalNum;
    const double share =
        static_cast<double>(total - BlocksNum() - static_cast<int>(listStoreBlockData.size())) /
        total;
    return std::round(share * 10000.0) / 10000.0;
}

// Each cell counts its tiles instead of holding a flag, so two tiles on one cell are tracked
// correctly. The count is unsigned and would wrap below 0, so every -1 has to match an earlier +1;
// X and Y must be valid for Cell.
void LevelModule::GridSet(const BlockData* b, int delta) {
    if (b->Floor < 1 || b->Floor > MAX_FLOOR_NUM) return;
    grid[b->Floor][Cell(b->X, b->Y)] =
        static_cast<uint8_t>(grid[b->Floor][Cell(b->X, b->Y)] + delta);
}

// A floor that has lost all its tiles still gives an empty list; null means the level has no such
// floor. The pointer is good until the next deal or reset.
const std::vector<BlockData*>* LevelModule::FloorList(int floor) const {
    if (floor < 0 || floor > MAX_FLOOR_NUM || floorSlot[floor] < 0) return nullptr;
    return &dicFloorsBlock[floorSlot[floor]].blocks;
}

void LevelModule::FloorRemove(BlockData* b) {
    if (b->Floor < 0 || b->Floor > MAX_FLOOR_NUM || floorSlot[b->Floor] < 0) return;
    auto& list = dicFloorsBlock[floorSlot[b->Floor]].blocks;
    auto it = std::find(list.begin(), list.end(), b);
    // Leaving before GridSet makes a second removal harmless: the grid count drops once for each
    // tile taken off the list.
    if (it == list.end()) return;
    list.erase(it);
    GridSet(b, -1);
}

// The tile goes to the end of its floor's list, not back to its old place. The duplicate check
// keeps the grid from counting it twice.
void LevelModule::FloorAppend(BlockData* b) {
    if (b->Floor < 0 || b->Floor > MAX_FLOOR_NUM || floorSlot[b->Floor] < 0) return;
    auto& list = dicFloorsBlock[floorSlot[b->Floor]].blocks;
    if (std::find(list.begin(), list.end(), b) != list.end()) return;
    list.push_back(b);
    GridSet(b, 1);
}

void LevelModule::TriggerRefresh() {
    EventOnRefreshGameBoard.Trigger();
}

// If nine tiles are held and the extra cell is gone, the limit stays 9 rather than 8.
void LevelModule::SetStoreCells(bool extraCell) {
    const int cells = extraCell ? MAX_STORE_CELL_NUM : STORE_CELL_NUM;
    maxStoreNum = std::max(cells, static_cast<int>(listStoreBlockData.size()));
}

// Puts the tile behind the others of its kind, or at the end if the kind is new, and returns its
// index. A tray of A A B that receives an A becomes A A A B and returns 2. Equal kinds therefore
// stay side by side, which Prop_Magic relies on. With a full tray it returns -1 and the tile stays
// on the board.
int LevelModule::SetStoreBlock(BlockData* block) {
    if (static_cast<int>(listStoreBlockData.size()) >= maxStoreNum) return -1;
    auto& store = listStoreBlockData;
    auto first = std::find_if(store.begin(), store.end(),
                              [&](const BlockData* s) { return s->Type == block->Type; });
    int index;
    if (first == store.end()) {
        index = static_cast<int>(store.size());
        store.push_back(block);
    } else {
        auto pos = first;
        while (pos != store.end() && (*pos)->Type == block->Type) ++pos;
        index = static_cast<int>(pos - store.begin());
        store.insert(pos, block);
    }
    // Taken off its floor before the refresh, so listeners find the tile in the tray only.
    FloorRemove(block);
    TriggerRefresh();
    return index;
}

std::vector<BlockData*> LevelModule::DestroyThreeBlocks(BlockData* block,
                                                        const std::function<void()>& actLose,
                                                        const std::function<void()>& actWin) {
    std::vector<BlockData*> list;
    DestroyThreeBlocks(block, actLose, actWin, list);
    return list;
}

// Called for a tile that has landed; clears its triple if there is one, then checks the outcome.
// Without a triple, list still holds the one or two landed matches found, so callers must look at
// its size and not just whether it is empty.
void LevelModule::DestroyThreeBlocks(BlockData* block, const std::function<void()>& actLose,
                                     const std::function<void()>& actWin,
                                     std::vector<BlockData*>& list) {
    list.clear();
    // Tiles still flying are passed over, so a triple is cleared only once all three have arrived.
    for (BlockData* s : listStoreBlockData) {
        if (s->Type == block->Type && s->IsFlyEnd) {
            list.push_back(s);
            if (static_cast<int>(list.size()) == DESTROY_NUM) break;
        }
    }
    if (static_cast<int>(list.size()) == DESTROY_NUM) {
        for (BlockData* s : list)
            listStoreBlockData.erase(
                std::find(listStoreBlockData.begin(), listStoreBlockData.end(), s));
        IsNeedWaitDestroy = true;
        // The bonus can't lift the time above a full clock: 98 seconds plus 5 gives 100.
        LeftOverTime = std::min(LeftOverTime + DESTROY_ADD_TIME, LEVEL_TIME);
        IsCanUseMagic = true;
    } else {
        IsNeedWaitDestroy = false;
    }
    TriggerRefresh();
    // The outcome waits for the last flying tile, since a tile in the air may still complete a
    // triple and free cells. An empty tray counts as landed, so the win check is still reached
    // after the final triple.
    if (!isAllBlocksFlyEnd()) return;
    if (actLose && static_cast<int>(listStoreBlockData.size()) >= maxStoreNum) actLose();
    if (actWin && BlocksNum() == 0) actWin();
}

int LevelModule::GetStoreBlockIndex(const BlockData* block) const {
    auto it = std::find(listStoreBlockData.begin(), listStoreBlockData.end(), block);
    return it == listStoreBlockData.end() ? -1 : static_cast<int>(it - listStoreBlockData.begin());
}

bool LevelModule::isAllBlocksFlyEnd() const {
    return std::all_of(listStoreBlockData.begin(), listStoreBlockData.end(),
                       [](const BlockData* b) { return b->IsFlyEnd; });
}

// Starts on the floor directly above the tile and then goes up two floors at a time, moving one
// cell down in x and y. A tile on floor 3 at (4, 4) has f = 7: it looks at floor 4 around (3, 3)
// to (4, 4), then at floor 6 around (2, 2) to (3, 3), and stops there.
bool LevelModule::IsBeCovered(int f, int x, int y) const {
    return ForEachCoverProbe(f, x, y,
                             [this](int g, int px, int py) { return IsHaveBlock(g, px, py); });
}

bool LevelModule::IsHaveBlock(int g, int x, int y) const {
    // g runs against the floor number, so a smaller g is a higher floor: g = 6 is floor 4.
    const int floor = 10 - g;
    if (!CurrentLevelData || floor > CurrentLevelData->MaxFloor) return false;
    // Cover probes step to x - 1 and y - 1 and can leave the board; those positions count as empty
    // and must not reach the grid.
    if (floor < 0 || floor > MAX_FLOOR_NUM || x < 0 || x > 10 || y < 0 || y > 10) return false;
    return grid[floor][Cell(x, y)] != 0;
}

bool LevelModule::IsHaveBlockByList(int g, int x, int y) const {
    const int floor = 10 - g;
    if (!CurrentLevelData || floor > CurrentLevelData->MaxFloor) return false;
    for (const FloorBlocks& f : dicFloorsBlock) {
        if (f.Floor != floor) continue;
        for (const BlockData* b : f.blocks)
            if (b->X == x && b->Y == y) return true;
    }
    return false;
}

void LevelModule::FrameUpdate() {
    FrameUpdate(Engine::Time::deltaTime());
}

// Counts down only while the clock runs and stops at 0. Running out of time triggers nothing here.
void LevelModule::FrameUpdate(float deltaTime) {
    if (IsLevelStart() && LeftOverTime > 0.0f)
        LeftOverTime = std::clamp(LeftOverTime - deltaTime, 0.0f, LEVEL_TIME);
}

// The limits are strict: exactly 80 seconds left gives two stars, and 20 or less gives none.
int LevelModule::GetStars() const {
    const float t = LeftOverTime;
    if (t > STARS_3_TIME) return 3;
    if (t > STARS_2_TIME) return 2;
    if (t > STARS_1_TIME) return 1;
    return 0;
}

void LevelModule::GameWin() {
    if (StopStoreCellAnimation) StopStoreCellAnimation();
    clock.Stop();
    // Stars depend on the time left, so they have to be read before anything resets LeftOverTime.
    const int stars = GetStars();
    const int level = CurrentLevel;
    if (LevelInfo* info = GetLevelInfo(level))
        info->StarsCount = std::max<int>(stars, info->StarsCount);
    // Only a win on the furthest open level opens the next one. Replaying an earlier level must
    // not get in here, because it would set the following level's stars back to 0. The lookup
    // can't be null, as LoadTables makes an entry for every number up to LevelCount.
    if (level + 1 <= LevelCount() && level == UnlockMaxLevel) {
        GetLevelInfo(level + 1)->StarsCount = 0;
        UnlockMaxLevel = level + 1;
    }
    // Saved after the stars and the unlock are set, so that both are part of the save.
    LevelHost::SaveGame();
    // The account's copy follows within the minute.
    if (Client* c = Client::Ins(); c && c->Login) c->Login->AfterWin();
}

// Ends the attempt and returns the module to its idle state. Stars, UnlockMaxLevel, PlayNum and
// the tray limit are kept, and holds on the clock stay until their owners release them.
void LevelModule::ResetLevel(const std::string& pageName) {
    (void)pageName;  // the callers name the page for the record; the reset is the same
    clock.Stop();
    LeftOverTime = 0.0f;
    CurrentLevelData = nullptr;
    CurrentLevel = 1;
    IsNeedWaitDestroy = false;
    IsCanUseMagic = true;
    IsShowProFailed = false;
    IsFreeContinue = true;
    // The tiles belong to the floor rows and are used again by the next deal, so their state has
    // to be wiped while listBlockData still leads to them.
    for (BlockData* b : listBlockData) {
        b->Type = BlockType::NONE;
        b->go.Reset();
        b->IsFlyEnd = false;
        b->index = -1;
    }
    listBlockData.clear();
    dicFloorsBlock.clear();
    listStoreBlockData.clear();
    listBlockItemCommand.clear();
    for (auto& g : grid) g.fill(0);
    floorSlot.fill(-1);
    if (StopStoreCellAnimation) StopStoreCellAnimation();
    LevelHost::ClearCellFlag();
}

void LevelModule::RePlayLevel() {
    // Read before the reset, which sets CurrentLevel back to 1.
    const int level = CurrentLevel;
    ResetLevel("RePlayLevel");
    InitLevel(level);
    EventOnRePlayLevel.Trigger();
}

// The newest command goes to the back, where Prop_Revoke takes it from.
void LevelModule::AddCommond(BlockItemCommandPtr cmd) {
    listBlockItemCommand.push_back(std::move(cmd));
}

void LevelModule::RemoveCommond(const BlockItemView* item) {
    auto it = std::find_if(listBlockItemCommand.begin(), listBlockItemCommand.end(),
                           [&](const BlockItemCommandPtr& c) { return c && c->Item == item; });
    if (it != listBlockItemCommand.end()) listBlockItemCommand.erase(it);
}

void LevelModule::ConsumeProp(int itemType, int unlockLevel) const {
    // The tutorial level of a prop gives it for free.
    if (CurrentLevel != unlockLevel) LevelHost::ConsumeProp(itemType);
}

// Undoes the newest move by returning its tile from the tray to its floor. Every refusal comes
// before ConsumeProp, so an undo that can't happen costs nothing; with isUseProp false the undo is
// free.
BlockItemCommandPtr LevelModule::Prop_Revoke(bool isUseProp) {
    if (listBlockItemCommand.empty()) return nullptr;
    // A copy of the pointer, so the command can still be returned after pop_back.
    BlockItemCommandPtr cmd = listBlockItemCommand.back();
    if (!cmd || !cmd->Item || cmd->Item->IsInDestroy()) return nullptr;
    BlockData* block = cmd->Item->data();
    if (!block) return nullptr;
    if (isUseProp) ConsumeProp(kItemPropRevoke, LevelHost::BackRuneUnlock());
    listBlockItemCommand.pop_back();
    auto it = std::find(listStoreBlockData.begin(), listStoreBlockData.end(), block);
    if (it != listStoreBlockData.end()) listStoreBlockData.erase(it);
    FloorAppend(block);
    TriggerRefresh();
    return cmd;
}

// Picks the kind to complete and how many tiles that takes, depending on how full the tray is, and
// leaves the search to SearchOtherBlock. The early null returns come before the prop is consumed.
std::optional<std::vector<BlockData*>> LevelModule::Prop_Magic() {
    const int stored = static_cast<int>(listStoreBlockData.size());
    std::vector<BlockData*> result;
    BlockType kind = BlockType::NONE;
    int need = 0;
    // With one free cell only a kind that already has two tiles can be completed. If several
    // qualify, the last in tray order wins: A A B C D D E in eight cells picks D and needs one
    // more.
    if (maxStoreNum == stored + 1) {
        std::vector<std::pair<BlockType, int>> groups;
        for (const BlockData* s : listStoreBlockData) {
            auto g = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& p) { return p.first == s->Type; });
            if (g == groups.end())
                groups.emplace_back(s->Type, 1);
            else
                ++g->second;
        }
        for (const auto& [type, count] : groups)
            if (count > 1) kind = type;
        if (kind == BlockType::NONE) return std::nullopt;
        need = 1;
    } else if (stored == 0) {
        const FloorBlocks* top = nullptr;
        // Searches from the last floor entry backwards, skipping floors that are already empty.
        for (auto f = dicFloorsBlock.rbegin(); f != dicFloorsBlock.rend(); ++f) {
            if (!f->blocks.empty()) {
                top = &*f;
                break;
            }
        }
        if (!top) return std::nullopt;  // nothing left on the board
        BlockData* first =
            top->blocks[Engine::Random::Range(0, static_cast<int>(top->blocks.size()))];
        result.push_back(first);
        kind = first->Type;
        // The random tile is already in result and counts towards the three, so two more are
        // searched for.
        need = DESTROY_NUM;
    } else {
        const BlockData* t = listStoreBlockData.back();
        kind = t->Type;
        // Looking at the last two tiles is enough because equal kinds sit together: B A A needs
        // one more A, A A B needs two more B.
        need = (stored >= 2 && listStoreBlockData[stored - 2]->Type == kind) ? 1 : 2;
    }
    return SearchOtherBlock(kind, need, std::move(result));
}

// needNum is the length result should reach, tiles already in it included, not the number to add.
// Matches are taken from the last floor entry backwards without a cover test, so a returned tile
// may lie under others.
std::optional<std::vector<BlockData*>> LevelModule::SearchOtherBlock(
    BlockType kind, int needNum, std::vector<BlockData*> result) {
    ConsumeProp(kItemPropMagic, LevelHost::SeekRuneUnlock());
    // Stays off until DestroyThreeBlocks clears a triple or ResetLevel runs.
    IsCanUseMagic = false;
    if (static_cast<int>(result.size()) >= needNum) return result;
    for (auto f = dicFloorsBlock.rbegin(); f != dicFloorsBlock.rend(); ++f) {
        for (BlockData* b : f->blocks) {
            if (b->Type != kind || std::find(result.begin(), result.end(), b) != result.end())
                continue;
            result.push_back(b);
            if (static_cast<int>(result.size()) >= needNum) return result;
        }
    }
    return std::nullopt;
}

// Deals the kinds on the board out again among the same tiles. Tray tiles are left alone and the
// number of each kind stays the same, so kinds that could be completed in threes still can. It
// triggers no refresh itself.
void LevelModule::Prop_Shuffling() {
    ConsumeProp(kItemPropShuffling, LevelHost::TransformRuneUnlock());
    std::vector<BlockData*> tiles;
    std::vector<BlockType> kinds;
    for (const FloorBlocks& f : dicFloorsBlock) {
        for (BlockData* b : f.blocks) {
            tiles.push_back(b);
            kinds.push_back(b->Type);
        }
    }
    for (BlockData* b : tiles) {
        const int r = Engine::Random::Range(0, static_cast<int>(kinds.size()));
        b->Type = kinds[r];
        // Each kind is used once. kinds shrinks in step with the tiles still to be served, so
        // there is one left for every draw.
        kinds.erase(kinds.begin() + r);
    }
}

}  // namespace GameClient
