/*
 * Keeps the day boundary and the timers, counters and flags that outlive a level. A timer added in
 * Init calls isTomorrow, which stores the new day end, raises EventOnTomorrow and saves; a pause
 * or quit makes the same check through CloseDay. FrameUpdate cools down the videos and, about once
 * a second, counts down the gift until GetRealTime expires it. Some state goes into the save
 * through ToJsonValue and Restore, the rest into the encrypted settings through getter and setter
 * pairs. The hooks set in Init point at this object, so Destroy has to clear them.
 */
#include "meta/game_module.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/client.h"
#include "core/client_config.h"
#include "core/settings_store.h"
#include "core/timers.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/routine.h"
#include "engine/time.h"
#include "engine/wall_clock.h"
#include "meta/player_module.h"
#include "meta/wallpaper_module.h"
#include "services/ads_module.h"
#include "services/stat_event.h"

namespace GameClient {

using Prefs = CorePlugin::Security::PlayerPrefsAES;

namespace {

const ClientConfig* Config() {
    Client* c = Client::Ins();
    return c ? c->Config.get() : nullptr;
}

std::string TodayText() {
    const std::tm t = Engine::WallClock::ToLocal(Engine::WallClock::Now());
    // tm_year counts from 1900 and tm_mon from 0, so 124, 0 and 5 give 2024-01-05.
    return fmt::format("{:04}-{:02}-{:02}", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

}  // namespace

void GameModule::Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) {
    (void)db;
    if (!tomorrow_.Connected()) tomorrow_ = EventOnTomorrow.Subscribe([this] { OnRefreshInfo(); });
    if (Utility* u = Utility::Ins()) {
        // timerAdded_ keeps a repeated Init from adding the timer twice; the hooks below are
        // simply overwritten and need no guard.
        if (!timerAdded_) {
            u->AddUpdateTimer(1.0f, Action::Of(this, &GameModule::isTomorrow));
            timerAdded_ = true;
        }
        u->hooks.GameFrameUpdate = [this] { FrameUpdate(); };
        u->hooks.GameOnAppPause = [this] { OnAppPause(); };
        u->hooks.GameOnAppQuit = [this] { OnAppQuit(); };
    }
    SetFirstOpenGameTime(TodayText());
    StatEvent::UserProperty.Trigger("PlayDays", playedDate);
    Restore(json);
    if (cb) cb();
}

void GameModule::Destroy() {
    tomorrow_.Disconnect();
    if (Utility* u = Utility::Ins()) {
        if (timerAdded_) u->RemoveUpdateTimer(1.0f, Action::Of(this, &GameModule::isTomorrow));
        u->hooks.GameFrameUpdate = nullptr;
        u->hooks.GameOnAppPause = nullptr;
        u->hooks.GameOnAppQuit = nullptr;
    }
    timerAdded_ = false;
    RefreshBankDisplay = nullptr;
    PlayCurrencyEffect = nullptr;
}

void GameModule::Restore(const JObjectPtr& json) {
    JObjectPtr obj = json ? json["ModGame"]->OptObject() : JObject::New();
    // A save without this member starts at today's end, so a new player does not get a rollover at
    // once.
    TodayTime235959 = obj["TodayTime235959"]->OptLong(SUtility::Stamp_Today_23_59_59());
    IsFirstPraise = obj["IsFirstPraise"]->OptBool(true);
    IsAlreadyPraise = obj["IsAlreadyPraise"]->OptBool(false);
    StampFirstPraise = obj["StampFirstPraise"]->OptLong(0);
    // 259200 seconds are three days. A stamp of 0, as in a save without one, is far older than
    // that, so the flag turns true as well.
    if (SUtility::Stamp_NowDateTime() - StampFirstPraise > 259200) IsFirstPraise = true;
}

JObjectPtr GameModule::ToJsonValue() {
    // The zero members tell the bag's migration that coins and props already live in the bag.
    auto obj = JObject::New();
    obj->Add("Coin", 0);
    obj->Add("Diamond", 0);
    obj->Add("TodayTime235959", static_cast<int64_t>(TodayTime235959));
    obj->Add("IsFirstPraise", IsFirstPraise);
    obj->Add("StampFirstPraise", static_cast<int64_t>(StampFirstPraise));
    obj->Add("IsAlreadyPraise", IsAlreadyPraise);
    obj->Add("Prop_RevokeNum", 0);
    obj->Add("Prop_MagicNum", 0);
    obj->Add("Prop_ShufflingNum", 0);
    obj->Add("CurrentPaperIndex", static_cast<int>(CurrentPaperIndex));
    return obj;
}

void GameModule::SaveIfInited() {
    if (Client::IsInited()) Client::Ins()->SaveData();
}

// ---- day boundary ------------------------------------------------------------------------------

bool GameModule::isTomorrow() {
    // A clock set back leaves today's start below the stored end: no new day.
    if (SUtility::Stamp_Today_00_00_00() < TodayTime235959) return false;
    // Stored before the event, so a subscriber that asks again gets false and the save below holds
    // the new end. With a stored end of 23:59:59 on the 3rd, midnight of the 4th is one second
    // above it and passes; after a week away the event is raised once, not seven times.
    TodayTime235959 = SUtility::Stamp_Today_23_59_59();
    Engine::Log::Info("[GameModule] a new day");
    EventOnTomorrow.Trigger();
    SaveIfInited();
    return true;
}

void GameModule::OnRefreshInfo() {
    SetFreeCellNums(FREE_CELL_PER_DAY);
    ++playedDate;
}

void GameModule::CloseDay() {
    // The check has to come before the next line: overwriting the stored end first would hide a
    // day change that happened since the last timer call.
    isTomorrow();
    TodayTime235959 = SUtility::Stamp_Today_23_59_59();
    SaveIfInited();
}

void GameModule::OnAppPause() {
    CloseDay();
}
void GameModule::OnAppQuit() {
    CloseDay();
}

void GameModule::FrameUpdate() {
    const float dt = Engine::Time::deltaTime();
    // Clamped to exactly 0, because IsCanWatchVideo compares with 0 and a small negative rest
    // would block the video.
    if (AdsColdTime > 0.0f) AdsColdTime = std::max(0.0f, AdsColdTime - dt);
    if (IsTimeLimitRewardShow()) return;
    const ClientConfig* config = Config();
    const int open = config ? config->Time_Pack_Open : 4;
    Client* c = Client::Ins();
    const int unlocked = c && c->Level && UnlockMaxLevelOf ? UnlockMaxLevelOf(*c->Level) : 1;
    if (unlocked < open) return;
    _refreshTime += dt;
    if (_refreshTime > 1.0f) {
        _refreshTime = 0;
        // GetRealTime can set the expired flag here. The callbacks below still run in this pass
        // and can see timeleft 0; from the next frame on, the IsTimeLimitRewardShow check above
        // returns early.
        timeleft = GetRealTime();
        // A callback may remove itself; walk a copy.
        const auto callbacks = RefreshTimeLeftGiftTime;
        for (const auto& fn : callbacks)
            if (fn) fn();
    }
}

// ---- video cool-down, piggy bank, gift
// -----------------------------------------------------------

bool GameModule::IsCanWatchVideo() const {
    if (AdsColdTime != 0.0f) return false;
    Client* c = Client::Ins();
    return c && c->Ads && c->Ads->IsVideoReady("");
}

bool GameModule::WatchAdsOneTime() {
    const ClientConfig* config = Config();
    const int need = config ? config->PiggyBankWatchAdsTimes : 3;
    const int times = WatchAdsTimes() + 1;
    // With the fallback of 3, the stored count goes 1, 2 and then back to 0 with true returned.
    if (times >= need) {
        SetWatchAdsTimes(0);
        return true;
    }
    SetWatchAdsTimes(times);
    return false;
}

void GameModule::AddBankMoney() {
    ++AddBankRandomBlockNum;
    // Drawn anew on each call as -1, 0 or 1, the upper bound being excluded. With
    // AddBankRandomBlock at 3 the threshold is 2, 3 or 4: the second call pays only on -1, the
    // third on -1 or 0, and the fourth in any case.
    const int r = Engine::Random::Range(-1, 2);
    if (AddBankRandomBlockNum >= AddBankRandomBlock + r) {
        const int64_t gain = AddBankMoneyPerGet + Engine::Random::Range(-10, 10);
        // Added in 64 bits and capped: 1480 plus a gain of 35 would be 1515 and is stored as 1500.
        const int64_t next =
            std::min<int64_t>(static_cast<int64_t>(AddBankMoneyNum()) + gain, BANK_MONEY_MAX);
        AddBankRandomBlockNum = 0;
        if (PlayCurrencyEffect) PlayCurrencyEffect({0, -60, 0}, CurrencyType::Coin);
        SetAddBankMoneyNum(static_cast<int>(next));
    }
    if (RefreshBankDisplay) RefreshBankDisplay();
}

void GameModule::SetTimeLimitGiftTime() {
    SetFirstShowTimeLimitGiftTime(SUtility::Stamp_NowDateTime());
}

int64_t GameModule::GetRealTime() {
    const int64_t first = FirstShowTimeLimitGiftTime();
    // No start stamp means the gift's time has not begun; returning here keeps it from being
    // marked as expired.
    if (first <= 0) return 0;
    const ClientConfig* config = Config();
    const int64_t span = config ? config->Time_Pack_left_time : 172800;
    // With the fallback span of 172800 and a start at 1000000, a call at 1172799 returns 1, and
    // one at 1172800 finds 0 left and sets the flag.
    const int64_t left = first + span - SUtility::Stamp_NowDateTime();
    if (left > 0) return left;
    SetIsTimeLimitRewardShow(true);
    return 0;
}

// ---- store grants ------------------------------------------------------------------------------

void GameModule::AddItemIAP(int type, int amount) {
    static constexpr ItemType kProps[] = {ItemType::PropRevoke, ItemType::PropMagic,
                                          ItemType::PropShuffling};
    Client* c = Client::Ins();
    // The range test protects the array index below; type 1 reads kProps[0].
    if (type < 1 || type > 3 || !c || !c->Player) return;
    c->Player->AddItem(kProps[type - 1], amount);
    EventOnRefreshPropNum.Trigger();
}

// ---- wallpapers
// ------------------------------------------------------------------------------------

void GameModule::ChangeWallpaper(int id) {
    CurrentPaperIndex = id;
    Client* c = Client::Ins();
    const int level = c && c->Level && CurrentLevelOf ? CurrentLevelOf(*c->Level) : 0;
    StatEvent::ChangeWallpaper.Trigger("level", level, "id", id);
    EventOnRefreshWallPaper.Trigger();
    RefreshWallPaperlockList();
}

void GameModule::RefreshWallPaperlockList() {
    listwallpaperdonthaveInfos.clear();
    Client* c = Client::Ins();
    if (!c || !c->WallPaper) return;
    for (const WallPaperInfo* info : c->WallPaper->GetWallPaperList())
        if (info && !info->IsUnlock()) listwallpaperdonthaveInfos.push_back(info->Data->ID);
}

// ---- guide wait
// -----------------------------------------------------------------------------------

namespace {
// The callback is taken by value so the coroutine frame owns it across frames; a reference would
// dangle once CheckGuide returns. game is a plain pointer and has to outlive the wait.
Engine::Routine WaitFirstTap(GameModule* game, std::function<void()> callback) {
    co_await Engine::WaitUntil([game] { return game->isStartGuide; });
    if (callback) callback();
    game->isStartGuide = false;
}
}  // namespace

void GameModule::CheckGuide(bool isNeedWait, std::function<void()> callback) {
    // Without a Utility there is nothing to run the coroutine, so the callback runs at once even
    // when a wait was asked for.
    if (isNeedWait && Utility::Ins()) {
        Utility::Ins()->StartCoroutine(WaitFirstTap(this, std::move(callback)));
        return;
    }
    if (callback) callback();
    isStartGuide = false;
}

// ---- encrypted properties
// ---------------------------------------------------------------------------

int GameModule::FreeCellNums() const {
    return Prefs::GetCount("freeTimeForCell", FREE_CELL_PER_DAY);
}
void GameModule::SetFreeCellNums(int value) {
    Prefs::SetInt("freeTimeForCell", value);
}

bool GameModule::IsBuyNewPlayReward() const {
    return Prefs::GetBool("isBuyNewPlayReward", false);
}
void GameModule::SetIsBuyNewPlayReward(bool value) {
    Prefs::SetBool("isBuyNewPlayReward", value);
}

bool GameModule::IsFirstTimeLimitGiftShow() const {
    return Prefs::GetBool("isFirstTimeLimitGiftShow", false);
}
void GameModule::SetIsFirstTimeLimitGiftShow(bool value) {
    Prefs::SetBool("isFirstTimeLimitGiftShow", value);
}

int64_t GameModule::FirstShowTimeLimitGiftTime() const {
    return Prefs::GetLong("firstShowTimeLimitGiftTime", 0);
}
void GameModule::SetFirstShowTimeLimitGiftTime(int64_t value) {
    // A later SetTimeLimitGiftTime call leaves the first stamp alone, so showing the gift again
    // does not lengthen it.
    if (FirstShowTimeLimitGiftTime() != 0) return;
    Prefs::SetLong("firstShowTimeLimitGiftTime", value);
    SetIsFirstTimeLimitGiftShow(true);
}

bool GameModule::IsTimeLimitRewardShow() const {
    // Asked at every frame: the encrypted store is read once, then this module keeps it.
    if (!timeLimitRewardShown_)
        timeLimitRewardShown_ = Prefs::GetBool("isTimeLimitRewardShow", false);
    return *timeLimitRewardShown_;
}
void GameModule::SetIsTimeLimitRewardShow(bool value) {
    Prefs::SetBool("isTimeLimitRewardShow", value);
    timeLimitRewardShown_ = value;
}

std::string GameModule::FirstOpenGameTime() const {
    return Prefs::GetString("FirstOpenGameTime", "0");
}
void GameModule::SetFirstOpenGameTime(const std::string& value) {
    // The comparison below goes through c_str(), which ends at the first NUL, so a padded "0"
    // still equals "0" and counts as nothing stored yet.
    const std::string stored = FirstOpenGameTime();
    // The store pads text with NULs; compare what is left of it.
    if (std::string_view(stored.c_str()) != "0") return;
    Prefs::SetString("FirstOpenGameTime", value);
    StatEvent::UserProperty.Trigger("FirstOpen_Date", value);
}

int GameModule::WatchAdsTimes() const {
    return Prefs::GetCount("watchAdsTimes", 0);
}
void GameModule::SetWatchAdsTimes(int value) {
    Prefs::SetInt("watchAdsTimes", value);
}

int GameModule::AddBankMoneyNum() const {
    return Prefs::GetCount("AddBankMoneyNum", 0);
}
void GameModule::SetAddBankMoneyNum(int value) {
    Prefs::SetInt("AddBankMoneyNum", value);
    if (RefreshBankDisplay) RefreshBankDisplay();
}

}  // namespace GameClient
