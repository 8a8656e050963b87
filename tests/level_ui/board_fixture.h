#pragma once
// A running client (the modules the board needs), the UI roots, a small off-screen renderer and
// the board on a dealt level, with helpers that tap through the real pointer injection.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/client.h"
#include "core/timers.h"
#include "engine/app.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/prefs.h"
#include "engine/rect_transform.h"
#include "engine/renderer.h"
#include "engine/time.h"
#include "level/level_module.h"
#include "level_ui/block_item.h"
#include "level_ui/game_board.h"
#include "level_ui/guide.h"
#include "level_ui/level_screen.h"
#include "meta/bag_module.h"
#include "meta/daily_sign_module.h"
#include "meta/game_module.h"
#include "meta/iap_module.h"
#include "meta/item_module.h"
#include "meta/lucky_turn_module.h"
#include "meta/player_module.h"
#include "meta/wallpaper_module.h"
#include "services/ads_module.h"
#include "services/analytcs_module.h"
#include "services/native_module.h"
#include "services/notification_module.h"
#include "support/sandbox.h"
#include "ui/framework_screens.h"
#include "ui/localization.h"
#include "ui/localized_dict.h"
#include "ui/ui_mod.h"

namespace BoardTest {

using Engine::Vec2;
using Engine::Vec3;
using GameClient::Client;
using GameClient::LevelModule;
using UI::BlockItem;
using UI::GameBoard;

// A node's rectangle on screen in reference pixels (empty for a node without a rect), and its
// middle across.
inline Engine::Rect WorldRect(const Engine::GameObject* go) {
    const auto* rt = go->GetComponent<Engine::RectTransform>();
    return rt ? rt->WorldRect() : Engine::Rect{};
}
inline float MidX(const Engine::Rect& r) {
    return r.x + r.width / 2;
}

class BoardFixture : public ::testing::Test {
public:
    void SetUp() override {
        Engine::Paths::Configure("", dir);
        Engine::Prefs::ResetForTests();
        Engine::Log::SetSink(
            [](Engine::LogLevel, std::string_view text, void* user) {
                static_cast<std::vector<std::string>*>(user)->emplace_back(text);
            },
            &log);

        app.AddSystem<Engine::Renderer>(RenderOptions());
        (void)Engine::Input::Get();
        Engine::Scene& scene = app.Scenes().Active();
        scene.CreateObject("Utility")->AddComponent<GameClient::Utility>();
        const bool services = WithServices();
        Client::SetModuleFactoryForTests([services](Client& c) {
            if (services) {
                c.AddModule(c.Native);
                c.AddModule(c.Ads);
                c.AddModule(c.Analytcs);
                c.AddModule(c.IAP);
                c.AddModule(c.Notification);
            }
            c.AddModule(c.Event);
            c.AddModule(c.Player);
            c.AddModule(c.Game);
            c.AddModule(c.Level);
            c.AddModule(c.Sign);
            c.AddModule(c.LuckyTurn);
            c.AddModule(c.Item);
            c.AddModule(c.Bag);
            c.AddModule(c.WallPaper);
        });
        Client::Create()->Init();
        for (int i = 0; i < 10 && !Client::IsInited(); ++i) app.Step();
        ASSERT_TRUE(Client::IsInited());
        level = Client::Ins()->Level;
        CorePlugin::Localization::Localization::Init(LanguageEnum::en);
        // Both tables, as the game loads them: screen files refuse a text key they cannot find.
        LocalizedDict::Ins().Load("ScriptText");
        LocalizedDict::Ins().Load("UIPrefabText");
        UI::RegisterLevelScreens();
        UI::CreateUiRoots(scene);
    }

    void TearDown() override {
        Engine::Log::SetSink(nullptr, nullptr);
        Client::SetModuleFactoryForTests(nullptr);
        LocalizedDict::Ins().UnLoad();
        Engine::Prefs::ResetForTests();
    }

    // The native bridge, adverts and analytics too (a fixture installs a native side first).
    [[nodiscard]] virtual bool WithServices() const { return false; }

    // A quarter-size surface: sprites load and every frame is drawn as in the game, at a
    // sixteenth of the pixels. Pointer positions stay in reference pixels.
    [[nodiscard]] virtual Engine::RendererOptions RenderOptions() const {
        Engine::RendererOptions small;
        small.width = 270;
        small.height = 480;
        return small;
    }

    // Deals a level and opens the board on it.
    GameBoard* Open(int lv) {
        EXPECT_TRUE(level->InitLevel(lv));
        GameBoard::Show();
        board = GameBoard::Ins();
        EXPECT_NE(board, nullptr);
        return board;
    }
    // Runs frames until the level clock has started (the fly-in is over).
    // A guide that opens by itself at the end (first visits of level 1 and of the props' unlock
    // levels) is closed as a player would, unless `keepGuide`.
    void FlyIn() {
        for (int i = 0; i < 600 && !level->IsLevelStart() && !UI::GuideDialog::Ins(); ++i)
            app.Step();
        if (UI::GuideDialog::Ins() && !keepGuide) {
            UI::ModMenu::Ins()->Back(true);
            app.Step();
        }
        if (!keepGuide) {
            ASSERT_TRUE(level->IsLevelStart());
        }
        app.Step();
    }
    GameBoard* OpenAndFlyIn(int lv) {
        Open(lv);
        FlyIn();
        return board;
    }

    // A point of the tile's face where a tap reaches this tile, if any.
    static bool TapPoint(const BlockItem* tile, Vec2& out) {
        const Vec3 c = tile->trsImg->position();
        const float step = 18;
        for (int dy = 0; dy <= 4; ++dy)
            for (int dx = 0; dx <= 4; ++dx) {
                for (int sy : {1, -1})
                    for (int sx : {1, -1}) {
                        Vec2 p{c.x + sx * dx * step, c.y + sy * dy * step};
                        if (Engine::Input::Raycast(p) == tile->trsImg.Get()) {
                            out = p;
                            return true;
                        }
                    }
            }
        return false;
    }
    // Taps a tile where it can be reached, through the pointer injection.
    bool Tap(const BlockItem* tile) {
        Vec2 p;
        if (!TapPoint(tile, p)) return false;
        Engine::Input::InjectPointerMove(p);
        Engine::Input::InjectClick(p);
        return true;
    }
    void Click(Engine::GameObject* go) {
        const Vec3 p = go->position();
        Engine::Input::InjectPointerMove({p.x, p.y});
        Engine::Input::InjectClick({p.x, p.y});
    }

    std::vector<BlockItem*> FreeTiles() const {
        std::vector<BlockItem*> out;
        for (BlockItem* t : board->listBlocks)
            if (t->IsCanClick) out.push_back(t);
        return out;
    }
    // Free tiles by kind.
    std::map<int, std::vector<BlockItem*>> FreeByKind() const {
        std::map<int, std::vector<BlockItem*>> out;
        for (BlockItem* t : FreeTiles()) out[GameClient::ToInt(t->blockData->Type)].push_back(t);
        return out;
    }
    [[nodiscard]] std::map<int, std::vector<BlockItem*>> FreeByKindPublic() const {
        return FreeByKind();
    }
    int CountLog(const std::string& text) const {
        int n = 0;
        for (auto& l : log) n += l.find(text) != std::string::npos;
        return n;
    }
    int Amount(GameClient::ItemType type) const {
        return Client::Ins()->Item->FindItemByType(type)->NowAmount();
    }
    // Non-empty floors of a level.
    static int FloorCount(const GameClient::LevelData& d) {
        int n = 0;
        for (const auto* f : d.Blocks) n += !f->posBlock.empty();
        return n;
    }

    // First, so it goes last: the app's modules still write their files while it shuts down.
    TestSupport::TempFolder folder{"tt_board"};
    const std::string& dir = folder.path();
    Engine::App app;
    std::vector<std::string> log;
    LevelModule* level = nullptr;
    GameBoard* board = nullptr;
    bool keepGuide = false;
};

// Fixture F on a surface of W x H pixels: another screen shape (3:4 lays the frame out 1440
// wide; wider than that letterboxes it).
template <class F, int W, int H>
class OnSurface : public F {
protected:
    [[nodiscard]] Engine::RendererOptions RenderOptions() const override {
        Engine::RendererOptions o = F::RenderOptions();
        o.width = W;
        o.height = H;
        return o;
    }
};

}  // namespace BoardTest
