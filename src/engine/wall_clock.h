#pragma once
// The local wall clock, replaceable in tests. Local-time conversions follow TZ.
#include <chrono>
#include <ctime>
#include <functional>

namespace Engine {

class WallClock {
public:
    using time_point = std::chrono::system_clock::time_point;

    [[nodiscard]] static time_point Now();
    // A null function restores the system clock.
    static void SetForTests(std::function<time_point()> now);

    // Broken-down local time of an instant (localtime_r).
    [[nodiscard]] static std::tm ToLocal(time_point t);
    // The instant of a local date-time (mktime; tm_isdst is left to the library).
    [[nodiscard]] static time_point FromLocal(std::tm local);
    // A local date-time from its fields (month 1-12).
    [[nodiscard]] static time_point FromLocal(int year, int month, int day, int hour = 0,
                                              int minute = 0, int second = 0);
    // Offset of local time from UTC at an instant, in seconds, positive east of Greenwich.
    [[nodiscard]] static long UtcOffset(time_point t);
};

}  // namespace Engine
