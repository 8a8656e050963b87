/*
 * Drives UI widgets inside a live engine and checks what they look like after set amounts of
 * stepped time, so no test waits on a real clock. Most tests build a bare scene through the shared
 * fixture, create the UI roots or a single component, act on it directly, then advance the app and
 * read alpha, position or active state. The last test instead loads the gallery scene and sends
 * clicks through the input system. The singletons, time scale, language, text tables and
 * preferences are reached through static calls, so tests that change them have to put them back or
 * start from a fresh temporary tree.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/ease.h"
#include "engine/input.h"
#include "engine/paths.h"
#include "engine/prefs.h"
#include "engine/rect_transform.h"
#include "engine/time.h"
#include "engine/toggle.h"
#include "engine/ui_test_util.h"
#include "ui/audio_manager.h"
#include "ui/framework_screens.h"
#include "ui/gallery.h"
#include "ui/localization.h"
#include "ui/localized_dict.h"
#include "ui/lstring.h"
#include "ui/menu_widgets.h"
#include "ui/ui_button_feedback.h"
#include "ui/ui_helpers.h"
#include "ui/ui_mod.h"
#include "ui_test_support.h"

namespace {

// One step at 60 frames per second, about 0.0167 s. Tests add or subtract it around a tween's end
// so that a check does not fall exactly on the boundary.
constexpr float kFrame = 1.0f / 60;

// GoogleTest builds a new fixture for each test, so each starts with its own app. Member order
// matters: log is constructed after app and destroyed before it, so the log sink is detached
// before the app goes down, and nothing logged by the app's constructor is captured.
struct WidgetTest : ::testing::Test {
    Engine::App app;
    UiTest::LogCapture log;
    Engine::Scene& scene() { return app.Scenes().Active(); }
};

TEST_F(WidgetTest, CommonTipPlaysOnRealTimeAndRestarts) {
    // The roots have to exist before Show, because the tip is expected to hang under ModTip's
    // object.
    UI::CreateUiRoots(scene());
    Engine::Time::SetTimeScale(0);  // the tip ignores the game clock
    CoreUI::CommonTip::Show("first");
    auto* tip = CoreUI::CommonTip::Ins();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->gameObject()->Parent(), UI::ModTip::Ins()->gameObject());

    auto alpha = [&] { return tip->group->alpha(); };
    auto active = [&] { return tip->gameObject()->activeSelf(); };
    EXPECT_TRUE(active());
    EXPECT_EQ(alpha(), 0);
    app.Advance(0.1f);  // fading in
    EXPECT_GT(alpha(), 0);
    EXPECT_LT(alpha(), 1);
    app.Advance(0.8f);  // 0.9 s: holding
    EXPECT_EQ(alpha(), 1);

    CoreUI::CommonTip::Show("second");  // restarts from the beginning with the new text
    // The same instance is reused, so a second Show replaces the running tip and does not stack
    // another one on top.
    EXPECT_EQ(CoreUI::CommonTip::Ins(), tip);
    EXPECT_EQ(tip->text->text(), "second");
    EXPECT_EQ(alpha(), 0);
    struct Check {
        float at;  // seconds after the second Show
        bool fading, visible;
    };
    // The samples sit inside the phases and not on their edges: rising at 0.1, full at 0.3 and
    // 1.3, falling at 1.7, gone by 2.1 seconds.
    const Check checks[] = {{0.1f, true, true},
                            {0.3f, false, true},
                            {1.3f, false, true},
                            {1.7f, true, true},
                            {2.1f, false, false}};
    // Advance takes a step, not an absolute time, so the loop passes the difference to the
    // previous sample: 0.1, 0.2, 1.0, 0.4 and 0.4 seconds.
    float now = 0;
    for (auto& c : checks) {
        app.Advance(c.at - now);
        now = c.at;
        SCOPED_TRACE(c.at);
        EXPECT_EQ(active(), c.visible);
        if (!c.visible) continue;
        if (c.fading) {
            EXPECT_GT(alpha(), 0);
            EXPECT_LT(alpha(), 1);
        } else {
            EXPECT_EQ(alpha(), 1);
        }
    }
    // The scale is set by a static call and not on this test's app, so it is put back to keep the
    // game clock running for tests that follow.
    Engine::Time::SetTimeScale(1);
}

TEST_F(WidgetTest, BlackFadesAndReportsInOrder) {
    UI::CreateUiRoots(scene());
    auto* black = CoreUI::Black::Ins();
    ASSERT_NE(black, nullptr);
    EXPECT_FALSE(black->gameObject()->activeSelf());
    std::vector<std::string> calls;
    // The first callback records the alpha at the moment it runs, which proves the screen is fully
    // black when the caller swaps content behind it. The expected entry is "out:1.000000",
    // followed by "in".
    black->FadeOutIn(
        1.0f, [&] { calls.push_back("out:" + std::to_string(black->group->alpha())); },
        [&] { calls.push_back("in"); });
    EXPECT_TRUE(black->gameObject()->activeSelf());
    EXPECT_EQ(black->group->alpha(), 0);
    app.Advance(0.25f);
    EXPECT_TRUE(calls.empty());
    // 1.25 s in total: enough for both halves of the 1 s fade, so both callbacks have run and the
    // object has switched itself off.
    app.Advance(1.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"out:" + std::to_string(1.0f), "in"}));
    EXPECT_FALSE(black->gameObject()->activeSelf());

    bool done = false;
    black->FadeIn(0.5f, [&] { done = true; });
    // FadeIn starts from full black at once, before any time is stepped. The two advances below
    // add up to 0.55 s, just past its 0.5 s length.
    EXPECT_EQ(black->group->alpha(), 1);
    app.Advance(0.25f);
    EXPECT_LT(black->group->alpha(), 1);
    EXPECT_FALSE(done);
    app.Advance(0.3f);
    EXPECT_TRUE(done);
    EXPECT_FALSE(black->gameObject()->activeSelf());
}

TEST_F(WidgetTest, WaitTipShowsAfterASecondAndHides) {
    UI::CreateUiRoots(scene());
    auto* wait = CoreUI::WaitTip::Ins();
    ASSERT_NE(wait, nullptr);
    EXPECT_FALSE(wait->gameObject()->activeSelf());
    wait->Show();
    EXPECT_TRUE(wait->gameObject()->activeSelf());
    // The object is active right after Show but stays transparent: alpha is still 0 at 0.9 s and
    // has reached 1 by 1.2 s.
    app.Advance(0.9f);
    EXPECT_EQ(wait->group->alpha(), 0);
    app.Advance(0.3f);
    EXPECT_EQ(wait->group->alpha(), 1);
    wait->Hide();
    EXPECT_FALSE(wait->gameObject()->activeSelf());
    EXPECT_EQ(wait->group->alpha(), 0);
    // A hide during the wait cancels the pending show.
    wait->Show();
    app.Advance(0.5f);
    wait->Hide();
    // Hide switched the object off, which alone would mask a leftover timer. Switching it on by
    // hand and running to 1.5 s after Show, past the 1.2 s at which the tip was visible above,
    // would expose one.
    wait->gameObject()->SetActive(true);
    app.Advance(1.0f);
    EXPECT_EQ(wait->group->alpha(), 0);
}

// The content starts at least 1920 above its place, overshoots to about -100 near 0.3 s and
// settles at 0 by 0.4 s. The first check is one frame early, hence the tolerance of 15; the second
// lands at 0.4 s plus one frame.
TEST_F(WidgetTest, DialogPopInDropsFromAboveOnRealTime) {
    auto* content = scene().CreateObject("Content");
    Engine::Time::SetTimeScale(0);
    bool done = false;
    CoreUI::UI_DialogAnimation_1(content, [&] { done = true; });
    EXPECT_GE(content->localPosition().y, 1920);
    app.Advance(0.3f - kFrame);  // nearly at the low point
    EXPECT_NEAR(content->localPosition().y, -100, 15);
    EXPECT_FALSE(done);
    app.Advance(0.1f + 2 * kFrame);
    EXPECT_EQ(content->localPosition(), Engine::Vec3(0, 0, 0));
    EXPECT_TRUE(done);
    Engine::Time::SetTimeScale(1);
}

// --- button feedback -----------------------------------------------------------------------

template <class T>
struct Fixture {
    Engine::GameObject* obj;
    T* fb;
};

// One script runs over all three kinds of feedback: press, release, hover, leave, then two
// interruptions. The rest value is set before the component is added, and the component has to
// return to it, not to a fixed default.
TEST_F(WidgetTest, ButtonFeedbackReachesGoalAndRest) {
    enum class Kind { Scale, Offset, Rotation };
    struct Case {
        const char* name;
        Kind kind;
        Engine::Vec3 rest;
        Engine::Vec3 pressedGoal, hoverGoal;
        float duration;
    };
    // Scale goals are absolute: from a rest of 1.2 a press still goes to 0.95 and a hover to 1.
    // Offset and rotation goals are added to the rest, so 10 and 20 become 12 and 18, and 30
    // degrees plus 15 becomes 45.
    const Case cases[] = {
        {"scale", Kind::Scale, {1, 1, 1}, {0.95f, 0.95f, 0.95f}, {1, 1, 1}, 0.1f},
        {"scale from 1.2", Kind::Scale, {1.2f, 1.2f, 1}, {0.95f, 0.95f, 0.95f}, {1, 1, 1}, 0.1f},
        {"offset", Kind::Offset, {10, 20, 0}, {12, 18, 0}, {10, 20, 0}, 0.2f},
        {"rotation", Kind::Rotation, {0, 0, 30}, {0, 0, 45}, {0, 0, 30}, 0.2f},
    };
    Engine::PointerEventData e;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* obj = scene().CreateObject(c.name);
        CoreUI::UIButtonTween* fb = nullptr;
        std::function<Engine::Vec3()> read;
        switch (c.kind) {
            case Kind::Scale:
                obj->SetLocalScale(c.rest);
                fb = obj->AddComponent<UIButtonScale>();
                read = [obj] { return obj->localScale(); };
                break;
            case Kind::Offset:
                obj->SetLocalPosition(c.rest);
                fb = obj->AddComponent<UIButtonOffset>();
                read = [obj] { return obj->localPosition(); };
                break;
            case Kind::Rotation:
                obj->SetLocalEulerAngles(c.rest);
                fb = obj->AddComponent<UIButtonRotation>();
                fb->pressed = {0, 0, 15};
                read = [obj] { return obj->localEulerAngles(); };
                break;
        }
        EXPECT_EQ(fb->duration, c.duration);
        // Goes through read, so the same check serves scale, position and angles, with a small
        // tolerance for float rounding.
        auto near = [&](Engine::Vec3 want) {
            Engine::Vec3 got = read();
            EXPECT_NEAR(got.x, want.x, 1e-4f);
            EXPECT_NEAR(got.y, want.y, 1e-4f);
            EXPECT_NEAR(got.z, want.z, 1e-4f);
        };
        fb->OnPointerDown(e);
        // Half way through, the circular ease-out is well past half of the way.
        app.Advance(c.duration / 2);
        Engine::Vec3 mid = read();
        // Share of the way from rest to goal, as a ratio of lengths, which makes the kinds
        // comparable. The guard avoids a division by zero if a row's goal equals its rest.
        float progress = (c.pressedGoal - c.rest).Length() > 0
                             ? (mid - c.rest).Length() / (c.pressedGoal - c.rest).Length()
                             : 1;
        // The circular ease-out gives 0.8 at 0.4 and about 0.87 at 0.5, so the bound leaves some
        // room below the true halfway value while still ruling out a linear tween, which would be
        // at 0.5.
        EXPECT_GT(progress, Engine::Evaluate(Engine::Ease::OutCirc, 0.4f));
        EXPECT_LT(progress, 1.0f);
        app.Advance(c.duration / 2 + kFrame);
        near(c.pressedGoal);
        fb->OnPointerUp(e);
        app.Advance(c.duration + kFrame);
        near(c.rest);
        fb->OnPointerEnter(e);
        app.Advance(c.duration + kFrame);
        near(c.hoverGoal);
        fb->OnPointerExit(e);
        app.Advance(c.duration + kFrame);
        near(c.rest);

        // Disabled in the middle of a press: at rest at once, and it stays there.
        fb->OnPointerDown(e);
        app.Advance(c.duration / 2);
        fb->SetEnabled(false);
        near(c.rest);
        // Stepping a full duration after the reset shows that the interrupted tween was stopped
        // too; otherwise it would pull the value away from rest again.
        app.Advance(c.duration);
        near(c.rest);
        // And after a finished press, when the object goes inactive.
        fb->SetEnabled(true);
        fb->OnPointerDown(e);
        app.Advance(c.duration + kFrame);
        // No time is stepped between this and the check, so the reset has to happen as part of the
        // deactivation.
        obj->SetActive(false);
        near(c.rest);
    }
}

TEST_F(WidgetTest, ButtonActivateSetsTargetState) {
    auto* target = scene().CreateObject("Target");
    auto* btn = scene().CreateObject("Btn")->AddComponent<UIButtonActivate>();
    btn->target = target;
    Engine::PointerEventData e;
    // A click writes the button's state to the target; the sequence covers switching off and on.
    for (bool state : {false, true, false}) {
        btn->state = state;
        btn->OnPointerClick(e);
        EXPECT_EQ(target->activeSelf(), state);
    }
}

// --- sound ---------------------------------------------------------------------------------

TEST_F(WidgetTest, VolumesPersistPerSaveKey) {
    // Has to come before the manager is created: it points the data folder at an empty tree and
    // resets the preferences, so the default volumes below are not affected by earlier values.
    UiTest::TempTree tree;
    auto* first = AudioManager::Create(scene());
    for (auto* p : {first->MusicPlayer.Get(), first->SfxPlayer.Get(), first->VoicePlayer.Get()})
        EXPECT_EQ(p->Vol(), 1);  // nothing stored yet: the default
    first->MusicPlayer->SetVol(0.25f);
    first->SfxPlayer->SetVol(0);
    EXPECT_EQ(first->MusicPlayer->Source()->volume(), 0.25f);

    Engine::Prefs::ResetForTests();  // read back from the file, as on the next launch
    auto* second = AudioManager::Create(scene());
    EXPECT_EQ(AudioManager::Ins(), second);
    EXPECT_EQ(second->MusicPlayer->Vol(), 0.25f);
    // A stored 0 has to survive as 0 and not be taken for a missing value, which would give the
    // default of 1.
    EXPECT_EQ(second->SfxPlayer->Vol(), 0);
    EXPECT_EQ(second->VoicePlayer->Vol(), 1);
    EXPECT_EQ(second->SfxPlayer->Source()->volume(), 0);
    // The fallback of -1 is not a value stored here, so a missing key cannot pass as a stored 0.
    EXPECT_EQ(Engine::Prefs::GetFloat("MusicVol", -1), 0.25f);
    EXPECT_EQ(Engine::Prefs::GetFloat("SfxVol", -1), 0);
}

TEST_F(WidgetTest, VideoStartMutesMusicOnlyWhenItWasOn) {
    UiTest::TempTree tree;
    auto* am = AudioManager::Create(scene());
    struct Case {
        float vol;
        bool musicIsOn;
        float during, after;
    };
    // Volume 1 counts as on: it drops to 0 during the video and returns to 1. At 0 and at 0.5 the
    // music counts as not on, so the volume is left alone throughout, and the half-volume row
    // stays at 0.5.
    const Case cases[] = {{1, true, 0, 1}, {0, false, 0, 0}, {0.5f, false, 0.5f, 0.5f}};
    for (auto& c : cases) {
        am->MusicPlayer->SetVol(c.vol);
        am->VideoPlayStart();
        EXPECT_EQ(am->musicIsOn, c.musicIsOn);
        EXPECT_EQ(am->MusicPlayer->Vol(), c.during);
        am->VideoPlayCancel();
        EXPECT_EQ(am->MusicPlayer->Vol(), c.after);
    }
}

TEST_F(WidgetTest, ImageFxWithoutImageLogs) {
    auto* obj = scene().CreateObject("Fx");
    obj->AddComponent<UIImageFX>();
    // Comparing the whole list requires exactly one error, logged while the component is being
    // added, since no frame is stepped.
    EXPECT_EQ(log.errors, (std::vector<std::string>{"无法检索到物体Image组件"}));
}

}  // namespace

namespace {

TEST_F(WidgetTest, FrameworkScreensOpenAndClose) {
    // The screens' files, atlases and element texts are the game's own; the code text is ours.
    const std::string real = Engine::Paths::AssetsDir();
    // The constructor repoints the assets folder, so the real path has to be read before this
    // line.
    UiTest::TempTree tree;
    namespace fs = std::filesystem;
    fs::copy(fs::path(real) / "UI", tree.root / "assets" / "UI", fs::copy_options::recursive);
    // Writing an empty file creates the en folder, which copy_file would not do by itself; the
    // copy then overwrites the placeholder.
    tree.WriteAsset("en/UIPrefabText.json", "");
    fs::copy_file(fs::path(real) / "en" / "UIPrefabText.json",
                  tree.root / "assets" / "en" / "UIPrefabText.json",
                  fs::copy_options::overwrite_existing);
    // The $$$ in the text stands for a line break: "one$$$two" has to appear on the board as two
    // lines.
    tree.WriteAsset("en/ScriptText.json", R"({"UI_LOCALIZATIONBOARD_ONUISHOW_6": "one$$$two"})");
    CorePlugin::Localization::Localization::SetLanguage(LanguageEnum::en);
    LocalizedDict::Ins().UnLoad();
    LString::LoadTables();
    UI::ModMenu* menu = UI::CreateUiRoots(scene());

    UI::LocalizationBoard::Show();
    auto* board = menu->TopGroup()->items[0]->Instance->GetComponent<UI::LocalizationBoard>();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->dynamicText->text(), "one\ntwo");

    CoreUI::WaitingDialog::Show();
    EXPECT_NE(CoreUI::WaitingDialog::Ins(), nullptr);
    menu->Back(true);
    EXPECT_EQ(CoreUI::WaitingDialog::Ins(), nullptr);

    // A tap on the shop's backdrop closes the group it belongs to.
    menu->Overlay({"UI/Menu/AlphaBlockBack", "UI/Menu/AlphaBlock"});
    // The two overlaid items share one group on top of the one already there, so the count is 2
    // here and falls to 1 after the tap, taking both items away together.
    ASSERT_EQ(menu->TopPage()->groups.size(), 2u);
    Engine::GameObject* backdrop = menu->TopGroup()->items[0]->Instance.Get();
    Engine::PointerEventData e;
    Engine::ExecuteHierarchy<Engine::IPointerClickHandler>(
        backdrop, [&](Engine::IPointerClickHandler& h) { h.OnPointerClick(e); });
    EXPECT_EQ(menu->TopPage()->groups.size(), 1u);
    LocalizedDict::Ins().UnLoad();
    CorePlugin::Localization::Localization::SetLanguage(LanguageEnum::unkonwn);
}

}  // namespace

// The menus' toggle widgets on the shipped gallery, pressed as a player would: a tab shows its
// page and puts the other tab's away, with its argument; the music switch shows its picture.
namespace {

TEST(MenuWidgets, ATabShowsItsPageAndTheSwitchItsPicture) {
    UiTest::ShippedGallery gallery;
    Engine::GameObject* root = UI::ModMenu::Ins()->gameObject();
    // Any node of that name (the pages hide), the first shown one first.
    auto Shown = [](Engine::GameObject* at, std::string_view name) {
        if (Engine::GameObject* shown = UiTest::FindShown(at, name)) return shown;
        // Breadth-first search that also finds hidden nodes, such as the page of the tab that is
        // off. It walks by index because push_back may move the vector's storage and invalidate
        // iterators.
        std::vector<Engine::GameObject*> all{at};
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i]->name() == name) return all[i];
            for (auto& c : all[i]->Children()) all.push_back(c.get());
        }
        // The cast keeps the lambda's return type consistent; a bare nullptr has a different type
        // from the other returns and would not compile.
        return static_cast<Engine::GameObject*>(nullptr);
    };
    auto press = [&](const char* name) {
        Engine::GameObject* o = Shown(root, name);
        ASSERT_NE(o, nullptr) << name;
        // The click is injected at the centre of the node's rectangle and handled during the
        // following step, so the caller can check the result straight after press returns.
        Engine::Input::InjectClick(Engine::RectTransform::Of(o)->WorldRect().Center());
        gallery.w.app.Step();
    };
    Engine::GameObject *coins = Shown(root, "CoinsPage"), *music = Shown(root, "MusicPage");
    auto* tabA = Shown(root, "TabA")->GetComponent<UI::TabBtn>();
    auto* tabB = Shown(root, "TabB")->GetComponent<UI::TabBtn>();
    ASSERT_TRUE(coins && music && tabA && tabB);
    EXPECT_TRUE(coins->activeSelf());
    EXPECT_FALSE(music->activeSelf());
    std::vector<std::string> heard;
    // Hooked up after the scene has settled, so the list holds just the changes caused by the
    // presses below.
    for (UI::TabBtn* t : {tabA, tabB})
        t->onActiveChange = [&](const std::string& arg, bool on) {
            heard.push_back(arg + (on ? "+" : "-"));
        };

    // The kit's group keeps one tab on: the one pressed (it comes after the other).
    auto* toggleA = Shown(root, "TabA")->GetComponent<Engine::Toggle>();
    press("TabB");
    EXPECT_FALSE(toggleA->isOn());
    EXPECT_TRUE(tabB->IsActive());
    EXPECT_FALSE(tabA->IsActive());
    EXPECT_TRUE(music->activeSelf());
    EXPECT_FALSE(coins->activeSelf());
    press("TabB");  // already on: nothing changes
    press("TabA");
    EXPECT_TRUE(coins->activeSelf());
    EXPECT_FALSE(music->activeSelf());
    // The first press gives "coins-" then "music+", the repeated one adds nothing, and the last
    // gives "music-" then "coins+". In each switch the tab going off reports before the one coming
    // on.
    EXPECT_EQ(heard, (std::vector<std::string>{"coins-", "music+", "music-", "coins+"}));

    Engine::GameObject *on = Shown(root, "MusicOn"), *off = Shown(root, "MusicOff");
    ASSERT_TRUE(on && off);
    EXPECT_TRUE(on->activeSelf());
    EXPECT_FALSE(off->activeSelf());
    press("MusicToggle");
    EXPECT_FALSE(on->activeSelf());
    EXPECT_TRUE(off->activeSelf());
    // GoogleTest evaluates the streamed message only on failure, so front() is not called on an
    // empty list.
    EXPECT_TRUE(gallery.log.errors.empty()) << gallery.log.errors.front();
}

}  // namespace
