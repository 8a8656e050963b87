// The game against the real service, driven through its screens: register, bind an identity and
// log in with no secret left in any file the game wrote; the stored account logging in at the
// next start; two data folders on one account keeping both progresses; redeem codes through the
// dialog; and the desktop native side's own login.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "account_device.h"
#include "engine/http.h"
#include "engine/log.h"
#include "level/level_module.h"
#include "meta/daily_sign_module.h"
#include "meta/player_module.h"
#include "saves.h"
#include "service_fixture.h"
#include "services/login_module.h"
#include "services/orbit_center.h"
#include "services/service_ui.h"

namespace ServiceTest {

using GameClient::BRPassLogin;
using GameClient::BRPassUIType;

namespace {
const std::string kAccount = "UI/BRPass";
const std::string kRestore = "UI/Menu/RestoreProgressDialog";
const std::string kRedeem = "UI/Menu/RedeemCodeDialog";
const std::string kMenu = "UI/Menu/MainBoard";
constexpr int View(BRPassUIType t) {
    return static_cast<int>(t);
}
}  // namespace

class AccountEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        service.Init();
        service.options.clock = nullptr;  // tokens and saves on the real clock
        service.Start();
        base = "http://127.0.0.1:" + std::to_string(service.port);
        root = (std::filesystem::temp_directory_path() /
                ("tt_account_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 "_" + std::to_string(::getpid())))
                   .string();
        std::filesystem::remove_all(root);
        Engine::Log::SetSink(
            [](Engine::LogLevel, std::string_view text, void* user) {
                static_cast<std::vector<std::string>*>(user)->emplace_back(text);
            },
            &logLines);
    }
    void TearDown() override {
        device.reset();
        Engine::Log::SetSink(nullptr, nullptr);
        Engine::Log::SetLevel(Engine::LogLevel::Info);
        service.Stop();
        std::filesystem::remove_all(root);
    }
    Device& Start(const std::string& name) {
        device.reset();
        device = std::make_unique<Device>(root + "/" + name, base);
        return *device;
    }
    // The account's copy as the service holds it.
    Service::SaveSlots Saved(const std::string& username) {
        auto account = service.storage->FindAccount("tiletrio", username);
        EXPECT_TRUE(account) << username;
        return account ? Service::Saves(*service.storage).Get(account->id) : Service::SaveSlots{};
    }
    // Progress as a win leaves it: `level` unlocked, three stars on each level before it.
    static void Reach(Device& d, int level) {
        GameClient::LevelModule* lv = d.client->Level;
        for (int i = 1; i < level; ++i) lv->GetLevelInfo(i)->StarsCount = 3;
        lv->UnlockMaxLevel = level;
        lv->GetLevelInfo(level)->StarsCount = 0;
        d.client->SaveData();
    }
    static std::string SaveText(const std::string& folder, const char* file = "SaveData") {
        std::ifstream in(folder + "/" + file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    bool Register(Device& d, const std::string& name, const std::string& pwd) {
        bool done = false, ok = false;
        BRPassLogin::SetAppID("tiletrio");
        BRPassLogin::Register(name, pwd, [&](const JObjectPtr& r) {
            done = true;
            ok = r != nullptr;
        });
        return d.PumpUntil([&] { return done; }) && ok;
    }

    ServiceHarness service;
    std::string base, root;
    std::unique_ptr<Device> device;
    std::vector<std::string> logLines;
};

// A full register, bind and login run, and a visitor login: the password, the tokens and the
// identity number appear in no file the game wrote, no log line and no tip; the password field
// shows only its mask.
TEST_F(AccountEndToEndTest, NoSecretLeavesTheEncryptedSettings) {
    const std::string password = "Pw+Secret9", cardId = "11010519491231002X";
    std::filesystem::create_directories(root + "/a");
    // The configuration's Log switch on: the account client's debug lines are written too.
    std::ofstream(root + "/a/native_config.json") << R"({"Log": true})";
    Engine::Log::SetLevel(Engine::LogLevel::Debug);
    Device& d = Start("a");
    Engine::Log::OpenFile(root + "/a");
    std::vector<std::string> secrets = {
        password, Engine::Http::UrlEncode({{"p", password}}).substr(2), cardId};

    std::vector<JObjectPtr> results;
    auto onLogin = [&](const JObjectPtr& r) { results.push_back(r); };
    d.ShowAccount(BRPassUIType::Login, onLogin);
    d.Press(kAccount, "Content/goLogin/Links/BtnToRegister");
    ASSERT_EQ(d.AccountView(), View(BRPassUIType::Register));
    d.Type(kAccount, "Content/goRegister/inpRegisterUserName", "safe_player");
    d.Type(kAccount, "Content/goRegister/inpRegisterPassword", password);
    d.Type(kAccount, "Content/goRegister/inpRegisterCheck", password);
    EXPECT_EQ(d.FieldShows(kAccount, "Content/goRegister/inpRegisterPassword"),
              std::string(password.size(), '*'));
    d.Press(kAccount, "Content/goRegister/BtnRegister");
    ASSERT_TRUE(d.PumpUntil([&] { return d.AccountView() == View(BRPassUIType::BindCard); }));
    secrets.push_back(BRPassLogin::Token);

    d.Type(kAccount, "Content/goBindCard/inpCardName", "张三");
    d.Type(kAccount, "Content/goBindCard/inpCardID", cardId);
    d.Press(kAccount, "Content/goBindCard/BtnBind");
    ASSERT_TRUE(d.PumpUntil([&] { return !d.IsOpen(kAccount); }));
    EXPECT_TRUE(BRPassLogin::isBindCard);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0]);
    EXPECT_EQ(results[0]["type"]->OptString(), "brio");

    // Logging in again with the stored account: the login view is filled in, bound, it closes.
    d.ShowAccount(BRPassUIType::Login, onLogin);
    EXPECT_EQ(d.FieldText(kAccount, "Content/goLogin/inpLoginUserName"), "safe_player");
    EXPECT_EQ(d.FieldShows(kAccount, "Content/goLogin/inpLoginPassword"),
              std::string(password.size(), '*'));
    d.Press(kAccount, "Content/goLogin/BtnLogin");
    ASSERT_TRUE(d.PumpUntil([&] { return !d.IsOpen(kAccount); }));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[1]);
    secrets.push_back(BRPassLogin::Token);

    // A visitor: the binding view follows; leaving it through the stack answers none.
    d.ShowAccount(BRPassUIType::Login, onLogin);
    d.Press(kAccount, "Content/goLogin/BtnQuickLogin");
    ASSERT_TRUE(d.PumpUntil([&] { return d.AccountView() == View(BRPassUIType::BindCard); }));
    secrets.push_back(BRPassLogin::Token);
    secrets.push_back(BRPassLogin::Password());
    d.BackKey();
    EXPECT_FALSE(d.IsOpen(kAccount));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_FALSE(results[2]);

    // The user centre, with the token in its address, goes to the browser only.
    BRPassLogin::OpenUserCenter();
    d.client->SaveData();
    CorePlugin::OrbitCenter::OrbitCenter::SendLogs();
    d.PumpUntil([] { return !CorePlugin::OrbitCenter::OrbitCenter::isSendingLog; });
    std::vector<std::string> tips = d.tips;
    device.reset();
    Engine::Log::CloseFile();

    bool sawLog = false, sawSettings = false;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root + "/a")) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        const std::string path = e.path().string();
        sawLog |= path.ends_with("log.txt") && bytes.find("[BRPass]") != std::string::npos;
        sawSettings |= path.ends_with("prefs.json");
        for (const auto& s : secrets)
            EXPECT_EQ(bytes.find(s), std::string::npos) << path << ": " << s;
    }
    EXPECT_TRUE(sawLog);  // the debug lines were written, without the secrets
    EXPECT_TRUE(sawSettings);
    for (const auto& line : logLines)
        for (const auto& s : secrets) EXPECT_EQ(line.find(s), std::string::npos) << line;
    for (const auto& t : tips)
        for (const auto& s : secrets) EXPECT_EQ(t.find(s), std::string::npos) << t;
}

// A device that never logged in reaches the account from the main menu's about button: the
// about view carries the configured app, so a taken name is refused in the player's language and
// a new one is registered.
TEST_F(AccountEndToEndTest, AFreshDeviceRegistersFromTheMainMenu) {
    {
        Device& other = Start("other");
        ASSERT_TRUE(Register(other, "taken_name", "secret1"));
    }
    Device& d = Start("a");
    ASSERT_FALSE(d.client->Config->UseBrio);
    d.client->Sign->Sign(false);  // today's calendar taken: it would open over the menu
    d.ShowMenu();
    d.Press(kMenu, "TopBar/BtnOthers");
    d.Press(kMenu, "TopBar/SettingWindow/settingDrawer/BtnFeedback");
    ASSERT_EQ(d.AccountView(), View(BRPassUIType::About));
    d.Press(kAccount, "Content/goAbout/Rows/AccountRow/BtnAccount");
    d.Press(kAccount, "Content/goLogin/Links/BtnToRegister");
    auto registerAs = [&](const std::string& name) {
        d.Type(kAccount, "Content/goRegister/inpRegisterUserName", name);
        d.Type(kAccount, "Content/goRegister/inpRegisterPassword", "secret1");
        d.Type(kAccount, "Content/goRegister/inpRegisterCheck", "secret1");
        d.tips.clear();
        d.Press(kAccount, "Content/goRegister/BtnRegister");
    };
    registerAs("taken_name");
    ASSERT_TRUE(d.PumpUntil([&] { return !d.tips.empty(); }));
    EXPECT_EQ(d.tips.back(), "That user name is already taken.");
    EXPECT_EQ(d.AccountView(), View(BRPassUIType::Register));

    registerAs("fresh_name");
    ASSERT_TRUE(d.PumpUntil([&] { return d.AccountView() == View(BRPassUIType::BindCard); }))
        << (d.tips.empty() ? std::string("no tip") : d.tips.back());
    EXPECT_TRUE(service.storage->FindAccount("tiletrio", "fresh_name"));
    EXPECT_EQ(BRPassLogin::Username(), "fresh_name");
}

// The stored account logs in by itself at the next start; an account without an identity is
// shown the binding view once the first screen is up.
TEST_F(AccountEndToEndTest, TheStoredAccountLogsInAtTheNextStart) {
    {
        Device& d = Start("a");
        ASSERT_TRUE(Register(d, "next_start", "secret1"));
        // Not logged in at start-up: the record is still the native start-up's.
        EXPECT_FALSE(d.client->Login->LoginData["openid"]->IsString());
    }
    Device& d = Start("a");
    ASSERT_TRUE(d.client->Config->UseBrio);
    ASSERT_TRUE(d.client->Login->LoginData);
    EXPECT_EQ(d.client->Login->LoginData["openid"]->OptString(), BRPassLogin::OpenID);
    ASSERT_TRUE(d.PumpUntil([&] { return d.IsOpen(kAccount); }));
    EXPECT_EQ(d.AccountView(), View(BRPassUIType::BindCard));
}

// Two data folders on one account: the second is offered the first's progress and takes it,
// each moves on, and the one behind is told and keeps its own, the other's kept as a backup on
// both sides.
TEST_F(AccountEndToEndTest, TwoDevicesOnOneAccountLoseNeitherProgress) {
    std::string firstText;
    {
        Device& a = Start("a");
        ASSERT_TRUE(Register(a, "two_devices", "secret1"));
        Reach(a, 12);
        a.client->Login->AfterWin();
        ASSERT_TRUE(a.PumpUntil([&] { return Saved("two_devices").current.version == 1; }));
        firstText = SaveText(root + "/a");
        EXPECT_EQ(Saved("two_devices").current.data, firstText);
        EXPECT_EQ(Saved("two_devices").current.level, 12);

        // At most one upload a minute: the next win waits for the minute to pass.
        Reach(a, 13);
        a.client->Login->AfterWin();
        a.app->Advance(30);
        a.PumpUntil([] { return false; }, 0.2);
        EXPECT_EQ(Saved("two_devices").current.version, 1);
        a.app->Advance(31);
        ASSERT_TRUE(a.PumpUntil([&] { return Saved("two_devices").current.version == 2; }));
        firstText = SaveText(root + "/a");
    }

    // A new device that has played a little logs in: it is offered the account's progress.
    std::string secondOwn;
    {
        Device& b = Start("b");
        Reach(b, 3);
        secondOwn = SaveText(root + "/b");
        int restarts = 0;
        b.progress().restartGame = [&] { ++restarts; };
        bool done = false;
        BRPassLogin::SetAppID("tiletrio");
        BRPassLogin::Login("two_devices", "secret1", [&](const JObjectPtr&) { done = true; });
        ASSERT_TRUE(b.PumpUntil([&] { return b.IsOpen(kRestore); }));
        EXPECT_EQ(b.Offer().other.level, 13);
        EXPECT_EQ(b.Offer().current.level, 3);
        EXPECT_TRUE(b.Offer().recommendOther);
        EXPECT_TRUE(b.Active(kRestore, "Content/Other/goOtherBest"));
        EXPECT_FALSE(b.Active(kRestore, "Content/Current/goCurrentBest"));
        b.Press(kRestore, "Content/BtnUseOther");
        EXPECT_EQ(restarts, 1);
        EXPECT_EQ(SaveText(root + "/b"), firstText);
        EXPECT_EQ(SaveText(root + "/b", "SaveData.kept"), secondOwn);
    }
    {
        // The restarted game on the account's progress moves on.
        Device& b = Start("b");
        EXPECT_EQ(static_cast<int>(b.client->Level->UnlockMaxLevel), 13);
        ASSERT_TRUE(b.PumpUntil([&] {
            return b.progress().state() == GameClient::AccountSave::State::Idle &&
                   b.progress().syncedVersion() >= 2;
        }));
        EXPECT_FALSE(b.IsOpen(kRestore));
        Reach(b, 15);
        b.client->Login->AfterWin();
        ASSERT_TRUE(b.PumpUntil([&] { return Saved("two_devices").current.level == 15; }));
    }
    const int64_t secondVersion = Saved("two_devices").current.version;
    const std::string secondText = Saved("two_devices").current.data;

    // The first device, behind on the account, has gone further meanwhile: it is told, and
    // keeping its own progress keeps the other's as the backup.
    {
        Device& a = Start("a");
        ASSERT_TRUE(a.PumpUntil([&] { return a.IsOpen(kRestore); }));
        EXPECT_EQ(a.Offer().other.level, 15);
        EXPECT_EQ(a.Offer().current.level, 13);
        EXPECT_TRUE(a.Offer().recommendOther);
        // Closed without a choice: nothing changes and nothing is uploaded.
        a.Press(kRestore, "Content/BtnClose");
        Reach(a, 20);
        a.client->Login->AfterWin();
        a.app->Advance(70);
        a.PumpUntil([] { return false; }, 0.2);
        EXPECT_EQ(Saved("two_devices").current.version, secondVersion);
    }
    {
        Device& a = Start("a");
        const std::string own = SaveText(root + "/a");
        ASSERT_TRUE(a.PumpUntil([&] { return a.IsOpen(kRestore); }));
        EXPECT_EQ(a.Offer().current.level, 20);
        EXPECT_FALSE(a.Offer().recommendOther);
        EXPECT_TRUE(a.Active(kRestore, "Content/Current/goCurrentBest"));
        a.Press(kRestore, "Content/BtnKeepCurrent");
        ASSERT_TRUE(
            a.PumpUntil([&] { return Saved("two_devices").current.version == secondVersion + 1; }));
        Service::SaveSlots slots = Saved("two_devices");
        EXPECT_EQ(slots.current.data, own);
        EXPECT_EQ(slots.backup.version, secondVersion);
        EXPECT_EQ(slots.backup.data, secondText);
        EXPECT_EQ(SaveText(root + "/a", "SaveData.kept"), secondText);
        EXPECT_EQ(SaveText(root + "/a"), own);

        // The kept progress can come back from the about view; the two swap.
        int restarts = 0;
        a.progress().restartGame = [&] { ++restarts; };
        // The account has no identity bound: the start-up's binding view stands under it all.
        EXPECT_EQ(a.AccountView(), View(BRPassUIType::BindCard));
        a.BackKey();
        a.ShowAbout();
        a.Press(kAccount, "Content/goAbout/Rows/btnRestore");
        ASSERT_TRUE(a.IsOpen(kRestore));
        EXPECT_EQ(a.Offer().kind, GameClient::RestoreOffer::Kind::Kept);
        EXPECT_EQ(a.Offer().other.level, 15);
        a.Press(kRestore, "Content/BtnUseOther");
        EXPECT_EQ(restarts, 1);
        EXPECT_EQ(SaveText(root + "/a"), secondText);
        EXPECT_EQ(SaveText(root + "/a", "SaveData.kept"), own);
    }
}

// Redeem through the dialog: an empty code sends nothing, coins from every "coin" reward, and a
// code used twice pays once with the refusal in the player's words.
TEST_F(AccountEndToEndTest, RedeemCodesPayOnce) {
    service.storage->AddRedeemCode("tiletrio", "DOUBLE", R"([["coin",100],["coin",200]])", -1, 0);
    service.storage->AddRedeemCode("tiletrio", "ODD",
                                   R"([["diamond",5],["coin",-50],["coin",1e12]])", -1, 0);
    Device& d = Start("a");
    const int start = d.client->Player->Coin();
    auto redeem = [&](const std::string& code) {
        d.ShowRedeem();
        d.Type(kRedeem, "Content/inputField", code);
        d.Press(kRedeem, "Content/btnOK");
    };
    redeem("   ");
    EXPECT_EQ(d.TipText(), "Please enter a code.");
    EXPECT_TRUE(d.Interactable(kRedeem, "Content/btnOK"));  // nothing sent, nothing awaited
    d.Press(kRedeem, "Content/BtnClose");

    redeem("DOUBLE");
    ASSERT_TRUE(d.PumpUntil([&] { return !d.IsOpen(kRedeem); }));
    EXPECT_EQ(d.client->Player->Coin(), start + 300);
    EXPECT_NE(SaveText(root + "/a").find("\"Amount\":" + std::to_string(start + 300)),
              std::string::npos);

    redeem("DOUBLE");
    ASSERT_TRUE(d.PumpUntil([&] { return d.Interactable(kRedeem, "Content/btnOK"); }));
    EXPECT_TRUE(d.IsOpen(kRedeem));
    EXPECT_EQ(d.TipText(), "You have already used this code.");
    EXPECT_EQ(d.client->Player->Coin(), start + 300);
    d.Press(kRedeem, "Content/BtnClose");

    // Nothing believable in it: it closes and saves, and gives nothing.
    redeem("ODD");
    ASSERT_TRUE(d.PumpUntil([&] { return !d.IsOpen(kRedeem); }));
    EXPECT_EQ(d.client->Player->Coin(), start + 300);
}

// Logged in, a code is once per account: a second account on the same device may use it too,
// and the first account may not use it again.
TEST_F(AccountEndToEndTest, ALoggedInPlayerUsesACodeOncePerAccount) {
    service.storage->AddRedeemCode("tiletrio", "WELCOME", R"([["coin",200]])", -1, 0);
    Device& d = Start("a");
    // Logged in here by code, not through the account screen: the screen would put away the
    // waiting indicator that registering shows (it takes every tap), and the progress check
    // runs first.
    auto settled = [&] {
        GameClient::ServiceUI::ShowWait(false);
        return d.PumpUntil(
            [&] { return d.progress().state() == GameClient::AccountSave::State::Idle; });
    };
    auto redeem = [&] {
        d.ShowRedeem();
        d.Type(kRedeem, "Content/inputField", "WELCOME");
        d.Press(kRedeem, "Content/btnOK");
        return d.PumpUntil(
            [&] { return !d.IsOpen(kRedeem) || d.Interactable(kRedeem, "Content/btnOK"); });
    };
    ASSERT_TRUE(Register(d, "first_player", "secret1") && settled());
    const int start = d.client->Player->Coin();
    ASSERT_TRUE(redeem());
    EXPECT_EQ(d.client->Player->Coin(), start + 200);
    ASSERT_TRUE(Register(d, "second_player", "secret2") && settled());
    ASSERT_TRUE(redeem());
    EXPECT_EQ(d.client->Player->Coin(), start + 400) << "another player on this device";
    bool done = false;
    BRPassLogin::Login("first_player", "secret1", [&](const JObjectPtr&) { done = true; });
    ASSERT_TRUE(d.PumpUntil([&] { return done; }) && settled());
    ASSERT_TRUE(redeem());
    EXPECT_EQ(d.TipText(), "You have already used this code.");
    EXPECT_EQ(d.client->Player->Coin(), start + 400);
}

// The desktop's native login stands in for a phone's own: a visitor account the first time,
// then the account it keeps; logging out forgets it.
TEST_F(AccountEndToEndTest, TheDesktopNativeLoginTalksToTheAccountService) {
    Device& d = Start("a");
    std::vector<JObjectPtr> replies;
    auto login = [&](bool autoVisitor) {
        replies.clear();
        d.client->Login->Login(autoVisitor, [&](const JObjectPtr& r) { replies.push_back(r); });
        EXPECT_TRUE(d.PumpUntil([&] { return !replies.empty(); }));
        return replies.empty() ? nullptr : replies[0];
    };
    JObjectPtr first = login(true);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first["Status"]->OptBool(false)) << first->ToString();
    EXPECT_EQ(first["token"]->OptString().size(), 32u);
    const std::string name = first["username"]->OptString();
    JObjectPtr again = login(false);
    EXPECT_TRUE(again["Status"]->OptBool(false));
    EXPECT_EQ(again["username"]->OptString(), name);  // the kept account, not a new visitor
    d.client->Login->Logout();
    JObjectPtr after = login(false);
    EXPECT_FALSE(after["Status"]->OptBool(true));
}

}  // namespace ServiceTest
