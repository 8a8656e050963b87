/*
 * Runs two menu dialogs, one that sells a wallpaper and one that asks before the game quits. Only
 * the wallpaper's ID travels into the first, and its handlers look the record up again through
 * Find, so a missing record closes the dialog on opening and turns the unlock button into a no-op.
 * A press on unlock tries a coin purchase, refreshes the menu's wallpaper panel, then reads the
 * record's own unlocked state to decide whether to send the player for more currency.
 */
#include "level_ui/home_dialogs.h"

#include "core/client.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "level/level_module.h"
#include "level_ui/dialog_parts.h"
#include "level_ui/main_board.h"
#include "level_ui/screens_to_come.h"
#include "level_ui/shop_dialog.h"
#include "meta/player_module.h"
#include "meta/wallpaper_module.h"
#include "services/native_module.h"
#include "services/stat_event.h"
#include "ui/localized_dict.h"
#include "ui/ui_helpers.h"

namespace UI {

using GameClient::Client;
using GameClient::CurrencyType;

namespace {

GameClient::WallPaperInfo* Find(int id) {
    Client* c = Client::Ins();
    return c && c->WallPaper ? c->WallPaper->GetWallPaperInfoByID(id) : nullptr;
}
int Coins() {
    Client* c = Client::Ins();
    return c && c->Player ? c->Player->Coin() : 0;
}
void Tip(const char* key) {
    CoreUI::CommonTip::Show(LocalizedUtil::T(key));
}

}  // namespace

// ---- buying a wallpaper ------------------------------------------------------------------------

void WallpaperDialog::Show(const GameClient::WallPaperInfo& info) {
    CoreUI::Show(kKey, info.Data->ID);
}

void WallpaperDialog::Bind(CoreUI::Bindings<WallpaperDialog>& b) {
    using D = WallpaperDialog;
    b.Field("txtPrice", &D::txtPrice)
        .Field("txtDesc", &D::txtDesc)
        .Field("imgCurrency", &D::imgCurrency)
        .Field("imgPreview", &D::imgPreview)
        .Field("goPay", &D::goPay);
    b.On("BtnUnlock", &D::BtnUnlock);
}

void WallpaperDialog::OnUIShowArgs(int wallpaperId) {
    id = wallpaperId;
    const GameClient::WallPaperInfo* info = Find(id);
    if (!info) {
        Close();
        return;
    }
    const GameClient::WallPaperData& d = *info->Data;
    txtPrice->SetText(std::to_string(d.CurrencyAmount));
    txtDesc->SetText(LocalizedUtil::T("UI_WALLPAPERDIALOG_ONUISHOWARGS"));
    const bool diamonds = d.currencyType == CurrencyType::Diamond;
    imgCurrency->SetSprite(
        Engine::LoadSprite("UI/Atlas/Icon", diamonds ? "Icon_Diamond_1" : "Icon_Coin_1"));
    // With no currency type the pay node is hidden, though the price and icon are still filled in;
    // the icon is the coin for anything but diamonds.
    goPay->SetActive(d.currencyType != CurrencyType::None);
    if (!d.TryWallPaper.empty())
        imgPreview->SetSprite(Engine::LoadSprite("UI/Atlas/Icon", d.TryWallPaper));
}

void WallpaperDialog::BtnUnlock() {
    GameClient::WallPaperInfo* info = Find(id);
    if (!info) return;
    const GameClient::WallPaperData& d = *info->Data;
    // The tests stop at the first that fails, so Unlock() is reached only for a coin wallpaper the
    // player can afford. A price of 500 with exactly 500 coins passes.
    if (d.currencyType == CurrencyType::Coin && Coins() >= d.CurrencyAmount && info->Unlock()) {
        Tip("UI_GET_ITEM_SUCCESS");
        Close();
        Client* c = Client::Ins();
        const int level = c && c->Level ? static_cast<int>(c->Level->CurrentLevel) : 0;
        GameClient::StatEvent::UnlockWallpaper.Trigger("level", level, "id", d.ID);
    }
    // Reached after a purchase and after a refusal alike. The unlocked state read next separates
    // the two: an owned wallpaper ends here, without a tip about missing currency.
    if (MainBoard* menu = MainBoard::Ins()) menu->RefreshWallPaperPanel();
    if (info->IsUnlock()) return;
    if (d.currencyType == CurrencyType::Diamond) {
        Tip("UI_LUCKYTURNUPGRADEDIALOG_BTNOK");
        if (CoreUI::HasScreen(ShopDialog::kKey)) ShopDialog::Show();
        return;
    }
    Tip("UI_COIN_NOT_ENOUGH");
    OpenCoinShop();
}

// ---- leaving the game --------------------------------------------------------------------------

void ExitGameDialog::Bind(CoreUI::Bindings<ExitGameDialog>& b) {
    b.On("OnQuitClick", &ExitGameDialog::OnQuitClick)
        .On("OnBackClick", &ExitGameDialog::OnBackClick);
}

void ExitGameDialog::OnQuitClick() {
    Client* c = Client::Ins();
    // Saving comes before both quit calls, because the process may end at either of them and
    // unsaved progress would go with it.
    if (Client::IsInited()) c->SaveData();
    Engine::Log::Info("[ExitGameDialog] the player quits");
    if (c && c->Native) c->Native->Quit();
    // A build without a native side quits by itself.
    if (Engine::App* app = Engine::App::TryIns(); app && !app->QuitRequested()) app->Quit(0);
}

}  // namespace UI
