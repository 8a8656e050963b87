#pragma once
// The level engine: level and floor tables, dealing, the rules of one attempt, props and undo.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/base_module.h"
#include "core/event_bus.h"
#include "core/secure_value.h"
#include "level/block_data.h"
#include "level/block_item_command.h"
#include "level/tile_flow.h"

namespace GameClient {

// The level clock: the attempt's time runs once it has started and while nothing holds it.
// The board's fly-in and the start card start it, a win and a reset stop it, and every dialog
// over the board that holds it (pause, start card, guide) does so through Hold and Release.
class LevelClock {
public:
    void Start() { started_ = true; }
    void Stop() { started_ = false; }
    void Hold() { ++holds_; }
    void Release() {
        if (holds_ > 0) --holds_;
    }
    [[nodiscard]] bool Running() const { return started_ && holds_ == 0; }
    [[nodiscard]] bool Started() const { return started_; }

private:
    bool started_ = false;
    int holds_ = 0;
};

class LevelInfo {
public:
    explicit LevelInfo(int level) : LevelIndex(level), StarsCount(level == 1 ? 0 : -1) {}
    int LevelIndex = 0;
    const LevelData* Data = nullptr;
    ObscuredInt StarsCount;
    // A level whose row is missing or failed the start-up checks is never playable.
    [[nodiscard]] bool IsLock() const {
        return StarsCount < 0 || Data == nullptr || !Data->IsValid;
    }
    [[nodiscard]] JObjectPtr ToJson() const;
};

// One floor's tiles still on the board, under its Floor number.
struct FloorBlocks {
    int Floor = 0;
    std::vector<BlockData*> blocks;
};

class LevelModule : public BaseModule {
public:
    static constexpr int MAX_COLROW_NUM = 9;
    static constexpr int MAX_BLOCKTYPE_NUM = 28;
    static constexpr int DESTROY_NUM = 3;
    static constexpr float LEVEL_TIME = 100.0f;
    static constexpr float DESTROY_ADD_TIME = 5.0f;
    static constexpr float STARS_3_TIME = 80.0f;
    static constexpr float STARS_2_TIME = 50.0f;
    static constexpr float STARS_1_TIME = 20.0f;
    static constexpr int EXTRA_REVOKE_NUM = 3;
    // Floors are numbered 1 … 9 (the cover test works on 10 − Floor).
    static constexpr int MAX_FLOOR_NUM = 9;
    // Told when the save reaches past the last level of the table.
    static constexpr const char* kTextBeyondLastLevel = "GAMECLIENT_LEVELMODULE_INIT";
    // The tray: eight cells, and one more for an attempt that holds the day's extra cell.
    static constexpr int STORE_CELL_NUM = 8;
    static constexpr int MAX_STORE_CELL_NUM = STORE_CELL_NUM + 1;

    static inline ClientEvent EventOnRefreshGameBoard;
    static inline ClientEvent EventOnRePlayLevel;

    LevelModule();  // gives the frame driver (Utility) the level step
    LevelModule(const LevelModule&) = delete;
    LevelModule& operator=(const LevelModule&) = delete;

    // BaseModule
    void Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) override;
    void Ready() override {}
    void Destroy() override {}
    [[nodiscard]] std::string ToJsonKey() override { return "ModLevel"; }
    [[nodiscard]] JObjectPtr ToJsonValue() override;

    // Tables. Rows that fail the checks are logged (table, row, level, floor) and kept out of
    // play; LoadErrors lists those messages for the level tool.
    void LoadTables(const JsonLiteDB& db);
    void Restore(const JObjectPtr& json);
    [[nodiscard]] const std::vector<std::string>& LoadErrors() const { return loadErrors; }

    [[nodiscard]] FloorData* GetFloorData(int id);
    [[nodiscard]] LevelData* GetLevelData(int level);
    [[nodiscard]] LevelInfo* GetLevelInfo(int level);
    [[nodiscard]] std::vector<LevelData*> GetLevelDatas();
    [[nodiscard]] std::vector<LevelInfo*> GetLevelInfos();
    [[nodiscard]] int OwnStars() const;
    [[nodiscard]] int TotalStars() const { return static_cast<int>(dicLevelInfo.size()) * 3; }
    [[nodiscard]] int NextLevelIndex() const;
    [[nodiscard]] int LevelCount() const { return static_cast<int>(dicLevelInfo.size()); }

    // Deals a new attempt; false (nothing dealt) for a level that is missing or failed the checks.
    bool InitLevel(int level);
    void GetRandomBlock();
    [[nodiscard]] std::pair<int, int> GetBlockParentOffset() const;
    [[nodiscard]] int BlocksNum() const;
    [[nodiscard]] double LevelProgress() const;

    // The tray's cells for the attempt (maxStoreNum): STORE_CELL_NUM, one more with the extra
    // cell. Never fewer than the tiles it already holds.
    void SetStoreCells(bool extraCell);
    int SetStoreBlock(BlockData* block);
    std::vector<BlockData*> DestroyThreeBlocks(BlockData* block,
                                               const std::function<void()>& actLose,
                                               const std::function<void()>& actWin);
    // The same, filling `list` (cleared first) so a caller can keep one buffer for every landing.
    void DestroyThreeBlocks(BlockData* block, const std::function<void()>& actLose,
                            const std::function<void()>& actWin, std::vector<BlockData*>& list);
    [[nodiscard]] int GetStoreBlockIndex(const BlockData* block) const;
    [[nodiscard]] bool isAllBlocksFlyEnd() const;
    [[nodiscard]] bool IsBeCovered(int f, int x, int y) const;
    // Every (g, x, y) the cover test of a tile at (x, y), f = 10 − Floor, looks at, in order,
    // until fn returns true. The probed set does not depend on the board.
    template <class Fn>
    static bool ForEachCoverProbe(int f, int x, int y, Fn&& fn) {
        for (int k = 0;; ++k) {
            const int fk = f - 2 * k;
            const int xk = x - k;
            const int yk = y - k;
            const int g = fk - 1;
            if (fn(g, xk - 1, yk - 1) || fn(g, xk - 1, yk) || fn(g, xk, yk - 1) || fn(g, xk, yk))
                return true;
            if (g < yk || g < xk || xk < 2 || fk < 7 || yk <= 1) return false;
        }
    }
    [[nodiscard]] bool IsHaveBlock(int g, int x, int y) const;
    // The same question answered by walking the floor's list of tiles; the occupancy grid
    // must always agree with it.
    [[nodiscard]] bool IsHaveBlockByList(int g, int x, int y) const;
    void FrameUpdate();
    void FrameUpdate(float deltaTime);
    [[nodiscard]] int GetStars() const;
    void GameWin();
    void ResetLevel(const std::string& pageName);
    void RePlayLevel();

    void AddCommond(BlockItemCommandPtr cmd);
    void RemoveCommond(const BlockItemView* item);
    BlockItemCommandPtr Prop_Revoke(bool isUseProp);
    // Null when there is nothing to complete; the list otherwise (see SearchOtherBlock).
    std::optional<std::vector<BlockData*>> Prop_Magic();
    std::optional<std::vector<BlockData*>> SearchOtherBlock(BlockType kind, int needNum,
                                                            std::vector<BlockData*> result);
    void Prop_Shuffling();

    // The tiles still on the board of floor number `floor`, or null.
    [[nodiscard]] const std::vector<BlockData*>* FloorList(int floor) const;

    // Tables
    std::map<int, std::unique_ptr<FloorData>> floorDatas;
    std::map<int, std::unique_ptr<LevelData>> levelDatas;
    std::vector<int> levelOrder;  // level numbers in table order
    std::map<int, LevelInfo> dicLevelInfo;

    // Progress and attempt
    ObscuredInt CurrentLevel{1};
    LevelData* CurrentLevelData = nullptr;
    ObscuredInt PlayNum{0};
    ObscuredFloat LeftOverTime{0.0f};
    ObscuredInt UnlockMaxLevel{1};
    ObscuredInt maxStoreNum{7};
    std::vector<BlockData*> listBlockData;
    std::vector<FloorBlocks> dicFloorsBlock;  // in the order of the level's floors
    std::vector<BlockData*> listStoreBlockData;
    std::vector<BlockItemCommandPtr> listBlockItemCommand;
    // The level time runs (LeftOverTime counts down).
    [[nodiscard]] bool IsLevelStart() const { return clock.Running(); }
    LevelClock clock;
    bool IsNeedWaitDestroy = false;
    bool IsCanUseMagic = true;
    bool IsShowProFailed = false;
    bool IsFreeContinue = true;

    // The board screen sets this while it exists (stops its store-cell animation).
    std::function<void()> StopStoreCellAnimation;

    // The rules of a tap, shared by every host of tile views (level/tile_flow.h).
    [[nodiscard]] TileFlow& Flow() { return flow; }

private:
    void ConsumeProp(int itemType, int unlockLevel) const;
    void GridSet(const BlockData* b, int delta);
    void FloorRemove(BlockData* b);
    void FloorAppend(BlockData* b);
    void TriggerRefresh();

    std::vector<std::string> loadErrors;
    TileFlow flow{*this};
    // Occupancy per floor number (index 0 … MAX_FLOOR_NUM), 11 × 11 so x ± 1 never leaves it.
    std::array<std::array<uint8_t, 121>, MAX_FLOOR_NUM + 2> grid{};
    // dicFloorsBlock slot of each floor number, -1 when the level has none.
    std::array<int8_t, MAX_FLOOR_NUM + 2> floorSlot{};
};

}  // namespace GameClient
