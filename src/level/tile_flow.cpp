/*
 * Pairs each change in the level engine with a call on the tile's view. Tap puts the block in the
 * store before its flight starts, Land later judges that block, and the results come back through
 * outcomes_ while DestroyThreeBlocks runs. Undo runs the command the engine hands back; Home and
 * Gone then drop the view's reference to it.
 */
#include "level/tile_flow.h"

#include "level/level_module.h"

namespace GameClient {

TileFlow::TileFlow(LevelModule& lvl)
    : level(lvl),
      onLose_([this] {
          level.IsShowProFailed = true;
          if (outcomes_ && outcomes_->lost) outcomes_->lost();
      }),
      onWin_([this] {
          level.GameWin();
          if (outcomes_ && outcomes_->won) outcomes_->won();
      }) {}

int TileFlow::Tap(BlockItemView& view) {
    BlockData* block = view.data();
    if (!block || !view.CanTap()) return -1;
    if (static_cast<int>(level.listStoreBlockData.size()) >= level.maxStoreNum) return -1;
    view.LeaveBoard();
    // The command is made on the first tap and reused by later ones; commond is the reference that
    // Home and Gone clear.
    if (!view.ownCommand) view.ownCommand = std::make_shared<BlockItemCommand>(&view);
    view.commond = view.ownCommand;
    level.AddCommond(view.commond);
    const int cell = level.SetStoreBlock(block);
    view.FlyToStore(cell);
    return cell;
}

const std::vector<BlockData*>& TileFlow::Land(BlockItemView& view, const Outcomes& outcomes) {
    BlockData* block = view.data();
    cleared_.clear();
    if (!block) return cleared_;
    block->IsFlyEnd = true;
    outcomes_ = &outcomes;
    // onLose_ and onWin_ read outcomes_, so it is set just before this call and cleared after it,
    // because the object belongs to the caller.
    level.DestroyThreeBlocks(block, onLose_, onWin_, cleared_);
    outcomes_ = nullptr;
    if (static_cast<int>(cleared_.size()) == LevelModule::DESTROY_NUM) {
        view.isInDestroy = true;
        if (outcomes.cleared) outcomes.cleared();
    }
    return cleared_;
}

bool TileFlow::Revoke(bool isUseProp) {
    BlockItemCommandPtr cmd = level.Prop_Revoke(isUseProp);
    if (!cmd) return false;
    cmd->RevokeCommand();
    return true;
}

int TileFlow::Continue() {
    int n = 0;
    while (n < LevelModule::EXTRA_REVOKE_NUM && Revoke(false)) ++n;
    return n;
}

void TileFlow::Home(BlockItemView& view) {
    if (BlockData* block = view.data()) block->IsFlyEnd = false;
    view.commond.reset();
}

void TileFlow::Gone(BlockItemView& view) {
    if (view.commond) level.RemoveCommond(&view);
    view.commond.reset();
}

TileFlow::MagicPick TileFlow::Magic(std::vector<BlockData*>& picked) {
    picked.clear();
    auto list = level.Prop_Magic();
    if (!list) return MagicPick::Nothing;
    for (const BlockData* b : *list) {
        if (b->IsFlyEnd) {
            // Gives the prop back. The list is moved into picked after the whole loop has passed,
            // so picked stays empty here.
            level.IsCanUseMagic = true;
            return MagicPick::Busy;
        }
    }
    picked = std::move(*list);
    return MagicPick::Picked;
}

}  // namespace GameClient
