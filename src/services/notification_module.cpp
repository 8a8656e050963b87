/*
 * Turns reminders into Unix millisecond times and hands them to the client's native module. Send,
 * ScheduleDaily and Register all go through Schedule, which asks NotificationTime for the moment
 * and passes it on. Clean cancels on the native side but leaves RepeatDayMessage alone, so
 * Register can hand the same list over again at the next pause. Standard exceptions from the
 * native calls are logged and not passed on.
 */
#include "services/notification_module.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "core/client.h"
#include "engine/log.h"
#include "services/native_module.h"

namespace GameClient {

// A nonzero AddSecond wins and the clock fields are ignored: 90 at 10:00:00 gives 10:01:30.
// Otherwise Hour 20 with the rest unset gives 20:00:00 today.
Engine::WallClock::time_point NotificationTime::ToDateTime() {
    auto now = Engine::WallClock::Now();
    if (AddSecond != 0) return now + std::chrono::seconds(AddSecond);
    std::tm local = Engine::WallClock::ToLocal(now);
    if (Hour < 0) Hour = local.tm_hour;
    if (Minute < 0) Minute = 0;
    if (Second < 0) Second = 0;
    return Engine::WallClock::FromLocal(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, Hour,
                                        Minute, Second);
}

int64_t NotificationTime::ToTimeMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(ToDateTime().time_since_epoch())
        .count();
}

namespace {
NativeModule* Native() {
    Client* c = Client::Ins();
    return c ? c->Native : nullptr;
}
}  // namespace

void NotificationModule::Init(JsonLiteDB&, const JObjectPtr&, std::function<void()> cb) {
    Clean();
    if (cb) cb();
}

void NotificationModule::Clean() {
    try {
        if (NativeModule* n = Native()) n->CleanNotification();
    } catch (const std::exception& e) {
        Engine::Log::Error("[Notification] {}", e.what());
    }
}

void NotificationModule::Send(NotificationInfo& info) {
    Schedule(info.Title, info.Message, info.Time, false);
}

void NotificationModule::Schedule(const std::string& title, const std::string& message,
                                  NotificationTime& time, bool isRepeatDay) {
    try {
        if (NativeModule* n = Native())
            n->LocalNotification(title, message, time.ToTimeMillis(), isRepeatDay);
    } catch (const std::exception& e) {
        Engine::Log::Error("[Notification] {}", e.what());
    }
}

void NotificationModule::ScheduleDaily(const std::string& title, const std::string& message,
                                       Engine::WallClock::time_point first) {
    using namespace std::chrono;
    // The cast drops the fraction, so 3600.7 seconds ahead becomes 3600, and 0.9 becomes 0 and is
    // not scheduled.
    const auto ahead = duration_cast<seconds>(first - Engine::WallClock::Now()).count();
    // AddSecond 0 would mean "not set": a time that is not ahead is not scheduled.
    if (ahead <= 0 || ahead > INT32_MAX) return;
    NotificationTime time;
    time.AddSecond = static_cast<int>(ahead);
    Schedule(title, message, time, true);
}

// At 14:25, hour 20 gives today 20:00 and hour 9 gives tomorrow 9:00; at exactly 9:00:00, hour 9
// also gives tomorrow.
Engine::WallClock::time_point NotificationModule::NextAtHour(int hour, bool skipToday) {
    const auto now = Engine::WallClock::Now();
    const std::tm t = Engine::WallClock::ToLocal(now);
    const int year = t.tm_year + 1900, month = t.tm_mon + 1;
    auto at = Engine::WallClock::FromLocal(year, month, t.tm_mday, hour);
    // The library carries a 32nd day over into the next month (and a DST gap into the next hour).
    if (skipToday || at <= now) at = Engine::WallClock::FromLocal(year, month, t.tm_mday + 1, hour);
    return at;
}

void NotificationModule::AddRepeat(const std::shared_ptr<NotificationInfo>& info) {
    if (!info) return;
    // Compares pointers, not contents: two separate objects with equal text are both listed.
    if (std::find(RepeatDayMessage.begin(), RepeatDayMessage.end(), info) != RepeatDayMessage.end())
        return;
    RepeatDayMessage.push_back(info);
}

void NotificationModule::Register() {
    // AddRepeat keeps null out; code that fills the public list directly must do the same, as each
    // entry is dereferenced here.
    for (auto& info : RepeatDayMessage) Schedule(info->Title, info->Message, info->Time, true);
}

}  // namespace GameClient
