// The account screens and the small dialogs over the desktop native side, driven through the
// pointer and text injection: what the register view refuses without a request, the TV build's
// agreement, the rating, the QR code, the house advert's way back and its reward, redeem
// replies, and the first launch's frame rate on virtual time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "core/settings_store.h"
#include "engine/http.h"
#include "engine/http_manager.h"
#include "engine/input.h"
#include "engine/input_field.h"
#include "level_ui/account_screens.h"
#include "level_ui/board_fixture.h"
#include "level_ui/small_dialogs.h"
#include "meta/game_module.h"
#include "platform/desktop_native.h"
#include "services/ads_module.h"
#include "services/brpass_login.h"
#include "services/count_fps.h"
#include "services/native_module.h"
#include "services/orbit_center.h"
#include "services/stat_event.h"
#include "ui/ui_helpers.h"

namespace BoardTest {
namespace {

using CorePlugin::Data::Json::JObject;

using GameClient::BRPassLogin;
using GameClient::BRPassUIType;
using UI::BRPassUI;

class AccountScreensTest : public BoardFixture {
public:
    void SetUp() override {
        Platform::DesktopOptions options;
        options.browser = "true";
        desktop = std::make_unique<Platform::DesktopNative>(options);
        GameClient::NativeModule::Install(desktop.get());
        GameClient::NativeModule::ResetDeviceIdCache();
        BRPassLogin::Reset();
        BoardFixture::SetUp();
        UI::RegisterAccountScreens();
        UI::RegisterSmallDialogs();
        // An account service nobody answers: a request that went out would end in the network
        // error's tip a few frames later.
        Client::Ins()->Config->UpdateNativeConfig(
            JObject::New({{"BRPassURL", "http://127.0.0.1:9"},
                          {"BRPassWebURL", "http://127.0.0.1:9"},
                          {"BrioAppID", "tiletrio"}}));
    }
    void TearDown() override {
        BoardFixture::TearDown();
        GameClient::NativeModule::Install(nullptr);
        GameClient::NativeModule::ResetDeviceIdCache();
        BRPassLogin::Reset();
    }
    [[nodiscard]] bool WithServices() const override { return true; }

    template <class T>
    T* Open() const {
        return UI::ModMenu::Ins()->gameObject()->GetComponentInChildren<T>();
    }
    void Press(Engine::Component* screen, const std::string& path) {
        ASSERT_NE(screen, nullptr) << path;
        app.Advance(0.5f);
        Engine::GameObject* go = screen->gameObject()->Find(path);
        ASSERT_NE(go, nullptr) << path;
        ASSERT_TRUE(go->activeInHierarchy()) << path << " is hidden";
        Click(go);
        app.Step(2);
    }
    void Type(Engine::InputField* field, const std::string& text) {
        Click(field->gameObject());
        app.Step();
        field->SetTextWithoutNotify("");
        Engine::Input::InjectText(text);
        app.Step();
    }
    [[nodiscard]] std::string TipText() const {
        auto* tip = CoreUI::CommonTip::Ins();
        return tip && tip->text ? tip->text->text() : std::string();
    }
    [[nodiscard]] std::vector<CorePlugin::Data::Json::JObjectPtr> Events(
        const std::string& id) const {
        std::vector<CorePlugin::Data::Json::JObjectPtr> out;
        std::ifstream in(dir + "/" + Platform::DesktopNative::kAnalyticsFile);
        for (std::string line; std::getline(in, line);) {
            auto e = JObject::Parse(line);
            if (e["event"]->OptString() == id) out.push_back(e);
        }
        return out;
    }
    // Requests waiting in the queue and transfers of the HTTP client.
    size_t Requests() const {
        auto* q = CorePlugin::Http::HttpManager::Ins();
        auto* http = app.GetSystem<Engine::Http>();
        return (q ? q->Count() : 0) + (http ? http->Pending() : 0);
    }

    std::unique_ptr<Platform::DesktopNative> desktop;
};

TEST_F(AccountScreensTest, TheRegisterViewRefusesWithoutARequest) {
    struct Case {
        const char *name, *password, *check, *tip;
    };
    const Case cases[] = {
        {"", "secret1", "secret1", "Please enter your user name."},
        {"player_1", "", "secret1", "Please enter your password."},
        {"player_1", "secret1", "", "Please enter the password again."},
        {"abcde", "secret1", "secret1", "User names have 6-16 letters, digits or underscores."},
        {"player_1", "pass word", "pass word", "Passwords have 6-16 letters, digits or symbols."},
        {"player_1", "Secret1", "secret1", "The passwords do not match."},  // case only
    };
    BRPassUI::Show("tiletrio", nullptr, BRPassUIType::Register);
    BRPassUI* ui = Open<BRPassUI>();
    ASSERT_TRUE(ui);
    for (const Case& c : cases) {
        Type(ui->inpRegisterUserName.Get(), c.name);
        Type(ui->inpRegisterPassword.Get(), c.password);
        Type(ui->inpRegisterCheck.Get(), c.check);
        Press(ui, "Content/goRegister/BtnRegister");
        EXPECT_EQ(Requests(), 0u);
        app.Step(10);
        EXPECT_EQ(TipText(), c.tip) << c.name << " / " << c.password;
        EXPECT_EQ(ui->shownType(), BRPassUIType::Register);
    }
}

TEST_F(AccountScreensTest, TheLoginViewWantsANameAndAPassword) {
    BRPassUI::Show("tiletrio", nullptr, BRPassUIType::Login);
    BRPassUI* ui = Open<BRPassUI>();
    Type(ui->inpLoginUserName.Get(), "player_1");
    Type(ui->inpLoginPassword.Get(), "");
    Press(ui, "Content/goLogin/BtnLogin");
    EXPECT_EQ(Requests(), 0u);
    app.Step(10);
    EXPECT_EQ(TipText(), "Please enter your password.");
    EXPECT_EQ(ui->shownType(), BRPassUIType::Login);
}

// TV builds ask for the agreement before the login view: refusing ends the game, agreeing is
// kept and leads on.
TEST_F(AccountScreensTest, TheAgreementComesFirstOnTV) {
    Client::Ins()->Config->TVMode = true;
    BRPassUI::Show("tiletrio", nullptr, BRPassUIType::Login);
    BRPassUI* ui = Open<BRPassUI>();
    EXPECT_EQ(ui->shownType(), BRPassUIType::UserAgreement);
    EXPECT_TRUE(ui->txtTip->gameObject()->activeSelf());
    Press(ui, "Content/goUserAgreement/BtnDisagree");
    EXPECT_TRUE(app.QuitRequested());

    Press(ui, "Content/goUserAgreement/BtnAgree");
    EXPECT_EQ(ui->shownType(), BRPassUIType::Login);
    std::string stored = CorePlugin::Security::PlayerPrefsAES::GetString("BRPass_UserAgree", "");
    EXPECT_EQ(stored.substr(0, stored.find('\0')), "True");
    // Agreed once: the login view at once from now on.
    ui->Close();
    app.Step(3);
    BRPassUI::Show("tiletrio", nullptr, BRPassUIType::Login);
    EXPECT_EQ(Open<BRPassUI>()->shownType(), BRPassUIType::Login);
}

TEST_F(AccountScreensTest, WithoutTheServiceTheScreensSaySo) {
    Client::Ins()->Config->UpdateNativeConfig(
        JObject::New({{"BRPassURL", ""}, {"BRPassWebURL", ""}}));
    BRPassUI::ShowAbout();
    BRPassUI* ui = Open<BRPassUI>();
    EXPECT_TRUE(ui->txtService->gameObject()->activeInHierarchy());
    Press(ui, "Content/goAbout/Rows/PagesRow/BtnPrivacy");
    EXPECT_EQ(TipText(), "The account service can't be reached.");
    Press(ui, "Content/goAbout/Rows/AccountRow/BtnAccount");
    Type(ui->inpLoginUserName.Get(), "player_1");
    Type(ui->inpLoginPassword.Get(), "secret1");
    Press(ui, "Content/goLogin/BtnLogin");
    app.Step(5);
    EXPECT_EQ(TipText(), "Network error. Please check your connection.");
    EXPECT_EQ(ui->shownType(), BRPassUIType::Login);
}

// A window wider than the frame's widest shape (a desktop's 16:9): the account screen dims the
// whole window and takes the taps there, as every dialog's backdrop does, not just the frame.
class AccountScreensWideTest : public OnSurface<AccountScreensTest, 480, 270> {};

TEST_F(AccountScreensWideTest, TheAccountScreenDimsTheWholeWindow) {
    BRPassUI::ShowAbout();
    BRPassUI* ui = Open<BRPassUI>();
    ASSERT_TRUE(ui);
    app.Advance(0.5f);
    auto* renderer = Engine::Renderer::Ins();
    const Engine::Vec2 out = renderer->OutputSize();
    const Engine::Vec2 lo = renderer->OutputToReference({0, out.y});
    const Engine::Vec2 hi = renderer->OutputToReference({out.x, 0});
    ASSERT_LT(lo.x, 0) << "the window reaches past the frame";
    const Engine::Rect dim = WorldRect(ui->gameObject()->Find("Backdrop"));
    EXPECT_LE(dim.x, lo.x + 1);
    EXPECT_GE(dim.x + dim.width, hi.x - 1);
    EXPECT_LE(dim.y, lo.y + 1);
    EXPECT_GE(dim.y + dim.height, hi.y - 1);
}

// The back key steps back through the views before it closes the screen: the register view to
// the login, the login to the about view it was opened from.
TEST_F(AccountScreensTest, TheBackKeyStepsBackAView) {
    BRPassUI::ShowAbout();
    BRPassUI* ui = Open<BRPassUI>();
    ASSERT_TRUE(ui);
    Press(ui, "Content/goAbout/Rows/AccountRow/BtnAccount");
    Press(ui, "Content/goLogin/Links/BtnToRegister");
    ASSERT_EQ(ui->shownType(), BRPassUIType::Register);
    const std::pair<BRPassUIType, bool> steps[] = {
        {BRPassUIType::Login, true}, {BRPassUIType::About, true}, {BRPassUIType::About, false}};
    for (const auto& [view, open] : steps) {
        Engine::Input::InjectBackKey();
        app.Step(3);
        ASSERT_EQ(Open<BRPassUI>() != nullptr, open);
        if (open) {
            EXPECT_EQ(ui->shownType(), view);
        }
    }
    // Opened on the login view (the login module's own showing), back closes it.
    bool answered = false;
    BRPassUI::Show(
        "tiletrio", [&](const auto& data) { answered = !data; }, BRPassUIType::Login);
    app.Advance(0.5f);
    Engine::Input::InjectBackKey();
    app.Step(3);
    EXPECT_FALSE(Open<BRPassUI>());
    EXPECT_TRUE(answered);
}

TEST_F(AccountScreensTest, StarsBelowFourStayInTheGame) {
    Client::Ins()->Config->Rate_Star_UI = 1;
    for (int stars : {3, 4}) {
        UI::PraiseDialog::Show();
        auto* dialog = Open<UI::PraiseDialog>();
        ASSERT_TRUE(dialog);
        EXPECT_FALSE(dialog->OKBtn->interactable());
        Press(dialog, "Content/panel1/star[" + std::to_string(stars - 1) + "]");
        EXPECT_EQ(dialog->star_get, stars);
        Press(dialog, "Content/panel1/OKBtn");
        app.Step(3);
        EXPECT_FALSE(Open<UI::PraiseDialog>());
        const bool review = app.Scenes().Persistent().Find("DesktopNative/Review") != nullptr;
        EXPECT_EQ(review, stars >= 4) << stars;
        EXPECT_EQ(Client::Ins()->Game->IsAlreadyPraise, stars >= 4) << stars;
    }
    EXPECT_EQ(Events(GameClient::StatEvent::RateGameBad.id()).size(), 1u);
    EXPECT_EQ(Events(GameClient::StatEvent::RateGameGood.id()).size(), 1u);

    // A layout number the dialog does not know shows neither layout.
    Client::Ins()->Config->Rate_Star_UI = 2;
    UI::PraiseDialog::Show();
    auto* dialog = Open<UI::PraiseDialog>();
    EXPECT_FALSE(dialog->panel1->activeSelf());
    EXPECT_FALSE(dialog->panel2->activeSelf());
    dialog->OnStarBtnClick(6);
    EXPECT_EQ(CountLog("评分参数错误"), 1);
    EXPECT_EQ(dialog->star_get, 0);
}

TEST_F(AccountScreensTest, TheQRCodeOfAShortTextIs580PixelsSquare) {
    UI::QRCodeDialog::Show("TILE TRIO 2024");  // version 1: 21 modules
    auto* dialog = Open<UI::QRCodeDialog>();
    ASSERT_TRUE(dialog && dialog->imgQRCode->texture());
    EXPECT_EQ(dialog->imgQRCode->texture()->width(), 580);
    EXPECT_EQ(dialog->imgQRCode->texture()->height(), 580);
    dialog->Close();
    app.Step(3);
    // A TV build's web links become this dialog.
    Client::Ins()->Config->TVMode = true;
    Client::Ins()->Native->OpenNativeView("https://tiletrio.example.org/privacy");
    EXPECT_TRUE(Open<UI::QRCodeDialog>());
}

TEST_F(AccountScreensTest, TheHouseAdvertShowsItsWayBackAfterThreeSeconds) {
    Client* c = Client::Ins();
    c->Config->TVMode = true;
    c->Ads->BrioAds = std::make_shared<GameClient::BrioAds>();
    c->Ads->BrioAds->AdInfo = std::make_shared<GameClient::BrioAdInfo>(JObject::New(
        {{"id", 4}, {"type", 2}, {"url", "https://tiletrio.example.org/x"}, {"rewarded", true}}));
    std::vector<bool> rewards;
    UI::BrioAdDialog* dialog = nullptr;
    GameClient::BrioAdDialog::Show([&](bool r) { rewards.push_back(r); });
    dialog = Open<UI::BrioAdDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->goView->activeSelf());
    EXPECT_FALSE(dialog->goInstall->activeSelf());
    EXPECT_TRUE(dialog->QRCode->texture());
    app.Advance(2.8f);
    EXPECT_FALSE(dialog->btnBack->activeSelf());
    Engine::Input::InjectBackKey();  // no way back yet
    app.Step(2);
    EXPECT_TRUE(Open<UI::BrioAdDialog>());
    app.Advance(0.3f);
    EXPECT_TRUE(dialog->btnBack->activeSelf());
    // Claimed before: the tip, and no request.
    Press(dialog, "Content/BtnReward");
    EXPECT_EQ(TipText(), "奖励已经领取过啦");
    EXPECT_EQ(Requests(), 0u);
    Press(dialog, "Content/btnBack");
    app.Step(2);
    EXPECT_FALSE(Open<UI::BrioAdDialog>());
    EXPECT_EQ(rewards, (std::vector<bool>{false}));  // heard once: no reward came
}

TEST_F(AccountScreensTest, RedeemRepliesGiveOnlyBelievableCoins) {
    using CorePlugin::Data::Json::JToken;
    struct Case {
        const char* reply;
        int coins;
    };
    const Case cases[] = {
        {R"([["coin",100],["coin",200]])", 300},
        {R"([["diamond",5]])", 0},
        {R"([["coin",-50],["coin",0],["coin",2.5],["coin","100"]])", 0},
        {R"([["coin",1e12],["coin",100001]])", 0},
        {R"([["coin",60000],["coin",60000]])", UI::RedeemCodeDialog::kMaxCoins},
        {R"([["coin"],"coin",[],{"coin":5}])", 0},
        {R"({"coin":100})", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UI::RedeemCodeDialog::CoinsOf(JToken::Parse(c.reply)), c.coins) << c.reply;
}

// OK stays pressed while the service has not answered, and the dialog takes no press meanwhile.
TEST_F(AccountScreensTest, RedeemWaitsForItsAnswer) {
    // A peer that takes the connection and never answers.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    CorePlugin::OrbitCenter::OrbitCenter::ServerURL =
        "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));

    UI::RedeemCodeDialog::Show();
    auto* dialog = Open<UI::RedeemCodeDialog>();
    Type(dialog->inputField.Get(), "WELCOME");
    Press(dialog, "Content/btnOK");
    EXPECT_FALSE(dialog->btnOK->interactable());
    EXPECT_TRUE(dialog->Busy());
    EXPECT_GE(Requests(), 1u);
    // Pressed again (and the back key): ignored while the answer is awaited.
    Press(dialog, "Content/btnOK");
    Engine::Input::InjectBackKey();
    app.Step(3);
    EXPECT_TRUE(dialog->Busy());
    EXPECT_TRUE(Open<UI::RedeemCodeDialog>());
    CorePlugin::OrbitCenter::OrbitCenter::ServerURL.clear();
    ::close(listener);
}

// Measured on the first launch only, reported once 61 counted seconds after start.
TEST_F(AccountScreensTest, FirstLaunchFrameRateIsReportedOnce) {
    auto Reports = [this] {
        std::vector<CorePlugin::Data::Json::JObjectPtr> out;
        for (auto& e : Events("UserProperty"))
            if (e["params"]["FirstOpen_FPS"]->IsString()) out.push_back(e);
        return out;
    };
    auto* fps =
        app.Scenes().Active().CreateObject("CountFPS")->AddComponent<GameClient::CountFPS>();
    app.Step();
    EXPECT_TRUE(fps->isNeedFPS);
    app.Advance(59.5f);
    EXPECT_TRUE(Reports().empty());
    app.Advance(3);
    auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    // Virtual frames come 60 to the second (the average is cut to a whole number).
    const std::string rate = reports[0]["params"]["FirstOpen_FPS"]->OptString();
    EXPECT_TRUE(rate == "59" || rate == "60") << rate;
    EXPECT_EQ(fps->fpslist.size(), 31u);
    app.Advance(70);
    EXPECT_EQ(Reports().size(), 1u);

    // The next launch measures nothing.
    auto* again =
        app.Scenes().Active().CreateObject("CountFPS2")->AddComponent<GameClient::CountFPS>();
    app.Step();
    EXPECT_FALSE(again->isNeedFPS);
    app.Advance(65);
    EXPECT_EQ(Reports().size(), 1u);
}

}  // namespace
}  // namespace BoardTest
