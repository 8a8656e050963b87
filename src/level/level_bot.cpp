#include "level/level_bot.h"

#include <algorithm>
#include <array>

namespace GameClient {

LevelBot::LevelBot(LevelModule& level) : level_(level), driver_(level) {}

BlockData* LevelBot::Choose() {
    const auto& tappable = driver_.Tappable();
    if (tappable.empty()) return nullptr;
    std::array<int, LevelModule::MAX_BLOCKTYPE_NUM + 1> inStore{};
    for (const BlockData* s : level_.listStoreBlockData) ++inStore[ToInt(s->Type)];
    const int room = level_.maxStoreNum - static_cast<int>(level_.listStoreBlockData.size());

    BlockData* best = nullptr;
    int bestScore = -1000000;
    for (BlockData* t : tappable) {
        const int kind = ToInt(t->Type);
        const int have = inStore[kind];
        int score = 0;
        if (have >= 2) {
            score = 1000;  // clears at once
        } else if (have == 1) {
            score = driver_.TappableOfKind(t->Type) >= 2
                        ? 300
                        : 60;  // a pair, and maybe the triple right after
        } else {
            if (driver_.TappableOfKind(t->Type) >= 3) score += 200;  // a whole triple stands free
            if (room <= 3) score -= 250 * (4 - room);                // a new kind in a crowded tray
        }
        // What the tap uncovers, and whether that helps the tray.
        for (int j : sole_[t->index]) {
            score += 12;
            const int uk = kinds_[j];
            if (uk == kind)
                score += 20;
            else if (inStore[uk] > 0)
                score += 8 * inStore[uk];
        }
        if (score > bestScore) {
            bestScore = score;
            best = t;
        }
    }
    return best;
}

bool LevelBot::PlayOnce(int levelNo) {
    if (!level_.InitLevel(levelNo)) return false;
    driver_.Begin();
    const auto& coverers = driver_.Coverers();
    coverCount_.resize(coverers.size());
    const size_t n = coverers.size();
    kinds_.resize(n);
    gone_.assign(n, 0);
    sole_.resize(n);
    for (auto& s : sole_) s.clear();
    for (size_t i = 0; i < n; ++i) {
        coverCount_[i] = static_cast<int>(coverers[i].size());
        kinds_[i] = ToInt(level_.listBlockData[i]->Type);
    }
    // sole_[c]: the tiles that only c still holds down (what tapping c uncovers).
    auto holder = [&](int j) {
        for (int c : coverers[j])
            if (!gone_[c]) return c;
        return -1;
    };
    for (size_t i = 0; i < n; ++i)
        if (coverCount_[i] == 1) sole_[holder(static_cast<int>(i))].push_back(static_cast<int>(i));
    while (driver_.outcome() == LevelDriver::Outcome::Playing) {
        BlockData* t = Choose();
        if (!t || !driver_.Tap(t)) break;
        gone_[t->index] = 1;
        sole_[t->index].clear();
        for (int j : driver_.Affects()[t->index]) {
            if (--coverCount_[j] == 1) sole_[holder(j)].push_back(j);
        }
        driver_.Tick();
    }
    const bool won = driver_.outcome() == LevelDriver::Outcome::Won;
    level_.ResetLevel("RePlayLevel");
    return won;
}

int LevelBot::Play(int levelNo, int deals) {
    int wins = 0;
    for (int i = 0; i < deals; ++i) wins += PlayOnce(levelNo) ? 1 : 0;
    return wins;
}

}  // namespace GameClient
