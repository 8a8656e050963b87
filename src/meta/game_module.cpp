#include "meta/game_module.h"

#include "core/settings_store.h"
#include "core/timers.h"
#include "engine/routine.h"

namespace GameClient {

void GameModule::Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) {
    (void)db;
    Restore(json);
    if (cb) cb();
}

void GameModule::Restore(const JObjectPtr& json) {
    JObjectPtr obj = json ? json["ModGame"]->OptObject() : JObject::New();
    TodayTime235959 = obj["TodayTime235959"]->OptLong(SUtility::Stamp_Today_23_59_59());
    IsFirstPraise = obj["IsFirstPraise"]->OptBool(true);
    IsAlreadyPraise = obj["IsAlreadyPraise"]->OptBool(false);
    StampFirstPraise = obj["StampFirstPraise"]->OptLong(0);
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

int GameModule::AddBankMoneyNum() const {
    return CorePlugin::Security::PlayerPrefsAES::GetInt("AddBankMoneyNum", 0);
}

void GameModule::SetAddBankMoneyNum(int value) {
    CorePlugin::Security::PlayerPrefsAES::SetInt("AddBankMoneyNum", value);
    if (RefreshBankDisplay) RefreshBankDisplay();
}

namespace {
Engine::Routine WaitFirstTap(GameModule* game, std::function<void()> callback) {
    co_await Engine::WaitUntil([game] { return game->isStartGuide; });
    if (callback) callback();
    game->isStartGuide = false;
}
}  // namespace

void GameModule::CheckGuide(bool isNeedWait, std::function<void()> callback) {
    if (isNeedWait && Utility::Ins()) {
        Utility::Ins()->StartCoroutine(WaitFirstTap(this, std::move(callback)));
        return;
    }
    if (callback) callback();
    isStartGuide = false;
}

}  // namespace GameClient
