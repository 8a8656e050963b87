#pragma once
// Game time (scaled by the time scale), real time (unscaled) and the fixed step.
// The app samples the clock once per frame; everyone reads the same snapshot.

namespace Engine {

struct Clock {
    double time = 0;          // game seconds since start
    double unscaledTime = 0;  // real seconds since start (the frame's snapshot)
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;  // 50 Hz
    double fixedTime = 0;
    double fixedAccumulator = 0;
    float maximumDeltaTime = 1.0f / 3;  // a long stall never advances game time by more
    long frameCount = 0;
    bool inFixedStep = false;
};

class Time {
public:
    [[nodiscard]] static float time();
    [[nodiscard]] static double timeAsDouble();
    [[nodiscard]] static float deltaTime();
    [[nodiscard]] static float unscaledTime();
    [[nodiscard]] static float unscaledDeltaTime();
    // Real seconds since the app started, running on while the time scale is 0.
    [[nodiscard]] static float realtimeSinceStartup();
    [[nodiscard]] static double realtimeAsDouble();
    [[nodiscard]] static float timeScale();
    static void SetTimeScale(float scale);
    [[nodiscard]] static float fixedDeltaTime();
    [[nodiscard]] static float fixedTime();
    [[nodiscard]] static long frameCount();
};

}  // namespace Engine
