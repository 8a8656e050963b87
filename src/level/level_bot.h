#pragma once
// A player without props for tuning the level set: completes triples first, keeps the tray from
// filling, prefers taps that uncover the most tiles and looks one step ahead at what they uncover.
#include <array>
#include <cstdint>
#include <vector>

#include "level/level_driver.h"

namespace GameClient {

class LevelBot {
public:
    explicit LevelBot(LevelModule& level);

    // Deals `level` once and plays it out; true on a win. The module is reset afterwards.
    bool PlayOnce(int level);
    // Wins out of `deals` attempts.
    int Play(int level, int deals);

private:
    BlockData* Choose();

    LevelModule& level_;
    LevelDriver driver_;
    std::vector<int> coverCount_;
    std::vector<int> kinds_;  // kind of each tile of the deal (the bot never shuffles)
    std::vector<char> gone_;  // tapped this attempt
    // What tapping tile c uncovers (the tiles only c still holds down), kept as the tray-free
    // part of its score and a count per kind, so Choose need not walk those tiles.
    std::vector<int> uncoverScore_;
    std::vector<uint8_t> uncoverKinds_;  // [c * kKinds + kind]
    static constexpr int kKinds = LevelModule::MAX_BLOCKTYPE_NUM + 1;
    int maxKind_ = 0;                    // highest kind of the deal
    std::array<int, kKinds> inStore_{};  // tray tiles per kind, only while Choose runs
};

}  // namespace GameClient
