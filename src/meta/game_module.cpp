#include "meta/game_module.h"

#include "core/timers.h"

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

}  // namespace GameClient
