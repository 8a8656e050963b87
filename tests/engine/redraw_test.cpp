// A frame is drawn only when what it shows changed, and the loop rests while nothing moves
// without letting game time, routines or timers slip.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/rect_mask.h"
#include "engine/routine.h"
#include "engine/text.h"
#include "engine/tween.h"
#include "ui_test_util.h"

using namespace Engine;
using UiTest::Box;

namespace {

class Recorder : public Component {
public:
    std::vector<double> fired;  // game time at each wake
    Routine Wait(float seconds, int times) {
        for (int i = 0; i < times; ++i) {
            co_await WaitForSeconds(seconds);
            fired.push_back(Time::timeAsDouble());
        }
    }
};

struct RedrawTest : ::testing::Test {
    // 540 x 960: half a reference pixel per output pixel.
    UiTest::World w{540, 960};
    GameObject* canvas = w.Canvas("Canvas");
    GameObject* box = Box(canvas, "Box", {0, 0}, {200, 200});

    // Presents of one more frame after `change` (one settle frame first).
    long PresentsAfter(const std::function<void()>& change) {
        w.app.Step();
        long before = w.renderer->framesPresented();
        change();
        w.app.Step();
        return w.renderer->framesPresented() - before;
    }
};

TEST_F(RedrawTest, OnlyVisibleChangesPresentAFrame) {
    auto* rt = RectTransform::Of(box);
    auto* image = box->GetComponent<Image>();
    struct Case {
        const char* what;
        std::function<void()> change;
        long presents;
    };
    std::vector<Case> cases = {
        {"nothing", [] {}, 0},
        {"moved by five output pixels",
         [&] {
             rt->SetAnchoredPosition(rt->anchoredPosition() + Vec2{10, 0});
         },
         1},
        {"moved by a fifth of an output pixel",
         [&] {
             rt->SetAnchoredPosition(rt->anchoredPosition() + Vec2{0.4f, 0});
         },
         0},
        {"recoloured",
         [&] {
             image->SetColor({1, 0, 0, 1});
         },
         1},
        {"faded out", [&] { image->SetAlpha(0); }, 1},
        {"hidden while invisible", [&] { box->SetActive(false); }, 0},
        {"shown", [&] { box->SetActive(true), image->SetAlpha(1); }, 1},
        {"turned",
         [&] {
             box->SetLocalEulerAngles({0, 0, 10});
         },
         1},
        {"window exposed", [&] { w.renderer->Invalidate(); }, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(PresentsAfter(c.change), c.presents) << c.what;
}

TEST_F(RedrawTest, SlowMotionIsShownTwiceASecondUnlessATweenPlays) {
    auto* rt = RectTransform::Of(box);
    auto creep = [&] { rt->SetSizeDelta(rt->sizeDelta() - Vec2{2, 0}); };  // one output pixel
    w.app.Advance(1);
    EXPECT_EQ(PresentsAfter(creep), 1) << "the first step after a rest shows at once";
    EXPECT_EQ(PresentsAfter(creep), 0) << "the next one waits";
    long before = w.renderer->framesPresented();
    w.app.Advance(0.5f);
    EXPECT_EQ(w.renderer->framesPresented() - before, 1) << "and shows within half a second";
    float x = 0;
    DOTween::To([&] { return x; }, [&](float v) { x = v; }, 1.f, 5);  // a tween plays
    EXPECT_EQ(PresentsAfter(creep), 1);
    EXPECT_EQ(PresentsAfter(creep), 1);
}

// What Render() left on the screen (only the changed part repainted) equals a whole repaint.
TEST_F(RedrawTest, APartialRepaintLooksLikeAWholeOne) {
    auto pixels = [&] { return UiTest::ReadPixels(*w.renderer); };
    GameObject* masked = Box(canvas, "Masked", {0, -300}, {300, 200});
    masked->AddComponent<RectMask>();
    GameObject* inside = Box(masked, "Inside", {100, 0}, {200, 100});
    inside->GetComponent<Image>()->SetColor({0, 0, 1, 1});
    GameObject* turned = Box(canvas, "Turned", {-300, 300}, {100, 100});
    turned->SetLocalEulerAngles({0, 0, 30});
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    std::vector<Case> cases = {
        {"box moved",
         [&] {
             RectTransform::Of(box)->SetAnchoredPosition({40, 20});
         }},
        {"box recoloured",
         [&] {
             box->GetComponent<Image>()->SetColor({0, 1, 0, 0.5f});
         }},
        {"clipped box moved",
         [&] {
             RectTransform::Of(inside)->SetAnchoredPosition({60, 30});
         }},
        {"turned further",
         [&] {
             turned->SetLocalEulerAngles({0, 0, 50});
         }},
        {"hidden", [&] { box->SetActive(false); }},
    };
    for (const Case& c : cases) {
        w.app.Step();
        c.change();
        w.app.Step();
        std::vector<Uint32> shown = pixels();
        w.renderer->DrawFrame();
        EXPECT_TRUE(shown == pixels()) << c.what;
    }
}

TEST_F(RedrawTest, NewTextIsANewPicture) {
    auto* text = Box(canvas, "Label", {0, 300}, {600, 100}, false)->AddComponent<Text>("12", 40);
    EXPECT_EQ(PresentsAfter([&] { text->SetText("13"); }), 1);
    EXPECT_EQ(PresentsAfter([&] { text->SetText("13"); }), 0);
}

TEST(RedrawPacing, RestingFramesKeepGameTimeAndTimersExact) {
    AppOptions options;
    options.idleFramesPerSecond = 10;
    App app(options);
    auto* renderer =
        app.AddSystem<Renderer>(RendererOptions{.width = 270, .height = 480, .headless = 1});
    GameObject* canvas = app.Scenes().Active().CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* box = Box(canvas, "Box", {0, 0}, {200, 200});
    auto* timers = box->AddComponent<Recorder>();
    timers->StartCoroutine(timers->Wait(0.25f, 8));  // due at 0.25, 0.5, ... 2.0 s

    // A tween that plays for the first half second, then a still screen.
    DOLocalMoveX(box, 400, 0.5f);
    app.Step();
    double sum = 0;
    long frames = 0;
    while (app.clock().time < 3 - 1e-9) {
        app.Run(1);
        sum += app.clock().deltaTime;
        ++frames;
    }
    // Every wake came on its due time, not a frame late, and nothing of time got lost.
    ASSERT_EQ(timers->fired.size(), 8u);
    for (size_t i = 0; i < timers->fired.size(); ++i)
        EXPECT_NEAR(timers->fired[i], 0.25 * double(i + 1), 1e-4) << "wake " << i;
    EXPECT_NEAR(app.clock().time, sum + options.virtualStep, 1e-4);
    // The tween ran at full rate (30 frames); the 2.5 still seconds took about 2 frames each
    // timer gap (at most 10 a second), and drew nothing new.
    EXPECT_LT(frames, 30 + 2 + 8 + 25);
    EXPECT_GE(frames, 30);
    EXPECT_LE(renderer->framesPresented(), 33);
}

}  // namespace

namespace {
// The plain background (an opaque flat image over the whole game area) becomes the clear
// colour: the game area shows it, letterbox bars stay black, and a partial repaint over it
// matches a whole one.
TEST(PlainBackground, FillsTheGameAreaAndSurvivesPartialRepaints) {
    struct Case {
        int w, h;
    };
    for (Case c : {Case{540, 960}, Case{900, 900}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        UiTest::World w{c.w, c.h};
        GameObject* canvas = w.Canvas("Canvas");
        GameObject* background = Box(canvas, "Background", {0, 0}, {1080, 1920});
        RectTransform::Of(background)->Stretch();  // the whole frame, whatever its shape
        background->GetComponent<Image>()->SetColor(Color::Hex(0xBFE8D2));
        GameObject* box = Box(canvas, "Box", {0, 0}, {200, 200});
        box->GetComponent<Image>()->SetColor({1, 0, 0, 1});
        GameObject* glass = Box(canvas, "Glass", {0, 400}, {200, 200});
        glass->GetComponent<Image>()->SetColor({0, 0, 0, 0.5f});
        auto pixels = [&] { return UiTest::ReadPixels(*w.renderer); };
        auto at = [&](const std::vector<Uint32>& px, Vec2 ref) {
            Vec2 p = w.renderer->ReferenceToOutput(ref);
            return px[size_t(int(p.y) * c.w + int(p.x))] & 0xFFFFFFu;
        };
        w.app.Step();
        std::vector<Uint32> shown = pixels();
        EXPECT_EQ(at(shown, {100, 100}), 0xBFE8D2u);
        const Vec2 mid = w.renderer->FrameSize() * 0.5f;
        EXPECT_EQ(at(shown, mid), 0xFF0000u);
        // Half black over the background, blended as before.
        Uint32 dim = at(shown, mid + Vec2{0, 400});
        for (int k : {0, 8, 16})
            EXPECT_NEAR(int(dim >> k & 0xFF), int(0xBFE8D2u >> k & 0xFF) / 2, 1) << k;
        Rect v = w.renderer->Viewport();
        if (v.x >= 1) {
            EXPECT_EQ(shown[size_t(c.h / 2 * c.w)] & 0xFFFFFFu, 0u) << "left bar";
            EXPECT_EQ(shown[size_t(c.h / 2 * c.w + c.w - 1)] & 0xFFFFFFu, 0u) << "right bar";
        }
        for (auto change : std::vector<std::function<void()>>{
                 [&] {
                     RectTransform::Of(box)->SetAnchoredPosition({60, 30});
                 },
                 [&] {
                     RectTransform::Of(glass)->SetAnchoredPosition({-60, 420});
                 },
                 [&] { box->SetActive(false); }}) {
            w.app.Step();
            change();
            w.app.Step();
            shown = pixels();
            w.renderer->DrawFrame();
            EXPECT_TRUE(shown == pixels());
        }
    }
}
}  // namespace

namespace {
// A still subtree under moving things is copied from its kept picture: the same pixels as
// drawing it, no new picture while it stands still, a new one once it has changed and stood
// still again, and none while it moves.
TEST(RenderCacheTest, AStillSubtreeIsCopiedWithTheSamePixels) {
    UiTest::World w{540, 960};
    GameObject* canvas = w.Canvas("Canvas");
    GameObject* background = Box(canvas, "Background", {0, 0}, {1080, 1920});
    RectTransform::Of(background)->Stretch();
    background->GetComponent<Image>()->SetColor(Color::Hex(0xBFE8D2));
    // Something under the subtree that shows through its half-transparent boxes.
    Box(canvas, "Under", {-200, 0}, {300, 700})->GetComponent<Image>()->SetColor({0, 0, 1, 1});
    GameObject* board = Box(canvas, "Board", {0, 100}, {900, 900}, false);
    board->AddComponent<RenderCache>();
    std::vector<Image*> tiles;
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 6; ++col) {
            GameObject* tile = Box(board, "Tile", {-375.f + 150 * col, -375.f + 150 * row},
                                   {170, 170});  // overlapping neighbours
            auto* image = tile->GetComponent<Image>();
            image->SetColor({0.2f * float(col % 5), 0.5f, 0.15f * float(row), 0.55f + 0.07f * row});
            tiles.push_back(image);
        }
    GameObject* mover = Box(canvas, "Mover", {-400, 0}, {160, 160});
    mover->GetComponent<Image>()->SetColor({1, 0, 0, 0.6f});

    auto pixels = [&] { return UiTest::ReadPixels(*w.renderer); };
    // Every graphic drawn plainly, as a screenshot does.
    auto plain = [&] {
        w.renderer->DrawFrame();
        std::vector<Uint32> px = pixels();
        w.renderer->Invalidate();  // the back buffer no longer holds the presented picture
        return px;
    };
    auto moveOver = [&](int step) {
        RectTransform::Of(mover)->SetAnchoredPosition({-400.f + 90 * float(step), 60});
        w.app.Step();
    };

    w.app.Step();
    moveOver(1);
    for (int step = 2; step < 9; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        moveOver(step);
        ASSERT_TRUE(w.renderer->layerUsed());
        std::vector<Uint32> shown = pixels();
        EXPECT_TRUE(shown == plain()) << "the kept picture differs from drawing it";
    }
    EXPECT_EQ(w.renderer->layerBuilds(), 1);

    // Changed, it is drawn plainly; standing still again, it is kept anew.
    tiles[7]->SetColor({1, 1, 0, 0.8f});
    moveOver(9);
    EXPECT_FALSE(w.renderer->layerUsed());
    moveOver(10);
    EXPECT_TRUE(w.renderer->layerUsed());
    EXPECT_EQ(w.renderer->layerBuilds(), 2);
    std::vector<Uint32> shown = pixels();
    EXPECT_TRUE(shown == plain());

    // While it moves, no picture is made at every frame.
    for (int step = 0; step < 5; ++step) {
        RectTransform::Of(board)->SetAnchoredPosition({float(step) * 7, 100});
        w.app.Step();
    }
    EXPECT_EQ(w.renderer->layerBuilds(), 2);
    EXPECT_FALSE(w.renderer->layerUsed());
}
}  // namespace
