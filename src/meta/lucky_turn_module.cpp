/*
 * Runs a prize wheel with a daily limit: it draws a weighted sector, charges the spin, pays the
 * prize and keeps a multiplier that coins can raise. A spin has two halves. Turn records the
 * sector and its multiplier as a debt and saves, then PayTurn clears the debt and pays it, so a
 * run that ends between the two is made good by Ready on the next start. Restore and ToJsonValue
 * carry that state through the save, and the day-change event resets the count and the multiplier.
 * The notify mark is refreshed whenever the number of spins taken changes.
 */
#include "meta/lucky_turn_module.h"

#include <algorithm>
#include <cmath>

#include "core/client.h"
#include "core/timers.h"
#include "engine/log.h"
#include "engine/random.h"
#include "meta/game_module.h"
#include "meta/player_module.h"
#include "services/notification_module.h"
#include "ui/localized_dict.h"

namespace GameClient {

bool IsCoinPrize(LuckyTurnItemType type) {
    return type == LuckyTurnItemType::Coin_20 || type == LuckyTurnItemType::Coin_30 ||
           type == LuckyTurnItemType::Coin_66;
}

// The type only selects how a sector pays; the amount comes from Count, which is why several
// sectors share a type. An owed spin is saved as an index into this list, so reordering it changes
// what an old debt pays.
LuckyTurnModule::LuckyTurnModule()
    : arrTurnData{
          {LuckyTurnItemType::Coin_20, CurrencyType::Coin, 20, 150},
          {LuckyTurnItemType::Coin_20, CurrencyType::Coin, 40, 50},
          {LuckyTurnItemType::Coin_66, CurrencyType::Coin, 3, 1500},
          {LuckyTurnItemType::Item_3, CurrencyType::Item, 5, 10},
          {LuckyTurnItemType::Coin_20, CurrencyType::Coin, 30, 100},
          {LuckyTurnItemType::Coin_30, CurrencyType::Coin, 10, 200},
      } {}

void LuckyTurnModule::Init(JsonLiteDB&, const JObjectPtr& json, std::function<void()> cb) {
    // Init may run again on the same object; a second subscription would run the day reset twice.
    if (!tomorrow_.Connected())
        tomorrow_ = GameModule::EventOnTomorrow.Subscribe([this] { OnRefreshInfo(); });
    Restore(json);
    CheckNotify();
    if (cb) cb();
}

void LuckyTurnModule::Ready() {
    if (!owed_) return;
    Engine::Log::Info("[LuckyTurn] paying the prize of sector {} of a spin the last run left",
                      owed_->index);
    PayTurn();
}

void LuckyTurnModule::Destroy() {
    // The handler captures this, so it must not outlive the module.
    tomorrow_.Disconnect();
    NotifyMark.Reset();
}

void LuckyTurnModule::Restore(const JObjectPtr& json) {
    JObjectPtr obj = json ? json["ModLuckyTurn"]->OptObject() : JObject::New();
    LastTurnTime = obj["LastTurnTime"]->OptLong(0);
    int times = obj["TodayTurnTimes"]->OptInt(0);
    if (times < 0) {
        Engine::Log::Warning("[LuckyTurn] the saved TodayTurnTimes {} is negative; read as 0",
                             times);
        times = 0;
    }
    TodayTurnTimes = times;
    // A non-finite value becomes 1, because std::clamp would let NaN through; a finite one is
    // clamped, so 0.5 also becomes 1.
    auto multiplier = [](float m, const char* what) {
        if (std::isfinite(m) && m >= 1.0f && m <= MAX_UPGRADE_VALUE) return m;
        const float fixed = std::isfinite(m) ? std::clamp(m, 1.0f, MAX_UPGRADE_VALUE) : 1.0f;
        Engine::Log::Warning("[LuckyTurn] the saved {} {} is outside 1-{}; read as {}", what, m,
                             MAX_UPGRADE_VALUE, fixed);
        return fixed;
    };
    UpgradeTimes =
        multiplier(static_cast<float>(obj["UpgradeTimes"]->OptDouble(1.0)), "UpgradeTimes");
    // Drops a debt left from an earlier Restore, so only the one in this save counts.
    owed_.reset();
    if (JObjectPtr owed = obj["OwedTurn"]->OptObject(); owed->Count() > 0) {
        // A missing index reads as -1, which OnWheel rejects.
        const int index = owed["Index"]->OptInt(-1);
        if (OnWheel(index))
            owed_ = Owed{index, multiplier(static_cast<float>(owed["UpgradeTimes"]->OptDouble(1.0)),
                                           "owed UpgradeTimes")};
        else
            Engine::Log::Warning(
                "[LuckyTurn] the owed spin names sector {}, not on the wheel; "
                "nothing is paid for it",
                index);
    }
}

JObjectPtr LuckyTurnModule::ToJsonValue() {
    auto obj = JObject::New();
    obj->Add("TodayTurnTimes", static_cast<int>(TodayTurnTimes));
    obj->Add("LastTurnTime", static_cast<int64_t>(LastTurnTime));
    obj->Add("UpgradeTimes", static_cast<double>(static_cast<float>(UpgradeTimes)));
    // Written only while a spin is owed; Restore takes its absence as no debt.
    if (owed_)
        obj->Add("OwedTurn",
                 JObject::New({{"Index", owed_->index},
                               {"UpgradeTimes", static_cast<double>(owed_->upgradeTimes)}}));
    return obj;
}

void LuckyTurnModule::SaveIfInited() {
    if (Client::IsInited()) Client::Ins()->SaveData();
}

void LuckyTurnModule::OnRefreshInfo() {
    // A spin turning across midnight keeps the multiplier it was bought with (it is owed).
    TodayTurnTimes = 0;
    UpgradeTimes = 1.0f;
    CheckNotify();
}

void LuckyTurnModule::CheckNotify() {
    NotifyMark.ChangeNotify(IsCanTurn());
}

int LuckyTurnModule::TurnsLeft() const {
    // A saved count above the limit gives 0 rather than a negative number.
    return std::max(0, MAX_TURNTIMES - static_cast<int>(TodayTurnTimes));
}

bool LuckyTurnModule::OnWheel(int index) const {
    return index >= 0 && index < static_cast<int>(arrTurnData.size());
}

// Only picks a sector; nothing is charged until Turn. An empty wheel gives -1, which Turn refuses.
int LuckyTurnModule::DrawSector() {
    if (arrTurnData.empty()) return -1;
    // Summed in 64 bits so large weights cannot overflow before the check against the int range
    // that the draw needs.
    int64_t sum = 0;
    for (const auto& e : arrTurnData) sum += std::max(0, e.Probability);
    const int n = static_cast<int>(arrTurnData.size());
    if (sum <= 0 || sum > INT32_MAX) {
        if (!warnedWeights_)
            Engine::Log::Warning(
                "[LuckyTurn] the prize weights add up to {}; every sector gets "
                "the same chance",
                sum);
        warnedWeights_ = true;
        return Engine::Random::Range(0, n);
    }
    const int r = Engine::Random::Range(0, static_cast<int>(sum));
    int64_t b = 0;
    for (int j = 0; j < n; ++j) {
        const int w = std::max(0, arrTurnData[static_cast<size_t>(j)].Probability);
        // Each sector owns a band as wide as its weight. With weights 150, 50 and 1500, a draw of
        // 160 misses 0-149 and lands in 150-199, the second sector. A zero weight has an empty
        // band and is never hit.
        if (r >= b && r < b + w) return j;
        b += w;
    }
    return n - 1;
}

bool LuckyTurnModule::Turn(int index) {
    // A second spin while one is owed would overwrite the unpaid debt.
    if (!IsCanTurn() || owed_ || !OnWheel(index)) {
        Engine::Log::Warning("[LuckyTurn] a spin for sector {} refused ({} taken today{})", index,
                             static_cast<int>(TodayTurnTimes), owed_ ? ", one still owed" : "");
        return false;
    }
    // The multiplier moves into the debt before it is reset, so an upgrade bought during the spin
    // counts for the next one.
    owed_ = Owed{index, UpgradeTimes};
    UpgradeTimes = 1.0f;
    LastTurnTime = SUtility::Stamp_NowDateTime();
    TodayTurnTimes += 1;
    CheckNotify();
    // The debt, the used spin and the reset multiplier go into the same save.
    SaveIfInited();
    return true;
}

const LuckyTurnItemData* LuckyTurnModule::PayTurn() {
    if (!owed_) return nullptr;
    // Copied first, since the reset destroys the value; clearing before Pay also means a second
    // call pays nothing.
    const Owed owed = *owed_;
    owed_.reset();
    // Pay() saves: the prize and the cleared debt reach the file together.
    return Pay(owed.index, owed.upgradeTimes);
}

// While a spin is owed UpgradeTimes is already back to 1, so the multiplier in the debt is the one
// to show.
float LuckyTurnModule::ShownUpgradeTimes() const {
    return owed_ ? owed_->upgradeTimes : static_cast<float>(UpgradeTimes);
}

// Pays a sector directly, without a debt or using up a spin, but still consumes the current
// multiplier.
const LuckyTurnItemData* LuckyTurnModule::GetReward(int index) {
    const float m = UpgradeTimes;
    UpgradeTimes = 1.0f;
    return Pay(index, m);
}

const LuckyTurnItemData* LuckyTurnModule::Pay(int index, float m) {
    if (!OnWheel(index)) {
        Engine::Log::Warning("[LuckyTurn] sector {} is not on the wheel; nothing paid", index);
        // Saves even though nothing is paid, because the callers have already cleared the debt or
        // the multiplier.
        SaveIfInited();
        return nullptr;
    }
    const LuckyTurnItemData& e = arrTurnData[static_cast<size_t>(index)];
    // A multiplier of 1.5 on a Count of 5 gives 7.5 and pays 7.
    const int n = static_cast<int>(m * static_cast<float>(e.Count));  // toward zero
    Client::SaveBatch together(
        Client::Ins());  // the three props of a props sector reach the file at once
    Client* c = Client::Ins();
    PlayerModule* player = c ? c->Player : nullptr;
    if (IsCoinPrize(e.ItemType)) {
        if (player) player->AddCoin(n, false);
    } else if (e.ItemType == LuckyTurnItemType::Item_3) {
        if (player) {
            player->AddItem(ItemType::PropRevoke, n);
            player->AddItem(ItemType::PropMagic, n);
            player->AddItem(ItemType::PropShuffling, n);
        }
        GameModule::EventOnRefreshPropNum.Trigger();
        ShowPlayerTip("UI_LUCKEYDIALOG_ONUISHOWARGS_2", n);
    }
    // The diamond kinds pay nothing: the game has no diamonds to give.
    SaveIfInited();
    // Points into arrTurnData, so it holds only while that list is unchanged.
    return &e;
}

bool LuckyTurnModule::Upgrade() {
    // Checked before UseCoin, so no coins are taken at the maximum.
    if (UpgradeTimes >= MAX_UPGRADE_VALUE) return false;
    Client* c = Client::Ins();
    Client::SaveBatch together(Client::Ins());  // the coins and the multiplier, or neither
    if (!c || !c->Player || !c->Player->UseCoin(UPGRADE_COST)) return false;
    UpgradeTimes = std::min(UpgradeTimes + UPGRADE_VALUE, MAX_UPGRADE_VALUE);
    SaveIfInited();
    return true;
}

Engine::WallClock::time_point LuckyTurnModule::NextReminder() const {
    return NotificationModule::NextAtHour(REMINDER_HOUR, !IsCanTurn());
}

void LuckyTurnModule::OnApplicationPause(bool paused) {
    Client* c = Client::Ins();
    // Acts only on entering the pause, so the reminder time reflects the spins taken up to then.
    if (!paused || !c || !c->Notification) return;
    c->Notification->ScheduleDaily(
        LocalizedUtil::T("GAMECLIENT_LUCKYTURNMODULE_ONAPPLICATIONPAUSE"),
        LocalizedUtil::T("GAMECLIENT_LUCKYTURNMODULE_ONAPPLICATIONPAUSE_1"), NextReminder());
}

}  // namespace GameClient
