#pragma once
// The lucky wheel's rules: six prize sectors with weights, up to five spins a day (each paid by
// a rewarded video), and a prize multiplier bought with coins for the next spin. The sector is
// drawn before the wheel turns; a counted spin owes its prize, saved with the multiplier it
// started with, until it is paid, so a spin cut short (the dialog closed, the app killed) is
// still paid once. It shows nothing; LuckyTurnDialog turns the wheel.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base_module.h"
#include "core/event_bus.h"
#include "core/secure_value.h"
#include "engine/wall_clock.h"
#include "meta/item_data.h"
#include "services/notify_mark.h"

namespace GameClient {

// Kinds of prize; the amounts come from the table, not from the names.
enum class LuckyTurnItemType : int {
    Diamond_5 = 1,
    Coin_20 = 2,
    Diamond_88 = 3,
    Diamond_15 = 4,
    Coin_30 = 5,
    Coin_66 = 6,
    Item_3 = 7,
};

// One sector.
struct LuckyTurnItemData {
    LuckyTurnItemType ItemType = LuckyTurnItemType::Coin_20;
    GameClient::CurrencyType CurrencyType = GameClient::CurrencyType::Coin;
    int Probability = 0;  // weight
    int Count = 0;        // before the multiplier
};

[[nodiscard]] bool IsCoinPrize(LuckyTurnItemType type);

class LuckyTurnModule : public BaseModule {
public:
    static constexpr int MAX_TURNTIMES = 5;
    static constexpr int UPGRADE_COST = 150;
    static constexpr float UPGRADE_VALUE = 0.5f;
    static constexpr float MAX_UPGRADE_VALUE = 3.0f;
    // The hour of the daily reminder (local time).
    static constexpr int REMINDER_HOUR = 19;

    LuckyTurnModule();

    void Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) override;
    // A spin left owing by the last run is paid now that every module (the bag) is there.
    void Ready() override;
    void Destroy() override;
    std::string ToJsonKey() override { return "ModLuckyTurn"; }
    JObjectPtr ToJsonValue() override;
    // Going to the background: a daily reminder from the next evening with spins left.
    void OnApplicationPause(bool paused) override;

    // Reads "ModLuckyTurn" (forgiving; a negative spin count, a multiplier outside 1-3 or an
    // owed sector that is not on the wheel is put right with one warning).
    void Restore(const JObjectPtr& json);

    [[nodiscard]] bool IsCanTurn() const { return TodayTurnTimes < MAX_TURNTIMES; }
    [[nodiscard]] int TurnsLeft() const;
    // The weighted draw: sector j with the chance weight(j) / sum. Negative weights count as 0;
    // a table without weight gives every sector the same chance (one warning).
    [[nodiscard]] int DrawSector();
    // Counts one of today's spins for the drawn sector and owes its prize at the multiplier
    // bought for it (the multiplier is used up); saved. False, and nothing counted, when no
    // spin is left today, a spin is still owed, or the sector is not on the wheel.
    bool Turn(int index);
    // Pays the owed spin once; null when none is owed.
    const LuckyTurnItemData* PayTurn();
    [[nodiscard]] bool IsOwed() const { return owed_.has_value(); }
    // The multiplier shown: the owed spin's while one is turning, else the next spin's.
    [[nodiscard]] float ShownUpgradeTimes() const;
    // Pays sector `index` at the current multiplier and puts the multiplier back to 1. Null for
    // a sector that is not on the wheel (nothing paid).
    const LuckyTurnItemData* GetReward(int index);
    // One multiplier step for UPGRADE_COST coins; false, and nothing charged, at the cap or when
    // the coins are short (UseCoin's tip).
    bool Upgrade();
    void CheckNotify();

    // When the reminder shows first: today at REMINDER_HOUR while spins are left and that hour
    // is ahead, else the next day at that hour.
    [[nodiscard]] Engine::WallClock::time_point NextReminder() const;

    std::vector<LuckyTurnItemData> arrTurnData;  // sector i of the wheel shows entry i
    ObscuredInt TodayTurnTimes{0};
    ObscuredLong LastTurnTime{0};
    ObscuredFloat UpgradeTimes{1.0f};
    ::GameClient::NotifyMark NotifyMark;

private:
    struct Owed {
        int index;
        float upgradeTimes;
    };
    void OnRefreshInfo();
    const LuckyTurnItemData* Pay(int index, float upgradeTimes);
    [[nodiscard]] bool OnWheel(int index) const;
    static void SaveIfInited();

    std::optional<Owed> owed_;
    bool warnedWeights_ = false;
    ClientEvent::Subscription tomorrow_;
};

}  // namespace GameClient
