#include <gtest/gtest.h>

#include "app/launcher.h"
#include "core/client.h"
#include "core/core_fixture.h"
#include "core/settings_store.h"
#include "engine/app.h"
#include "ui/framework_screens.h"
#include "ui/localized_dict.h"

namespace {

using CorePlugin::Localization::LanguageEnum;
using CorePlugin::Security::PlayerPrefsAES;

class LauncherTest : public CoreTest::CoreFixture {
protected:
    void TearDown() override {
        // The client is absent if a test ended before the launcher made one, hence the check; the
        // static hooks are cleared either way.
        if (auto* c = GameClient::Client::Ins()) c->Destroy();
        app.Step(1);
        GameClient::Client::SetModuleList(nullptr);
        UI::LocalizationBoard::StoreChoice = nullptr;
        CoreFixture::TearDown();
    }

    Engine::App app;
};

// The language board belongs to the UI framework; the launcher keeps its choice for the next start.
TEST_F(LauncherTest, TheLanguageChosenOnTheBoardIsTheNextStartsLanguage) {
    Engine::GameObject* root = app.Scenes().Active().CreateObject("ModMenu");
    root->AddComponent<UI::Launcher>([] {}, LanguageEnum::en);
    app.Step(3);
    ASSERT_TRUE(GameClient::Client::IsInited());
    EXPECT_NE(GameClient::Client::Ins()->Level, nullptr);  // the game's own module list

    UI::LocalizationBoard::Choose(LanguageEnum::zht);
    // Nothing is restarted here: the stored "lang" goes straight to ChooseLanguage. The en beside
    // it differs from zht, so the result has to come from storage.
    EXPECT_EQ(UI::Launcher::ChooseLanguage(PlayerPrefsAES::GetString("lang", ""), LanguageEnum::en),
              LanguageEnum::zht);
}

}  // namespace

namespace {

// The loading screen shows while the client starts, once the texts it names are loaded, and
// goes before the first screen opens.
struct CountShown : Engine::Component {
    int* shown = nullptr;
    void OnEnable() override { ++*shown; }
};

TEST_F(LauncherTest, TheLoadingScreenShowsWhileTheClientStarts) {
    Engine::GameObject* root = app.Scenes().Active().CreateObject("ModMenu");
    Engine::GameObject* loading = root->AddChild("Brio_Loading");
    loading->SetActive(false);
    int shown = 0;
    loading->AddComponent<CountShown>()->shown = &shown;
    bool textsThere = false, shownAtOpen = true;
    auto* launcher = root->AddComponent<UI::Launcher>([&] { shownAtOpen = loading->activeSelf(); },
                                                      LanguageEnum::en);
    launcher->makeLoading = [&] {
        textsThere = !LocalizedDict::Ins().Dict().empty();
        return loading;
    };
    app.Step(4);
    ASSERT_TRUE(GameClient::Client::IsInited());
    EXPECT_TRUE(textsThere);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(shownAtOpen);
    EXPECT_FALSE(loading->activeSelf());
}

}  // namespace
