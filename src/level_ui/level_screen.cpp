/*
 * Brings a scene to the point where a level can be played, then deals that level and opens the
 * board. StartLevelScreen first adds the screens, texts and UI roots that are absent, then leaves
 * a helper object in the scene. The helper checks each frame whether the client has started, since
 * the level module is reached through it, and removes itself after one try.
 */
#include "level_ui/level_screen.h"

#include <algorithm>

#include "core/client.h"
#include "core/timers.h"
#include "engine/app.h"
#include "engine/log.h"
#include "level/level_module.h"
#include "level_ui/game_board.h"
#include "level_ui/level_dialogs.h"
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
        if (!Client::IsInited()) return;
        LevelModule* lv = Level();
        // A request of 0 with level 7 unlocked gives 7; a request of 50 with 40 levels gives 40.
        // The inner max keeps the upper bound at 1 for an empty level list, as std::clamp needs
        // low <= high.
        int level = level_ > 0 ? level_ : (lv ? static_cast<int>(lv->UnlockMaxLevel) : 1);
        if (lv) level = std::clamp(level, 1, std::max(1, lv->LevelCount()));
        if (lv && lv->InitLevel(level))
            GameBoard::Show();
        else
            Engine::Log::Error("[GameBoard] level {} cannot be opened", level);
        // Runs after success and failure alike, so a level that cannot be opened is logged once
        // and not tried again every frame.
        Engine::GameObject::Destroy(gameObject());
    }

private:
    int level_;
};

}  // namespace

void StartLevelScreen(int level) {
    Engine::Scene& scene = Engine::App::Ins().Scenes().Active();
    // The game's start scene has made all of this already; a bare scene gets what it lacks.
    if (!CoreUI::ScreenRegistry::Has(GameBoard::kPath)) RegisterLevelScreens();
    if (!CoreUI::ScreenRegistry::Has(GameWinDialog::kPath)) RegisterLevelDialogs();
    if (LocalizedDict::Ins().Dict().empty()) {
        using CorePlugin::Localization::Localization;
        Localization::Init(Localization::SystemLang());
        LocalizedDict::Ins().Load("ScriptText");
        LocalizedDict::Ins().Load("UIPrefabText");
    }
    if (!ModMenu::Ins() && !ModTip::Ins()) {
        CreateUiRoots(scene);
    } else {
        // One root exists already, so only the other is made.
        if (!ModMenu::Ins()) CreateRoot<ModMenu>(scene, "ModMenu", 0);
        if (!ModTip::Ins()) CreateRoot<ModTip>(scene, "ModTip", 1000);
        if (!CoreUI::ScreenRegistry::Has(CoreUI::CommonTip::kPath)) RegisterFrameworkScreens();
    }
    scene.CreateObject("LevelScreenStarter")->AddComponent<LevelScreenStarter>(level);
}

}  // namespace UI
