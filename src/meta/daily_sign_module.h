#pragma once
// The seven-day sign-in calendar: once per calendar day the player signs in and gets the coins of
// the next calendar day. A missed day does not reset the calendar; the day after day 7 starts it
// again at day 1. It shows nothing; DailySignDialog shows the calendar and the main menu asks
// IsCanSign() to open it by itself and binds its red dot to NotifyMark.
#include <array>
#include <cstdint>
#include <string>

#include "core/base_module.h"
#include "core/event_bus.h"
#include "core/secure_value.h"
#include "engine/wall_clock.h"
#include "meta/item_data.h"
#include "services/notify_mark.h"

namespace GameClient {

enum class SignItemType : int { Coin = 1, Diamond = 2 };
enum class DailyStatus : int { None = 0, CanGet = 1, AlreadyGet = 2, Break = 3 };

// One calendar day.
struct SignItemData {
    int DayNum = 0;  // 1-7
    SignItemType ItemType = SignItemType::Coin;
    GameClient::CurrencyType CurrencyType = GameClient::CurrencyType::Coin;
    int Count = 0;        // coins, before the sign-in doubles them
    std::string ImgPath;  // sprite in "UI/Atlas/Icon"
};

class DailySignModule : public BaseModule {
public:
    static constexpr int64_t ONE_DAY_SECONDS = 86400;
    static constexpr int DAYS = 7;
    // The hour of the daily reminder (local time).
    static constexpr int REMINDER_HOUR = 10;

    void Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) override;
    void Ready() override {}
    void Destroy() override;
    std::string ToJsonKey() override { return "ModDailySign"; }
    JObjectPtr ToJsonValue() override;
    // Going to the background: a daily reminder from the next morning the calendar is open.
    void OnApplicationPause(bool paused) override;

    // Reads "ModDailySign" (forgiving: a missing or bad member gets its default, and a day count
    // outside 0-7 is put back in range with one warning).
    void Restore(const JObjectPtr& json);

    // Today's status on the local wall clock. A clock set back before the last sign-in reads
    // AlreadyGet until it has passed the signed day again.
    [[nodiscard]] GameClient::DailyStatus DailyStatus() const;
    [[nodiscard]] bool IsCanSign() const;
    // The reward of day 1-7, or null.
    [[nodiscard]] const SignItemData* GetDayReward(int dayNum) const;
    // After day 7, the first day that is open again starts the calendar at day 1.
    void CheckSign();
    // Signs today: the next calendar day's coins (doubled when isAdSign), saved. Null, and
    // nothing paid, when today is signed already.
    const SignItemData* Sign(bool isAdSign);

    // When the reminder shows first: today at REMINDER_HOUR while today's reward waits and that
    // hour is still ahead, else the next day at that hour.
    [[nodiscard]] Engine::WallClock::time_point NextReminder() const;

    ObscuredInt DayNum{0};         // days signed in the current week, 0-7
    ObscuredLong LastSignTime{0};  // time stamp of the last sign-in; 0 = never
    ::GameClient::NotifyMark NotifyMark;

private:
    void RefreshNotify();
    std::array<SignItemData, DAYS> dicReward{};
    ClientEvent::Subscription tomorrow_;
};

}  // namespace GameClient
