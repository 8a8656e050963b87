#pragma once
// The rules of a tap, kept once for the board's tile views and the headless driver: the tap into
// the store, the landing with its triple and the win or loss after the last landing, the undo
// (revoke and the continue after a loss) and the magic prop's pick. Each step changes the level
// engine's state and then tells the view what to animate.
//
//   tap: Tap(view) -> view.LeaveBoard(), store insertion, view.FlyToStore(cell)
//   the flight ends: Land(view, outcomes) -> the cleared triple (the view shrinks those away and
//                    calls Gone for each when it is destroyed)
//   undo: Revoke / Continue -> view.RevokeToBoard() ... the view arrives: Home(view)
#include <functional>
#include <optional>
#include <vector>

#include "level/block_item_command.h"

namespace GameClient {

class LevelModule;

class TileFlow {
public:
    // What the host shows once an attempt is decided; the engine's part (IsShowProFailed,
    // GameWin) has already run.
    struct Outcomes {
        std::function<void()> lost;
        std::function<void()> won;
        // A triple was cleared by this landing (after the attempt's outcome, if it decided it).
        std::function<void()> cleared;
    };
    enum class MagicPick { Nothing, Busy, Picked };

    explicit TileFlow(LevelModule& level);
    TileFlow(const TileFlow&) = delete;
    TileFlow& operator=(const TileFlow&) = delete;

    // A tap on a tile: the store cell it flies to, or -1 when the tap is ignored (covered,
    // already tapped, or the store is full).
    int Tap(BlockItemView& view);
    // The tile arrived in its cell. Returns the triple this landing cleared, empty otherwise;
    // the list is reused by the next landing. Win and loss are judged only once nothing flies.
    const std::vector<BlockData*>& Land(BlockItemView& view, const Outcomes& outcomes);
    // The revoke button (isUseProp) or one step of the continue: the newest tap still in the
    // store goes home. False when there is nothing to take back.
    bool Revoke(bool isUseProp);
    // The continue after a loss: up to EXTRA_REVOKE_NUM moves back; returns how many.
    int Continue();
    // A taken-back tile is home: a board tile again.
    void Home(BlockItemView& view);
    // The view goes away (its triple cleared, or the board was emptied): its undo record too.
    void Gone(BlockItemView& view);
    // The magic prop: the tiles to tap in (the host taps them, covered or not). Nothing: no
    // pick (the prop may still be spent); Busy: a picked tile is still on its way back after an
    // undo, so nothing happens and magic stays available.
    MagicPick Magic(std::vector<BlockData*>& picked);

private:
    LevelModule& level;
    std::vector<BlockData*> cleared_;
    // Bound once; they reach the current landing's outcomes through outcomes_.
    std::function<void()> onLose_;
    std::function<void()> onWin_;
    const Outcomes* outcomes_ = nullptr;
};

}  // namespace GameClient
