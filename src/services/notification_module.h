#pragma once
// Local reminders: handed to the native side when the app goes to the background and all
// cancelled when it comes back.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base_module.h"
#include "engine/wall_clock.h"

namespace GameClient {

struct NotificationTime {
    int Hour = -1;
    int Minute = -1;
    int Second = -1;
    int AddSecond = 0;

    // Now plus AddSecond, or today at Hour:Minute:Second (an unset hour is the current hour,
    // unset minutes and seconds are 0; the unset fields are filled in).
    Engine::WallClock::time_point ToDateTime();
    // Unix time in milliseconds of ToDateTime().
    int64_t ToTimeMillis();
};

struct NotificationInfo {
    std::string Title;
    std::string Message;
    NotificationTime Time;
};

class NotificationModule : public BaseModule {
public:
    std::vector<std::shared_ptr<NotificationInfo>> RepeatDayMessage;

    void Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) override;
    void Ready() override {}
    void Destroy() override {}
    std::string ToJsonKey() override { return {}; }
    JObjectPtr ToJsonValue() override { return nullptr; }
    // Registers the reminders on the way out, cleans them on the way back.
    void OnApplicationPause(bool paused) override { paused ? Register() : Clean(); }

    void Clean();
    void Send(NotificationInfo& info);
    void Schedule(const std::string& title, const std::string& message, NotificationTime& time,
                  bool isRepeatDay);
    // A reminder first shown at `first` and then every day at that time (the native side repeats
    // it); nothing when `first` is not ahead.
    void ScheduleDaily(const std::string& title, const std::string& message,
                       Engine::WallClock::time_point first);
    // The first moment at `hour`:00 local time after now, skipping today when `skipToday`.
    [[nodiscard]] static Engine::WallClock::time_point NextAtHour(int hour, bool skipToday);
    // Unless that same reminder is listed already.
    void AddRepeat(const std::shared_ptr<NotificationInfo>& info);
    void Register();
};

}  // namespace GameClient
