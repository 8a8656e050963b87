// Every control of the level screen and its dialogs takes a tap anywhere in a fingertip's square
// about its centre (kMinHitSize of the 1080-wide frame), however small its picture: probed
// through the real raycast over a board, with each dialog open on it.
#include <functional>
#include <memory>

#include "engine/button.h"
#include "engine/rect_mask.h"
#include "engine/rect_transform.h"
#include "engine/toggle.h"
#include "level_ui/board_fixture.h"
#include "level_ui/coin_diamond.h"
#include "level_ui/daily_dialogs.h"
#include "level_ui/guide.h"
#include "level_ui/home_dialogs.h"
#include "level_ui/home_screens.h"
#include "level_ui/level_dialogs.h"
#include "level_ui/main_board.h"
#include "platform/desktop_native.h"
#include "services/native_module.h"
#include "ui/ui_kit.h"

namespace BoardTest {
namespace {

using Engine::GameObject;
using Engine::Rect;

struct Dialog {
    const char* name;
    std::function<void()> open;
};

class TapTargetTest : public BoardFixture {
public:
    void SetUp() override {
        desktop = std::make_unique<Platform::DesktopNative>(Platform::DesktopOptions{});
        GameClient::NativeModule::Install(desktop.get());
        BoardFixture::SetUp();
    }
    void TearDown() override {
        BoardFixture::TearDown();
        GameClient::NativeModule::Install(nullptr);
    }
    [[nodiscard]] bool WithServices() const override { return true; }

    // The control a tap at `p` reaches: the first object up from what the raycast hits that
    // handles clicks.
    static GameObject* Reached(Engine::Vec2 p) {
        for (GameObject* o = Engine::Input::Raycast(p); o; o = o->Parent())
            for (const auto& c : o->Components())
                if (dynamic_cast<Engine::IPointerClickHandler*>(c.get())) return o;
        return nullptr;
    }
    // Whether a mask above the object hides the point.
    static bool Clipped(const GameObject* go, Engine::Vec2 p) {
        for (const GameObject* o = go->Parent(); o; o = o->Parent())
            if (o->GetComponent<Engine::RectMask>() &&
                !Engine::RectTransform::Of(const_cast<GameObject*>(o))->WorldRect().Contains(p))
                return true;
        return false;
    }
    // Every shown, enabled control under `root` whose centre is on the screen, and the points
    // of its square that reach something else.
    std::vector<std::string> Misses(GameObject* root) {
        std::vector<Engine::Selectable*> controls;
        root->GetComponentsInChildren(controls);
        const Rect screen =
            Engine::RectTransform::Of(UI::ModMenu::Ins()->gameObject())->WorldRect();
        const float h = 64;  // a 130 px square, less a pixel for rounding
        std::vector<std::string> out;
        for (Engine::Selectable* s : controls) {
            if (!dynamic_cast<Engine::Button*>(s) && !dynamic_cast<Engine::Toggle*>(s)) continue;
            GameObject* go = s->gameObject();
            if (!go->activeInHierarchy() || !s->IsInteractable()) continue;
            const Rect r = Engine::RectTransform::Of(go)->WorldRect();
            const Engine::Vec2 c{r.x + r.width / 2, r.y + r.height / 2};
            if (!screen.Contains(c)) continue;  // parked off the screen (the gift)
            if (Clipped(go, c)) continue;       // a list's cell scrolled out of its view
            ++checked;
            for (Engine::Vec2 d : {Engine::Vec2{-h, -h}, Engine::Vec2{h, -h}, Engine::Vec2{h, h},
                                   Engine::Vec2{-h, h}, Engine::Vec2{0, 0}}) {
                GameObject* got = Reached(c + d);
                if (got != go)
                    out.push_back(go->name() + " (" + std::to_string(int(r.width)) + " x " +
                                  std::to_string(int(r.height)) + ") at (" +
                                  std::to_string(int(d.x)) + ", " + std::to_string(int(d.y)) +
                                  ") reaches " + (got ? got->name() : "nothing"));
            }
        }
        return out;
    }

    // Opens each dialog in turn and probes its controls.
    template <size_t N>
    void ProbeDialogs(const Dialog (&dialogs)[N]) {
        for (const Dialog& d : dialogs) {
            d.open();
            app.Advance(1.5f);
            GameObject* top = UI::ModMenu::Ins()->TopGroup()->gameObject.Get();
            ASSERT_NE(top, nullptr) << d.name;
            for (const std::string& m : Misses(top)) ADD_FAILURE() << d.name << ": " << m;
            UI::ModMenu::Ins()->Back(true);
            app.Advance(0.3f);
        }
    }

    std::unique_ptr<Platform::DesktopNative> desktop;
    int checked = 0;
};

TEST_F(TapTargetTest, EveryControlTakesTapsOverAFingertipsSquare) {
    level->UnlockMaxLevel = 9;  // no first-visit guide over the board
    OpenAndFlyIn(8);            // every prop unlocked
    Client::Ins()->Config->game_rev_gift = 0;
    board->ResetData();
    board->InitData();
    FlyIn();
    app.Advance(2.0f);  // the gift has drifted in beside the props
    for (const std::string& m : Misses(board->gameObject())) ADD_FAILURE() << "board: " << m;

    const Dialog dialogs[] = {
        {"GameFailedProDialog", [] { UI::GameFailedProDialog::Show(); }},
        {"GameWinDialog", [] { UI::GameWinDialog::Show(true); }},
        {"GameWinDialog (give up)", [] { UI::GameWinDialog::Show(false); }},
        {"GamePauseDialog", [] { UI::GamePauseDialog::Show(); }},
        {"CellAddDialog", [] { UI::CellAddDialog::Show(false, false); }},
        {"BuyPropDialog", [] { UI::BuyPropDialog::Show(GameClient::ItemType::PropMagic); }},
        {"ItemTipDialog", [] { UI::ItemTipDialog::Show(3); }},
        {"AddDiamondDialog", [] { UI::AddDiamondDialog::Show(); }},
        {"GuideDialog", [] { UI::GuideDialog::Show(UI::GuideType::Magic, true); }},
    };
    Client::Ins()->Game->IsAlreadyPraise = true;  // no rating prompt over the result
    ProbeDialogs(dialogs);
    EXPECT_GT(checked, 40) << "controls probed";
}

// The same for the main menu with each of its panels and drawers open, and its dialogs.
TEST_F(TapTargetTest, EveryControlOfTheHomeScreensTakesTapsOverAFingertipsSquare) {
    LocalizedDict::Ins().Load("BrioText");
    UI::RegisterHomeScreens();
    level->UnlockMaxLevel = 12;
    // Today's sign-in taken, so the menu opens alone; the calendar is probed below.
    Client::Ins()->Sign->Sign(false);
    UI::MainBoard::Show();
    app.Advance(1.0f);
    UI::MainBoard* menu = UI::MainBoard::Ins();
    ASSERT_NE(menu, nullptr);
    // Each panel and drawer is probed alone: what it covers takes no tap.
    struct View {
        const char* name;
        std::function<void()> toggle;
        GameObject* root;
    };
    const View views[] = {
        {"MainBoard", nullptr, menu->gameObject()},
        {"MainBoard (levels)", [menu] { menu->BtnOpenSelectLevel(); }, menu->levelPanel.Get()},
        {"MainBoard (wallpapers)", [menu] { menu->BtnWallPaper(); }, menu->wallpaperDrawer.Get()},
        {"MainBoard (settings)", [menu] { menu->BtnOthers(); }, menu->settingDrawer.Get()},
    };
    for (const View& v : views) {
        if (v.toggle) v.toggle();
        app.Advance(1.0f);
        for (const std::string& m : Misses(v.root)) ADD_FAILURE() << v.name << ": " << m;
        if (v.root == menu->levelPanel.Get())
            menu->BtnCloseSelectLevel();
        else if (v.toggle)
            v.toggle();
        app.Advance(1.0f);
    }
    const Dialog dialogs[] = {
        {"WallpaperDialog", [] { CoreUI::Show(UI::WallpaperDialog::kKey, 1005); }},
        {"ExitGameDialog", [] { UI::ExitGameDialog::Show(); }},
        {"DailySignDialog", [] { UI::DailySignDialog::Show(); }},
        {"LuckyTurnDialog", [] { UI::LuckyTurnDialog::Show(); }},
        {"LuckyTurnUpgradeDialog", [] { UI::LuckyTurnUpgradeDialog::Show(); }},
    };
    ProbeDialogs(dialogs);
    EXPECT_GT(checked, 30) << "controls probed";
}

}  // namespace
}  // namespace BoardTest
