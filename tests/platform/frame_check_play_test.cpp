// A level played through on the real board in a window, resized between taps, with every
// presented frame checked against a fresh whole repaint (the renderer's frame check): the clock
// losing its stars, the pause button, the win and its coin pill, the level-start card and the
// store-full dialog. Any stale pixel fails the test with the stage, frame and rectangle.
#include <SDL.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "level_ui/board_fixture.h"
#include "level_ui/coin_diamond.h"
#include "level_ui/level_dialogs.h"
#include "level_ui/shop_dialog.h"
#include "platform/desktop_native.h"
#include "services/native_module.h"

namespace BoardTest {
namespace {

class FramePlayTest : public BoardFixture {
public:
    void SetUp() override {
        desktop = std::make_unique<Platform::DesktopNative>(Platform::DesktopOptions{});
        GameClient::NativeModule::Install(desktop.get());
        BoardFixture::SetUp();
        renderer = Engine::Renderer::Ins();
        ASSERT_NE(renderer->window(), nullptr) << "no window under the dummy video driver";
        renderer->SetCheckFrames(true);
        renderer->SetCheckFailureHandler(
            [this](const std::string& m) { failures.push_back(stage + ": " + m); });
    }
    void TearDown() override {
        BoardFixture::TearDown();
        GameClient::NativeModule::Install(nullptr);
    }
    [[nodiscard]] bool WithServices() const override { return true; }
    // A window (SDL's dummy video driver gives it a software framebuffer) that can be resized.
    [[nodiscard]] Engine::RendererOptions RenderOptions() const override {
        Engine::RendererOptions window;
        window.width = 540;
        window.height = 960;
        window.headless = 0;
        window.vsync = false;
        return window;
    }

    // The next of a few window shapes: phone, tall phone, odd sizes, wider than 3:4.
    void Resize() {
        static constexpr int kSizes[][2] = {
            {390, 844}, {451, 733}, {720, 900}, {300, 650}, {540, 960}};
        const auto& s = kSizes[resizes++ % std::size(kSizes)];
        SDL_SetWindowSize(renderer->window(), s[0], s[1]);
        app.Step(2);
    }
    template <class T>
    T* Open() const {
        return UI::ModMenu::Ins()->gameObject()->GetComponentInChildren<T>();
    }
    void Press(Engine::Component* owner, const std::string& path) {
        ASSERT_NE(owner, nullptr) << path;
        Engine::GameObject* go = owner->gameObject()->Find(path);
        ASSERT_NE(go, nullptr) << path;
        Click(go);
        app.Step();
    }
    // A free tile that makes a triple soonest, else any free one.
    BlockItem* Pick() const {
        std::map<int, int> held;
        for (const auto* d : level->listStoreBlockData) ++held[GameClient::ToInt(d->Type)];
        BlockItem* pick = nullptr;
        int best = -1;
        for (auto& [kind, tiles] : FreeByKind())
            if (!tiles.empty() && held[kind] * 10 + int(tiles.size()) > best) {
                best = held[kind] * 10 + int(tiles.size());
                pick = tiles.front();
            }
        return pick;
    }
    // A free tile of a kind the tray does not hold (filling it without a triple).
    BlockItem* PickNew() const {
        std::set<int> held;
        for (const auto* d : level->listStoreBlockData) held.insert(GameClient::ToInt(d->Type));
        for (auto& [kind, tiles] : FreeByKind())
            if (!held.count(kind) && !tiles.empty()) return tiles.front();
        return nullptr;
    }

    std::unique_ptr<Platform::DesktopNative> desktop;
    Engine::Renderer* renderer = nullptr;
    std::vector<std::string> failures;
    std::string stage = "start";
    int resizes = 0;
};

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

TEST_F(FramePlayTest, APlayWithResizesPresentsOnlyWholeFrames) {
    level->UnlockMaxLevel = 5;  // far enough for the level-start card
    stage = "fly-in";
    OpenAndFlyIn(1);

    // Taps with a resize between them; the clock loses a star after a resize.
    stage = "taps";
    for (int taps = 0; taps < 60 && !Open<UI::GameWinDialog>(); ++taps) {
        if (!level->isAllBlocksFlyEnd()) {
            app.Step();
            continue;
        }
        if (taps == 2 || taps == 4) {
            stage = "star lost";
            Resize();
            level->LeftOverTime = taps == 2 ? 80.5f : 50.5f;
            app.Advance(1.0f);
            stage = "taps";
        }
        BlockItem* pick = Pick();
        if (!pick) {
            app.Step();
            continue;
        }
        if (!Tap(pick)) {
            app.Step();
            continue;
        }
        app.Advance(0.3f);
        Resize();
        app.Advance(0.4f);
        if (taps == 3) {
            // The pause button under the pointer and pressed, its dialog closed again.
            stage = "pause";
            Engine::GameObject* pause = board->gameObject()->Find("trsTopUI/BtnPause");
            ASSERT_NE(pause, nullptr);
            const Engine::Vec3 p = pause->position();
            Engine::Input::InjectPointerMove({p.x, p.y});
            app.Advance(0.3f);
            Engine::Input::InjectPointerMove({p.x + 300, p.y - 300});
            app.Advance(0.3f);
            stage = "taps";
        }
    }
    auto* win = Open<UI::GameWinDialog>();
    ASSERT_NE(win, nullptr) << "level 1 was not won";

    // The win: stars, coins counted into the pill, then its plus.
    stage = "win";
    app.Advance(3.5f);
    Resize();
    app.Advance(0.5f);
    stage = "coin plus";
    auto* bar = UI::CoinDiamond::Ins();
    ASSERT_NE(bar, nullptr);
    Press(bar, "BtnAddCoin");
    app.Advance(1.0f);
    // The plus leads to more coins (the shop where the store sells, the video dialog else);
    // the back key closes what it opened.
    ASSERT_TRUE(Open<UI::ShopDialog>() || Open<UI::AddDiamondDialog>());
    Engine::Input::InjectBackKey();
    app.Advance(1.0f);
    ASSERT_EQ(Open<UI::ShopDialog>(), nullptr);
    ASSERT_EQ(Open<UI::AddDiamondDialog>(), nullptr);

    // Next level: the level-start card over the board.
    stage = "level-start card";
    Press(win, "Content/goNextLevel");
    app.Advance(1.5f);
    Resize();
    app.Advance(1.0f);
    auto* card = Open<UI::CellAddDialog>();
    ASSERT_NE(card, nullptr);
    Press(card, "Content/btnPlay");
    app.Advance(2.0f);

    // On a level of many kinds, the tray filled without a triple: the store-full dialog, with
    // a resize under it.
    stage = "store full";
    int many = 0;
    for (int lv : level->levelOrder)
        if (lv >= 4 && level->levelDatas.at(lv)->BlockTypeNum >= 12) {
            many = lv;
            break;
        }
    ASSERT_GT(many, 0);
    level->ResetLevel("NextLevel");
    board->ResetData();
    ASSERT_TRUE(level->InitLevel(many));
    board->InitData();
    FlyIn();
    for (int taps = 0; taps < 12 && !Open<UI::GameFailedProDialog>(); ++taps) {
        BlockItem* pick = PickNew();
        if (!pick) break;
        Tap(pick);
        app.Advance(0.6f);
    }
    app.Advance(1.0f);
    EXPECT_NE(Open<UI::GameFailedProDialog>(), nullptr);
    Resize();
    app.Advance(1.5f);

    EXPECT_GT(renderer->framesChecked(), 100);
    EXPECT_TRUE(failures.empty()) << failures.size() << " frames differ:\n" << Joined(failures);
}

}  // namespace
}  // namespace BoardTest
