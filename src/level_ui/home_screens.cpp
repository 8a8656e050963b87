#include "level_ui/home_screens.h"

#include "core/client.h"
#include "engine/app.h"
#include "level_ui/home_dialogs.h"
#include "level_ui/main_board.h"
#include "meta/daily_sign_module.h"
#include "services/ads_module.h"
#include "services/notify_mark.h"
#include "ui/screen_file.h"
#include "ui/ui_mod.h"

namespace UI {

namespace {

// The contact sheet plays in a data folder of its own: there today's sign-in is taken first, so
// the calendar a new day opens over the menu leaves the menu's pictures to the menu.
void TakeTodaysSignIn() {
    if (auto* c = GameClient::Client::Ins(); c && c->Sign && c->Sign->IsCanSign())
        c->Sign->Sign(false);
}

// The contact sheet's samples stand over the menu.
void OverMenu() {
    TakeTodaysSignIn();
    if (!MainBoard::Ins()) MainBoard::Show();
    Engine::App::Ins().Advance(0.6f);
}

}  // namespace

void RegisterHomeScreens() {
    namespace ScreenFiles = CoreUI::ScreenFiles;
    // The menu's advert areas: the native side shows its slots over them while they are active.
    ScreenFiles::RegisterComponent("BoxAdsItem", [](Engine::GameObject& node, auto&, auto&, auto&) {
        node.AddComponent<GameClient::BoxAdsItem>();
    });
    ScreenFiles::RegisterComponent("FloatAdsItem",
                                   [](Engine::GameObject& node, auto&, auto&, auto&) {
                                       node.AddComponent<GameClient::FloatAdsItem>();
                                   });
    // A red dot: the node's "dot" child shows while the mark it is given is set.
    ScreenFiles::RegisterComponent("CommonRedPoint", [](Engine::GameObject& node, const auto& props,
                                                        const auto& tree, const std::string& path) {
        const std::string dot = props["dot"]->OptString("redDot");
        Engine::GameObject* child = node.Find(dot);
        if (!child) tree.Fail(path, "CommonRedPoint", "no child \"" + dot + "\" for the dot");
        node.AddComponent<GameClient::CommonRedPoint>()->goRedPoint = child;
    });
    CoreUI::RegisterPartFile<LevelItem>(LevelItem::kPath);
    CoreUI::RegisterPartFile<PaperlItem>(PaperlItem::kPath);
    CoreUI::RegisterPartFile<MainBGManager>(MainBGManager::kPath);
    CoreUI::RegisterPartFile("UI/Menu/MainBoard_SideBtn");

    CoreUI::RegisterScreen<MainBoard>(MainBoard::kKey, {}, TakeTodaysSignIn);
    // The menu with each of its panels open, for the contact sheet.
    CoreUI::CatalogueOpen("UI/Menu/MainBoard#levels", CoreUI::ShowMode::Cover, [] {
        OverMenu();
        if (MainBoard* menu = MainBoard::Ins()) menu->BtnOpenSelectLevel();
    });
    CoreUI::CatalogueOpen("UI/Menu/MainBoard#wallpapers", CoreUI::ShowMode::Cover, [] {
        OverMenu();
        if (MainBoard* menu = MainBoard::Ins()) menu->BtnWallPaper();
    });
    CoreUI::CatalogueOpen("UI/Menu/MainBoard#settings", CoreUI::ShowMode::Cover, [] {
        OverMenu();
        if (MainBoard* menu = MainBoard::Ins()) menu->BtnOthers();
    });
    CoreUI::RegisterScreen<WallpaperDialog>(WallpaperDialog::kKey, {1005}, OverMenu);
    CoreUI::RegisterScreen<ExitGameDialog>(ExitGameDialog::kKey, {}, OverMenu);
    CoreUI::RegisterScreenFile<void>(kLoadingKey.path);
    CoreUI::CatalogueScreen(kLoadingKey);

    CoreUI::SetHome([] { MainBoard::Show(); });
}

Engine::GameObject* SpawnLoading() {
    ModTip* tip = ModTip::Ins();
    return tip ? tip->Spawn(kLoadingKey.path) : nullptr;
}

}  // namespace UI
