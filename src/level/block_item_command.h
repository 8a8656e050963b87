#pragma once
// One undo record: a tile tapped into the store that has not cleared yet.
#include <memory>

#include "level/block_data.h"

namespace GameClient {

// What the level engine needs of a tile view. The board's tile view and the headless driver of
// tests and tools both implement it.
class BlockItemView {
public:
    virtual ~BlockItemView() = default;
    [[nodiscard]] virtual BlockData* data() const = 0;
    // The tile is part of a triple being removed; it cannot be taken back.
    [[nodiscard]] virtual bool IsInDestroy() const = 0;
    // Bring the tile back to its home slot (the view's animation; ends with it tappable again).
    virtual void RevokeToBoard() = 0;
    // The view's undo record while it is in the store.
    std::shared_ptr<class BlockItemCommand> commond;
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
