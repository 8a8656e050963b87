#pragma once
// Easing curves: pure functions of the time fraction t in [0, 1] giving the progress fraction.
// Every curve maps 0 to 0 and 1 to 1; Back and Elastic overshoot in between.
namespace Engine {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,  // the tweens' default
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,  // sqrt(1 - (t - 1)^2): the button feedback curve
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
    Flash,  // holds 0 until the end, then jumps to 1
};

constexpr Ease kDefaultEase = Ease::OutQuad;

// t is clamped to [0, 1] first.
[[nodiscard]] float Evaluate(Ease ease, float t);
[[nodiscard]] const char* EaseName(Ease ease);

// A smooth curve through three keys (0, v0), (t1, v1), (t2, v2): flat at both ends, the middle
// key passed with the slope of the line from first to last. Outside [0, t2] it holds the end
// values. The coin flights follow one per axis.
[[nodiscard]] float Curve3(float t, float t1, float t2, float v0, float v1, float v2);

}  // namespace Engine
