// What the level screen looks like where it once looked unfinished: the level label in the
// middle of the top bar, the pause dialog's rules button on its panel, the music and sound
// switches that read off when off, and a backdrop that dims without tinting.
#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "board_fixture.h"
#include "engine/rect_transform.h"
#include "engine/toggle.h"
#include "engine/ui_test_util.h"
#include "level_ui/level_dialogs.h"

namespace BoardTest {
namespace {

using Engine::GameObject;
using Engine::Rect;

using LookTest = BoardFixture;

TEST_F(LookTest, TheLevelScreenLooksFinished) {
    OpenAndFlyIn(2);
    // The label stands in the middle of the top bar's card, between the buttons on either side.
    EXPECT_NEAR(MidX(WorldRect(board->txtLevel->gameObject())),
                MidX(WorldRect(board->trsTopUI->Find("Card"))), 0.5f);

    // The dimming backdrop darkens the ground evenly in every channel, and not by half or more.
    auto* renderer = Engine::Renderer::Ins();
    renderer->DrawFrame();
    const auto before = UiTest::ReadPixels(*renderer);
    UI::GamePauseDialog::Show();
    app.Advance(1.0f);
    renderer->DrawFrame();
    const auto after = UiTest::ReadPixels(*renderer);
    const size_t corner = 4 * 270 + 4;  // plain ground in both frames
    float share[3];
    for (int ch = 0; ch < 3; ++ch)
        share[ch] =
            float(after[corner] >> (8 * ch) & 0xFF) / float(before[corner] >> (8 * ch) & 0xFF);
    EXPECT_LT(*std::max_element(share, share + 3) - *std::min_element(share, share + 3), 0.03f)
        << "the backdrop tints what it dims";
    EXPECT_GT(share[1], 0.5f) << "the backdrop is too dark";

    auto* pause = UI::ModMenu::Ins()->gameObject()->GetComponentInChildren<UI::GamePauseDialog>();
    ASSERT_NE(pause, nullptr);
    // The rules button lies on the panel, not over its rounded border: the panel's picture
    // leaves 24 px of shadow round a body with corners of radius 48.
    const Rect bg = WorldRect(pause->gameObject()->Find("Content/Bg"));
    const Rect body{bg.x + 24, bg.y + 24, bg.width - 48, bg.height - 48};
    const Rect rule = WorldRect(pause->gameObject()->Find("Content/BtnRule"));
    auto onBody = [&](float x, float y) {
        const float r = 48;
        const float cx = std::clamp(x, body.x + r, body.x + body.width - r);
        const float cy = std::clamp(y, body.y + r, body.y + body.height - r);
        return std::hypot(x - cx, y - cy) <= r;
    };
    for (float x : {rule.x, rule.x + rule.width})
        for (float y : {rule.y, rule.y + rule.height})
            EXPECT_TRUE(onBody(x, y)) << "a corner of the rules button at " << x << ", " << y;
    // Off, a switch shows its grey, struck-through look in place of the blue one.
    for (int round = 0; round < 2; ++round) {
        Click(pause->togMusic->gameObject());
        app.Step();
        const bool on = pause->togMusic->isOn();
        EXPECT_EQ(pause->goMusicOn->activeInHierarchy(), on);
        EXPECT_EQ(pause->goMusicOff->activeInHierarchy(), !on);
        auto* look = (on ? pause->goMusicOn : pause->goMusicOff)->GetComponent<Engine::Image>();
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(look->grey(), !on) << (on ? "on" : "off");
    }
}

}  // namespace
}  // namespace BoardTest
