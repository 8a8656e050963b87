#pragma once
// Static level data (floors, levels) and the per-tile record of an attempt.
#include <string>
#include <vector>

#include "engine/object.h"

namespace GameClient {

enum class BlockType : int { NONE = 0 };
// T_1 … T_28 are the kinds 1 … 28; the numeric value is what the tables and sprites use.
constexpr BlockType BlockTypeT(int n) {
    return static_cast<BlockType>(n);
}
constexpr int ToInt(BlockType t) {
    return static_cast<int>(t);
}

struct BlockData {
    int X = 0;      // row, 1 … 9, downward
    int Y = 0;      // column, 1 … 9, rightward
    int Floor = 0;  // 1 is the lowest
    BlockType Type = BlockType::NONE;
    Engine::Ref<Engine::GameObject> go;  // the tile's view, set by the board
    bool IsFlyEnd = false;
    // Position of this record in the current attempt's listBlockData, -1 outside an attempt.
    int index = -1;
};

struct FloorData {
    int ID = 0;
    int Floor = 0;
    int BlockNum = 0;
    // The tile records themselves; never resized after loading, so pointers into it stay valid.
    std::vector<BlockData> posBlock;
};

struct LevelData {
    int ID = 0;
    int Level = 0;
    int TotalNum = 0;
    int BlockTypeNum = 0;
    std::vector<FloorData*> Blocks;  // lowest floor first; owned by the floor table
    int MaxFloor = 0;
    // False when the row failed the start-up checks: the level stays locked and is never dealt.
    bool IsValid = true;
    std::string Error;  // why it is invalid

    [[nodiscard]] int PositionCount() const {
        int n = 0;
        for (const FloorData* f : Blocks) n += static_cast<int>(f->posBlock.size());
        return n;
    }
};

}  // namespace GameClient
