#pragma once
// The frame driver, delays and repeating timers (Utility), the game's time stamps and duration
// text (SUtility), and true Unix time (TimeUtil).
//
// Time stamps are seconds on the local wall clock: the wall-clock seconds from 1970-01-01 00:00
// to the date-time, plus the local zone's UTC offset as it was on 1970-01-01. They compare and
// subtract with each other, they are not Unix time.
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/delegate.h"
#include "engine/routine.h"
#include "engine/singleton.h"
#include "engine/tween.h"
#include "engine/wall_clock.h"

namespace GameClient {

class LevelModule;

struct UpdateTimer {
    std::vector<Action> func;  // called in registration order
    float lastUpdateTime = 0;  // real time of the last firing
};

class Utility : public Engine::Singleton<Utility> {
public:
    std::map<float, UpdateTimer> listUpdateTimer;  // by interval, ascending
    float checkTime = 1.0f;
    float lastUpdateTimer = 0;

    // The game-flow module's steps, set by it; a level step set here replaces the level
    // engine's own (tests use it to watch the order).
    struct Hooks {
        std::function<void()> LevelFrameUpdate;  // instead of the level engine's per-frame step
        std::function<void()> GameFrameUpdate;   // the game-flow module's per-frame step
        std::function<void()> GameOnAppPause;    // the game-flow module's pause step
        std::function<void()> GameOnAppQuit;     // the game-flow module's quit step
    } hooks;
    // The level engine's per-frame step, run on the host's level module; the level module sets
    // it (the level engine sits above the host).
    static inline void (*LevelStep)(LevelModule&) = nullptr;

    // Once, after `delay` seconds of game time; a null action is skipped.
    void Delay(std::function<void()> action, float delay);
    // About every `interval` seconds of real time, checked at most once a second.
    void AddUpdateTimer(float interval, Action act);
    // The last registration of `act` under `interval`; an entry with nothing left goes.
    void RemoveUpdateTimer(float interval, const Action& act);

    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    static Engine::Routine DelayRoutine(std::function<void()> action, float delay);
    void CheckTimers(float now);
};

class SUtility {
public:
    static constexpr int64_t ONE_DAY_SECONDS = 86400;

    [[nodiscard]] static int64_t Stamp_NowDateTime();
    [[nodiscard]] static int64_t Stamp_Today_00_00_00();
    [[nodiscard]] static int64_t Stamp_Today_23_59_59();
    // A local date-time (tm_year from 1900, tm_mon 0-11), or an instant read on the local clock.
    [[nodiscard]] static int64_t Stamp_TimeToStamp(const std::tm& local);
    [[nodiscard]] static int64_t Stamp_TimeToStamp(Engine::WallClock::time_point t);
    // "mm:ss" below an hour, else "hh:mm:ss"; "" for exactly 0.
    [[nodiscard]] static std::string Kit_NumToTime(float time);
};

class TimeUtil {
public:
    // Unix time in whole seconds.
    [[nodiscard]] static int64_t Timestamp();
};

}  // namespace GameClient
