/*
 * Joins the level flow, the dialogs and the service modules to the screens by filling their hook
 * objects with small functions. The functions look up the board, the level module or the tip when
 * they are called, so the hooks can be filled before those exist. StartLevelScreen then readies
 * the scene, in the order screens, texts, UI roots, and leaves a one-shot component behind that
 * opens the board once the client is ready.
 */
#include "level_ui/level_screen.h"

#include <algorithm>

#include "core/client.h"
#include "core/timers.h"
#include "engine/app.h"
#include "engine/log.h"
#include "level/level_flow.h"
#include "level/level_module.h"
#include "level_ui/game_board.h"
#include "level_ui/level_dialogs.h"
#include "services/ads_module.h"
#include "services/service_ui.h"
#include "ui/audio_manager.h"
#include "ui/dialog.h"
#include "ui/framework_screens.h"
#include "ui/localization.h"
#include "ui/localized_dict.h"
#include "ui/screen_registry.h"
#include "ui/ui_helpers.h"
#include "ui/ui_mod.h"

namespace UI {

using GameClient::Client;
using GameClient::LevelModule;

namespace {

LevelModule* Level() {
    Client* c = Client::Ins();
    return c ? c->Level : nullptr;
}

// Waits for the client, then deals the level and opens the board.
class LevelScreenStarter : public Engine::Component {
public:
    explicit LevelScreenStarter(int level) : level_(level) {}
    void Update() override {
        // Asked again each frame until the client has started; nothing below runs before that.
        if (!Client::IsInited()) return;
        LevelModule* lv = Level();
        int level = level_ > 0 ? level_ : (lv ? static_cast<int>(lv->UnlockMaxLevel) : 1);
        // Brings a request into the range of existing levels: with 50 levels, 80 becomes 50. The
        // inner max keeps the upper bound at 1 or more, because std::clamp needs its lower bound
        // not to exceed the upper one when the count is 0.
        if (lv) level = std::clamp(level, 1, std::max(1, lv->LevelCount()));
        if (lv && lv->InitLevel(level))
            GameBoard::Show();
        else
            Engine::Log::Error("[GameBoard] level {} cannot be opened", level);
        // Goes after a failed deal too, so the error is logged once and not every frame.
        Engine::GameObject::Destroy(gameObject());
    }

private:
    int level_;
};

// The result after the win's clear has played, with its sound.
void ShowResult(bool won) {
    // A lost level gets its dialog at once, without sound or delay.
    if (!won) {
        GameWinDialog::Show(false);
        return;
    }
    PlaySfx(&AudioManager::Game_Win);
    if (auto* u = GameClient::Utility::Ins())
        u->Delay([] { GameWinDialog::Show(true); }, 0.2f);
    else
        GameWinDialog::Show(true);
}

}  // namespace

void ConnectLevelScreens() {
    namespace Flow = GameClient::LevelFlow;
    Flow::Screens& flow = Flow::Screens::Get();
    flow.openBoard = [] { GameBoard::Show(); };
    flow.bringIn = [] {
        GameBoard* board = GameBoard::Ins();
        if (board) board->InitData();
        // Tells the flow whether there was a board to fill.
        return board != nullptr;
    };
    flow.clearBoard = [] {
        if (GameBoard* board = GameBoard::Ins()) board->ResetData();
    };
    flow.startCard = [](bool openBoard, bool restart) { CellAddDialog::Show(openBoard, restart); };
    flow.result = ShowResult;
    flow.storeFull = [] { GameFailedProDialog::Show(); };
    flow.closeAll = [] { CoreUI::CloseAll(); };
    flow.openHome = [] { CoreUI::OpenHome(); };

    CoreUI::DialogHooks& dialogs = CoreUI::DialogHooks::Get();
    dialogs.holdLevelClock = [](bool held) {
        LevelModule* lv = Level();
        // Without a level module there is no clock, so the request is dropped.
        if (!lv) return;
        held ? lv->clock.Hold() : lv->clock.Release();
    };
    dialogs.showVideo = [](std::function<void(bool)> done) {
        GameClient::AdsUtility::Ads_ShowVideoThen(std::move(done));
    };

    GameClient::ServiceUI::tip = [](const std::string& text) { CoreUI::CommonTip::Show(text); };
    GameClient::ServiceUI::wait = [](bool shown) {
        if (auto* w = CoreUI::WaitTip::Ins()) shown ? w->Show() : w->Hide();
    };
    GameClient::ServiceUI::coinSound = [] { PlaySfx(&AudioManager::GetCoin); };
}

void StartLevelScreen(int level) {
    Engine::Scene& scene = Engine::App::Ins().Scenes().Active();
    // The game's start scene has made all of this already; a bare scene gets what it lacks.
    if (!CoreUI::HasScreen(GameBoard::kKey)) RegisterLevelScreens();
    if (!CoreUI::HasScreen(GameWinDialog::kKey)) RegisterLevelDialogs();
    if (LocalizedDict::Ins().Dict().empty()) {
        using CorePlugin::Localization::Localization;
        Localization::Init(Localization::SystemLang());
        LocalizedDict::Ins().Load("ScriptText");
        LocalizedDict::Ins().Load("UIPrefabText");
    }
    if (!ModMenu::Ins() && !ModTip::Ins()) {
        CreateUiRoots(scene);
    } else {
        // One root is there already, so only the other is made; CreateUiRoots is kept for a scene
        // with neither.
        if (!ModMenu::Ins()) CreateRoot<ModMenu>(scene, "ModMenu", 0);
        if (!ModTip::Ins()) CreateRoot<ModTip>(scene, "ModTip", 1000);
        if (!CoreUI::HasScreen(CoreUI::CommonTip::kPath)) RegisterFrameworkScreens();
    }
    scene.CreateObject("LevelScreenStarter")->AddComponent<LevelScreenStarter>(level);
}

}  // namespace UI
