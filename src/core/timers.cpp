/*
 * Drives the per-frame work of the game and supplies its clock arithmetic. Each Utility::Update
 * first checks the repeating timers when a check is due, then runs the level step, then the
 * game-flow step; delays run apart from this as coroutines. The stamp functions all end in the
 * same conversion of a local date-time to seconds, which is what makes their results comparable
 * with each other.
 */
#include "core/timers.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/client.h"
#include "engine/time.h"
#include "ui/ui_helpers.h"

namespace GameClient {

// ---- Utility ----------------------------------------------------------------------------

void Utility::Delay(std::function<void()> action, float delay) {
    if (!action) return;
    StartCoroutine(DelayRoutine(std::move(action), delay));
}

// `action` is taken by value so that the coroutine frame owns it; Delay has long returned when the
// wait ends, and a reference would dangle.
Engine::Routine Utility::DelayRoutine(std::function<void()> action, float delay) {
    co_await Engine::WaitForSeconds(delay);
    action();
}

void Utility::AddUpdateTimer(float interval, Action act) {
    // Timers with an equal interval share one entry and one lastUpdateTime. A new entry starts at
    // 0, so its first firing is measured from time zero and not from this call.
    listUpdateTimer[interval].func.push_back(std::move(act));
}

void Utility::RemoveUpdateTimer(float interval, const Action& act) {
    auto it = listUpdateTimer.find(interval);
    if (it == listUpdateTimer.end()) return;
    auto& list = it->second.func;
    auto last = std::find(list.rbegin(), list.rend(), act);
    // base() of a reverse iterator points one past its element, hence the std::next. Removing a
    // from [a, b, a] erases index 2 and leaves [a, b].
    if (last != list.rend()) list.erase(std::next(last).base());
    if (list.empty()) listUpdateTimer.erase(it);
}

void Utility::CheckTimers(float now) {
    // Actions may add or remove timers; walk the intervals as they were and skip gone ones.
    std::vector<float> intervals;
    intervals.reserve(listUpdateTimer.size());
    for (auto& [interval, timer] : listUpdateTimer) intervals.push_back(interval);
    for (float interval : intervals) {
        auto it = listUpdateTimer.find(interval);
        // Looked up afresh for each interval, because an earlier action may have erased the entry.
        // With checks about a second apart, an interval of 2.5 fires roughly every third check.
        if (it == listUpdateTimer.end() || !(interval < now - it->second.lastUpdateTime)) continue;
        it->second.lastUpdateTime = now;
        // Runs from a copy, since an action may change the list or erase its entry. An action
        // removed by an earlier one in this list is still called this time.
        const std::vector<Action> actions = it->second.func;
        for (const Action& act : actions) act();
    }
}

void Utility::Update() {
    if (!Client::IsInited()) return;
    float now = Engine::Time::realtimeSinceStartup();
    if (now - lastUpdateTimer > checkTime) {
        lastUpdateTimer = now;
        CheckTimers(now);
    }
    // The level engine's per-frame step (the level clock).
    if (hooks.LevelFrameUpdate)
        hooks.LevelFrameUpdate();
    else if (LevelModule* level = Client::Ins()->Level; level && LevelStep)
        LevelStep(*level);
    // Game-flow module's per-frame step (GameModule::FrameUpdate).
    if (hooks.GameFrameUpdate) hooks.GameFrameUpdate();
}

void Utility::OnApplicationPause(bool paused) {
    if (!Client::Ins() || !paused) return;
    // Game-flow module's pause step (GameModule::OnAppPause).
    if (hooks.GameOnAppPause) hooks.GameOnAppPause();
}

void Utility::OnApplicationQuit() {
    if (!Client::Ins()) return;
    // Game-flow module's quit step (GameModule::OnAppQuit).
    if (hooks.GameOnAppQuit) hooks.GameOnAppQuit();
}

// ---- SUtility ---------------------------------------------------------------------------
namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (month 1-12).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Counts years from March, which puts the leap day last. For 1970-01-01 the year becomes 1969,
    // era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

int64_t EpochOffset() {
    // The zone's offset on 1970-01-01, positive east of Greenwich.
    return Engine::WallClock::UtcOffset(std::chrono::system_clock::from_time_t(0));
}

std::tm Today() {
    return Engine::WallClock::ToLocal(Engine::WallClock::Now());
}

}  // namespace

int64_t SUtility::Stamp_TimeToStamp(const std::tm& local) {
    int64_t days = DaysFromCivil(local.tm_year + 1900LL, static_cast<unsigned>(local.tm_mon + 1),
                                 static_cast<unsigned>(local.tm_mday));
    // The same 1970 offset is added for every date, so daylight saving never shifts a difference:
    // midnight to 23:59:59 is always 86399. In a zone one hour east, 1970-01-02 00:00 gives 86400
    // + 3600 = 90000.
    return days * ONE_DAY_SECONDS + local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec +
           EpochOffset();
}

int64_t SUtility::Stamp_TimeToStamp(Engine::WallClock::time_point t) {
    return Stamp_TimeToStamp(Engine::WallClock::ToLocal(t));
}

int64_t SUtility::Stamp_NowDateTime() {
    return Stamp_TimeToStamp(Engine::WallClock::Now());
}

int64_t SUtility::Stamp_Today_00_00_00() {
    std::tm t = Today();
    t.tm_hour = t.tm_min = t.tm_sec = 0;
    return Stamp_TimeToStamp(t);
}

int64_t SUtility::Stamp_Today_23_59_59() {
    std::tm t = Today();
    t.tm_hour = 23;
    t.tm_min = t.tm_sec = 59;
    return Stamp_TimeToStamp(t);
}

std::string SUtility::Kit_NumToTime(float time) {
    // Only exactly 0 gives the empty text; 0.5 gives "00:00". 3725.5 gives h 1, m 125 / 60 = 2 and
    // s 5, so "01:02:05".
    if (time == 0) return {};
    const auto t = static_cast<int64_t>(time);
    const int64_t h = t / 3600;
    const int64_t m = static_cast<int64_t>(static_cast<double>(time) - h * 3600.0) / 60;
    const int64_t s = t % 60;
    if (t < 3600) return fmt::format("{:02}:{:02}", m, s);
    return fmt::format("{:02}:{:02}:{:02}", h, m, s);
}

// ---- TimeUtil ---------------------------------------------------------------------------

int64_t TimeUtil::Timestamp() {
    using namespace std::chrono;
    return duration_cast<seconds>(Engine::WallClock::Now().time_since_epoch()).count();
}

}  // namespace GameClient
