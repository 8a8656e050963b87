/*
 * Drives the daily sign-in calendar, the prize wheel and the dialog that sells a higher prize
 * multiplier. The progress lives in the sign and wheel modules; the dialogs read it, redraw, and
 * the calendar and wheel redraw again when the day changes. A spin goes from the video to
 * StartTurn, which draws the sector and records it, then through Update to EndTurn, which pays it;
 * closing during a spin pays it as well. Coin rewards fly to the currency bar if one is there.
 */
#include "level_ui/daily_dialogs.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/client.h"
#include "core/timers.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "engine/time.h"
#include "engine/tween.h"
#include "level_ui/coin_diamond.h"
#include "level_ui/level_samples.h"
#include "meta/game_module.h"
#include "meta/player_module.h"
#include "services/stat_event.h"
#include "ui/localized_dict.h"
#include "ui/ui_helpers.h"

namespace UI {

using GameClient::Client;
using GameClient::DailySignModule;
using GameClient::GameModule;
using GameClient::LuckyTurnModule;
using GameClient::StatEvent;

namespace {

DailySignModule* SignModule() {
    Client* c = Client::Ins();
    return c ? c->Sign : nullptr;
}

LuckyTurnModule* TurnModule() {
    Client* c = Client::Ins();
    return c ? c->LuckyTurn : nullptr;
}

void Tip(const std::string& text) {
    CoreUI::CommonTip::Show(text);
}

// One decimal at all times: 2 shows as x2.0 and 1.5 as x1.5.
std::string Multiplier(float m) {
    return fmt::format("x{:.1f}", m);
}

}  // namespace

// True only when it really opened the calendar, so a caller can tell whether a dialog has come up.
// It declines without a sign module, when today is already signed, when the screen is not
// registered, or when the calendar is already on top.
bool OfferDailySign() {
    DailySignModule* sign = SignModule();
    if (!sign || !sign->IsCanSign() || !CoreUI::HasScreen(kDailySignDialog) ||
        CoreUI::IsOnTop(kDailySignDialog))
        return false;
    DailySignDialog::Show();
    return true;
}

// ---- a calendar day ----------------------------------------------------------------------------

void SignItem::Bind(CoreUI::Bindings<SignItem>& b) {
    b.Field("goNormal", &SignItem::goNormal)
        .Field("goToday", &SignItem::goToday)
        .Field("goSigned", &SignItem::goSigned)
        .Field("goUnsigned", &SignItem::goUnsigned)
        .Field("imgTick", &SignItem::imgTick)
        .Field("txtDay", &SignItem::txtDay)
        .Field("txtCount", &SignItem::txtCount)
        .Field("imgIcon", &SignItem::imgIcon);
}

void SignItem::SetData(const GameClient::SignItemData& data, int signedDays) {
    dayNum = data.DayNum;
    // Refresh fills the same cells again and again, so each one first goes back to a plain,
    // unsigned day. The tick follows at the end: with signedDays at 2, days 1 and 2 get it and day
    // 3 does not.
    SetToday(false);
    goSigned->SetActive(false);
    goUnsigned->SetActive(true);
    txtDay->SetText(LocalizedUtil::T("UI_SIGNITEM_SETORIGIN", data.DayNum));
    txtCount->SetText("+" + std::to_string(data.Count));
    imgIcon->SetSprite(Engine::LoadSprite("UI/Atlas/Icon", data.ImgPath));
    // Only with a sprite loaded is there a native size to take.
    if (imgIcon->sprite()) imgIcon->SetNativeSize();
    if (signedDays >= data.DayNum) Tick(false);
}

void SignItem::Tick(bool animate) {
    goSigned->SetActive(true);
    goUnsigned->SetActive(false);
    // A tick still shrinking from an earlier call would go on changing the scale set below.
    Engine::DOKill(imgTick.Get());
    if (!animate) {
        imgTick->SetLocalScale({1, 1, 1});
        return;
    }
    // The mark starts half as big again and settles to 1 in 0.3 s, on real time so that it also
    // plays while game time is stopped.
    imgTick->SetLocalScale({1.5f, 1.5f, 1});
    Engine::DOScale(imgTick.Get(), 1.0f, 0.3f).SetUpdate(true);
}

void SignItem::SetToday(bool today) {
    goNormal->SetActive(!today);
    goToday->SetActive(today);
}

// ---- the calendar ------------------------------------------------------------------------------

void DailySignDialog::Bind(CoreUI::Bindings<DailySignDialog>& b) {
    using D = DailySignDialog;
    b.Field("SignItems", &D::SignItems)
        .Field("btnSign", &D::btnSign)
        .Field("btnAdsSign", &D::btnAdsSign)
        .Field("goSignedTip", &D::goSignedTip);
    b.On("BtnSign", &D::BtnSign).On("BtnAdsSign", &D::BtnAdsSign);
}

void DailySignDialog::OnUIShow(const CoreUI::UIShowArgs&) {
    // Left open over midnight, the calendar turns to the new day.
    Listen(GameModule::EventOnTomorrow, [this] { Refresh(); });
    Refresh();
}

void DailySignDialog::Refresh() {
    DailySignModule* sign = SignModule();
    // Dropped first, because the day it pointed to may be signed or past; the loop below sets it
    // again only if today is still open.
    todayItem = nullptr;
    todayCount = 0;
    // Comes before IsCanSign and DayNum are read, so both reflect the module's state after its
    // check.
    if (sign) sign->CheckSign();
    const bool open = sign && sign->IsCanSign();
    btnSign->SetActive(open);
    btnAdsSign->SetActive(open);
    goSignedTip->SetActive(!open);
    const int signedDays = sign ? static_cast<int>(sign->DayNum) : 0;
    for (int i = 0; i < DailySignModule::DAYS; ++i) {
        SignItem& cell = *SignItems[static_cast<size_t>(i)];
        // Days count from 1 and cells from 0. With two days signed, i == 2 is the first unsigned
        // cell, which is day 3, today's. SignItems needs a cell for each of the DAYS.
        const GameClient::SignItemData* day = sign ? sign->GetDayReward(i + 1) : nullptr;
        // Without a module or a reward for this day the cell keeps what it showed before.
        if (!day) continue;
        cell.SetData(*day, signedDays);
        if (open && i == signedDays) {
            todayItem = &cell;
            todayCount = day->Count;
            cell.SetToday(true);
        }
    }
}

void DailySignDialog::BtnSign() {
    SignToday();
}

// The click is counted at once, while the finish event and the sign-in itself wait for the video's
// callback.
void DailySignDialog::BtnAdsSign() {
    StatEvent::AdRewardAnyClick.Trigger("scene", "DoubleSign", "local", "DailySignDialog");
    StatEvent::AdRewardDoubleSignClick.Trigger("AdRewardDoubleSignClick", 1);
    // Busy while it plays: a press on the other button meanwhile is ignored.
    WatchVideo([this] {
        StatEvent::AdRewardAnyFinish.Trigger("scene", "DoubleSign", "local", "DailySignDialog");
        StatEvent::AdRewardDoubleSignFinish.Trigger("AdRewardDoubleSignFinish", 1);
        SignToday();
    });
}

void DailySignDialog::SignToday() {
    DailySignModule* sign = SignModule();
    const GameClient::SignItemData* reward = sign ? sign->Sign(true) : nullptr;
    // Nothing was signed, so the whole calendar is redrawn from the module instead of ticking a
    // cell.
    if (!reward) {
        Refresh();
        return;
    }
    // Only the buttons and the one cell are changed by hand. Refresh would fill every cell again
    // and set the new tick without its animation.
    btnSign->SetActive(false);
    btnAdsSign->SetActive(false);
    goSignedTip->SetActive(true);
    // The reward's day counts from 1, so day 3 is cell 2.
    SignItem& cell = *SignItems[static_cast<size_t>(reward->DayNum - 1)];
    cell.SetToday(false);
    cell.Tick(true);
    todayItem = nullptr;
    if (CoinDiamond* bar = CoinDiamond::Ins())
        bar->GetCurrencyEff(cell.gameObject()->position(), reward->CurrencyType);
}

// ---- a sector ----------------------------------------------------------------------------------

void TurnItem::Bind(CoreUI::Bindings<TurnItem>& b) {
    b.Field("img", &TurnItem::img).Field("txt", &TurnItem::txt);
}

// Coin prizes get the coin icon and text, and other types the diamond ones. An Item_3 that is not
// a coin prize leaves both names null, and the sector stays as it was laid out.
void TurnItem::SetData(const GameClient::LuckyTurnItemData& data) {
    using K = GameClient::LuckyTurnItemType;
    const char* sprite = nullptr;
    const char* key = nullptr;
    if (GameClient::IsCoinPrize(data.ItemType)) {
        sprite = "Icon_Coin_3";
        key = "UI_TURNITEM_SETDATA_1";
    } else if (data.ItemType != K::Item_3) {
        sprite = "Icon_Diamond_3";
        key = "UI_TURNITEM_SETDATA";
    }
    if (!sprite) return;
    img->SetSprite(Engine::LoadSprite("UI/Atlas/Icon", sprite));
    txt->SetText(LocalizedUtil::T(key, data.Count));
}

// ---- the wheel ---------------------------------------------------------------------------------

void LuckyTurnDialog::Bind(CoreUI::Bindings<LuckyTurnDialog>& b) {
    using D = LuckyTurnDialog;
    b.Field("trsWheel", &D::trsWheel)
        .Field("TurnItems", &D::TurnItems)
        .Field("goLight", &D::goLight)
        .Field("txtTimes", &D::txtTimes)
        .Field("txtUpgrade", &D::txtUpgrade);
    b.On("BtnAds", &D::BtnAds)
        .On("BtnUpgradeLevel", &D::BtnUpgradeLevel)
        .On("BtnCloseClick", &D::BtnCloseClick);
}

void LuckyTurnDialog::OnUIShow(const CoreUI::UIShowArgs&) {
    // Stops at the shorter of the two lists, so a missing sector or missing data is passed over.
    if (LuckyTurnModule* turn = TurnModule())
        for (size_t i = 0; i < TurnItems.size() && i < turn->arrTurnData.size(); ++i)
            TurnItems[i]->SetData(turn->arrTurnData[i]);
    // Update turns the wheel from startAngle, so the wheel has to stand there before a spin or it
    // would jump on the first frame.
    trsWheel->SetLocalEulerAngles({0, 0, startAngle});
    Listen(GameModule::EventOnTomorrow, [this] { RefreshInfo(); });
    StartCoroutine(Lights());
    RefreshInfo();
}

void LuckyTurnDialog::OnUIClose() {
    // Closed in mid-spin, the sector already drawn is still paid, without the wheel reaching it.
    // isStarted is cleared first, so Update cannot go on to EndTurn and ask for the payment a
    // second time.
    if (!isStarted) return;
    isStarted = false;
    spinning_ = nullptr;
    if (LuckyTurnModule* turn = TurnModule()) turn->PayTurn();
}

void LuckyTurnDialog::RefreshInfo() {
    LuckyTurnModule* turn = TurnModule();
    // Without a module the dialog reads 0 turns left and x1.0.
    const int left = turn ? turn->TurnsLeft() : 0;
    txtTimes->SetText(
        LocalizedUtil::T("UI_LUCKYTURNDIALOG_REFRESHINFO", left, LuckyTurnModule::MAX_TURNTIMES));
    txtUpgrade->SetText(Multiplier(turn ? turn->ShownUpgradeTimes() : 1.0f));
}

int LuckyTurnDialog::GetRandomValue() {
    LuckyTurnModule* turn = TurnModule();
    return turn ? turn->DrawSector() : 0;
}

float LuckyTurnDialog::WheelAngle() const {
    return trsWheel->localEulerAngles().z;
}

void LuckyTurnDialog::BtnAds() {
    if (isStarted) return;
    LuckyTurnModule* turn = TurnModule();
    if (!turn) return;
    // Asked before the video starts, so that nobody watches one and then finds no turns left.
    if (!turn->IsCanTurn()) {
        Tip(LocalizedUtil::T("UI_LUCKYTURNDIALOG_BTNADS"));
        return;
    }
    StatEvent::AdRewardAnyClick.Trigger("scenes", "LuckTurn", "local", "LuckTurnDialog");
    StatEvent::AdRewardLuckyTurnClick.Trigger("AdRewardLuckyTurnClick", 1);
    WatchVideo([this] {
        StatEvent::AdRewardAnyFinish.Trigger("scenes", "addDiamond", "local", "LuckTurnDialog");
        StatEvent::AdRewardLuckyTurnFinish.Trigger("AdRewardLuckyTurnFinish", 1);
        StartTurn();
    });
}

void LuckyTurnDialog::StartTurn() {
    LuckyTurnModule* turn = TurnModule();
    if (!turn) return;
    // Drawn before the wheel moves; the module owes it from here on.
    currentIndex = GetRandomValue();
    // The module can still refuse the turn after the video; then the wheel does not move and only
    // the numbers are brought up to date.
    if (!turn->Turn(currentIndex)) {
        RefreshInfo();
        return;
    }
    currentLerpRotationTime = 0;
    // The sector's own angle plus the full turns: at five turns, a sector at 90 degrees gives 90 +
    // 1800 = 1890.
    finalAngle = _sectorsAngles[currentIndex] + 360.0f * TurnNum;
    isStarted = true;
    // Busy while it turns: the close button and the back key wait for the prize.
    spinning_ = Hold();
    RefreshInfo();
}

void LuckyTurnDialog::Update() {
    if (!isStarted) return;
    // Unscaled time, so the wheel also turns while game time is stopped.
    currentLerpRotationTime += Engine::Time::unscaledDeltaTime();
    if (currentLerpRotationTime <= maxLerpRotationTime && WheelAngle() != finalAngle) {
        const float t = currentLerpRotationTime / maxLerpRotationTime;
        // Eases in and out with no speed at either end: a quarter of the time gives about 0.10 of
        // the way, half gives 0.5. The clamp keeps rounding from carrying it outside 0 to 1.
        const float s = std::clamp(t * t * t * (t * (6 * t - 15) + 10), 0.0f, 1.0f);
        // Worked out afresh from the two fixed ends instead of adding a step per frame, so the
        // frame rate has no say in where the wheel stops.
        trsWheel->SetLocalEulerAngles({0, 0, startAngle + (finalAngle - startAngle) * s});
        return;
    }
    EndTurn();
}

void LuckyTurnDialog::EndTurn() {
    // Cleared before anything else, so neither Update nor OnUIClose can end or pay the same spin
    // again.
    isStarted = false;
    // Stopped on the drawn sector, the angle kept within one turn: the next spin, even to the
    // same sector, starts from here and turns its five full turns.
    startAngle = std::fmod(finalAngle, 360.0f);
    // The last frame of Update stops a little short of the end, so the exact angle is set here:
    // 1890 becomes 90, which looks the same.
    trsWheel->SetLocalEulerAngles({0, 0, startAngle});
    // The member is emptied before the hold is released, so a release that led back here would not
    // run twice.
    if (spinning_) std::exchange(spinning_, nullptr)();
    LuckyTurnModule* turn = TurnModule();
    const GameClient::LuckyTurnItemData* prize = turn ? turn->PayTurn() : nullptr;
    // Only coin prizes have a flight; other prizes, or no prize at all, just refresh the numbers.
    if (prize && prize->CurrencyType == GameClient::CurrencyType::Coin)
        if (CoinDiamond* bar = CoinDiamond::Ins())
            bar->GetCurrencyEff(trsWheel->position(), GameClient::CurrencyType::Coin);
    RefreshInfo();
}

Engine::Routine LuckyTurnDialog::Lights() {
    // Even and odd lamps take turns: step 0 lights lamps 0, 2, 4 and step 1 lights 1, 3, 5. The
    // loop has no end of its own. The pace is chosen at each wait, so the quick blinking may begin
    // up to 0.5 s after the spin does.
    for (int step = 0;; ++step) {
        for (size_t k = 0; k < goLight.size(); ++k)
            goLight[k]->SetActive((k % 2 == 0) == (step % 2 == 0));
        co_await Engine::WaitForSecondsRealtime(isStarted ? 0.1f : 0.5f);
    }
}

void LuckyTurnDialog::BtnUpgradeLevel() {
    // No upgrade can be opened during a spin, so the multiplier on show does not change under a
    // turning wheel.
    if (isStarted) return;
    LuckyTurnUpgradeDialog::Show();
}

void LuckyTurnDialog::BtnCloseClick() {
    if (!isStarted) Close();
}

// ---- the multiplier ----------------------------------------------------------------------------

void LuckyTurnUpgradeDialog::Bind(CoreUI::Bindings<LuckyTurnUpgradeDialog>& b) {
    using D = LuckyTurnUpgradeDialog;
    b.Field("txtBefore", &D::txtBefore)
        .Field("txtAfter", &D::txtAfter)
        .Field("txtCost", &D::txtCost);
    b.On("BtnOK", &D::BtnOK).On("BtnCancel", &D::BtnCancel);
}

void LuckyTurnUpgradeDialog::OnUIShow(const CoreUI::UIShowArgs&) {
    LuckyTurnModule* turn = TurnModule();
    const float m = turn ? static_cast<float>(turn->UpgradeTimes) : 1.0f;
    txtBefore->SetText(Multiplier(m));
    // The raised value is capped, so near the top the dialog promises no more than
    // MAX_UPGRADE_VALUE.
    txtAfter->SetText(Multiplier(
        std::min(m + LuckyTurnModule::UPGRADE_VALUE, LuckyTurnModule::MAX_UPGRADE_VALUE)));
    txtCost->SetText(fmt::format("x{}", LuckyTurnModule::UPGRADE_COST));
}

void LuckyTurnUpgradeDialog::BtnOK() {
    Client* c = Client::Ins();
    LuckyTurnModule* turn = TurnModule();
    if (!c || !c->Player || !turn) return;
    // Coins are checked before the cap, so a player who is short of coins and also at the top is
    // told about the coins. Both refusals leave the dialog open.
    if (c->Player->Coin() < LuckyTurnModule::UPGRADE_COST) {
        Tip(LocalizedUtil::T("UI_COIN_NOT_ENOUGH"));
        return;
    }
    if (turn->UpgradeTimes >= LuckyTurnModule::MAX_UPGRADE_VALUE) {
        Tip(LocalizedUtil::T("UI_LUCKYTURNUPGRADEDIALOG_BTNOK_1"));
        return;
    }
    // A refusal by the module itself shows no tip and leaves the dialog open.
    if (!turn->Upgrade()) return;
    // The wheel underneath shows the multiplier too, so it is redrawn before this dialog closes
    // over it.
    if (LuckyTurnDialog* wheel = LuckyTurnDialog::Ins()) wheel->RefreshInfo();
    // The tip names the gain above the plain prize: a multiplier of 1.5 is told as 0.5.
    Tip(LocalizedUtil::T("UI_LUCKYTURNUPGRADEDIALOG_BTNOK_2",
                         static_cast<float>(turn->UpgradeTimes) - 1.0f));
    Close();
}

// ---- registration ------------------------------------------------------------------------------

void RegisterDailyDialogs() {
    CoreUI::RegisterPartFile<SignItem>(SignItem::kPath);
    CoreUI::RegisterPartFile<TurnItem>(TurnItem::kPath);
    // On the contact sheet (a data folder of its own) the calendar shows a week under way: two
    // days ticked, day 3 waiting.
    CoreUI::RegisterScreen<DailySignDialog>(kDailySignDialog, {}, [] {
        if (DailySignModule* sign = SignModule()) {
            sign->DayNum = 2;
            // An hour before today's midnight, which is yesterday, so today's sign-in is still
            // open after the two days set above.
            sign->LastSignTime = GameClient::SUtility::Stamp_Today_00_00_00() - 3600;
        }
        LevelSamples::OverBoard();
    });
    CoreUI::RegisterScreen<LuckyTurnDialog>(kLuckyTurnDialog, {}, LevelSamples::OverBoard);
    // Over the wheel it sells for.
    CoreUI::RegisterScreen<LuckyTurnUpgradeDialog>(
        kLuckyTurnUpgradeDialog, {},
        [] {
            // The board comes first, then the wheel, and half a second passes with the wheel up
            // before the upgrade dialog is shown over it.
            LevelSamples::OverBoard();
            LuckyTurnDialog::Show();
            Engine::App::Ins().Advance(0.5f);
        },
        0.5f);
}

}  // namespace UI
