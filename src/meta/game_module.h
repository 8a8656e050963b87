#pragma once
// State that spans levels and days: the day boundary and its event, the daily free extra cells,
// the rating-prompt flags, the free-coins video cool-down, the piggy bank, the time-limited gift
// timer, the wallpaper on the board and the wallpapers not yet owned, and the game-wide refresh
// events screens listen to. It has no screen.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base_module.h"
#include "core/event_bus.h"
#include "core/secure_value.h"
#include "engine/math.h"
#include "meta/item_data.h"

namespace GameClient {

class LevelModule;

// One offer of coins for diamonds (the exchange list of the coin dialog).
struct DiamondToCoinData {
    int Coin = 0;
    int Diamond = 0;
    std::string ImgPath;  // icon in "UI/Atlas/Icon"
};

class GameModule : public BaseModule {
public:
    static constexpr int PROP_COST = 100;
    static constexpr int PROP_CELL_COST = 300;
    static constexpr int PROP_COST_IN_SHOP = 100;
    static constexpr int PROP_NUM_IN_SHOP = 1;
    static constexpr int ADS_REWARD_COIN = 100;
    static constexpr float ADS_COLDTIME = 120.0f;
    // The daily free extra-cell uses, given back at every day rollover.
    static constexpr int FREE_CELL_PER_DAY = 5;
    static constexpr int BANK_MONEY_MAX = 1500;

    static inline ClientEvent EventOnTomorrow;
    static inline ClientEvent EventOnRefreshCoinDiamond;
    static inline ClientEvent EventOnRefreshPropNum;
    static inline ClientEvent EventOnRefreshCellState;
    static inline ClientEvent EventOnRefreshWallPaper;
    // Called once a second while the time-limited gift timer runs (the gift dialog adds itself).
    static inline std::vector<std::function<void()>> RefreshTimeLeftGiftTime;
    // The player's progress as the host's level module holds it; the level engine, a layer up,
    // sets both. Without a level module: level 1 unlocked, no current level.
    static inline int (*UnlockMaxLevelOf)(const LevelModule&) = nullptr;
    static inline int (*CurrentLevelOf)(const LevelModule&) = nullptr;

    void Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) override;
    void Ready() override {}
    void Destroy() override;
    std::string ToJsonKey() override { return "ModGame"; }
    JObjectPtr ToJsonValue() override;

    void Restore(const JObjectPtr& json);

    // --- day boundary ---------------------------------------------------------------------------
    // True (once, however many days passed) when today's 00:00:00 is past the stored day end;
    // raises EventOnTomorrow and saves.
    bool isTomorrow();
    void FrameUpdate();
    void OnAppPause();
    void OnAppQuit();

    // --- video cool-down, piggy bank, gift
    // --------------------------------------------------------
    [[nodiscard]] bool IsCanWatchVideo() const;
    // Counts one watched piggy-bank video; true on every PiggyBankWatchAdsTimes-th.
    bool WatchAdsOneTime();
    // One step of piggy-bank filling: 30 … 49 coins every 2 to 4 calls, never above 1500.
    void AddBankMoney();
    void SetTimeLimitGiftTime();
    // Seconds left of the time-limited gift; expires it for good once none are left.
    int64_t GetRealTime();

    // --- store grants ------------------------------------------------------------------------
    // Props bought in the store: type 1 revoke, 2 magic, 3 shuffle (each with its tip), then
    // EventOnRefreshPropNum. Other types add nothing.
    void AddItemIAP(int type, int amount);
    // The coins-for-diamonds offers, cheapest first.
    std::vector<DiamondToCoinData> listDtoC{{50, 5, "Icon_Coin_1"},     {110, 10, "Icon_Coin_2"},
                                            {230, 20, "Icon_Coin_3"},   {600, 50, "Icon_Coin_4"},
                                            {1250, 100, "Icon_Coin_5"}, {2600, 200, "Icon_Coin_5"}};

    // --- wallpapers
    // -------------------------------------------------------------------------------
    void ChangeWallpaper(int id);
    void RefreshWallPaperlockList();

    // Runs callback, after the player's first tile tap when isNeedWait (waiting across frames on
    // the scene's Utility); clears isStartGuide afterwards.
    void CheckGuide(bool isNeedWait, std::function<void()> callback);

    // --- properties in the encrypted settings -------------------------------------------------
    [[nodiscard]] int FreeCellNums() const;
    void SetFreeCellNums(int value);
    [[nodiscard]] bool IsBuyNewPlayReward() const;
    void SetIsBuyNewPlayReward(bool value);
    [[nodiscard]] bool IsFirstTimeLimitGiftShow() const;
    void SetIsFirstTimeLimitGiftShow(bool value);
    [[nodiscard]] int64_t FirstShowTimeLimitGiftTime() const;
    // Kept only when nothing was stored before; the first write also sets IsFirstTimeLimitGiftShow.
    void SetFirstShowTimeLimitGiftTime(int64_t value);
    [[nodiscard]] bool IsTimeLimitRewardShow() const;
    void SetIsTimeLimitRewardShow(bool value);
    [[nodiscard]] std::string FirstOpenGameTime() const;
    // Kept only on the first write, which also reports the "FirstOpen_Date" user property.
    void SetFirstOpenGameTime(const std::string& value);
    [[nodiscard]] int WatchAdsTimes() const;
    void SetWatchAdsTimes(int value);
    // Piggy-bank balance; writing it refreshes the level screen's counter.
    [[nodiscard]] int AddBankMoneyNum() const;
    void SetAddBankMoneyNum(int value);

    // --- fields
    // -----------------------------------------------------------------------------------
    ObscuredLong TodayTime235959{0};
    bool IsFirstPraise = true;
    bool IsAlreadyPraise = false;
    ObscuredLong StampFirstPraise{0};
    ObscuredInt CurrentPaperIndex{0};
    std::vector<int> listwallpaperdonthaveInfos;
    int playedDate = 1;  // days seen during this run
    ObscuredFloat AdsColdTime{0.0f};
    int64_t timeleft = 0;
    float _refreshTime = 0;
    mutable std::optional<bool> timeLimitRewardShown_;  // the stored flag, once read
    ObscuredInt AddBankRandomBlockNum{0};
    ObscuredInt AddBankRandomBlock{3};
    ObscuredInt AddBankMoneyPerGet{40};
    // The player holds the extra tray cell for the coming level.
    bool IsGetCell = false;
    // Set by the tile view on a tap; read by the first-level guide.
    bool isStartGuide = false;

    // The level screen, while it exists: its piggy-bank counter refresh and its coin effect at a
    // local position. Meta code cannot see the screen, so the screen plugs these in.
    std::function<void()> RefreshBankDisplay;
    std::function<void(Engine::Vec3 position, CurrencyType type)> PlayCurrencyEffect;

private:
    void OnRefreshInfo();
    // The day check of a pause or quit: a rollover if due, then today's end stored and saved.
    void CloseDay();
    static void SaveIfInited();
    ClientEvent::Subscription tomorrow_;
    bool timerAdded_ = false;
};

}  // namespace GameClient
