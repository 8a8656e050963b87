/*
 * Reads the time from a replaceable function or the system clock, and converts instants to and
 * from local calendar fields.
 */
#include "engine/wall_clock.h"

namespace Engine {
namespace {
std::function<WallClock::time_point()>& Override() {
    // Built on the first call, so static initialisers elsewhere can use it.
    static std::function<WallClock::time_point()> fn;
    return fn;
}
}  // namespace

WallClock::time_point WallClock::Now() {
    auto& fn = Override();
    return fn ? fn() : std::chrono::system_clock::now();
}

void WallClock::SetForTests(std::function<time_point()> now) {
    Override() = std::move(now);
}

std::tm WallClock::ToLocal(time_point t) {
    std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm out{};
    localtime_r(&secs, &out);
    return out;
}

WallClock::time_point WallClock::FromLocal(std::tm local) {
    // A 0 here would declare standard time and shift summer dates by an hour.
    local.tm_isdst = -1;
    std::time_t secs = std::mktime(&local);
    return std::chrono::system_clock::from_time_t(secs);
}

WallClock::time_point WallClock::FromLocal(int year, int month, int day, int hour, int minute,
                                           int second) {
    std::tm t{};
    // tm counts years from 1900 and months from 0: March 2024 is 124 and 2.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return FromLocal(t);
}

long WallClock::UtcOffset(time_point t) {
    return ToLocal(t).tm_gmtoff;
}

}  // namespace Engine
