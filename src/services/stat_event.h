#pragma once
// Game events for the analytics path: one static instance per event kind, triggered with
// name/value pairs ("level", 5, "time", 12.5f).
#include <string>
#include <utility>
#include <vector>

#include "json/json.h"

namespace GameClient {

class StatEvent {
public:
    using JTokenPtr = CorePlugin::Data::Json::JTokenPtr;
    using JObjectPtr = CorePlugin::Data::Json::JObjectPtr;

    explicit StatEvent(std::string id) : _id(std::move(id)) {}

    [[nodiscard]] const std::string& id() const { return _id; }

    // An even list key1, value1, key2, value2...; an odd one logs "Param should be pair!" and
    // its last element is dropped.
    template <class... Args>
    void Trigger(Args&&... args) const {
        std::vector<JTokenPtr> list;
        list.reserve(sizeof...(Args));
        (list.push_back(JTokenPtr(std::forward<Args>(args))), ...);
        TriggerList(list);
    }
    void TriggerList(const std::vector<JTokenPtr>& list) const;
    // A ready map; null means no parameters.
    void TriggerMap(const JObjectPtr& map) const;

    // Builds the parameter map from a pair list (shared with tests and the trigger).
    [[nodiscard]] static JObjectPtr PairsToMap(const std::vector<JTokenPtr>& list);

    static const StatEvent LevelStart;
    static const StatEvent LevelStart1;
    static const StatEvent LevelStart5;
    static const StatEvent LevelStart10;
    static const StatEvent LevelStart20;
    static const StatEvent LevelStart50;
    static const StatEvent LevelSuccess;
    static const StatEvent LevelFailed;
    static const StatEvent UseBackRune;
    static const StatEvent UseSeekRune;
    static const StatEvent UseTransformRune;
    static const StatEvent BuyGameGrid;
    static const StatEvent BuyBackRune;
    static const StatEvent BuySeekRune;
    static const StatEvent BuyTransformRune;
    static const StatEvent AdRewardAnyClick;
    static const StatEvent AdRewardAnyFinish;
    static const StatEvent AdRewardDoubleSignClick;
    static const StatEvent AdRewardDoubleSignFinish;
    static const StatEvent AdRewardLuckyTurnClick;
    static const StatEvent AdRewardLuckyTurnFinish;
    static const StatEvent AdRewardGetCoinClick;
    static const StatEvent AdRewardGetCoinFinish;
    static const StatEvent AdRewardRevivalClick;
    static const StatEvent AdRewardRevivalFinish;
    static const StatEvent AdRewardTrySkinClick;
    static const StatEvent AdRewardTrySkinFinish;
    static const StatEvent AdRewardGetRuneClick;
    static const StatEvent AdRewardGetRuneFinish;
    static const StatEvent AdRewardPiggyBankClick;
    static const StatEvent AdRewardPiggyBankFinish;
    static const StatEvent AdRewardGameGridClick;
    static const StatEvent AdRewardGameGridFinish;
    static const StatEvent UnlockWallpaper;
    static const StatEvent ChangeWallpaper;
    static const StatEvent RateGameGood;
    static const StatEvent RateGameBad;
    static const StatEvent GiftPackBuyFinish;
    static const StatEvent TimePackBuyFinish;
    static const StatEvent PiggyBank1BuyFinish;
    static const StatEvent PiggyBank3BuyFinish;
    static const StatEvent PiggyBank5BuyFinish;
    static const StatEvent StorePack1BuyFinish;
    static const StatEvent Gold1000BuyFinish;
    static const StatEvent UserProperty;

    // Every kind above, in table order.
    [[nodiscard]] static const std::vector<const StatEvent*>& All();

private:
    std::string _id;
};

}  // namespace GameClient
