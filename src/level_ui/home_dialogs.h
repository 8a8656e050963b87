#pragma once
// The main menu's own dialogs: the one that sells a wallpaper, and the question before the game
// quits (the menu's back key).
#include "engine/image.h"
#include "engine/object.h"
#include "engine/text.h"
#include "ui/dialog.h"
#include "ui/screens.h"

namespace GameClient {
class WallPaperInfo;
}

namespace UI {

// A wallpaper not owned yet, for its price: bought when the coins are there, else the tip and
// where more coins come from.
class WallpaperDialog final : public CoreUI::Dialog<WallpaperDialog> {
public:
    // Opened with the wallpaper's ID (a record could be gone by the time it shows).
    static constexpr CoreUI::ScreenKey<int> kKey{"UI/Menu/WallpaperDialog"};
    WallpaperDialog() { BindShowArgs(&WallpaperDialog::OnUIShowArgs); }
    static void Show(const GameClient::WallPaperInfo& info);
    static void Bind(CoreUI::Bindings<WallpaperDialog>& b);

    int id = 0;
    Engine::Ref<Engine::Text> txtPrice, txtDesc;
    Engine::Ref<Engine::Image> imgCurrency, imgPreview;
    Engine::Ref<Engine::GameObject> goPay;

    void OnUIShowArgs(int wallpaperId);
    void BtnUnlock();
};

// "Leave the game?": OK saves and quits, cancel stays. The back key does nothing here: the
// question wants an answer.
class ExitGameDialog final : public CoreUI::Dialog<ExitGameDialog> {
public:
    static constexpr CoreUI::ScreenKey<> kKey{"UI/Menu/ExitGameDialog"};
    static void Show() { CoreUI::Show(kKey); }
    static void Bind(CoreUI::Bindings<ExitGameDialog>& b);

    void BackKey() {}
    void OnQuitClick();
    void OnBackClick() { Close(); }
};

}  // namespace UI
