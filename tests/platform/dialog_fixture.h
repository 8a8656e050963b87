#pragma once
// The level dialogs over the desktop native side, driven as a player would: the tray filled
// to the store-full dialog, a level played to its win, through the pointer injection.
#include <map>
#include <set>

#include "level_ui/coin_diamond.h"
#include "level_ui/level_dialogs.h"
#include "platform/desktop_dialog_fixture.h"

namespace BoardTest {

using GameClient::ItemType;
using UI::GameFailedProDialog;
using UI::GameWinDialog;

class DialogTest : public DesktopDialogFixture {
public:
    // Taps free tiles of kinds the store does not hold until the store-full dialog opens.
    GameFailedProDialog* FillTray() {
        for (int taps = 0; taps < 12 && !Open<GameFailedProDialog>(); ++taps) {
            std::set<int> held;
            for (const auto* d : level->listStoreBlockData) held.insert(GameClient::ToInt(d->Type));
            BlockItem* pick = nullptr;
            for (auto& [kind, tiles] : FreeByKind())
                if (!held.count(kind) && !tiles.empty()) {
                    pick = tiles.front();
                    break;
                }
            if (!pick) break;
            EXPECT_TRUE(Tap(pick));
            app.Advance(0.6f);
        }
        app.Advance(0.5f);  // the pop-in runs on real time
        return Open<GameFailedProDialog>();
    }
    // A level with enough kinds to fill the store with no triple.
    int ManyKindsLevel() const {
        for (int lv : level->levelOrder) {
            const auto& data = level->levelDatas.at(lv);
            if (data->BlockTypeNum >= 12 && lv >= 4) return lv;
        }
        return 0;
    }

    // Plays to the win; the last tap is made with `leftAtWin` seconds on the clock at its clear.
    // Returns `settle` seconds after the result opened.
    GameWinDialog* PlayToWin(float leftAtWin, float settle = 0.5f) {
        for (int steps = 0; steps < 3000 && !Open<GameWinDialog>(); ++steps) {
            if (!level->isAllBlocksFlyEnd()) {
                app.Step();
                continue;
            }
            std::map<int, int> held;
            for (const auto* d : level->listStoreBlockData) ++held[GameClient::ToInt(d->Type)];
            auto free = FreeByKind();
            BlockItem* pick = nullptr;
            int best = -1;
            for (auto& [kind, tiles] : free) {
                const int score = held[kind] * 10 + static_cast<int>(tiles.size());
                if (!tiles.empty() && held[kind] + static_cast<int>(tiles.size()) >= 3 &&
                    score > best) {
                    best = score;
                    pick = tiles.front();
                }
            }
            if (!pick && !free.empty()) pick = free.begin()->second.front();
            if (!pick) {
                app.Step();
                continue;
            }
            const float before = level->LeftOverTime;
            if (level->BlocksNum() == 1)
                level->LeftOverTime = leftAtWin - LevelModule::DESTROY_ADD_TIME;
            if (!Tap(pick)) {  // a tile still settling; try again next frame
                level->LeftOverTime = before;
                app.Step();
                continue;
            }
            app.Advance(0.25f);
        }
        app.Advance(settle);
        EXPECT_EQ(level->BlocksNum(), 0)
            << "store " << level->listStoreBlockData.size() << " views " << board->listBlocks.size()
            << " free " << FreeTiles().size() << " flyend " << level->isAllBlocksFlyEnd()
            << " wait " << level->IsNeedWaitDestroy;
        return Open<GameWinDialog>();
    }
};

}  // namespace BoardTest
