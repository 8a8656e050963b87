#pragma once
// A headless stand-in for the board and its tile views: taps, landings, clears, undo and props
// go through the same tile flow (level/tile_flow.h) as the board's views; only the animation is
// replaced by counting time. Time is abstract:
// Advance(dt) moves every flight on by dt, so tests and the bot can count "ticks" (pure mode,
// no App needed) while LevelDriverComponent feeds it the game's frame time.
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "engine/object.h"
#include "level/level_module.h"

namespace GameClient {

class LevelDriver {
public:
    struct Options {
        float flightTime = 1.0f;    // a tap lands after this much time (FLY_TIME on screen)
        float destroyDelay = 0.0f;  // a cleared triple's views go after this (its shrink)
        int storeCells = LevelModule::STORE_CELL_NUM;  // what the board writes into maxStoreNum
        // Re-test only the tiles a change can affect; false re-tests every board tile.
        bool incrementalRefresh = true;
    };
    enum class Outcome { Playing, Won, Lost };

    explicit LevelDriver(LevelModule& level) : LevelDriver(level, Options{}) {}
    LevelDriver(LevelModule& level, Options options);
    ~LevelDriver();
    LevelDriver(const LevelDriver&) = delete;
    LevelDriver& operator=(const LevelDriver&) = delete;

    // Builds the views of the attempt the module has just dealt.
    void Begin();
    // A tap on a board tile, as the tile view takes it; false when it is ignored.
    bool Tap(BlockData* block);
    // Moves flights on; landings run in the order their flights end.
    void Advance(float dt);
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) Advance(1.0f);
    }
    // Advances until nothing flies or shrinks.
    void Settle();

    // The board's revoke button (isUseProp) or one step of the continue after a loss.
    bool Revoke(bool isUseProp);
    // The continue after a loss: up to EXTRA_REVOKE_NUM moves back; returns how many.
    int Continue();
    // The magic button: taps the tiles the engine picks; false when it refused.
    bool Magic();
    void Shuffle();

    // The board's RefreshBlocks over every board tile.
    void RefreshAll();

    [[nodiscard]] bool IsCanClick(const BlockData* block) const;
    [[nodiscard]] const std::vector<BlockData*>& Tappable() const { return tappable_; }
    // How many tappable tiles show that kind.
    [[nodiscard]] int TappableOfKind(BlockType kind) const { return tappableKinds_[ToInt(kind)]; }
    [[nodiscard]] int Flying() const;
    [[nodiscard]] Outcome outcome() const { return outcome_; }
    [[nodiscard]] int LoseCount() const { return loseCount_; }
    [[nodiscard]] int WinCount() const { return winCount_; }

    // Tiles (by listBlockData index) whose cover test looks at the position of tile i; the same
    // for every deal of a layout.
    [[nodiscard]] const std::vector<std::vector<int>>& Affects() const { return affects_; }
    // Tiles whose position the cover test of tile i looks at (its possible coverers).
    [[nodiscard]] const std::vector<std::vector<int>>& Coverers() const { return coverers_; }

    LevelModule& level;

private:
    class View;
    void SetState(View& v, bool canClick);
    void Land(View& v);
    void ReturnHome(View& v);
    void DestroyView(View& v);
    void RefreshAround(int index);
    void Refresh(View& v);
    void BuildLayout();

    Options options_;
    std::vector<std::unique_ptr<View>> views_;
    std::vector<BlockData*> tappable_;
    std::vector<int> tappablePos_;
    std::array<int, LevelModule::MAX_BLOCKTYPE_NUM + 1> tappableKinds_{};
    std::vector<View*> flights_;  // tap order
    std::vector<View*> done_;
    TileFlow::Outcomes outcomes_;
    std::vector<std::vector<int>> affects_;
    std::vector<std::vector<int>> coverers_;
    const LevelData* layoutOf_ = nullptr;
    Outcome outcome_ = Outcome::Playing;
    int loseCount_ = 0;
    int winCount_ = 0;
};

// Drives a LevelDriver on the game's frame time (flights of 0.5 s, shrinks of 0.2 s) and runs the
// level clock, for tests on virtual time.
class LevelDriverComponent : public Engine::Component {
public:
    explicit LevelDriverComponent(LevelModule& level);
    LevelDriver driver;
    void Update() override;
};

}  // namespace GameClient
