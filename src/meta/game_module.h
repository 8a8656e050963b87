#pragma once
// State that spans levels and days. For now: the prop prices, the extra-cell flag, the game-wide
// refresh events and the saved rating-prompt, day and wallpaper fields; the day rollover, gifts
// and piggy bank come later.
#include <cstdint>
#include <functional>

#include "core/base_module.h"
#include "core/event_bus.h"
#include "core/secure_value.h"

namespace GameClient {

class GameModule : public BaseModule {
public:
    static constexpr int PROP_COST = 100;
    static constexpr int PROP_CELL_COST = 300;
    static constexpr int PROP_COST_IN_SHOP = 100;
    static constexpr int PROP_NUM_IN_SHOP = 1;
    static constexpr int ADS_REWARD_COIN = 100;
    static constexpr float ADS_COLDTIME = 120.0f;

    static inline ClientEvent EventOnTomorrow;
    static inline ClientEvent EventOnRefreshCoinDiamond;
    static inline ClientEvent EventOnRefreshPropNum;
    static inline ClientEvent EventOnRefreshCellState;
    static inline ClientEvent EventOnRefreshWallPaper;

    void Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) override;
    void Ready() override {}
    void Destroy() override {}
    std::string ToJsonKey() override { return "ModGame"; }
    JObjectPtr ToJsonValue() override;

    void Restore(const JObjectPtr& json);

    ObscuredLong TodayTime235959{0};
    bool IsFirstPraise = true;
    bool IsAlreadyPraise = false;
    ObscuredLong StampFirstPraise{0};
    ObscuredInt CurrentPaperIndex{0};
    // The player holds the extra tray cell for the coming level.
    bool IsGetCell = false;
    // Set by the tile view on a tap; read by the first-level guide.
    bool isStartGuide = false;

    // Piggy-bank balance, kept in the encrypted settings ("AddBankMoneyNum", default 0).
    [[nodiscard]] int AddBankMoneyNum() const;
    void SetAddBankMoneyNum(int value);
    // The level screen refreshes its piggy-bank counter through this while it exists.
    std::function<void()> RefreshBankDisplay;

    // Runs callback, after the player's first tile tap when isNeedWait (waiting across frames on
    // the scene's Utility); clears isStartGuide afterwards.
    void CheckGuide(bool isNeedWait, std::function<void()> callback);
};

}  // namespace GameClient
