// The login module's start-up and the account service's client against a scripted peer: when a
// login is sent at all, what the replies make of it, the 20-second queue time-out, the account
// patterns, and the addresses the client builds and opens.
#include <gtest/gtest.h>
#include <httplib.h>

#include "core/client_config.h"
#include "core/settings_store.h"
#include "engine/http_manager.h"
#include "services/brpass_login.h"
#include "services/login_module.h"
#include "services_fixture.h"
#include "test_server.h"

using namespace GameClient;

namespace ServicesTest {

using CorePlugin::Security::PlayerPrefsAES;

namespace {

// A login that succeeded, in the service's own field names. The identity flag is the one thing
// that varies: with false, the login module goes on to ask for identity binding.
TestServer::Reply LoginReply(bool idCard) {
    return {.body = JObject::New({{"code", 0},
                                  {"msg", ""},
                                  {"data", JObject::New({{"username", "player_one"},
                                                         {"password", "secret1"},
                                                         {"open_id", "oid-1"},
                                                         {"token", "tok-1"},
                                                         {"id_card", idCard}})}})
                        ->ToString()};
}

}  // namespace

// Runs the login module against the scripted server. The start of the next module and the showing
// of an account view both go into the one list `order`, so a test can check which came first and
// that neither came twice.
class LoginTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        // The account client keeps its name, password and token in static state, so an account
        // left by an earlier test would make this one log in by itself.
        BRPassLogin::Reset();
        StartNative();
        client->AddModule(client->Login);
        // Stands in for the account view. It records the view's type and drops the callback, so
        // the view never answers.
        LoginModule::showBRPass = [this](const std::string&, LoginCallback, BRPassUIType type) {
            order.push_back("show " + std::to_string(static_cast<int>(type)));
        };
    }
    void TearDown() override {
        // The hook is static and holds this fixture's pointer, so it has to go before the fixture
        // does.
        LoginModule::showBRPass = nullptr;
        BRPassLogin::Reset();
        ServicesFixture::TearDown();
    }
    // The account service's addresses in the native configuration.
    void Configure(const std::string& base) {
        // Both addresses get the same base, so API calls reach the scripted server and page
        // addresses can be compared with the same prefix.
        client->Config->UpdateNativeConfig(
            JObject::New({{"BRPassURL", base}, {"BRPassWebURL", base}, {"BrioAppID", "tiletrio"}}));
    }
    // The third argument is what the module calls when start-up may go on. A call made during Init
    // is already in `order` when this returns.
    void StartLogin() {
        client->Login->Init(db, JObject::New(), [this] { order.push_back("next module"); });
    }

    TestServer::Server server;
    std::vector<std::string> order;
};

TEST_F(LoginTest, WithoutAStoredAccountNothingIsSentAndTheNextModuleStarts) {
    Configure(server.base());
    client->Login->LoginData = JObject::New({{"uid", "native"}});  // the native start-up's
    StartLogin();
    EXPECT_EQ(order, (std::vector<std::string>{"next module"}));
    // A request goes out over later frames, so checking at once would prove little. Thirty frames
    // give a wrongly sent one the chance to show up.
    app->Step(30);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(client->Login->LoginData["uid"]->OptString(), "native");
    EXPECT_FALSE(client->Config->UseBrio);
}

TEST_F(LoginTest, AStoredNameTurnsTheServiceOnAndTheLoginHoldsTheNextModule) {
    Configure(server.base());
    server.On("/ucenter/user/login_with_username",
              [](const TestServer::Received&) { return LoginReply(true); });
    BRPassLogin::SetUsername("player_one");
    BRPassLogin::SetPassword("secret1");
    StartLogin();
    EXPECT_TRUE(client->Config->UseBrio);
    EXPECT_TRUE(order.empty());  // the later modules wait
    ASSERT_TRUE(PumpUntil([&] { return !order.empty(); }));
    EXPECT_EQ(order, (std::vector<std::string>{"next module"}));
    // The next module doesn't wait for the progress request, so that one may still be on its way
    // here and needs its own wait.
    ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == 2; }));
    auto sent = server.Requests();
    EXPECT_EQ(sent[0].path, "/ucenter/user/login_with_username");
    EXPECT_EQ(sent[0].form["username"], "player_one");
    EXPECT_EQ(sent[0].form["appid"], "tiletrio");
    EXPECT_EQ(sent[0].form["version"], BRPassLogin::BRPASS_VERSION);
    // The record is put together anew: open_id becomes openid, the appid comes from the
    // configuration, and the name and password stay out of it.
    EXPECT_EQ(client->Login->LoginData->ToString(),
              R"({"type":"brio","appid":"tiletrio","openid":"oid-1","token":"tok-1"})");
    // Then the account's progress is asked for with the new token.
    EXPECT_EQ(sent[1].path, "/ucenter/save/get");
    EXPECT_EQ(sent[1].form["token"], "tok-1");
}

TEST_F(LoginTest, ANameWithoutAPasswordAnswersNoneAtOnce) {
    Configure(server.base());
    BRPassLogin::SetUsername("player_one");
    // Set beforehand so that the null check below shows the failed login clearing the record.
    // Without any stored name the same value is kept.
    client->Login->LoginData = JObject::New({{"uid", "native"}});
    StartLogin();
    // No frame has run since Init, so the refusal must have been answered inside the call itself.
    EXPECT_EQ(order, (std::vector<std::string>{"next module"}));
    EXPECT_FALSE(client->Login->LoginData);
    app->Step(10);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(LoginTest, AnAccountWithoutIdentityGetsTheBindingViewAfterTheNextModuleStarted) {
    Configure(server.base());
    server.On("/ucenter/user/login_with_username",
              [](const TestServer::Received&) { return LoginReply(false); });
    BRPassLogin::SetUsername("player_one");
    BRPassLogin::SetPassword("secret1");
    StartLogin();
    // Waits for both entries, as the view comes after the continuation. Stopping at the first
    // would miss it.
    ASSERT_TRUE(PumpUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{
                         "next module",
                         "show " + std::to_string(static_cast<int>(BRPassUIType::BindCard))}));
}

// Start-up is held by the automatic login no longer than the queue's 20 seconds; identity
// binding shows the queue's own word for it.
TEST_F(LoginTest, AnUnansweredLoginEndsAfterTwentySeconds) {
    Configure(server.base());
    server.On("/ucenter/user/login_with_username",
              [](const TestServer::Received&) { return TestServer::Reply{.hang = true}; });
    server.On("/ucenter/user/bind_card",
              [](const TestServer::Received&) { return TestServer::Reply{.hang = true}; });
    BRPassLogin::SetUsername("player_one");
    BRPassLogin::SetPassword("secret1");
    StartLogin();
    // The request must have reached the server before the clock is moved, so that it is the
    // missing reply that runs out and not the sending.
    ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == 1; }));
    app->Advance(19.5f);
    EXPECT_TRUE(order.empty());
    // 19.5 + 0.6 makes 20.1 seconds, just past the limit, while the 19.5 before it must still hold
    // start-up.
    app->Advance(0.6f);
    EXPECT_EQ(order, (std::vector<std::string>{"next module"}));
    EXPECT_FALSE(client->Login->LoginData);
    EXPECT_EQ(tips, (std::vector<std::string>{"GAMECLIENT_BRPASSLOGIN_REQUESTCALLBACK_1"}));

    tips.clear();
    // Empty until the callback runs, which keeps "not answered yet" apart from the answer false.
    std::optional<bool> bound;
    BRPassLogin::BindCard("张三", "11010519491231002X", [&](bool ok) { bound = ok; });
    // The server's list is never cleared, so the count of 2 is the unanswered login plus this
    // binding.
    ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == 2; }));
    app->Advance(20.1f);
    ASSERT_TRUE(bound.has_value());
    EXPECT_FALSE(*bound);
    EXPECT_EQ(tips, (std::vector<std::string>{"TimeOut"}));
}

TEST_F(LoginTest, RepliesBecomeALoginRecordOrATip) {
    struct Case {
        const char* error;
        const char* reply;
        bool record;
        const char* tip;
    };
    // A transport error is told before the reply is looked at. A non-zero code shows the service's
    // msg if there is one, and a missing msg or a body that isn't JSON falls back to the general
    // text.
    const Case cases[] = {
        {"", R"({"code":0,"data":{"username":"u_new","password":"p","open_id":"o","token":"t"}})",
         true, nullptr},
        {"Couldn't connect to server", "", false, "GAMECLIENT_BRPASSLOGIN_REQUESTCALLBACK_1"},
        {"", R"({"code":8,"msg":"用户名或密码错误"})", false, "用户名或密码错误"},
        {"", R"({"code":3})", false, "GAMECLIENT_BRPASSLOGIN_REQUESTCALLBACK"},
        {"", "<html>not json</html>", false, "GAMECLIENT_BRPASSLOGIN_REQUESTCALLBACK"},
        {"", R"({"code":0})", true, nullptr},  // no data: the stored account stays
    };
    BRPassLogin::SetAppID("tiletrio");
    for (const Case& c : cases) {
        tips.clear();
        // Set again on each pass because a successful reply stores the name it carries.
        BRPassLogin::SetUsername("kept_name");
        JObjectPtr record = BRPassLogin::RequestCallback(c.error, c.reply);
        EXPECT_EQ(record != nullptr, c.record) << c.reply;
        EXPECT_EQ(tips, c.tip ? std::vector<std::string>{c.tip} : std::vector<std::string>{})
            << c.reply;
    }
    // The loop ended on a reply without data, so the first reply is played again to check that its
    // name and token are stored.
    BRPassLogin::RequestCallback("", cases[0].reply);
    EXPECT_EQ(BRPassLogin::Username(), "u_new");
    EXPECT_EQ(BRPassLogin::Token, "t");
}

// The patterns the service checks, as it checks them (the password's "=-_" is a range; the
// short identity form has 14 characters).
TEST_F(LoginTest, AccountPatternsAgreeWithTheService) {
    struct Case {
        bool (*check)(std::string_view);
        const char* text;
        bool ok;
    };
    // Names of 5 and 17 characters fall outside the allowed length. In the password range, '@',
    // '[' and ']' lie between '=' (0x3D) and '_' (0x5F), while a space (0x20) lies below it.
    const Case cases[] = {
        {BRPassLogin::IsNewUserName, "player_1", true},
        {BRPassLogin::IsNewUserName, "abcde", false},
        {BRPassLogin::IsNewUserName, "abcdefghijklmnopq", false},
        {BRPassLogin::IsNewUserName, "play er1", false},
        {BRPassLogin::IsNewPassword, "pass+word", true},
        {BRPassLogin::IsNewPassword, "p@ss[w]rd", true},  // inside '=' .. '_'
        {BRPassLogin::IsNewPassword, "pass word", false},
        {BRPassLogin::IsNewPassword, "short", false},
        {BRPassLogin::IsCardName, "张三", true},
        {BRPassLogin::IsCardName, "阿·买买提", true},
        {BRPassLogin::IsCardName, "张", false},
        {BRPassLogin::IsCardName, "Zhang San", false},
        {BRPassLogin::IsCardName, "\xe5\xbc", false},  // cut UTF-8
        {BRPassLogin::IsCardID, "11010519491231002X", true},
        {BRPassLogin::IsCardID, "11010519491231002x", true},
        {BRPassLogin::IsCardID, "11010549123100", true},    // the short form
        {BRPassLogin::IsCardID, "110105491231002", false},  // 15 characters
        {BRPassLogin::IsCardID, "01010519491231002X", false},
        {BRPassLogin::IsCardID, "11010519491331002X", false},  // month 13
    };
    for (const Case& c : cases) EXPECT_EQ(c.check(c.text), c.ok) << c.text;
}

// "&", "#" and spaces in the name or token stay inside the one query member "data".
TEST_F(LoginTest, TheUserCentreAddressEscapesWhatItCarries) {
    Configure("https://account.example.org");
    BRPassLogin::SetAppID("tiletrio");
    // Left unescaped, this name would end the "data" member at its "&" and add a token member of
    // its own, and the "#" would cut off the rest as a fragment.
    BRPassLogin::SetUsername("a&token=x #y z");
    BRPassLogin::OpenID = "o&1";
    BRPassLogin::Token = "t#2 3";
    std::string url = BRPassLogin::UserCenterURL();
    std::string prefix = "https://account.example.org/user/my.html?";
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    EXPECT_EQ(url.find_first_of("# ", prefix.size()), std::string::npos) << url;
    httplib::Params params;
    // Splits and decodes the query as a web server would, so a leaked "&" would show up as a
    // second member.
    httplib::detail::parse_query_text(url.substr(prefix.size()), params);
    ASSERT_EQ(params.size(), 1u);
    ASSERT_EQ(params.count("data"), 1u);
    JObjectPtr data = JObject::Parse(params.find("data")->second);
    EXPECT_EQ(data["username"]->OptString(), "a&token=x #y z");
    EXPECT_EQ(data["token"]->OptString(), "t#2 3");
    EXPECT_EQ(data["openid"]->OptString(), "o&1");
}

TEST_F(LoginTest, PagesOpenOnlyOverHttps) {
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        {"https://account.example.org/ucenter/user/license.html", true},
        {"http://127.0.0.1:18400/ucenter/user/license.html", true},
        {"http://account.example.org/ucenter/user/license.html", false},
        {"http://localhost:18400/x", false},
        {"http://127.0.0.1.example.org/x", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const Case& c : cases) {
        native.calls.clear();
        EXPECT_EQ(BRPassLogin::OpenPage(c.url), c.opened) << c.url;
        EXPECT_EQ(native.CallsOf("openWebView").size(), c.opened ? 1u : 0u) << c.url;
    }
    // A TV build shows the page as a QR code instead.
    std::vector<std::string> codes;
    NativeModule::QRCodeDialogShow = [&](const std::string& url) { codes.push_back(url); };
    client->Config->TVMode = true;
    native.calls.clear();
    EXPECT_TRUE(BRPassLogin::OpenPage(cases[0].url));
    EXPECT_TRUE(native.CallsOf("openWebView").empty());
    EXPECT_EQ(codes, (std::vector<std::string>{cases[0].url}));
    // The hook refers to the local list `codes`, so it must not outlive this test.
    NativeModule::QRCodeDialogShow = nullptr;
}

// No service configured (the default), or one that is neither https nor this machine: nothing
// leaves the device, and the player hears that the service can't be reached.
TEST_F(LoginTest, WithoutAUsableServiceNothingIsSent) {
    // The localhost address carries the scripted server's real port, so a request sent in spite of
    // the rule could arrive there and be seen in the check at the end.
    for (std::string base : {std::string(), "http://localhost:" + std::to_string(server.port())}) {
        Configure(base);
        tips.clear();
        bool answered = false;
        BRPassLogin::Login("player_one", "secret1", [&](const JObjectPtr& r) {
            answered = true;
            EXPECT_FALSE(r);
        });
        ASSERT_TRUE(PumpUntil([&] { return answered; })) << base;
        EXPECT_EQ(tips, (std::vector<std::string>{"GAMECLIENT_BRPASSLOGIN_REQUESTCALLBACK_1"}));
        EXPECT_FALSE(BRPassLogin::Available()) << base;
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(LoginTest, WithoutTheServiceTheNativeSideLogsIn) {
    JObjectPtr got;
    // No account service is configured, so the call goes to the native side. The flag true travels
    // as autoVisitor in the JSON argument.
    client->Login->Login(true, [&](const JObjectPtr& r) { got = r; });
    auto calls = native.CallsOf("login");
    ASSERT_EQ(calls.size(), 1u);
    JObjectPtr ext = JObject::Parse(NativeArgAt<std::string>(calls[0]->args, 0));
    EXPECT_TRUE(ext["autoVisitor"]->OptBool(false));
    EXPECT_EQ(ext["deviceid"]->OptString(), client->Native->GetDeviceID());
    // The answer is matched to the waiting callback by the id that the login call handed over.
    native.Answer(native.LastId("login", 1), R"({"Status":true,"token":"n"})");
    app->Step(2);
    ASSERT_TRUE(got);
    EXPECT_EQ(got["token"]->OptString(), "n");
}

}  // namespace ServicesTest
