#pragma once
// The wall clock and time zone under a test's control: the game's day rules are tested at the
// seconds that matter (23:59:59, midnight, a clock set back, another zone). Both are put back
// when the guard goes.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "engine/wall_clock.h"

namespace TestSupport {

// Sets TZ for the test and puts the old value back.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        Set(zone);
    }
    ~ZoneGuard() {
        if (old_)
            Set(old_->c_str());
        else {
            ::unsetenv("TZ");
            ::tzset();
        }
    }
    ZoneGuard(const ZoneGuard&) = delete;
    ZoneGuard& operator=(const ZoneGuard&) = delete;
    static void Set(const char* zone) {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }

private:
    std::optional<std::string> old_;
};

// The game's wall clock stands at `now` until set again; the system clock comes back when the
// guard goes.
class ClockGuard {
public:
    using time_point = Engine::WallClock::time_point;
    explicit ClockGuard(time_point start) : now(start) {
        Engine::WallClock::SetForTests([this] { return now; });
    }
    ~ClockGuard() { Engine::WallClock::SetForTests(nullptr); }
    ClockGuard(const ClockGuard&) = delete;
    ClockGuard& operator=(const ClockGuard&) = delete;
    // A local date-time (month 1-12).
    void Set(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
        now = Engine::WallClock::FromLocal(year, month, day, hour, minute, second);
    }
    time_point now;
};

}  // namespace TestSupport
