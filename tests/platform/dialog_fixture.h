#pragma once
// The level dialogs over the desktop native side, driven as a player would: the tray filled
// to the store-full dialog, a level played to its win, the level's dialogs by name.
#include <functional>
#include <map>
#include <set>

#include "level_ui/coin_diamond.h"
#include "level_ui/guide.h"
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

    // Fills the tray on a level of many kinds and gives up: the result without stars.
    GameWinDialog* GiveUp() {
        const int lv = ManyKindsLevel();
        EXPECT_GT(lv, 0);
        level->UnlockMaxLevel = lv;
        OpenAndFlyIn(lv);
        GameFailedProDialog* d = FillTray();
        if (!d) return nullptr;
        Press(d, "Content/BtnGiveUp");
        app.Advance(1.0f);
        return Open<GameWinDialog>();
    }

    // Every dialog of the level, opened over the board by name.
    struct NamedDialog {
        const char* name;
        std::function<void()> open;
    };
    static std::vector<NamedDialog> LevelDialogs() {
        return {
            {"GameFailedProDialog", [] { GameFailedProDialog::Show(); }},
            {"GameWinDialog", [] { GameWinDialog::Show(true); }},
            {"GameWinDialog_giveup", [] { GameWinDialog::Show(false); }},
            {"GamePauseDialog", [] { UI::GamePauseDialog::Show(); }},
            {"CellAddDialog", [] { UI::CellAddDialog::Show(false, false); }},
            {"BuyPropDialog", [] { UI::BuyPropDialog::Show(ItemType::PropMagic); }},
            {"ItemTipDialog", [] { UI::ItemTipDialog::Show(3); }},
            {"AddDiamondDialog", [] { UI::AddDiamondDialog::Show(); }},
            {"GuideDialog_FirstLevel",
             [] { UI::GuideDialog::Show(UI::GuideType::FirstLevel, true); }},
            {"GuideDialog_Magic", [] { UI::GuideDialog::Show(UI::GuideType::Magic, true); }},
        };
    }

    // Wins with time enough for three stars, and with too little for any (a win all the same).
    struct WinCase {
        float left;
        int stars;
    };
    static constexpr WinCase kWinCases[] = {{85, 3}, {20, 0}};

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
