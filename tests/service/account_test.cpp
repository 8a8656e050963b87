// The account service's form posts and pages, the house-advert service, and the checks behind
// them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "security.h"
#include "service_fixture.h"

namespace ServiceTest {

using namespace Service::Security;

// Checks the security helpers directly, then drives the account, feedback and advert endpoints
// over HTTP. AccountTest starts the service before each test body, and its helpers post forms and
// hand back the parsed reply, whose code field carries the outcome. Tokens, passwords and identity
// numbers from one reply feed the next request, so the order of calls within a test matters. Tests
// also reach behind the service: they read or fill storage, move the shared clock, or restart the
// service with other options.
TEST(SecurityTest, InputPatterns) {
    struct Case {
        std::string text;
        bool name, pwd;
    };
    // The lengths bracket the username range: 5 characters fail, 16 pass and 17 fail. Passwords
    // accept some punctuation that usernames refuse, but a space, a semicolon or Chinese text
    // fails both.
    const Case cases[] = {
        {"player1", true, true},          {"abcde", false, false},
        {"a234567890123456", true, true}, {"a2345678901234567", false, false},
        {"with space", false, false},     {"pass@[]^", false, true},
        {"p.w,<>?+=", false, true},       {"名字名字名字", false, false},
        {"semi;colon", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValidUsername(c.text), c.name) << c.text;
        EXPECT_EQ(ValidPassword(c.text), c.pwd) << c.text;
    }
    // A single character is too short, a trailing space is not trimmed, and the middle dot is
    // allowed inside a name. The last entry is a three-byte UTF-8 character cut after two bytes,
    // so malformed input must be refused too.
    for (auto [text, ok] : std::initializer_list<std::pair<const char*, bool>>{{"张三", true},
                                                                               {"欧阳·娜娜", true},
                                                                               {"张", false},
                                                                               {"Zhang", false},
                                                                               {"张三 ", false},
                                                                               {"\xe5\xbc", false}})
        EXPECT_EQ(ValidCardName(text), ok) << text;
}

TEST(SecurityTest, IdentityNumberCheckCharacter) {
    struct Case {
        const char* id;
        bool ok;
    };
    // The last character is a weighted sum of the first 17 digits, modulo 11. For
    // 11010519491231002 the sum is 167, which leaves 2, and 2 is written as X. For
    // 44052418800101001 it is 195, which leaves 8, written as 4. A lower-case x counts as X.
    const Case cases[] = {
        {"11010519491231002X", true},
        {"11010519491231002x", true},
        {"110105194912310021", false},  // wrong check character
        {"440524188001010014", true},
        {"440524188001010015", false},
        {"11010519491331002X", false},  // month 13
        // The short form as the game's pattern spells it (14 characters) has no check character.
        {"11010549123100", true},
        {"01010519491231002X", false},
        {"11010519491231002", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ValidCardId(c.id), c.ok) << c.id;
}

TEST(SecurityTest, PasswordHashesAndSecrets) {
    // The encoded hash carries its own algorithm name, parameters and salt, so VerifyPassword
    // needs only that string and the password to try.
    std::string h = HashPassword("secret1", {1, 64, 1});
    EXPECT_EQ(h.rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(h.find("secret1"), std::string::npos);
    EXPECT_NE(h, HashPassword("secret1", {1, 64, 1}));  // salted
    EXPECT_TRUE(VerifyPassword(h, "secret1"));
    EXPECT_FALSE(VerifyPassword(h, "secret2"));
    // A stored value that cannot be parsed as a hash counts as a mismatch.
    EXPECT_FALSE(VerifyPassword("not a hash", "secret1"));
    // The argument counts bytes, and each byte becomes two hex digits.
    EXPECT_EQ(RandomHex(16).size(), 32u);
    EXPECT_NE(RandomHex(16), RandomHex(16));
    EXPECT_TRUE(ConstantTimeEquals("abc", "abc"));
    EXPECT_FALSE(ConstantTimeEquals("abc", "abd"));
    // A shared prefix is not enough: strings of different length are unequal.
    EXPECT_FALSE(ConstantTimeEquals("abc", "abcd"));
    // RFC 4231 test case 2.
    EXPECT_EQ(HmacSha256Hex("Jefe", "what do ya want for nothing?"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

class AccountTest : public ServiceFixture {
protected:
    // The service is already running when a test body begins, so a test that needs other options
    // must call Stop, change them and call Start again.
    void SetUp() override {
        ServiceFixture::SetUp();
        Start();
    }
    // The form is taken by value, so the caller's copy stays untouched. Params is a multimap:
    // passing one of these three fields in as well would send it twice, not override it.
    JObjectPtr Call(const std::string& op, httplib::Params form) {
        form.emplace("appid", "app1");
        form.emplace("device", "dev1");
        form.emplace("version", "1000000");
        return FormPost("/ucenter/user/" + op, form);
    }
    JObjectPtr Register(const std::string& name, const std::string& pwd) {
        return Call("register_with_username", {{"username", name}, {"pwd", pwd}});
    }
    JObjectPtr Login(const std::string& name, const std::string& pwd) {
        return Call("login_with_username", {{"username", name}, {"pwd", pwd}});
    }
};

TEST_F(AccountTest, RegisterLoginAndBindAnIdentity) {
    auto reg = Register("player_1", "pw.123");
    ASSERT_EQ(reg["code"]->OptInt(-1), 0) << reg->ToString();
    EXPECT_EQ(reg["data"]["username"]->OptString(), "player_1");
    EXPECT_EQ(reg["data"]["password"]->OptString(), "pw.123");
    EXPECT_FALSE(reg["data"]["id_card"]->OptBool(true));
    EXPECT_NE(Register("player_1", "other1")["code"]->OptInt(0), 0);  // taken
    EXPECT_NE(Register("short", "pw.123")["code"]->OptInt(0), 0);
    EXPECT_NE(Register("player_2", "pw 123")["code"]->OptInt(0), 0);

    auto login = Login("player_1", "pw.123");
    ASSERT_EQ(login["code"]->OptInt(-1), 0);
    std::string token = login["data"]["token"]->OptString();
    EXPECT_EQ(token.size(), 32u);
    EXPECT_NE(token, reg["data"]["token"]->OptString());
    EXPECT_EQ(login["data"]["open_id"]->OptString(), reg["data"]["open_id"]->OptString());
    EXPECT_EQ(Login("player_1", "pw.124")["code"]->OptInt(0), 8);
    EXPECT_EQ(Login("nobody_here", "pw.123")["code"]->OptInt(0), 8);  // the same answer
    // A name is a value, never SQL: with the right password, each of these would log in as
    // player_1 (or fail the query) if the name reached the statement's text.
    for (const char* name :
         {"player_1' --", "player_1'/*", "x' OR username = 'player_1", "player_1\\", "o'brien"})
        EXPECT_EQ(Login(name, "pw.123")["code"]->OptInt(0), 8) << name;

    auto bind = [&](const char* name, const char* id, const std::string& tok) {
        return FormPost("/ucenter/user/bind_card",
                        {{"cardname", name}, {"cardid", id}, {"token", tok}})["code"]
            ->OptInt(-1);
    };
    EXPECT_EQ(bind("张三", "11010519491231002X", std::string(32, '0')), 9);
    EXPECT_EQ(bind("Zhang", "11010519491231002X", token), 10);
    EXPECT_EQ(bind("张三", "110105194912310021", token), 11);
    EXPECT_EQ(bind("张三", "11010519491231002X", token), 0);
    EXPECT_TRUE(Login("player_1", "pw.123")["data"]["id_card"]->OptBool());

    // No password or identity number is kept in clear anywhere in the database.
    Stop();
    storage.reset();
    std::ifstream in(dbPath, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::ifstream wal(dbPath + "-wal", std::ios::binary);
    all << wal.rdbuf();
    EXPECT_EQ(all.str().find("pw.123"), std::string::npos);
    EXPECT_EQ(all.str().find("11010519491231002X"), std::string::npos);
    EXPECT_EQ(all.str().find(token), std::string::npos);
}

TEST_F(AccountTest, APasswordIsResetWithTheBoundIdentityNumberOnly) {
    std::string token = Register("player_1", "pw.123")["data"]["token"]->OptString();
    auto reset = [&](const char* id, const char* pwd) {
        auto r = http->Post(
            "/ucenter/user/reset_password.html",
            httplib::Params{
                {"appid", "app1"}, {"username", "player_1"}, {"cardid", id}, {"pwd", pwd}});
        return r ? r->status : -1;
    };
    EXPECT_EQ(reset("11010519491231002X", "new.pw1"), 403);  // no identity bound yet
    ASSERT_EQ(
        FormPost("/ucenter/user/bind_card",
                 {{"cardname", "张三"}, {"cardid", "11010519491231002X"}, {"token", token}})["code"]
            ->OptInt(-1),
        0);
    EXPECT_EQ(reset("440524188001010014", "new.pw1"), 403);
    EXPECT_EQ(reset("11010519491231002x", "bad pw"), 400);
    EXPECT_EQ(Login("player_1", "pw.123")["code"]->OptInt(-1), 0);  // nothing changed so far
    EXPECT_EQ(reset("11010519491231002x", "new.pw1"), 200);
    EXPECT_EQ(Login("player_1", "pw.123")["code"]->OptInt(), 8);
    EXPECT_EQ(Login("player_1", "new.pw1")["code"]->OptInt(-1), 0);
    // Wrong numbers are wrong guesses at the account: the limit of them locks the reset and
    // the login alike, even for the right number and password, until the window has passed.
    for (int i = 0; i < options.accountFailLimit; ++i)
        EXPECT_NE(reset("440524188001010014", "new.pw2"), 200);
    EXPECT_EQ(reset("11010519491231002x", "new.pw2"), 429);
    EXPECT_EQ(Login("player_1", "new.pw1")["code"]->OptInt(), 7);
    now += 3600;  // the account's window and the address's hour
    EXPECT_EQ(reset("11010519491231002x", "new.pw2"), 200);
    EXPECT_EQ(
        FormPost("/ucenter/user/bind_card",
                 {{"cardname", "张三"}, {"cardid", "11010519491231002X"}, {"token", token}})["code"]
            ->OptInt(),
        9);  // the old token went with the old password
}

TEST_F(AccountTest, VisitorLoginMakesAFreshAccountWithItsOwnPassword) {
    auto a = Call("login_with_visitor", {});
    auto b = Call("login_with_visitor", {});
    ASSERT_EQ(a["code"]->OptInt(-1), 0);
    std::string name = a["data"]["username"]->OptString(), pwd = a["data"]["password"]->OptString();
    // Generated credentials must pass the same patterns as typed ones, since they are sent back
    // through the ordinary login.
    EXPECT_TRUE(ValidUsername(name));
    EXPECT_TRUE(ValidPassword(pwd));
    EXPECT_NE(name, b["data"]["username"]->OptString());
    EXPECT_EQ(Login(name, pwd)["code"]->OptInt(-1), 0);  // the client logs in with them later
}

TEST_F(AccountTest, FailedLoginsLockTheAccountForAWhile) {
    ASSERT_EQ(Register("player_1", "pw.123")["code"]->OptInt(-1), 0);
    for (int i = 0; i < options.accountFailLimit; ++i)
        EXPECT_EQ(Login("player_1", "wrong!")["code"]->OptInt(), 8);
    EXPECT_EQ(Login("player_1", "pw.123")["code"]->OptInt(), 7);  // even the right password
    // Moving the test clock by the whole window ends the lock without any waiting.
    now += options.accountFailWindow;
    EXPECT_EQ(Login("player_1", "pw.123")["code"]->OptInt(-1), 0);
}

TEST_F(AccountTest, RequestsPerAddressAreLimited) {
    Stop();
    options.addressLimit = 3;
    Start();
    // These logins name an account that does not exist, yet each uses up one of the three allowed
    // requests.
    for (int i = 0; i < 3; ++i) EXPECT_NE(Login("player_1", "pw.123")["code"]->OptInt(), 5);
    // The fourth request is refused although it calls another operation, so the limit is shared
    // between them.
    EXPECT_EQ(Call("login_with_visitor", {})["code"]->OptInt(), 5);
    EXPECT_EQ(storage->FindAccount("app1", "player_1"), std::nullopt);
}

TEST_F(AccountTest, BehindABalancerEachForwardedAddressHasItsOwnLimit) {
    Stop();
    options.addressLimit = 1;
    std::string why;
    options.trustedProxies = *Service::Security::ParseNetworks("127.0.0.1", why);
    Start();
    auto visitor = [&](const char* chain) {
        httplib::Params form = {{"appid", "app1"}, {"device", "d"}, {"version", "1000000"}};
        auto r = http->Post("/ucenter/user/login_with_visitor", {{"X-Forwarded-For", chain}}, form);
        return JObject::OptParse(r ? r->body : "", nullptr)["code"]->OptInt(-1);
    };
    EXPECT_EQ(visitor("10.0.0.1"), 0);
    EXPECT_EQ(visitor("10.0.0.1"), 5);
    EXPECT_EQ(visitor("10.0.0.1, 10.0.0.2"), 0);   // the balancer's own hop counts
    EXPECT_EQ(visitor("10.0.0.2, 127.0.0.1"), 5);  // a trusted hop is skipped: 10.0.0.2 again
    EXPECT_EQ(visitor("not an address, 10.0.0.3"), 0);

    // A forwarded address from anyone who is not a trusted proxy is ignored: the peer counts.
    Stop();
    options.trustedProxies = *Service::Security::ParseNetworks("10.0.0.0/8, ::1", why);
    Start();
    EXPECT_EQ(visitor("192.0.2.1"), 0);
    EXPECT_EQ(visitor("192.0.2.2"), 5);
}

TEST(SecurityTest, ProxyListsReadAddressesAndRanges) {
    std::string why;
    auto nets = Service::Security::ParseNetworks("127.0.0.1, 10.0.0.0/8,fd00::/8", why);
    ASSERT_TRUE(nets) << why;
    struct Case {
        const char* address;
        bool in;
    };
    for (Case c : {Case{"127.0.0.1", true}, Case{"127.0.0.2", false}, Case{"10.255.1.2", true},
                   Case{"11.0.0.1", false}, Case{"fd12::1", true}, Case{"fe80::1", false},
                   Case{"::ffff:10.0.0.1", false}, Case{"garbage", false}}) {
        bool in = false;
        for (const auto& n : *nets) in |= Service::Security::InNetwork(n, c.address);
        EXPECT_EQ(in, c.in) << c.address;
    }
    for (const char* bad : {"", "10.0.0.0/33", "10.0.0/8", "1.2.3.4/", "host.example", "::1/129"})
        EXPECT_FALSE(Service::Security::ParseNetworks(bad, why)) << bad;
    Service::Security::ParseNetworks("10.0.0.1,nope", why);
    EXPECT_NE(why.find("\"nope\""), std::string::npos) << why;
}

TEST_F(AccountTest, PagesAreServedAndEscapeWhatTheyShow) {
    for (const char* page : {"/ucenter/user/license.html", "/ucenter/user/privacy.html",
                             "/ucenter/user/reset_password.html"}) {
        auto r = http->Get(page);
        ASSERT_TRUE(r) << page;
        EXPECT_EQ(r->status, 200) << page;
        EXPECT_NE(r->get_header_value("Content-Type").find("text/html"), std::string::npos);
    }
    auto token = Register("player_1", "pw.123")["data"]["token"]->OptString();
    // The page takes its token as JSON inside the query string, so the braces and quotes must be
    // percent-encoded.
    std::string data = JObject::New({{"token", token}})->ToString();
    auto me =
        http->Get(("/user/my.html?data=" + httplib::detail::encode_query_param(data)).c_str());
    ASSERT_TRUE(me);
    EXPECT_NE(me->body.find("player_1"), std::string::npos);
    // The token is part of this page's URL, and without the header a followed link could pass it
    // on as the referrer.
    EXPECT_EQ(me->get_header_value("Referrer-Policy"), "no-referrer");
    // The data decodes to an empty object, which holds no token.
    EXPECT_EQ(http->Get("/user/my.html?data=%7B%7D")->status, 401);

    // The udid decodes to a quote, a closing bracket and a script tag, which would break out of an
    // attribute if echoed raw. The second check makes sure it is shown escaped and not just
    // dropped.
    auto form = http->Get("/feedback?appId=a&udid=%22%3E%3Cscript%3E&uid=u");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->body.find("<script>"), std::string::npos);
    EXPECT_NE(form->body.find("&quot;&gt;&lt;script&gt;"), std::string::npos);
    auto sent = http->Post(
        "/feedback",
        httplib::Params{
            {"appId", "a"}, {"udid", "d"}, {"uid", "u"}, {"text", "The wheel is stuck"}});
    EXPECT_EQ(sent->status, 200);
}

TEST_F(AccountTest, HouseAdvertsPicturesAndOneRewardPerDevice) {
    auto fetch = [&](const char* udid) {
        return FormPost("/api/Adv/get_adv", {{"app_id", "app1"}, {"udid", udid}});
    };
    // Here 0 means that there is no advert and 1 that one is returned, unlike the account replies,
    // where 0 is success.
    EXPECT_EQ(fetch("dev1")["code"]->OptInt(-1), 0);  // none yet
    // The eight signature bytes include a carriage return and line feeds, so the later comparison
    // shows that the picture is stored and served unchanged.
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
    int64_t id = storage->AddAdvert({0, "app1", 1, "https://example.org/game", "image/png"}, png);
    auto ad = fetch("dev1");
    ASSERT_EQ(ad["code"]->OptInt(), 1);
    EXPECT_EQ(ad["data"]["id"]->OptLong(), id);
    EXPECT_EQ(ad["data"]["type"]->OptInt(), 1);
    EXPECT_FALSE(ad["data"]["rewarded"]->OptBool(true));
    std::string img = ad["data"]["img"]->OptString();
    EXPECT_EQ(img, "http://service.test/api/Adv/img/" + std::to_string(id));
    // The reply holds an absolute URL, but the test client wants only the path, so the host part
    // is cut off.
    auto picture = http->Get(img.substr(std::string("http://service.test").size()).c_str());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->body, png);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(http->Get("/api/Adv/img/999")->status, 404);

    auto claim = [&](const char* udid, const std::string& adv) {
        return FormPost("/api/Adv/get_adv_reward",
                        {{"app_id", "app1"}, {"udid", udid}, {"adv_id", adv}});
    };
    EXPECT_TRUE(claim("dev1", std::to_string(id))["data"]["reward"]->OptBool());
    EXPECT_EQ(claim("dev1", std::to_string(id))["msg"]->OptString(), "奖励已经领取过啦");
    // Rewards are recorded per device, so dev1's claim does not use up dev2's.
    EXPECT_TRUE(claim("dev2", std::to_string(id))["data"]["reward"]->OptBool());
    EXPECT_TRUE(fetch("dev1")["data"]["rewarded"]->OptBool());
    // Text that is not a plain positive number gets an ordinary reply with code 0. The last value
    // has 20 digits, more than a signed 64-bit integer can hold.
    for (const char* bad : {"1 OR 1=1", "-1", "", "99999999999999999999"})
        EXPECT_EQ(claim("dev3", bad)["code"]->OptInt(-1), 0) << bad;
}

}  // namespace ServiceTest
