#pragma once
// One undo record: a tile tapped into the store that has not cleared yet.
#include <memory>

#include "level/block_data.h"

namespace GameClient {

class BlockItemCommand;

// A tile as the tile flow (level/tile_flow.h) sees it. The flow decides; the view only animates
// what was decided. The board's tile view and the headless driver of tests and tools implement it.
class BlockItemView {
public:
    virtual ~BlockItemView() = default;
    [[nodiscard]] virtual BlockData* data() const = 0;
    // Uncovered and on the board: a tap would be taken.
    [[nodiscard]] virtual bool CanTap() const = 0;
    // The tap was taken: the tile stops being tappable and leaves the board's list. Runs before
    // the store changes (and before the board hears of it).
    virtual void LeaveBoard() = 0;
    // The store took the tile at `cell`; when the flight ends the view calls TileFlow::Land.
    virtual void FlyToStore(int cell) = 0;
    // Taken back: fly home; on arrival the view calls TileFlow::Home.
    virtual void RevokeToBoard() = 0;

    // The tile's landing cleared a triple; it cannot be taken back.
    [[nodiscard]] bool IsInDestroy() const { return isInDestroy; }
    // The view's undo record while it is in the store.
    std::shared_ptr<BlockItemCommand> commond;

protected:
    // A view reused for a new deal starts clean.
    void ResetFlowState() {
        isInDestroy = false;
        commond.reset();
    }

private:
    friend class TileFlow;
    bool isInDestroy = false;
    // One record per view, reused by every tap of it.
    std::shared_ptr<BlockItemCommand> ownCommand;
};

class BlockItemCommand {
public:
    explicit BlockItemCommand(BlockItemView* item) : Item(item) {}
    // Non-owning: a view drops its command before it goes away.
    BlockItemView* Item = nullptr;
    void RevokeCommand() const {
        if (Item) Item->RevokeToBoard();
    }
};

using BlockItemCommandPtr = std::shared_ptr<BlockItemCommand>;

}  // namespace GameClient
