// A window wider than the frame's widest shape (a desktop window, a tablet on its side): the
// frame is letterboxed, and its background, wallpaper and a dialog's dimming reach across the
// whole window instead of leaving black bars at its sides.
#include <SDL.h>

#include <cstdlib>

#include "board_fixture.h"
#include "engine/ui_test_util.h"
#include "level_ui/home_screens.h"
#include "level_ui/level_dialogs.h"
#include "meta/wallpaper_module.h"
#include "ui/localization.h"

namespace BoardTest {
namespace {

class WindowTest : public BoardFixture {
protected:
    // 2:1: the 3:4 frame fills the middle 150 of the 400 pixels.
    [[nodiscard]] Engine::RendererOptions RenderOptions() const override {
        Engine::RendererOptions o = BoardFixture::RenderOptions();
        o.width = 400;
        o.height = 200;
        return o;
    }
    // The colour at an output pixel of the last presented frame.
    static SDL_Color At(const std::vector<Uint32>& px, int x, int y) {
        const Uint32 c = px[size_t(y) * 400 + size_t(x)];
        return {Uint8(c >> 16), Uint8(c >> 8), Uint8(c), 255};
    }
    static int Distance(SDL_Color a, SDL_Color b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    }
};

TEST_F(WindowTest, TheBackgroundReachesAcrossTheWholeWindow) {
    auto* renderer = Engine::Renderer::Ins();
    ASSERT_GT(renderer->Viewport().x, 100) << "the frame should be letterboxed";
    OpenAndFlyIn(1);
    auto* papers = Client::Ins()->WallPaper;
    ASSERT_GE(papers->Infos.size(), 4u);
    auto frame = [&](const char* name) {
        app.Advance(1.0f);
        renderer->DrawFrame();
        if (const char* dir = std::getenv("TT_SHOTS_DIR")) {
            EXPECT_TRUE(renderer->WriteScreenshot(std::string(dir) + "/Window_" + name + ".png"));
        }
        return UiTest::ReadPixels(*renderer);
    };
    const int inside = int(renderer->Viewport().x) + 3;
    const SDL_Color ground{0xBF, 0xE8, 0xD2, 255};
    const SDL_Color black{0, 0, 0, 255};

    // The plain ground: the bars are the ground.
    auto px = frame("ground");
    for (int y : {20, 100, 180}) {
        EXPECT_LT(Distance(At(px, 4, y), ground), 6) << "left, row " << y;
        EXPECT_LT(Distance(At(px, 395, y), ground), 6) << "right, row " << y;
    }
    // A dialog over it dims the bars as it dims the frame.
    UI::GamePauseDialog::Show();
    px = frame("dialog");
    EXPECT_LT(Distance(At(px, 4, 20), At(px, inside, 20)), 6);
    EXPECT_GT(Distance(At(px, 4, 20), ground), 60) << "the bars were not dimmed";
    UI::ModMenu::Ins()->Back(true);
    // A wallpaper covers the whole window.
    board->ChangeWallPaperInGame(papers->Infos[3]->Data->ID, false);
    px = frame("wallpaper");
    for (int y : {20, 100, 180})
        for (int x : {4, 395}) {
            EXPECT_GT(Distance(At(px, x, y), black), 60) << x << ", " << y << ": a black bar";
            EXPECT_GT(Distance(At(px, x, y), ground), 20) << x << ", " << y << ": no wallpaper";
        }
    // The loading screen over it covers the bars too: the wallpaper must not show beside it.
    LocalizedDict::Ins().Load("BrioText");  // the game's name on it
    UI::RegisterHomeScreens();
    Engine::GameObject* loading = UI::SpawnLoading();
    ASSERT_NE(loading, nullptr);
    px = frame("loading");
    for (int y : {20, 100, 180})
        for (int x : {4, 395})
            EXPECT_LT(Distance(At(px, x, y), ground), 6)
                << x << ", " << y << ": beside the loading screen";
    Engine::GameObject::Destroy(loading);
}

}  // namespace
}  // namespace BoardTest
