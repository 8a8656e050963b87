/*
 * Answers time queries from the app's single clock, reached through App::Ins on each call; the
 * double totals are narrowed to float except in the AsDouble variants.
 */
#include "engine/time.h"

#include "engine/app.h"

namespace Engine {
namespace {
Clock& C() {
    return App::Ins().clock();
}
}  // namespace

float Time::time() {
    return static_cast<float>(C().time);
}
double Time::timeAsDouble() {
    return C().time;
}
// Within a fixed step this is the step length, 0.02 by default, instead of the frame's.
float Time::deltaTime() {
    return C().inFixedStep ? C().fixedDeltaTime : C().deltaTime;
}
float Time::unscaledTime() {
    return static_cast<float>(C().unscaledTime);
}
float Time::unscaledDeltaTime() {
    return C().unscaledDeltaTime;
}
float Time::realtimeSinceStartup() {
    return static_cast<float>(C().unscaledTime);
}
double Time::realtimeAsDouble() {
    return C().unscaledTime;
}
float Time::timeScale() {
    return C().timeScale;
}
// Negative scales become 0.
void Time::SetTimeScale(float scale) {
    C().timeScale = scale < 0 ? 0 : scale;
}
float Time::fixedDeltaTime() {
    return C().fixedDeltaTime;
}
float Time::fixedTime() {
    return static_cast<float>(C().fixedTime);
}
long Time::frameCount() {
    return C().frameCount;
}

}  // namespace Engine
