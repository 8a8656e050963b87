#pragma once
// The board fixture over the desktop native side, for tests that drive dialogs as a player
// would: taps on named nodes through the pointer injection, rewarded videos through the desktop
// side's overlay (half a second long), the coins, the tip shown, and the stat events read back
// from its analytics file.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "level_ui/board_fixture.h"
#include "platform/desktop_native.h"
#include "services/native_module.h"
#include "services/stat_event.h"
#include "ui/ui_helpers.h"

namespace BoardTest {

class DesktopDialogFixture : public BoardFixture {
public:
    void SetUp() override {
        Platform::DesktopOptions options;
        options.videoSeconds = 0.5f;
        desktop = std::make_unique<Platform::DesktopNative>(options);
        GameClient::NativeModule::Install(desktop.get());
        GameClient::NativeModule::ResetDeviceIdCache();
        BoardFixture::SetUp();
    }
    void TearDown() override {
        BoardFixture::TearDown();
        GameClient::NativeModule::Install(nullptr);
        GameClient::NativeModule::ResetDeviceIdCache();
    }
    [[nodiscard]] bool WithServices() const override { return true; }

    template <class T>
    T* Open() const {
        return UI::ModMenu::Ins()->gameObject()->GetComponentInChildren<T>();
    }
    // Clicks a named object under a dialog, after its pop-in has landed; it must be shown.
    void Press(Engine::Component* dialog, const std::string& path) {
        ASSERT_NE(dialog, nullptr) << path;
        Engine::GameObject* go = dialog->gameObject()->Find(path);
        ASSERT_NE(go, nullptr) << path;
        ASSERT_TRUE(go->activeInHierarchy()) << path << " is hidden";
        Click(go);
        app.Step();
    }
    void SetCoins(int n) {
        // Through n + 1, so that 0 makes a bag entry too (none reads as the starting coins).
        auto* gold = Client::Ins()->Item->FindItemByType(GameClient::ItemType::Gold);
        gold->SetAmount(n + 1);
        gold->ChangeAmount(-1);
    }
    int Coins() const { return Amount(GameClient::ItemType::Gold); }
    [[nodiscard]] std::string TipText() const {
        auto* tip = CoreUI::CommonTip::Ins();
        return tip && tip->text ? tip->text->text() : std::string();
    }
    // The event names of the analytics file, in order.
    [[nodiscard]] std::vector<std::string> Events() const {
        std::vector<std::string> out;
        std::ifstream in(dir + "/" + Platform::DesktopNative::kAnalyticsFile);
        std::string line;
        while (std::getline(in, line))
            out.push_back(CorePlugin::Data::Json::JToken::Parse(line)["event"]->OptString(""));
        return out;
    }
    // The placeholder video's close button while a video plays, else null.
    Engine::GameObject* VideoClose() {
        return app.Scenes().Persistent().Find("DesktopNative/VideoAd/Advert/Close");
    }

    std::unique_ptr<Platform::DesktopNative> desktop;
};

}  // namespace BoardTest
