/*
 * Turns named game events into analytics reports. Each static StatEvent carries just the id string
 * to send; a trigger wraps its arguments as JSON tokens, joins them pairwise into an object and
 * hands id and object to AnalytcsModule::Report. A ready map skips the joining. Events are
 * immutable and keep nothing between triggers, so callers can share one instance. A new kind needs
 * a declaration in the header, a definition here and an entry in the All table.
 */
#include "services/stat_event.h"

#include "engine/log.h"
#include "services/analytcs_module.h"

namespace GameClient {

using namespace CorePlugin::Data::Json;

// The string, not the member name, is what goes out as the event id, so changing it changes what
// is reported. The two do not follow one spelling rule: AdRewardDoubleSignClick sends
// Ad_Reward_DoubleSign_Click, with no break inside DoubleSign. These objects are built during
// static initialisation, so a static initialiser in another source file cannot count on their ids
// being set yet.
const StatEvent StatEvent::LevelStart{"Level_Start"};
const StatEvent StatEvent::LevelStart1{"Level_Start_1"};
const StatEvent StatEvent::LevelStart5{"Level_Start_5"};
const StatEvent StatEvent::LevelStart10{"Level_Start_10"};
const StatEvent StatEvent::LevelStart20{"Level_Start_20"};
const StatEvent StatEvent::LevelStart50{"Level_Start_50"};
const StatEvent StatEvent::LevelSuccess{"Level_Success"};
const StatEvent StatEvent::LevelFailed{"Level_Failed"};
const StatEvent StatEvent::UseBackRune{"Use_Back_Rune"};
const StatEvent StatEvent::UseSeekRune{"Use_Seek_Rune"};
const StatEvent StatEvent::UseTransformRune{"Use_Transform_Rune"};
const StatEvent StatEvent::BuyGameGrid{"Buy_Game_Grid"};
const StatEvent StatEvent::BuyBackRune{"Buy_Back_Rune"};
const StatEvent StatEvent::BuySeekRune{"Buy_Seek_Rune"};
const StatEvent StatEvent::BuyTransformRune{"Buy_Transform_Rune"};
const StatEvent StatEvent::AdRewardAnyClick{"Ad_Reward_Any_Click"};
const StatEvent StatEvent::AdRewardAnyFinish{"Ad_Reward_Any_Finish"};
const StatEvent StatEvent::AdRewardDoubleSignClick{"Ad_Reward_DoubleSign_Click"};
const StatEvent StatEvent::AdRewardDoubleSignFinish{"Ad_Reward_DoubleSign_Finish"};
const StatEvent StatEvent::AdRewardLuckyTurnClick{"Ad_Reward_LuckyTurn_Click"};
const StatEvent StatEvent::AdRewardLuckyTurnFinish{"Ad_Reward_LuckyTurn_Finish"};
const StatEvent StatEvent::AdRewardGetCoinClick{"Ad_Reward_GetCoin_Click"};
const StatEvent StatEvent::AdRewardGetCoinFinish{"Ad_Reward_GetCoin_Finish"};
const StatEvent StatEvent::AdRewardRevivalClick{"Ad_Reward_Revival_Click"};
const StatEvent StatEvent::AdRewardRevivalFinish{"Ad_Reward_Revival_Finish"};
const StatEvent StatEvent::AdRewardTrySkinClick{"Ad_Reward_TrySkin_Click"};
const StatEvent StatEvent::AdRewardTrySkinFinish{"Ad_Reward_TrySkin_Finish"};
const StatEvent StatEvent::AdRewardGetRuneClick{"Ad_Reward_GetRune_Click"};
const StatEvent StatEvent::AdRewardGetRuneFinish{"Ad_Reward_GetRune_Finish"};
const StatEvent StatEvent::AdRewardPiggyBankClick{"Ad_Reward_PiggyBank_Click"};
const StatEvent StatEvent::AdRewardPiggyBankFinish{"Ad_Reward_PiggyBank_Finish"};
const StatEvent StatEvent::AdRewardGameGridClick{"Ad_Reward_GameGrid_Click"};
const StatEvent StatEvent::AdRewardGameGridFinish{"Ad_Reward_GameGrid_Finish"};
const StatEvent StatEvent::UnlockWallpaper{"Unlock_Wallpaper"};
const StatEvent StatEvent::ChangeWallpaper{"Change_Wallpaper"};
const StatEvent StatEvent::RateGameGood{"Rate_Game_Good"};
const StatEvent StatEvent::RateGameBad{"Rate_Game_Bad"};
const StatEvent StatEvent::GiftPackBuyFinish{"Gift_Pack_Buy_Finish"};
const StatEvent StatEvent::TimePackBuyFinish{"Time_Pack_Buy_Finish"};
const StatEvent StatEvent::PiggyBank1BuyFinish{"Piggy_Bank_1_Buy_Finish"};
const StatEvent StatEvent::PiggyBank3BuyFinish{"Piggy_Bank_3_Buy_Finish"};
const StatEvent StatEvent::PiggyBank5BuyFinish{"Piggy_Bank_5_Buy_Finish"};
const StatEvent StatEvent::StorePack1BuyFinish{"Store_Pack_1_Buy_Finish"};
const StatEvent StatEvent::Gold1000BuyFinish{"Gold_1000_Buy_Finish"};
const StatEvent StatEvent::UserProperty{"UserProperty"};

// Built once, on the first call, and shared by reference. The entries point at static objects, so
// callers must not delete them. The compiler does not compare this table with the definitions: a
// kind left out here still compiles and can be triggered, but is not listed.
const std::vector<const StatEvent*>& StatEvent::All() {
    static const std::vector<const StatEvent*> all = {
        &LevelStart,
        &LevelStart1,
        &LevelStart5,
        &LevelStart10,
        &LevelStart20,
        &LevelStart50,
        &LevelSuccess,
        &LevelFailed,
        &UseBackRune,
        &UseSeekRune,
        &UseTransformRune,
        &BuyGameGrid,
        &BuyBackRune,
        &BuySeekRune,
        &BuyTransformRune,
        &AdRewardAnyClick,
        &AdRewardAnyFinish,
        &AdRewardDoubleSignClick,
        &AdRewardDoubleSignFinish,
        &AdRewardLuckyTurnClick,
        &AdRewardLuckyTurnFinish,
        &AdRewardGetCoinClick,
        &AdRewardGetCoinFinish,
        &AdRewardRevivalClick,
        &AdRewardRevivalFinish,
        &AdRewardTrySkinClick,
        &AdRewardTrySkinFinish,
        &AdRewardGetRuneClick,
        &AdRewardGetRuneFinish,
        &AdRewardPiggyBankClick,
        &AdRewardPiggyBankFinish,
        &AdRewardGameGridClick,
        &AdRewardGameGridFinish,
        &UnlockWallpaper,
        &ChangeWallpaper,
        &RateGameGood,
        &RateGameBad,
        &GiftPackBuyFinish,
        &TimePackBuyFinish,
        &PiggyBank1BuyFinish,
        &PiggyBank3BuyFinish,
        &PiggyBank5BuyFinish,
        &StorePack1BuyFinish,
        &Gold1000BuyFinish,
        &UserProperty,
    };
    return all;
}

// Takes the list two at a time: "level", 5, "time", 12.5 gives level = 5 and time = 12.5. An empty
// list gives an empty object, not null.
JObjectPtr StatEvent::PairsToMap(const std::vector<JTokenPtr>& list) {
    size_t count = list.size();
    if (count % 2 != 0) {
        Engine::Log::Error("Param should be pair!");
        // With five elements count becomes 4, so pairs start at 0 and 2 and element 4 is ignored.
        // A single element leaves count 0 and an empty object.
        --count;
    }
    auto map = JObject::New();
    // count is unsigned, so the test adds to i; count - 1 would wrap to a huge number for an empty
    // list.
    for (size_t i = 0; i + 1 < count; i += 2) {
        const JTokenPtr& key = list[i];
        // A null key pointer is filed under the text "null" instead of being dereferenced. The
        // value is passed on unchecked, null included.
        map->Add(key ? key->ToString() : std::string("null"), list[i + 1]);
    }
    return map;
}

// With no arguments Report still gets an empty object from here; of the trigger methods,
// TriggerMap alone can pass it null.
void StatEvent::TriggerList(const std::vector<JTokenPtr>& list) const {
    AnalytcsModule::Report(_id, PairsToMap(list));
}

void StatEvent::TriggerMap(const JObjectPtr& map) const {
    AnalytcsModule::Report(_id, map);
}

}  // namespace GameClient
