#include "level/level_bot.h"

#include <algorithm>
#include <array>

namespace GameClient {

LevelBot::LevelBot(LevelModule& level) : level_(level), driver_(level) {}

BlockData* LevelBot::Choose() {
    const auto& tappable = driver_.Tappable();
    if (tappable.empty()) return nullptr;
    // inStore_ is all zero between calls; only the tray's kinds are set and put back.
    std::array<int, kKinds> trayKinds;  // each kind in the tray once
    int trayKindNum = 0;
    for (const BlockData* s : level_.listStoreBlockData) {
        const int k = ToInt(s->Type);
        if (inStore_[k]++ == 0) trayKinds[trayKindNum++] = k;
    }
    const int room = level_.maxStoreNum - static_cast<int>(level_.listStoreBlockData.size());
    const int crowded = room <= 3 ? -250 * (4 - room) : 0;  // a new kind in a crowded tray

    // Everything but what the tap uncovers depends on the kind alone.
    std::array<int, kKinds> kindScore;
    for (int k = 0; k <= maxKind_; ++k) {
        const int have = inStore_[k];
        const int free = driver_.TappableOfKind(BlockTypeT(k));
        const int pair = free >= 2 ? 300 : 60;              // and maybe the triple right after
        const int fresh = (free >= 3 ? 200 : 0) + crowded;  // a whole triple stands free
        kindScore[k] = have >= 2 ? 1000 : have == 1 ? pair : fresh;  // 1000: clears at once
    }

    size_t best = 0;
    int bestScore = -1000000;
    for (size_t i = 0; i < tappable.size(); ++i) {
        const BlockData* t = tappable[i];
        const int kind = ToInt(t->Type);
        const int c = t->index;
        // Uncovered tiles of another kind already in the tray help it.
        const uint8_t* counts = &uncoverKinds_[static_cast<size_t>(c) * kKinds];
        int helps = 0;
        for (int j = 0; j < trayKindNum; ++j) {
            const int k = trayKinds[j];
            helps += k == kind ? 0 : inStore_[k] * counts[k];
        }
        const int score = kindScore[kind] + uncoverScore_[c] + 8 * helps;
        // The first of the best wins; written without a branch, which the scan mispredicts.
        const bool better = score > bestScore;
        bestScore = better ? score : bestScore;
        best = better ? i : best;
    }
    for (int i = 0; i < trayKindNum; ++i) inStore_[trayKinds[i]] = 0;
    return tappable[best];
}

bool LevelBot::PlayOnce(int levelNo) {
    if (!level_.InitLevel(levelNo)) return false;
    driver_.Begin();
    const auto& coverers = driver_.Coverers();
    const auto& affects = driver_.Affects();
    const size_t n = coverers.size();
    coverCount_.resize(n);
    kinds_.resize(n);
    gone_.assign(n, 0);
    uncoverScore_.assign(n, 0);
    maxKind_ = 0;
    uncoverKinds_.assign(n * kKinds, 0);
    for (size_t i = 0; i < n; ++i) {
        coverCount_[i] = static_cast<int>(coverers[i].size());
        kinds_[i] = ToInt(level_.listBlockData[i]->Type);
        maxKind_ = std::max(maxKind_, kinds_[i]);
    }
    // Tile j is now held down by one tile alone, which would uncover it.
    auto addSole = [&](int j) {
        for (int c : coverers[j]) {
            if (gone_[c]) continue;
            const int kind = kinds_[j];
            uncoverScore_[c] += kind == kinds_[c] ? 12 + 20 : 12;
            ++uncoverKinds_[static_cast<size_t>(c) * kKinds + kind];
            return;
        }
    };
    for (size_t i = 0; i < n; ++i)
        if (coverCount_[i] == 1) addSole(static_cast<int>(i));
    while (driver_.outcome() == LevelDriver::Outcome::Playing) {
        BlockData* t = Choose();
        if (!t || !driver_.Tap(t)) break;
        gone_[t->index] = 1;
        for (int j : affects[t->index]) {
            if (--coverCount_[j] == 1) addSole(j);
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
