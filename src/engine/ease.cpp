/*
 * Turns a time fraction into a progress fraction through closed-form curves, and interpolates a
 * value through three keys. Evaluate settles both ends first, so the formulas only see t strictly
 * between 0 and 1. The InOut curves run a squeezed In curve up to 0.5 and its mirrored Out curve
 * after it, meeting at 0.5. Everything here is stateless.
 */
#include "engine/ease.h"

#include <cmath>

namespace Engine {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;  // ~10% overshoot
// Stronger than kBack because each half of the InOut curve covers only half the distance.
constexpr float kBackInOut = kBack * 1.525f;
constexpr float kElastic = 2 * kPi / 3;  // period 0.3
// Used with 20 * t, so one oscillation takes 4.5 / 20 = 0.225 of the whole time.
constexpr float kElasticInOut = 2 * kPi / 4.5f;

// Four parabolas with the same steepness, n = d * d, which makes each one reach exactly 1 where it
// meets the next. The first gets there at t = 1 / d; the second dips to 0.75 at 1.5 / d and is
// back at 1 by 2 / d, since n * (0.5 / d)^2 = 0.25.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

}  // namespace

float Evaluate(Ease ease, float t) {
    if (!(t > 0)) return 0;  // NaN lands at the start
    // Pins the end exactly: OutExpo would otherwise stop at 1 - 2^-10, about 0.999, and InExpo
    // would likewise start at about 0.001 without the check above.
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            // The factor is 2^(power - 1), here 2 and then 4, 8 and 16 for the higher powers, so
            // that the first half ends at 0.5. At t = 0.25 this gives 0.125 and at 0.75 it gives
            // 0.875.
            return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - std::pow(1 - t, 3.f);
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2;
        case Ease::InQuart:
            return std::pow(t, 4.f);
        case Ease::OutQuart:
            return 1 - std::pow(1 - t, 4.f);
        case Ease::InOutQuart:
            return t < 0.5f ? 8 * std::pow(t, 4.f) : 1 - std::pow(-2 * t + 2, 4.f) / 2;
        case Ease::InQuint:
            return std::pow(t, 5.f);
        case Ease::OutQuint:
            return 1 - std::pow(1 - t, 5.f);
        case Ease::InOutQuint:
            return t < 0.5f ? 16 * std::pow(t, 5.f) : 1 - std::pow(-2 * t + 2, 5.f) / 2;
        case Ease::InExpo:
            return std::pow(2.f, 10 * t - 10);
        case Ease::OutExpo:
            return 1 - std::pow(2.f, -10 * t);
        case Ease::InOutExpo:
            return t < 0.5f ? std::pow(2.f, 20 * t - 10) / 2
                            : (2 - std::pow(2.f, -20 * t + 10)) / 2;
        case Ease::InCirc:
            return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc:
            return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc:
            return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                            : (std::sqrt(1 - std::pow(-2 * t + 2, 2.f)) + 1) / 2;
        case Ease::InElastic:
            // The 0.75 shift is a quarter of the period of 3, so as t nears 1 the sine is at -1
            // and the result arrives at 1.
            return -std::pow(2.f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * kElastic);
        case Ease::OutElastic:
            return std::pow(2.f, -10 * t) * std::sin((t * 10 - 0.75f) * kElastic) + 1;
        case Ease::InOutElastic:
            // At t = 0.5 the sine's argument is -1.125, a quarter of 4.5, so both branches give
            // 0.5.
            return t < 0.5f ? -(std::pow(2.f, 20 * t - 10) *
                                std::sin((20 * t - 11.125f) * kElasticInOut)) /
                                  2
                            : std::pow(2.f, -20 * t + 10) *
                                      std::sin((20 * t - 11.125f) * kElasticInOut) / 2 +
                                  1;
        case Ease::InBack:
            // Negative until t passes kBack / (kBack + 1), about 0.63; at t = 0.5 it is about
            // -0.088.
            return (kBack + 1) * t * t * t - kBack * t * t;
        case Ease::OutBack: {
            float u = t - 1;
            return 1 + (kBack + 1) * u * u * u + kBack * u * u;
        }
        case Ease::InOutBack:
            return t < 0.5f
                       ? (std::pow(2 * t, 2.f) * ((kBackInOut + 1) * 2 * t - kBackInOut)) / 2
                       : (std::pow(2 * t - 2, 2.f) * ((kBackInOut + 1) * (t * 2 - 2) + kBackInOut) +
                          2) /
                             2;
        case Ease::InBounce:
            // OutBounce run backwards and upside down.
            return 1 - OutBounce(1 - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
        case Ease::Flash:
            // The jump to 1 comes from the t >= 1 return above.
            return 0;
    }
    // Reached only by a value outside the enumerators, which then acts as Linear.
    return t;
}

const char* EaseName(Ease ease) {
    // Indexed by the enum's value, so the order must match the declaration of Ease. A negative
    // value turns into a large unsigned one and gives "?".
    static const char* const names[] = {
        "Linear",       "InSine",  "OutSine",  "InOutSine",  "InQuad",    "OutQuad",
        "InOutQuad",    "InCubic", "OutCubic", "InOutCubic", "InQuart",   "OutQuart",
        "InOutQuart",   "InQuint", "OutQuint", "InOutQuint", "InExpo",    "OutExpo",
        "InOutExpo",    "InCirc",  "OutCirc",  "InOutCirc",  "InElastic", "OutElastic",
        "InOutElastic", "InBack",  "OutBack",  "InOutBack",  "InBounce",  "OutBounce",
        "InOutBounce",  "Flash"};
    auto i = static_cast<unsigned>(ease);
    return i < sizeof(names) / sizeof(names[0]) ? names[i] : "?";
}

// Joins two cubic Hermite segments that share the slope m1 at the middle key. With keys (0, 0),
// (1, 30), (2, 40), m1 is 20 and t = 0.5 gives 15 - 2.5 = 12.5. Expects 0 <= t1 <= t2.
float Curve3(float t, float t1, float t2, float v0, float v1, float v2) {
    const float m1 = (v2 - v0) / t2;  // the middle key's smooth slope
    auto hermite = [](float u, float p0, float m0, float p1, float mEnd, float dt) {
        const float u2 = u * u, u3 = u2 * u;
        // Slopes are per unit of t while u runs from 0 to 1, hence the factor dt.
        return (2 * u3 - 3 * u2 + 1) * p0 + (u3 - 2 * u2 + u) * dt * m0 + (-2 * u3 + 3 * u2) * p1 +
               (u3 - u2) * dt * mEnd;
    };
    if (t <= 0) return v0;
    if (t >= t2) return v2;
    // If t1 is 0 only the second segment is used, and if t1 equals t2 only the first, so neither
    // divides by a zero length.
    if (t < t1) return hermite(t / t1, v0, 0, v1, m1, t1);
    return hermite((t - t1) / (t2 - t1), v1, m1, v2, 0, t2 - t1);
}

}  // namespace Engine
