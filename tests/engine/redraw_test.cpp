// A frame is drawn only when what it shows changed, and the loop rests while nothing moves
// without letting game time, routines or timers slip.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/canvas_group.h"
#include "engine/raw_image.h"
#include "engine/rect_mask.h"
#include "engine/routine.h"
#include "engine/shapes.h"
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

// A still screen asks no graphic to draw again, however many there are; a change asks only the
// graphics it touched (the one recoloured, the subtree moved).
TEST_F(RedrawTest, AStillScreenRecordsNothingAndAChangeOnlyWhatItTouched) {
    GameObject* row = Box(canvas, "Row", {0, 400}, {900, 100}, false);
    for (int i = 0; i < 10; ++i) Box(row, "Cell", {-400.f + 90 * float(i), 0}, {80, 80});
    w.app.Step(3);
    const long before = w.renderer->recordsMade(), presents = w.renderer->framesPresented();
    w.app.Step(60);
    EXPECT_EQ(w.renderer->recordsMade(), before) << "a still screen drew something again";
    EXPECT_EQ(w.renderer->framesPresented(), presents);
    box->GetComponent<Image>()->SetColor({0, 1, 0, 1});
    w.app.Step();
    EXPECT_EQ(w.renderer->recordsMade(), before + 1) << "one graphic recoloured";
    RectTransform::Of(row)->SetAnchoredPosition({30, 400});
    w.app.Step();
    EXPECT_EQ(w.renderer->recordsMade(), before + 11) << "a row of ten moved";
}

// Every kind of change that alters the picture is marked: after each, what the renderer keeps
// is what every graphic would draw now, and the presented pixels equal a whole repaint.
TEST_F(RedrawTest, EveryKindOfChangeIsMarked) {
    auto* image = box->GetComponent<Image>();
    auto* rt = RectTransform::Of(box);
    GameObject* panel = Box(canvas, "Panel", {-200, -500}, {300, 200});
    auto* sliced = panel->GetComponent<Image>();
    sliced->SetSprite(RoundedPanelSprite(40));
    sliced->SetType(Image::Type::Sliced);
    GameObject* inside = Box(panel, "Inside", {0, 0}, {0, 0});
    RectTransform::Of(inside)->Stretch();  // follows the panel's size
    inside->GetComponent<Image>()->SetColor({0, 0, 1, 0.5f});
    auto* label = Box(canvas, "Label", {0, 500}, {600, 120}, false)->AddComponent<Text>("Tile", 48);
    GameObject* group = Box(canvas, "Group", {250, -200}, {200, 200});
    auto* alpha = group->AddComponent<CanvasGroup>();
    GameObject* masked = Box(canvas, "Masked", {-250, 200}, {200, 200}, false);
    GameObject* clipped = Box(masked, "Clipped", {60, 60}, {200, 200});
    GameObject* over = w.Canvas("Over", 5);
    GameObject* top = Box(over, "Top", {0, 0}, {120, 120});
    top->GetComponent<Image>()->SetColor({1, 1, 0, 0.7f});
    auto* raw = Box(canvas, "Raw", {300, 300}, {200, 100})->AddComponent<RawImage>();
    Image* added = nullptr;
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    std::vector<Case> cases = {
        {"moved",
         [&] {
             box->SetLocalPosition(box->localPosition() + Vec3{30, 0, 0});
         }},
        {"placed in the world",
         [&] {
             box->SetPosition({500, 900, 0});
         }},
        {"turned",
         [&] {
             box->SetLocalEulerAngles({0, 0, 20});
         }},
        {"scaled",
         [&] {
             box->SetLocalScale({1.5f, 0.5f, 1});
         }},
        {"resized",
         [&] {
             rt->SetSizeDelta({260, 120});
         }},
        {"re-anchored",
         [&] {
             rt->SetAnchors({0.2f, 0.5f}, {0.2f, 0.5f});
         }},
        {"pivoted",
         [&] {
             rt->SetPivot({0, 1});
         }},
        {"offset",
         [&] {
             rt->SetOffsetMin(rt->offsetMin() - Vec2{40, 0});
         }},
        {"a parent resized",
         [&] {
             RectTransform::Of(panel)->SetSizeDelta({420, 260});
         }},
        {"recoloured",
         [&] {
             image->SetColor({1, 0, 0, 1});
         }},
        {"faded", [&] { image->SetAlpha(0.4f); }},
        {"tinted",
         [&] {
             image->SetTint({0.5f, 1, 1, 1});
         }},
        {"given a sprite", [&] { image->SetSprite(RoundedPanelSprite(20)); }},
        {"sliced", [&] { image->SetType(Image::Type::Sliced); }},
        {"bordered anew", [&] { sliced->SetPixelsPerUnitMultiplier(2); }},
        {"filled", [&] { image->SetType(Image::Type::Filled), image->SetFillAmount(0.5f); }},
        {"filled less", [&] { image->SetFillAmount(0.25f); }},
        {"filled the other way", [&] { image->SetFillMethod(Image::FillMethod::Vertical); }},
        {"filled from the top", [&] { image->SetFillOrigin(1); }},
        {"kept in shape", [&] { image->SetPreserveAspect(true); }},
        {"greyed", [&] { image->SetGrey(true); }},
        {"relabelled", [&] { label->SetText("Trio"); }},
        {"label grew", [&] { label->SetFontSize(60); }},
        {"label bold", [&] { label->SetBold(true); }},
        {"label aligned", [&] { label->SetAlignment(TextAnchor::MiddleLeft); }},
        {"label outlined",
         [&] {
             label->SetOutline({0, 0, 0, 1}, 3);
         }},
        {"label shadowed",
         [&] {
             label->SetShadow({0, 0, 0, 0.5f}, {4, -4});
         }},
        {"label recoloured",
         [&] {
             label->SetColor({0, 0.5f, 0, 1});
         }},
        {"group faded", [&] { alpha->SetAlpha(0.3f); }},
        {"group on its own", [&] { alpha->SetIgnoreParentGroups(true); }},
        {"masked", [&] { masked->AddComponent<RectMask>(); }},
        {"mask moved",
         [&] {
             RectTransform::Of(masked)->SetAnchoredPosition({-200, 250});
         }},
        {"clipped part moved",
         [&] {
             RectTransform::Of(clipped)->SetAnchoredPosition({0, 0});
         }},
        {"canvas sorted under", [&] { over->GetComponent<Canvas>()->SetSortingOrder(-1); }},
        {"hidden", [&] { box->SetActive(false); }},
        {"shown", [&] { box->SetActive(true); }},
        {"moved to another parent", [&] { box->SetParent(group); }},
        {"moved back to the front", [&] { box->SetParent(canvas), box->SetAsFirstSibling(); }},
        {"graphic switched off", [&] { image->SetEnabled(false); }},
        {"graphic switched on", [&] { image->SetEnabled(true); }},
        {"graphic added",
         [&] {
             added = Box(canvas, "Added", {0, -300}, {100, 100})->GetComponent<Image>();
         }},
        {"graphic removed", [&] { GameObject::Destroy(added); }},
        {"object removed", [&] { GameObject::Destroy(top); }},
        {"raw image given a texture", [&] { raw->SetTexture(RoundedPanelSprite(20)->texture); }},
        {"raw image shows a part",
         [&] {
             raw->SetUvRect({0, 0, 0.5f, 1});
         }},
    };
    w.app.Step(2);
    for (const Case& c : cases) {
        c.change();
        w.app.Step(2);  // the second frame: a creeping change has shown by then
        std::string stale;
        EXPECT_TRUE(w.renderer->RecordsAreCurrent(&stale)) << c.what << ": stale " << stale;
        std::vector<Uint32> shown = UiTest::ReadPixels(*w.renderer);
        w.renderer->DrawFrame();
        EXPECT_TRUE(shown == UiTest::ReadPixels(*w.renderer)) << c.what;
    }
}

// The frame check (TILETRIO_CHECK_FRAMES) draws every presented frame afresh and whole: a change
// that was not marked is caught, with the frame, the rectangle and the stale graphic named.
class Unmarked : public Image {
public:
    float shade = 1;  // changed behind the renderer's back
    void Draw(DrawContext& ctx) override {
        SetColor({shade, shade, shade, 1});
        Image::Draw(ctx);
    }
};

TEST(FrameCheck, AChangeNotMarkedIsCaughtAndNamed) {
    UiTest::World w{270, 480};
    std::vector<std::string> failures;
    w.renderer->SetCheckFrames(true);
    w.renderer->SetCheckFailureHandler([&](const std::string& m) { failures.push_back(m); });
    GameObject* canvas = w.Canvas("Canvas");
    GameObject* quiet = Box(canvas, "Quiet", {-200, 0}, {200, 200}, false);
    auto* sneaky = quiet->AddComponent<Unmarked>();
    GameObject* mover = Box(canvas, "Mover", {200, 0}, {200, 200});
    w.app.Step(3);
    RectTransform::Of(mover)->SetAnchoredPosition({220, 100});
    w.app.Step();
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_GT(w.renderer->framesChecked(), 1);
    sneaky->shade = 0.2f;
    RectTransform::Of(mover)->SetAnchoredPosition({240, 200});  // something else is presented
    w.app.Step();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("pixels differ from a whole repaint in x"), std::string::npos)
        << failures[0];
    EXPECT_NE(failures[0].find("stale records: Canvas/Quiet"), std::string::npos) << failures[0];
}

// SDL's software renderer cuts a copy at the clip by rounding its source to whole texels: a
// panel's centre (two texels stretched across it) lost its last texel under a small repainted
// rectangle and vanished there, leaving the background showing through (the notches in the
// result dialog's coin pill, the strip under the clock behind a dialog's dimming backdrop).
// Scaled pictures cut by the rectangle's edge sampled a little differently from drawing them
// whole. A repaint now paints exactly what a whole frame paints, at any scale.
TEST(PartialRepaint, StretchedAndScaledPicturesPaintAsInAWholeFrame) {
    for (Vec2 size : {Vec2{270, 480}, Vec2{390, 844}, Vec2{540, 960}, Vec2{451, 733}}) {
        SCOPED_TRACE(std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
        UiTest::World w{int(size.x), int(size.y)};
        std::vector<std::string> failures;
        w.renderer->SetCheckFrames(true);
        w.renderer->SetCheckFailureHandler([&](const std::string& m) { failures.push_back(m); });
        GameObject* canvas = w.Canvas("Canvas");
        GameObject* backdrop = Box(canvas, "Backdrop", {0, 0}, {0, 0});
        RectTransform::Of(backdrop)->Stretch();
        backdrop->GetComponent<Image>()->SetColor(Color::Hex(0x5E685B, 0.6f));
        GameObject* pill = Box(canvas, "Pill", {0, 200}, {700, 140});
        auto* pillImage = pill->GetComponent<Image>();
        pillImage->SetSprite(RoundedPanelSprite(40));
        pillImage->SetType(Image::Type::Sliced);
        pillImage->SetColor(Color::Hex(0xFFF6E5));
        GameObject* icon = Box(pill, "Icon", {250, 0}, {96, 96});
        icon->GetComponent<Image>()->SetSprite(RoundedPanelSprite(30));
        auto* count = Box(pill, "Count", {0, 0}, {300, 100}, false)->AddComponent<Text>("120", 56);
        count->SetColor({0.3f, 0.2f, 0.1f, 1});
        w.app.Step(2);
        for (int step = 0; step < 12; ++step) {
            count->SetText(std::to_string(120 + step * 7));  // a counter ticking up
            icon->SetLocalScale({1 + 0.03f * float(step % 4), 1 + 0.03f * float(step % 4), 1});
            w.app.Step();
        }
        EXPECT_TRUE(failures.empty()) << failures.front();
        EXPECT_GT(w.renderer->framesChecked(), 10);
    }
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
