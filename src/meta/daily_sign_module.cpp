/*
 * Pays one reward per day and remembers how far the week has come. LastSignTime and DayNum are the
 * whole saved state: DailyStatus derives from the first whether today is open, and Sign uses the
 * second to pick the reward. Init fills the reward table, restores the save, and then lets
 * CheckSign and RefreshNotify act on the restored values. The same refresh runs after a sign-in
 * and on GameModule's new-day event, so the mark follows the status without polling.
 */
#include "meta/daily_sign_module.h"

#include <algorithm>

#include "core/client.h"
#include "core/timers.h"
#include "engine/log.h"
#include "meta/game_module.h"
#include "meta/player_module.h"
#include "services/notification_module.h"
#include "ui/localized_dict.h"

namespace GameClient {

namespace {

// The calendar: day, kind, currency, coins, picture.
const SignItemData kRewards[DailySignModule::DAYS] = {
    {1, SignItemType::Coin, CurrencyType::Coin, 50, "Icon_Coin_1"},
    {2, SignItemType::Coin, CurrencyType::Coin, 100, "Icon_Coin_2"},
    {3, SignItemType::Coin, CurrencyType::Coin, 150, "Icon_Coin_3"},
    {4, SignItemType::Coin, CurrencyType::Coin, 200, "Icon_Coin_3"},
    {5, SignItemType::Coin, CurrencyType::Coin, 250, "Icon_Coin_4"},
    {6, SignItemType::Coin, CurrencyType::Coin, 300, "Icon_Coin_4"},
    {7, SignItemType::Coin, CurrencyType::Coin, 350, "Icon_Coin_5"},
};

}  // namespace

void DailySignModule::Init(JsonLiteDB&, const JObjectPtr& json, std::function<void()> cb) {
    // A second Init without Destroy keeps the one subscription, so a new day refreshes the mark
    // once.
    if (!tomorrow_.Connected())
        tomorrow_ = GameModule::EventOnTomorrow.Subscribe([this] { RefreshNotify(); });
    for (const SignItemData& day : kRewards) dicReward[static_cast<size_t>(day.DayNum - 1)] = day;
    Restore(json);
    // Has to follow Restore: a saved DayNum of 7 with an open day becomes 0 here.
    CheckSign();
    RefreshNotify();
    if (cb) cb();
}

void DailySignModule::Destroy() {
    tomorrow_.Disconnect();
    NotifyMark.Reset();
}

void DailySignModule::Restore(const JObjectPtr& json) {
    JObjectPtr obj = json ? json["ModDailySign"]->OptObject() : JObject::New();
    int64_t last = obj["LastSignTime"]->OptLong(0);
    int day = obj["DayNum"]->OptInt(0);
    if (last < 0) {
        Engine::Log::Warning("[DailySign] the saved LastSignTime {} is before 1970; read as never",
                             last);
        last = 0;
    }
    if (day < 0 || day > DAYS) {
        // Above 7 reads as a finished week (the next open day starts again at day 1), below 0
        // as a new one: neither pays a day that is not in the calendar.
        const int fixed = std::clamp(day, 0, static_cast<int>(DAYS));
        Engine::Log::Warning("[DailySign] the saved DayNum {} is outside 0-{}; read as {}", day,
                             DAYS, fixed);
        day = fixed;
    }
    LastSignTime = last;
    DayNum = day;
}

JObjectPtr DailySignModule::ToJsonValue() {
    auto obj = JObject::New();
    obj->Add("LastSignTime", static_cast<int64_t>(LastSignTime));
    obj->Add("DayNum", static_cast<int>(DayNum));
    return obj;
}

GameClient::DailyStatus DailySignModule::DailyStatus() const {
    using S = GameClient::DailyStatus;
    const int64_t last = LastSignTime;
    if (last == 0) return S::CanGet;
    // The last stamp is compared with today's midnight. If that is 1000000, a sign-in at 1000000
    // or later reads AlreadyGet, one at 950000 is 50000 seconds back and reads CanGet, and one at
    // 900000 is 100000 back and reads Break. Break still counts as open in IsCanSign.
    const int64_t today = SUtility::Stamp_Today_00_00_00();
    if (last >= today) return S::AlreadyGet;
    if (today - last <= ONE_DAY_SECONDS) return S::CanGet;
    return S::Break;
}

bool DailySignModule::IsCanSign() const {
    return DailyStatus() != GameClient::DailyStatus::AlreadyGet;
}

const SignItemData* DailySignModule::GetDayReward(int dayNum) const {
    if (dayNum < 1 || dayNum > DAYS) return nullptr;
    return &dicReward[static_cast<size_t>(dayNum - 1)];
}

void DailySignModule::CheckSign() {
    // On the day of the seventh sign-in IsCanSign is false, so DayNum stays 7 and the full week
    // remains readable until the next open day.
    if (DayNum >= DAYS && IsCanSign()) DayNum = 0;
}

const SignItemData* DailySignModule::Sign(bool isAdSign) {
    // Whoever asks, today pays once: a second press, a video that ends after a sign-in.
    if (!IsCanSign()) {
        Engine::Log::Warning("[DailySign] today is signed already; nothing paid");
        return nullptr;
    }
    // Repeated here since the game may run past midnight without another Init: with DayNum still
    // 7, GetDayReward(8) would give null.
    CheckSign();
    const SignItemData* reward = GetDayReward(DayNum + 1);
    if (!reward) return nullptr;
    Client::SaveBatch together(Client::Ins());  // the coins and the day signed, or neither
    if (reward->ItemType == SignItemType::Coin) {
        if (Client* c = Client::Ins(); c && c->Player)
            c->Player->AddCoin(isAdSign ? reward->Count * 2 : reward->Count, false);
    }
    // RefreshNotify reads this stamp through IsCanSign, so it has to be set first or the mark
    // would stay on.
    LastSignTime = SUtility::Stamp_NowDateTime();
    DayNum += 1;
    RefreshNotify();
    if (Client::IsInited()) Client::Ins()->SaveData();
    return reward;
}

void DailySignModule::RefreshNotify() {
    NotifyMark.ChangeNotify(IsCanSign());
}

Engine::WallClock::time_point DailySignModule::NextReminder() const {
    return NotificationModule::NextAtHour(REMINDER_HOUR, !IsCanSign());
}

void DailySignModule::OnApplicationPause(bool paused) {
    Client* c = Client::Ins();
    if (!paused || !c || !c->Notification) return;
    c->Notification->ScheduleDaily(
        LocalizedUtil::T("GAMECLIENT_DAILYSIGNMODULE_ONAPPLICATIONPAUSE"),
        LocalizedUtil::T("GAMECLIENT_DAILYSIGNMODULE_ONAPPLICATIONPAUSE_1"), NextReminder());
}

}  // namespace GameClient
