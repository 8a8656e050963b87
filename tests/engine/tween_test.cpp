/*
 * Checks the easing functions against independent formulas, then runs real frames of an App and
 * compares what the tweens wrote into their targets with values worked out by hand. Each TweenTest
 * case gets a fresh App with a TweenManager added as a system and one object in the active scene.
 * Tweens are created through the DO functions, and nothing moves with time until the app steps.
 * Times handed to RunTo count from the start of the test, so a case that begins later adds the
 * clock time it began at. Values in mid-flight are compared with a tolerance, while end values are
 * mostly compared exactly, because a tween must land on its goal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/ease.h"
#include "engine/random.h"
#include "engine/tween.h"
#include "engine/tween_component.h"

using namespace Engine;

namespace {

constexpr double kPi = 3.14159265358979323846;
// One frame of game time: the tests count on a step of a sixtieth of a second, so 18 steps make
// 0.3 s and 6 steps make 0.1 s.
constexpr float kFrame = 1.0f / 60;

// A stand-in for the UI's images and alpha groups: only the accessors the tweens use.
struct FakeImage : Component {
    Color c = Color::White();
    [[nodiscard]] Color color() const { return c; }
    void SetColor(Color v) { c = v; }
};
struct FakeGroup : Component {
    float a = 1;
    [[nodiscard]] float alpha() const { return a; }
    void SetAlpha(float v) { a = v; }
};

// Member order matters: app has to be built first, because the initialisers of tweens and obj both
// use it. RunTo adds a small slack before comparing, so a clock that sits a rounding error below
// the wanted time does not run one frame too many.
struct TweenTest : ::testing::Test {
    App app;
    TweenManager* tweens = app.AddSystem<TweenManager>();
    GameObject* obj = app.Scenes().Active().CreateObject("obj");
    // Runs frames until `seconds` of game time have passed since the test began.
    void RunTo(double seconds) {
        while (app.clock().time + 1e-7 < seconds) app.Step();
    }
};

// Expected values straight from the closed forms.
double OutBounce(double t) {
    // n is d squared, so the first arc reaches exactly 1 at t = 1/d, and the constants added to
    // the later arcs make each of those end at 1 too. For t = 0.5 the second arc applies: 0.5 *
    // 2.75 = 1.375, which is 0.125 from 1.5, giving 0.015625 + 0.75 = 0.765625.
    const double n = 7.5625, d = 2.75;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) return n * (t - 1.5 / d) * (t - 1.5 / d) + 0.75;
    if (t < 2.5 / d) return n * (t - 2.25 / d) * (t - 2.25 / d) + 0.9375;
    return n * (t - 2.625 / d) * (t - 2.625 / d) + 0.984375;
}

// Times and results are kept as doubles so that the expected side carries more precision than the
// float result under test.
struct EaseCase {
    Ease ease;
    double t;
    double expected;
};

}  // namespace

TEST(Ease, CurvesMatchTheirClosedForms) {
    // s sets how far the Back curves overshoot; the in-out form uses the larger s2, about 2.595.
    const double s = 1.70158, s2 = s * 1.525;
    // In-out curves need a look at each half where their formula changes, as at 0.25 and 0.75. The
    // four OutBounce times each land in a different arc, since the arcs change at about 0.364,
    // 0.727 and 0.909. Flash still gives 0 at 0.7.
    const EaseCase cases[] = {
        {Ease::Linear, 0.3, 0.3},
        {Ease::InQuad, 0.3, 0.09},
        {Ease::OutQuad, 0.3, 0.3 * (2 - 0.3)},
        {Ease::InOutQuad, 0.25, 2 * 0.25 * 0.25},
        {Ease::InOutQuad, 0.75, 1 - 2 * 0.25 * 0.25},
        {Ease::InCubic, 0.5, 0.125},
        {Ease::OutCubic, 0.5, 1 - 0.125},
        {Ease::InOutCubic, 0.25, 4 * std::pow(0.25, 3)},
        {Ease::InOutCubic, 0.75, 1 - 4 * std::pow(0.25, 3)},
        {Ease::InQuart, 0.5, 0.0625},
        {Ease::OutQuint, 0.5, 1 - std::pow(0.5, 5)},
        {Ease::InSine, 0.5, 1 - std::cos(kPi / 4)},
        {Ease::OutSine, 0.5, std::sin(kPi / 4)},
        {Ease::InOutSine, 0.25, (1 - std::cos(kPi * 0.25)) / 2},
        {Ease::InCirc, 0.6, 1 - std::sqrt(1 - 0.36)},
        {Ease::OutCirc, 0.3, std::sqrt(1 - 0.49)},
        {Ease::OutCirc, 0.5, std::sqrt(0.75)},
        {Ease::InOutCirc, 0.25, (1 - std::sqrt(1 - 0.25)) / 2},
        {Ease::InOutCirc, 0.75, (1 + std::sqrt(1 - 0.25)) / 2},
        {Ease::InExpo, 0.5, std::pow(2, -5)},
        {Ease::OutExpo, 0.5, 1 - std::pow(2, -5)},
        {Ease::InOutExpo, 0.25, std::pow(2, -5) / 2},
        {Ease::InBack, 0.5, 0.125 * (s + 1) - 0.25 * s},
        {Ease::OutBack, 0.5, 1 + (s + 1) * -0.125 + s * 0.25},
        {Ease::InOutBack, 0.25, 0.25 * ((s2 + 1) * 0.5 - s2) / 2},
        {Ease::InElastic, 0.5, -std::pow(2, -5) * std::sin((5 - 10.75) * 2 * kPi / 3)},
        {Ease::OutElastic, 0.5, std::pow(2, -5) * std::sin((5 - 0.75) * 2 * kPi / 3) + 1},
        {Ease::OutElastic, 0.1, 0.5 * std::sin(0.25 * 2 * kPi / 3) + 1},
        {Ease::InOutElastic, 0.75,
         std::pow(2, -5) * std::sin((15 - 11.125) * 2 * kPi / 4.5) / 2 + 1},
        {Ease::OutBounce, 0.2, OutBounce(0.2)},
        {Ease::OutBounce, 0.5, OutBounce(0.5)},
        {Ease::OutBounce, 0.8, OutBounce(0.8)},
        {Ease::OutBounce, 0.95, OutBounce(0.95)},
        {Ease::InBounce, 0.3, 1 - OutBounce(0.7)},
        {Ease::InOutBounce, 0.25, (1 - OutBounce(0.5)) / 2},
        {Ease::Flash, 0.7, 0},
    };
    // The tolerance leaves room for single-precision arithmetic in the curves; the failure text
    // names the curve, since all rows share this one check.
    for (const auto& c : cases)
        EXPECT_NEAR(Evaluate(c.ease, static_cast<float>(c.t)), c.expected, 2e-5)
            << EaseName(c.ease) << " at " << c.t;
}

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
    // Walks the enum by number, so it relies on Flash being the last value and on there being no
    // gaps. An ease placed after Flash would go unchecked.
    for (int i = 0; i <= static_cast<int>(Ease::Flash); ++i) {
        auto e = static_cast<Ease>(i);
        // Exact comparison on purpose: a curve that ends at 0.99999 would leave its target just
        // short of the goal.
        EXPECT_EQ(Evaluate(e, 0), 0) << EaseName(e);
        EXPECT_EQ(Evaluate(e, 1), 1) << EaseName(e);
        EXPECT_EQ(Evaluate(e, -0.5f), 0) << EaseName(e) << " clamps below";
        EXPECT_EQ(Evaluate(e, 2), 1) << EaseName(e) << " clamps above";
    }
}

TEST(Ease, ThreeKeyCurvePassesItsKeysAndRestsAtTheEnds) {
    // Keys at 0, 0.2 and 0.4 as the coin flights use them.
    EXPECT_FLOAT_EQ(Curve3(0.0f, 0.2f, 0.4f, 10, 40, 100), 10);
    // The arguments are the time, the times of the second and third keys, then the three values;
    // the first key is fixed at time 0.
    EXPECT_FLOAT_EQ(Curve3(0.2f, 0.2f, 0.4f, 10, 40, 100), 40);
    EXPECT_FLOAT_EQ(Curve3(0.4f, 0.2f, 0.4f, 10, 40, 100), 100);
    // Outside the keys the curve holds its first or last value instead of extrapolating.
    EXPECT_FLOAT_EQ(Curve3(-1.0f, 0.2f, 0.4f, 10, 40, 100), 10);
    EXPECT_FLOAT_EQ(Curve3(2.0f, 0.2f, 0.4f, 10, 40, 100), 100);
    // Flat at both ends, and no jump in slope at the middle key.
    const float h = 1e-3f;
    // A straight line from 10 to 40 over 0.2 would already have moved 0.15 after h, so staying
    // within 0.01 shows that the curve leaves its first key almost flat.
    EXPECT_NEAR(Curve3(h, 0.2f, 0.4f, 10, 40, 100) - 10, 0, 0.01f);
    EXPECT_NEAR(100 - Curve3(0.4f - h, 0.2f, 0.4f, 10, 40, 100), 0, 0.01f);
    // Slopes are taken from one side each, so a kink at the middle key shows up as a difference.
    // Two straight segments would give 150 before it and 300 after.
    const float before =
        (Curve3(0.2f, 0.2f, 0.4f, 10, 40, 100) - Curve3(0.2f - h, 0.2f, 0.4f, 10, 40, 100)) / h;
    const float after =
        (Curve3(0.2f + h, 0.2f, 0.4f, 10, 40, 100) - Curve3(0.2f, 0.2f, 0.4f, 10, 40, 100)) / h;
    EXPECT_NEAR(before, after, 5.0f);  // finite differences of a curving line
    // The slope at the middle key is that of the line joining the outer keys, 90 / 0.4 = 225.
    EXPECT_NEAR(before, (100 - 10) / 0.4f, 5.0f);
}

TEST_F(TweenTest, MoveFollowsItsEaseAtKnownTimes) {
    // When setEase is false the tween keeps its default ease, and the ease field serves only as
    // the label in failure messages. The curves are lambdas without captures, which is what lets
    // them convert to plain function pointers.
    struct Case {
        Ease ease;
        bool setEase;
        double (*curve)(double);
    };
    const Case cases[] = {
        {Ease::Linear, true, [](double t) { return t; }},
        {Ease::OutQuad, false, [](double t) { return 1 - (1 - t) * (1 - t); }},  // the default
        {Ease::OutCirc, true, [](double t) { return std::sqrt(1 - (t - 1) * (t - 1)); }},
        {Ease::InCubic, true, [](double t) { return t * t * t; }},
    };
    for (const auto& c : cases) {
        // The previous case left the object on the goal, so each round has to put it back before
        // the tween is made.
        obj->SetLocalPosition({10, 20, 0});
        Tween t = DOLocalMove(obj, {110, -80, 0}, 1.2f);
        if (c.setEase) t.SetEase(c.ease);
        // The clock keeps running from case to case, so progress is measured from here and not
        // from zero.
        double begin = app.clock().time;
        // These are running totals, while each pass steps only 18 more frames. Divided by the 72
        // frames of the tween they give progress 0.25, 0.5 and 0.75.
        for (int frames : {18, 36, 54}) {  // 0.3, 0.6, 0.9 s
            app.Step(18);
            double f = (app.clock().time - begin) / 1.2;
            // Confirms the clock itself first, so that a wrong position below can be put down to
            // the tween.
            EXPECT_NEAR(frames / 60.0 / 1.2, f, 1e-5);
            // With OutQuad at a quarter, the curve gives 1 - 0.75 * 0.75 = 0.4375, so x is 53.75
            // and y is -23.75.
            EXPECT_NEAR(obj->localPosition().x, 10 + 100 * c.curve(f), 1e-3) << EaseName(c.ease);
            EXPECT_NEAR(obj->localPosition().y, 20 - 100 * c.curve(f), 1e-3) << EaseName(c.ease);
        }
        // The fourth group of 18 frames completes 72 frames, exactly the 1.2 s duration.
        app.Step(18);
        EXPECT_EQ(obj->localPosition(), (Vec3{110, -80, 0})) << "ends exactly on the goal";
        EXPECT_FALSE(t.IsActive()) << "a finished tween is killed";
    }
}

TEST_F(TweenTest, TransformAndDuckTypedTargets) {
    // FakeImage and FakeGroup share no base that offers colour or alpha, so DOColor and DOFade
    // have to work from the accessors each type happens to have.
    auto* image = obj->AddComponent<FakeImage>();
    auto* group = obj->AddComponent<FakeGroup>();
    obj->SetLocalScale({2, 2, 2});
    // Starting at 350 makes the two ways round to 10 differ: 20 degrees forwards or 340 back.
    obj->SetLocalEulerAngles({0, 0, 350});
    DOScale(obj, 1.f, 0.5f).SetEase(Ease::Linear);
    DOLocalRotate(obj, {0, 0, 10}, 0.5f).SetEase(Ease::Linear);  // the short way: +20
    DOColor(image, Color{0, 0, 0, 1}, 0.5f).SetEase(Ease::Linear);
    DOFade(group, 0.f, 0.5f).SetEase(Ease::Linear);
    DOLocalMoveY(obj, 40, 0.5f).SetEase(Ease::Linear);
    DOLocalMoveX(obj, -40, 0.5f).SetEase(Ease::Linear);  // runs beside the other axis
    // Halfway through all six tweens, which run on the one object and its components without
    // replacing each other.
    RunTo(0.25);
    EXPECT_NEAR(obj->localScale().x, 1.5f, 1e-4);
    // The angle passes through 360 without wrapping back to 0, and ends at 370 instead of 10.
    EXPECT_NEAR(obj->localEulerAngles().z, 360, 1e-3);
    EXPECT_NEAR(image->c.r, 0.5f, 1e-4);
    // Start and goal colours both have alpha 1, so the alpha must stay put while the tint darkens.
    EXPECT_NEAR(image->c.a, 1, 1e-6);
    EXPECT_NEAR(group->a, 0.5f, 1e-4);
    EXPECT_NEAR(obj->localPosition().x, -20, 1e-3);
    EXPECT_NEAR(obj->localPosition().y, 20, 1e-3);
    RunTo(0.5);
    EXPECT_EQ(obj->localScale(), Vec3::One());
    EXPECT_NEAR(obj->localEulerAngles().z, 370, 1e-3);

    // The first rotation left the angle at 370, so it is set back before the other mode is tried
    // from the same start.
    obj->SetLocalEulerAngles({0, 0, 350});
    DOLocalRotate(obj, {0, 0, 10}, 0.5f, RotateMode::FastBeyond360).SetEase(Ease::Linear);
    RunTo(0.75);
    // FastBeyond360 takes the numbers as they are: 350 to 10 is 340 degrees downwards, and half of
    // that is 180.
    EXPECT_NEAR(obj->localEulerAngles().z, 180, 1e-3) << "the long way round";

    // The tint is black since the DOColor above, so a fade that also wrote the tint would be seen
    // in r.
    DOFade(image, 0.25f, 0.1f);  // the colour's alpha, not its tint
    RunTo(0.9);
    EXPECT_EQ(image->c.a, 0.25f);
    EXPECT_EQ(image->c.r, 0);
}

TEST_F(TweenTest, GenericTweensAndVirtualHelpers) {
    float x = 2;
    Vec3 v;
    Color c = Color::Black();
    std::vector<float> seen;
    // The getter supplies the start value and the setter receives each new one. Both capture
    // locals by reference, so those locals must outlive the running tween.
    DOTween::To([&] { return x; }, [&](float nx) { x = nx; }, 4.f, 1.f).SetEase(Ease::Linear);
    DOTween::To([&] { return v; }, [&](Vec3 nv) { v = nv; }, Vec3{4, 8, 0}, 1.f)
        .SetEase(Ease::Linear);
    DOTween::To([&] { return c; }, [&](Color nc) { c = nc; }, Color::White(), 1.f)
        .SetEase(Ease::Linear);
    // There is no target to read back, so the callback collects the values; after a quarter of the
    // way from 10 to 20 the last one is 12.5.
    DOVirtual::Float(10, 20, 1, [&](float f) { seen.push_back(f); }).SetEase(Ease::Linear);
    int calls = 0;
    DOVirtual::DelayedCall(0.4f, [&] { ++calls; });
    RunTo(0.25);
    EXPECT_NEAR(x, 2.5f, 1e-4);
    EXPECT_NEAR(v.y, 2, 1e-4);
    EXPECT_NEAR(c.g, 0.25f, 1e-4);
    // Stops the test here if nothing was reported, because back() on an empty vector is undefined.
    ASSERT_FALSE(seen.empty());
    EXPECT_NEAR(seen.back(), 12.5f, 1e-3);
    EXPECT_EQ(calls, 0);
    // Steps one frame past the 0.4 s delay, so the check does not hang on how the rounding falls
    // on the frame at exactly 0.4.
    RunTo(0.41);
    EXPECT_EQ(calls, 1);
    RunTo(2);
    EXPECT_EQ(calls, 1) << "a delayed call fires once";
    EXPECT_EQ(seen.back(), 20);
}

TEST_F(TweenTest, RelativeAndFrom) {
    obj->SetLocalPosition({5, 5, 0});
    // Relative makes the goal an offset from the start: (5, 5) plus (10, 0) gives (15, 5).
    DOLocalMove(obj, {10, 0, 0}, 0.5f).SetRelative();
    RunTo(0.5);
    EXPECT_EQ(obj->localPosition(), (Vec3{15, 5, 0}));

    // From swaps the ends: 100 becomes the start and the current y of 5 becomes the goal. The jump
    // has to happen in the call itself, since no frame runs before the next check.
    Tween from = DOLocalMoveY(obj, 100, 0.5f).From();
    EXPECT_EQ(obj->localPosition().y, 100) << "From jumps to its value at once";
    RunTo(1.0);
    EXPECT_EQ(obj->localPosition().y, 5) << "and ends where the target stood";
    EXPECT_FALSE(from.IsActive());
}

TEST_F(TweenTest, SequenceRunsStepsInsertsJoinsIntervalsAndCallbacks) {
    std::vector<std::string> log;
    // A second object lets the inserted and prepended moves overlap the main steps without two
    // tweens writing the same axis.
    GameObject* other = app.Scenes().Active().CreateObject("other");
    // Join starts together with the step appended before it. Insert times count from the sequence
    // start as it stands at that call, so the two prepends made later push them back as well: the
    // move inserted at 0.2 runs from 0.45 to 0.55, and the callback at 0.1 fires at 0.35.
    Sequence seq = DOTween::Sequence()
                       .Append(DOLocalMoveX(obj, 100, 0.5f).SetEase(Ease::Linear))
                       .Join(DOScale(obj, 3.f, 0.25f).SetEase(Ease::Linear))
                       .AppendInterval(0.25f)
                       .AppendCallback([&] { log.push_back("after interval"); })
                       .Append(DOLocalMoveY(obj, 50, 0.5f).SetEase(Ease::Linear))
                       .Insert(0.2f, DOLocalMoveX(other, 10, 0.1f).SetEase(Ease::Linear))
                       .InsertCallback(0.1f, [&] { log.push_back("at 0.1"); })
                       .Prepend(DOLocalMoveY(other, -10, 0.2f).SetEase(Ease::Linear))
                       .PrependInterval(0.05f)
                       .OnComplete([&] { log.push_back("complete"); });
    // Timeline now: 0.05 interval, 0.2 prepended move, then the rest shifted by 0.25.
    EXPECT_NEAR(seq.Duration(), 0.25 + 0.5 + 0.25 + 0.5, 1e-6);
    // Halfway through the prepended move, which runs from 0.05 to 0.25.
    RunTo(0.15);
    EXPECT_NEAR(other->localPosition().y, -5, 1e-3);
    EXPECT_EQ(obj->localPosition().x, 0) << "its step has not begun";
    RunTo(0.4);  // 0.15 into the first step
    EXPECT_NEAR(obj->localPosition().x, 30, 1e-3);
    // The joined scale lasts only 0.25 s, so at 0.15 s it is 0.6 done while the move beside it is
    // 0.3 done.
    EXPECT_NEAR(obj->localScale().x, 1 + 2 * 0.6f, 1e-3);
    EXPECT_EQ(log, (std::vector<std::string>{"at 0.1"}));
    // Halfway through the inserted move, 0.05 s after its shifted start at 0.45.
    RunTo(0.5);
    EXPECT_NEAR(other->localPosition().x, 5, 1e-3);
    RunTo(0.75);
    EXPECT_EQ(obj->localPosition().x, 100);
    EXPECT_EQ(obj->localScale().x, 3);
    EXPECT_EQ(obj->localPosition().y, 0) << "the interval holds the last step back";
    // The last move runs from 1.0 to 1.5, after the interval, so it is half done here.
    RunTo(1.25);
    EXPECT_NEAR(obj->localPosition().y, 25, 1e-3);
    RunTo(1.5);
    EXPECT_EQ(obj->localPosition().y, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"at 0.1", "after interval", "complete"}));
    EXPECT_FALSE(seq.IsActive());
    RunTo(2);
    EXPECT_EQ(log.size(), 3u) << "callbacks fire once";
}

TEST_F(TweenTest, LeftoverTimeFlowsIntoTheNextStep) {
    // Step lengths that are not whole frames: a chain that lost the remainder at each step would
    // end frames late.
    const float steps[] = {0.11f, 0.13f, 0.17f};
    double total = 0;
    Sequence seq = DOTween::Sequence();
    for (float d : steps) {
        // Each goal equals the time at which its step ends, so the object moves one unit per
        // second all along and its x can be compared directly with the clock.
        seq.Append(DOLocalMoveX(obj, static_cast<float>(total + d), d).SetEase(Ease::Linear));
        total += d;
    }
    // -1 stands for "not finished yet".
    long doneFrame = -1;
    seq.OnComplete([&] { doneFrame = app.clock().frameCount; });
    // 0.41 s is 24.6 frames, so the chain must end on frame 25. Rounding each step up by itself
    // would give 7 + 8 + 11 = 26. The small amount taken off keeps a total that is a whole number
    // of frames from being pushed up by rounding.
    const long expectedFrame = static_cast<long>(std::ceil(total / kFrame - 1e-4));
    for (long f = 1; f < expectedFrame; ++f) {
        app.Step();
        // The position tracks game time exactly through every step boundary.
        EXPECT_NEAR(obj->localPosition().x, app.clock().time, 1e-4) << "frame " << f;
    }
    // After 24 frames the clock stands at 0.4 s, still short of the total.
    EXPECT_EQ(doneFrame, -1);
    app.Step();
    EXPECT_EQ(doneFrame, expectedFrame);
    EXPECT_EQ(obj->localPosition().x, static_cast<float>(total));
}

TEST_F(TweenTest, LoopTypes) {
    // The two middle samples are each a quarter into a loop, the second and the third, so the
    // types can be told apart there.
    struct Case {
        LoopType type;
        float at1_25, at2_25, end;
    };
    // 0 -> 10 over 1 s, three loops, linear.
    const Case cases[] = {
        {LoopType::Restart, 2.5f, 2.5f, 10},
        {LoopType::Yoyo, 7.5f, 2.5f, 10},
        {LoopType::Incremental, 12.5f, 22.5f, 30},
    };
    for (const auto& c : cases) {
        // Yoyo and Restart end at 10 and Incremental at 30, so the next case needs the start
        // position restored.
        obj->SetLocalPosition({});
        double begin = app.clock().time;
        int steps = 0;
        Tween t =
            DOLocalMoveX(obj, 10, 1).SetEase(Ease::Linear).SetLoops(3, c.type).OnStepComplete([&] {
                ++steps;
            });
        RunTo(begin + 1.25);
        EXPECT_NEAR(obj->localPosition().x, c.at1_25, 1e-3) << int(c.type);
        // Counts finished loops only; the one being played is not included.
        EXPECT_EQ(t.CompletedLoops(), 1);
        RunTo(begin + 2.25);
        EXPECT_NEAR(obj->localPosition().x, c.at2_25, 1e-3) << int(c.type);
        RunTo(begin + 3);
        // Yoyo ends on the goal because three is odd: forwards, back, forwards. Incremental adds
        // 10 for each loop.
        EXPECT_NEAR(obj->localPosition().x, c.end, 1e-4) << int(c.type);
        // The last loop reports its step too, even though the tween also completes there.
        EXPECT_EQ(steps, 3);
        EXPECT_FALSE(t.IsActive());
    }
}

TEST_F(TweenTest, EndlessLoopingSequenceReplaysItsCallbacksInOrder) {
    std::vector<int> log;
    // One loop lasts 0.5 + 0.5 + 1 = 2 s, with the callbacks at 0, 0.5 and 1. The first one sits
    // at the very start, so it has to fire again at each wrap.
    Sequence seq = DOTween::Sequence()
                       .AppendCallback([&] { log.push_back(1); })
                       .Append(DOScale(obj, 2.f, 0.5f).SetEase(Ease::Linear))
                       .AppendCallback([&] { log.push_back(2); })
                       .Append(DOScale(obj, 1.f, 0.5f).SetEase(Ease::Linear))
                       .AppendCallback([&] { log.push_back(3); })
                       .AppendInterval(1)
                       .SetLoops(-1)
                       .SetAutoKill(false);
    RunTo(4.25);  // two whole loops and a quarter
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 1, 2, 3, 1}));
    EXPECT_NEAR(obj->localScale().x, 1.5f, 1e-3) << "the new loop starts from the first step";
    EXPECT_TRUE(seq.IsPlaying());
    EXPECT_EQ(seq.CompletedLoops(), 2);
    // With loops counted in, an endless sequence has no finite length.
    EXPECT_EQ(seq.Duration(true), std::numeric_limits<float>::infinity());
}

TEST_F(TweenTest, YoyoSequencePlaysBackThroughItsSteps) {
    // Played backwards, the steps must undo themselves in reverse order: at 1.25 s the timeline is
    // back at 0.75, midway between 10 and 30, and at 1.75 s it is back at 0.25, midway between 0
    // and 10.
    Sequence seq = DOTween::Sequence()
                       .Append(DOLocalMoveX(obj, 10, 0.5f).SetEase(Ease::Linear))
                       .Append(DOLocalMoveX(obj, 30, 0.5f).SetEase(Ease::Linear))
                       .SetLoops(2, LoopType::Yoyo);
    RunTo(1.25);
    EXPECT_NEAR(obj->localPosition().x, 20, 1e-3);
    RunTo(1.75);
    EXPECT_NEAR(obj->localPosition().x, 5, 1e-3);
    RunTo(2);
    // The second step began where the first ended, yet the way back has to reach the very first
    // start value.
    EXPECT_EQ(obj->localPosition().x, 0);
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenTest, PauseRestartRewindGotoAndKill) {
    int completes = 0, kills = 0, starts = 0;
    // Auto-kill is off so that the same handle can be restarted after it completes; with it on,
    // the tween would be dead from then on.
    Tween t = DOLocalMoveX(obj, 10, 1)
                  .SetEase(Ease::Linear)
                  .SetAutoKill(false)
                  .OnStart([&] { ++starts; })
                  .OnComplete([&] { ++completes; })
                  .OnKill([&] { ++kills; });
    RunTo(0.5);
    t.Pause();
    EXPECT_FALSE(t.IsPlaying());
    RunTo(1.0);
    EXPECT_NEAR(obj->localPosition().x, 5, 1e-3) << "paused tweens stand";
    t.Play();
    // The half second spent paused does not count, so the one-second tween ends at 1.5 s.
    RunTo(1.5);
    EXPECT_EQ(obj->localPosition().x, 10);
    EXPECT_EQ(completes, 1);
    EXPECT_TRUE(t.IsActive()) << "auto-kill off keeps it";
    EXPECT_TRUE(t.IsComplete());
    EXPECT_FALSE(t.IsPlaying());

    // Goes back to the start within the call, before any frame runs.
    t.Restart();
    EXPECT_EQ(obj->localPosition().x, 0);
    RunTo(2.0);
    EXPECT_NEAR(obj->localPosition().x, 5, 1e-3);
    EXPECT_NEAR(t.Elapsed(), 0.5f, 1e-4);
    t.Goto(0.8f);
    EXPECT_NEAR(obj->localPosition().x, 8, 1e-4);
    EXPECT_FALSE(t.IsPlaying()) << "Goto pauses";
    t.Rewind();
    EXPECT_EQ(obj->localPosition().x, 0);
    // Complete works on the rewound, paused tween, jumps to the goal at once and fires OnComplete
    // a second time.
    t.Complete();
    EXPECT_EQ(obj->localPosition().x, 10);
    EXPECT_EQ(completes, 2);
    // The restart and the rewind do not make OnStart fire again.
    EXPECT_EQ(starts, 1);

    t.Kill();
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(kills, 1);
    t.Kill();
    // Both calls after the kill must leave the kill count and the position as they are.
    t.Restart();  // a dead handle ignores everything
    EXPECT_EQ(kills, 1);
    RunTo(3);
    EXPECT_EQ(obj->localPosition().x, 10);
}

TEST_F(TweenTest, KillWithCompleteAndDOKillPerTarget) {
    GameObject* other = app.Scenes().Active().CreateObject("other");
    int completes = 0;
    Tween a = DOLocalMoveX(obj, 10, 1).OnComplete([&] { ++completes; });
    Tween b = DOScale(obj, 2.f, 1);  // a second tween on the same target leaves the first
    Tween c = DOLocalMoveX(other, 10, 1);
    app.Step();
    EXPECT_TRUE(a.IsActive());
    // Passing true moves the tween to its goal and fires OnComplete before it dies.
    a.Kill(true);
    EXPECT_EQ(obj->localPosition().x, 10);
    EXPECT_EQ(completes, 1);
    // Returns how many tweens it killed: a is dead already, so only b counts.
    EXPECT_EQ(DOKill(obj), 1);
    EXPECT_FALSE(b.IsActive());
    EXPECT_TRUE(c.IsActive());
    EXPECT_EQ(tweens->ActiveCount(), 1);
}

TEST_F(TweenTest, DOKillUnderFinishesWhatIsAimedAtASubtree) {
    GameObject* child = obj->AddChild("child");
    GameObject* grandchild = child->AddChild("grandchild");
    auto* image = grandchild->AddComponent<FakeImage>();
    GameObject* outside = app.Scenes().Active().CreateObject("outside");
    Tween onRoot = DOLocalMoveX(obj, 10, 1);
    Tween onImage = DOFade(image, 0, 1);  // aimed at a component below
    Tween forever = DOScale(child, 2.f, 1).SetLoops(-1);
    // A sequence without a target of its own, holding a tween aimed below.
    Sequence seq = DOTween::Sequence().Append(DOLocalMoveY(grandchild, 5, 1));
    Tween away = DOLocalMoveX(outside, 10, 1);
    app.Step();
    // Three are the fade on the image, the endless scale on the child and the sequence. The
    // sequence counts once; the move inside it is not counted separately.
    EXPECT_EQ(DOKillUnder(child, true), 3);
    EXPECT_TRUE(onRoot.IsActive());  // the root's own tweens are not below the child
    EXPECT_FALSE(onImage.IsActive());
    EXPECT_EQ(image->c.a, 0);  // finished, not left halfway
    EXPECT_FALSE(forever.IsActive());
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(grandchild->localPosition().y, 5);
    // The object handed in is itself included, so the root's own move is the one left to kill.
    EXPECT_EQ(DOKillUnder(obj), 1);
    EXPECT_TRUE(away.IsActive());
}

TEST_F(TweenTest, ATweenDiesWithItsTarget) {
    bool completed = false, killed = false;
    Tween t = DOLocalMoveX(obj, 10, 1).OnComplete([&] { completed = true; }).OnKill([&] {
        killed = true;
    });
    // The sequence is tied to the object explicitly through SetTarget, so this also covers a
    // target given to the sequence and not only to its step.
    Sequence seq = DOTween::Sequence().Append(DOScale(obj, 2.f, 1)).SetTarget(obj);
    app.Step();
    GameObject::Destroy(obj);
    app.Step(2);
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(seq.IsActive());
    EXPECT_TRUE(killed);
    // Losing the target is a kill and not a finish, so OnComplete must stay silent while OnKill
    // fires.
    EXPECT_FALSE(completed);
}

TEST_F(TweenTest, RealTimeTweensPlayWhileGameTimeStands) {
    app.clock().timeScale = 0;
    Tween game = DOLocalMoveX(obj, 10, 0.5f).SetEase(Ease::Linear);
    GameObject* other = app.Scenes().Active().CreateObject("other");
    bool done = false;
    DOTween::Sequence()
        .Append(DOLocalMoveX(other, 10, 0.25f))
        .AppendCallback([&] { done = true; })
        .SetUpdate(true);
    app.Advance(1);
    EXPECT_EQ(obj->localPosition().x, 0);
    // The game-time tween is held by the clock, not paused, so it still counts as playing.
    EXPECT_TRUE(game.IsPlaying());
    EXPECT_EQ(other->localPosition().x, 10);
    EXPECT_TRUE(done);
    app.clock().timeScale = 2;
    // Six frames are 0.1 s, doubled by the time scale; 0.2 of 0.5 s takes x to 4.
    app.Step(6);  // 0.2 s of game time
    EXPECT_NEAR(obj->localPosition().x, 4, 1e-3) << "game time runs at the time scale";
}

TEST_F(TweenTest, ShakeStaysWithinItsStrengthAndReturnsExactlyToRest) {
    struct Case {
        float strength;
        bool snapping, fadeOut;
    };
    const Case cases[] = {{20, true, true}, {2.5f, false, true}, {5, false, false}};
    // A fixed seed makes the shake the same on every run, so the limits below cannot fail by
    // chance.
    Random::Seed(7);
    for (const auto& c : cases) {
        // The rest position is deliberately not on whole units: a snapping shake must still end
        // here and not on the rounded position.
        const Vec3 rest{100.25f, -40.5f, 0};
        obj->SetLocalPosition(rest);
        Tween t = DOShakePosition(obj, 1, c.strength, 20, 50, c.snapping, c.fadeOut);
        float furthest = 0, late = 0;
        bool whole = true;
        // Stops one frame before the end of the one-second shake, as the last frame is checked
        // separately below.
        for (int f = 0; f < 59; ++f) {
            app.Step();
            Vec3 p = obj->localPosition();
            float d = (p - rest).Length();
            furthest = std::max(furthest, d);
            // Keeps the largest distance of the last nine of these frames, where a fading shake
            // should have become small.
            if (f >= 50) late = std::max(late, d);
            if (c.snapping) whole = whole && p.x == std::round(p.x) && p.y == std::round(p.y);
        }
        EXPECT_GT(furthest, c.strength * 0.3f) << "it shakes";
        // Rounding can shift each axis by up to half a unit, about 0.71 in length, so one whole
        // unit of allowance is enough when snapping.
        EXPECT_LE(furthest, c.strength + (c.snapping ? 1.f : 1e-3f));
        if (c.fadeOut) {
            EXPECT_LT(late, c.strength * 0.35f + 1) << "the shake fades";
        }
        EXPECT_TRUE(whole) << "snapped to whole units";
        app.Step();
        EXPECT_EQ(obj->localPosition(), rest);
        EXPECT_FALSE(t.IsActive());
    }
}

TEST_F(TweenTest, ButtonFeedbackReplacesItsTweenAndRestsWhenDisabled) {
    const Vec3 rest = obj->localScale();
    Tween press = DOScale(obj, 0.95f, 0.1f).SetEase(Ease::OutCirc);
    // Half of the six frames that the press takes.
    app.Step(3);
    // Released midway: the new tween replaces the old and starts from the current scale.
    float midway = obj->localScale().x;
    EXPECT_LT(midway, 1);
    press.Kill();
    press = DOScale(obj, rest, 0.1f).SetEase(Ease::OutCirc);
    app.Step();
    EXPECT_GT(obj->localScale().x, midway);
    // Disabled: back to rest at once, nothing runs on.
    press.Kill();
    // The tween is killed before the scale is set, because a tween still running would write its
    // own value over it on the next frame.
    obj->SetLocalScale(rest);
    app.Step(10);
    EXPECT_EQ(obj->localScale(), rest);
}

TEST_F(TweenTest, TweenComponentsResetAndReplayOnShow) {
    auto* scale = obj->AddComponent<TweenScale>();
    scale->from = {0.5f, 0.5f, 1};
    scale->to = Vec3::One();
    scale->duration = 0.5f;
    // The fade is added before the group it drives, so it has to find the group later than at the
    // moment it is added.
    auto* fade = obj->AddComponent<TweenAlphaOf<FakeGroup>>();
    auto* group = obj->AddComponent<FakeGroup>();
    fade->from = 0;
    fade->to = 1;
    fade->duration = 1;
    fade->ease = Ease::InQuad;
    int finished = 0;
    scale->onFinished = [&] { ++finished; };
    // The second round starts from finished tweens, which shows that a replay resets them and does
    // not merely start them once.
    for (int round = 0; round < 2; ++round) {
        double begin = app.clock().time;
        ReplayTweens(obj);
        // The from values must be in place before any frame runs, otherwise the object would show
        // its old state for a frame.
        EXPECT_EQ(obj->localScale().x, 0.5f);
        EXPECT_EQ(group->a, 0);
        RunTo(begin + 0.25);
        EXPECT_NEAR(obj->localScale().x, 0.75f, 1e-3);
        // InQuad at a quarter gives 0.25 * 0.25 = 0.0625, while the shorter scale is already
        // halfway.
        EXPECT_NEAR(group->a, 0.0625f, 1e-3);
        RunTo(begin + 1);
        EXPECT_EQ(obj->localScale().x, 1);
        EXPECT_EQ(group->a, 1);
        // onFinished fires once per replay, and it survives the replay without being set again.
        EXPECT_EQ(finished, round + 1);
    }
}
