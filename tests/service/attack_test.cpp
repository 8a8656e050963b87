// The service as an attacker meets it: malformed and oversized bodies, slow and idle
// connections, a stolen token, a copied database, parallel password guesses, redeem-code
// enumeration and made-up device ids. Store-dependent cases run on SQLite and PostgreSQL.
#include <gtest/gtest.h>

#include <future>
#include <set>

#include "service_fixture.h"

namespace ServiceTest {

namespace {

constexpr const char* kCard = "11010519491231002X";
constexpr const char* kOtherCard = "440524188001010014";

std::string Packed(const std::string& json) {
    return RawDeflate(json);
}

int Code(const JObjectPtr& reply) {
    return reply ? reply["code"]->OptInt(-1) : -1;
}

}  // namespace

// ---- the connections themselves (the HTTP layer; no store involved) -------------------------

class HostileClientTest : public ServiceFixture {};

TEST_F(HostileClientTest, SlowAndIdleClientsDoNotStopTheOthers) {
    options.http.headerSeconds = 1;  // the deadline is what this test waits for
    Start();
    // More trickling and idle connections than the old server had threads, from other
    // addresses than the honest client's.
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 40; ++i) {
        std::string from = "127.0.0." + std::to_string(2 + i % 20);
        slow.push_back(std::make_unique<RawClient>(port, from.c_str()));
        ASSERT_TRUE(slow.back()->Connected());
        if (i % 2) slow.back()->Send("POST /api/report/upload HTTP/1.1\r\nHost: x\r\n");
    }
    http->set_read_timeout(2, 0);
    auto t0 = std::chrono::steady_clock::now();
    auto reply = Game("/api/report/alive", JObject::New({{"sessionId", "s1"}}));
    ASSERT_TRUE(reply) << "an honest request was not answered while slow clients waited";
    EXPECT_EQ(reply["E"]->OptInt(-1), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
    // A connection whose headers are not complete in time is closed, however it trickles.
    bool closed = false;
    for (int i = 0; i < 6 && !closed; ++i) {
        slow[1]->Send("X");
        slow[1]->Read(500, &closed);
    }
    EXPECT_TRUE(closed);
    slow[0]->Read(1000, &closed);
    EXPECT_TRUE(closed) << "an idle connection outlived the header deadline";
}

TEST_F(HostileClientTest, BodiesAreBoundedWhileTheyAreRead) {
    options.maxBody = 64 * 1024;
    Start();
    // Chunked: the length is not known up front; the connection ends once the cap is passed.
    RawClient chunked(port);
    ASSERT_TRUE(
        chunked.Send("POST /api/report/upload HTTP/1.1\r\nHost: x\r\nContent-Encoding: deflate\r\n"
                     "Transfer-Encoding: chunked\r\n\r\n"));
    std::string chunk = "4000\r\n" + std::string(0x4000, 'x') + "\r\n";
    size_t sent = 0;
    while (sent < 8u * 1024 * 1024 && chunked.Send(chunk)) sent += 0x4000;
    bool closed = false;
    std::string answer = chunked.Read(2000, &closed);
    EXPECT_LT(sent, 8u * 1024 * 1024) << "the whole body was taken in";
    EXPECT_EQ(answer.find("200 OK"), std::string::npos) << answer.substr(0, 80);
    // A declared length past the cap is refused before the body is read.
    RawClient declared(port);
    declared.Send(
        "POST /api/report/upload HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000000\r\n\r\n");
    EXPECT_NE(declared.Read(2000).find(" 413 "), std::string::npos);
    // And the service is still there.
    EXPECT_EQ(Game("/api/report/alive", JObject::New({{"sessionId", "s"}}))["E"]->OptInt(-1), 0);
}

TEST_F(HostileClientTest, OneAddressCannotTakeEveryConnection) {
    options.http.perAddress = 4;
    Start();
    std::vector<std::unique_ptr<RawClient>> mine;
    for (int i = 0; i < 4; ++i) mine.push_back(std::make_unique<RawClient>(port, "127.0.0.7"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    RawClient fifth(port, "127.0.0.7");
    bool closed = false;
    fifth.Read(1000, &closed);
    EXPECT_TRUE(closed) << "a fifth connection from one address was kept";
    bool firstClosed = true;
    mine[0]->Read(100, &firstClosed);
    EXPECT_FALSE(firstClosed);
    // Everyone else is still served.
    EXPECT_EQ(Game("/api/report/alive", JObject::New({{"sessionId", "s"}}))["E"]->OptInt(-1), 0);
}

// ---- on each store ---------------------------------------------------------------------------

class AttackTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        if (!IsSkipped()) Start();
    }
    JObjectPtr Account(const std::string& op, httplib::Params form) {
        form.emplace("appid", "app1");
        form.emplace("device", "dev1");
        form.emplace("version", "1000000");
        return FormPost("/ucenter/user/" + op, form);
    }
    std::string Register(const std::string& name, const std::string& pwd) {
        return Account("register_with_username",
                       {{"username", name}, {"pwd", pwd}})["data"]["token"]
            ->OptString();
    }
    int Bind(const std::string& token, const char* id, const char* pwd = nullptr) {
        httplib::Params form = {{"cardname", "张三"}, {"cardid", id}, {"token", token}};
        if (pwd) form.emplace("pwd", pwd);
        return Code(FormPost("/ucenter/user/bind_card", form));
    }
    int Reset(const char* id, const char* pwd, const char* user = "player_1") {
        auto r = http->Post(
            "/ucenter/user/reset_password.html",
            httplib::Params{{"appid", "app1"}, {"username", user}, {"cardid", id}, {"pwd", pwd}});
        return r ? r->status : -1;
    }
    JObjectPtr Redeem(const std::string& code, const std::string& uid,
                      const std::string& token = "", const std::string& from = "") {
        auto p = JObject::New({{"appId", "app1"},
                               {"pkgType", "desktop"},
                               {"uid", uid},
                               {"code", code},
                               {"lang", "en"}});
        if (!token.empty()) p->Set("token", token);
        httplib::Headers h = {{"Content-Encoding", "deflate"}};
        if (!from.empty()) h.emplace("X-Forwarded-For", from);
        auto r = http->Post("/api/client/useredeemcode", h,
                            RawDeflate(JObject::New({{"P", p}})->ToString()), "application/json");
        return r ? JObject::OptParse(r->body, nullptr) : nullptr;
    }
};

TEST_P(AttackTest, MalformedBodiesGetTheirNumberOnEveryRouteAndTheServiceStaysUp) {
    const char* routes[] = {
        "/api/report/upload", "/api/report/alive",      "/api/client/useredeemcode",
        "/api/order/getlist", "/api/order/createorder", "/api/order/getpayresult",
        "/api/no/such"};
    struct Body {
        const char* name;
        std::string bytes;
        bool deflated;
        int code;  // 0: the route's own member check (3) or the unknown api (2)
    };
    const Body bodies[] = {
        {"empty", "", false, 1},
        {"whitespace", " \r\n\t ", false, 1},
        {"empty, deflated", Packed(""), true, 1},
        {"whitespace, deflated", Packed("  \n "), true, 1},
        {"truncated", Packed(R"({"P":{"appId":"app1","udid":"d","logs":[{"type")").substr(0, 12),
         true, 1},
        {"cut JSON", Packed(R"({"P":{"appId":"app1","udid":)"), true, 1},
        {"P is null", Packed(R"({"P":null})"), true, 1},
        {"P is an array", Packed(R"({"P":[{"appId":"app1"}]})"), true, 1},
        {"wrong kinds",
         Packed(R"({"P":{"appId":{"a":1},"udid":[1],"uid":true,"code":1.5,)"
                R"("id":"1","count":{},"sessionId":[],"logs":{"0":1},"time":"x"}})"),
         true, 0},
        {"wrong kinds deep",
         Packed(R"({"P":{"appId":"app1","udid":"d","time":1,"sessionId":7,"pkgType":{"x":[1]},)"
                R"("logs":[{"type":"open","sid":"s","time":1,"uid":{"x":[]}}]}})"),
         true, 0},
    };
    for (const char* route : routes)
        for (const Body& b : bodies) {
            httplib::Headers h;
            if (b.deflated) h.emplace("Content-Encoding", "deflate");
            auto r = http->Post(route, h, b.bytes, "application/json");
            ASSERT_TRUE(r) << route << ", " << b.name << ": no answer (did the service die?)";
            EXPECT_EQ(r->status, 200) << route << ", " << b.name;
            int expected = b.code ? b.code : std::string(route) == "/api/no/such" ? 2 : 3;
            EXPECT_EQ(JObject::OptParse(r->body)["E"]->OptInt(-1), expected)
                << route << ", " << b.name << ": " << r->body;
        }
    // The other protocols' routes answer an empty body with their own refusals.
    EXPECT_EQ(Code(FormPost("/ucenter/user/login_with_username", {})), 1);
    EXPECT_EQ(Code(FormPost("/ucenter/user/bind_card", {})), 9);
    EXPECT_EQ(FormPost("/api/update/check", {})["E"]->OptInt(-1), 1);
    EXPECT_EQ(FormPost("/api/Adv/get_adv", {})["code"]->OptInt(-1), 0);
    EXPECT_EQ(http->Post("/pay/notify", "", "application/json")->status, 401);
    EXPECT_EQ(Game("/api/report/alive", JObject::New({{"sessionId", "s"}}))["E"]->OptInt(-1), 0);
    EXPECT_EQ(storage->CountEvents(), 0);
}

TEST_P(AttackTest, ATokenAloneCannotReplaceABoundIdentity) {
    std::string token = Register("player_1", "pw.123");
    std::string older = Account("login_with_username",
                                {{"username", "player_1"}, {"pwd", "pw.123"}})["data"]["token"]
                            ->OptString();
    ASSERT_EQ(Bind(token, kCard), 0);  // the first binding needs the token only
    // The thief has a token and a number of his own.
    EXPECT_EQ(Bind(token, kOtherCard), 12);
    EXPECT_EQ(Bind(token, kOtherCard, "guess.1"), 8);
    EXPECT_EQ(Reset(kOtherCard, "stolen1"), 403);
    EXPECT_EQ(Code(Account("login_with_username", {{"username", "player_1"}, {"pwd", "pw.123"}})),
              0);
    // The owner replaces it with the password: every other token of the account ends.
    EXPECT_EQ(Bind(token, kOtherCard, "pw.123"), 0);
    EXPECT_EQ(Bind(older, kCard, "pw.123"), 9);
    EXPECT_EQ(Reset(kCard, "new.pw1"), 403);
    EXPECT_EQ(Reset(kOtherCard, "new.pw1"), 200);
    auto account = storage->FindAccount("app1", "player_1");
    ASSERT_TRUE(account);
    std::vector<std::string> changes;
    for (const auto& c : storage->AccountChanges(account->id)) {
        changes.push_back(c.change);
        EXPECT_EQ(c.address, "127.0.0.1");
    }
    EXPECT_EQ(changes,
              (std::vector<std::string>{"identity bound", "identity replaced", "password reset"}));
}

TEST_P(AttackTest, IdentityNumbersAreKeyedAndAVersionOneDatabaseIsMigrated) {
    std::string token = Register("player_1", "pw.123");
    ASSERT_EQ(Bind(token, kCard), 0);
    auto stored = Raw()->Exec("SELECT card_hash FROM accounts").rows.at(0).Str(0);
    // Nothing a copy of the database holds can be matched against candidate numbers.
    EXPECT_EQ(stored, Service::Server::CardHash(options.cardSecret, kCard));
    EXPECT_EQ(stored.find(Service::Security::Sha256Hex(std::string("card:") + kCard)),
              std::string::npos);

    // Back to what version 1 left: an unkeyed digest of the number as it was typed (a final
    // "x" in either case), redeem uses by bare uid, no v2 or v3 tables.
    const std::string lowerX = std::string(kCard).substr(0, 17) + "x";
    std::string second = Register("player_2", "pw.123");
    ASSERT_EQ(Bind(second, lowerX.c_str()), 0);
    storage->AddRedeemCode("app1", "ONCE", R"([["coin",5]])", -1, 0);
    ASSERT_EQ(Redeem("ONCE", "dev-old")["E"]->OptInt(-1), 0);
    Reopen();
    {
        auto c = Raw();
        for (const auto& [user, typed] :
             {std::pair{"player_1", std::string(kCard)}, std::pair{"player_2", lowerX}})
            c->Exec("UPDATE accounts SET card_hash = ? WHERE username = ?",
                    {Service::Security::Sha256Hex("card:" + typed), std::string(user)});
        c->Exec("UPDATE redeem_uses SET player = 'dev-old'");
        c->Exec("DROP TABLE service_secrets");
        c->Exec("DROP TABLE account_changes");
        c->Exec("DROP TABLE account_saves");
        c->Exec("UPDATE schema_version SET version = 1");
    }
    Reopen();
    Start();
    EXPECT_EQ(storage->SchemaVersion(), Service::kSchemaVersion);
    EXPECT_EQ(
        Raw()->Exec("SELECT card_hash FROM accounts WHERE username = 'player_1'").rows.at(0).Str(0),
        stored);
    EXPECT_EQ(Redeem("ONCE", "dev-old")["E"]->OptInt(), Service::kRedeemAlreadyUsed);
    EXPECT_EQ(Reset(kCard, "new.pw1"), 200);
    // A number bound with a small "x" still resets, typed either way.
    EXPECT_EQ(Reset(lowerX.c_str(), "new.pw1", "player_2"), 200);
    EXPECT_EQ(Reset(kCard, "new.pw2", "player_2"), 200);
    EXPECT_EQ(Reset(kOtherCard, "new.pw3", "player_2"), 403);

    // A service given another secret than the database was keyed with refuses to start.
    Stop();
    options.cardSecret = "another-secret";
    EXPECT_THROW({ Service::Server other(*storage, options); }, std::runtime_error);
}

TEST_P(AttackTest, ParallelGuessesReachThePasswordHashAtMostTheLimit) {
    options.argon2 = {1, 1024, 1};  // slow enough that guesses overlap
    options.http.hashWorkers = 16;
    Stop();
    Start();
    Register("player_1", "pw.123");
    std::vector<std::future<int>> guesses;
    for (int i = 0; i < 40; ++i)
        guesses.push_back(std::async(std::launch::async, [this, i] {
            httplib::Client c("127.0.0.1", port);
            auto r =
                c.Post("/ucenter/user/login_with_username",
                       httplib::Params{{"username", "player_1"},
                                       {"pwd", i == 39 ? "pw.123" : "wrong" + std::to_string(i)},
                                       {"appid", "app1"},
                                       {"device", "d"},
                                       {"version", "1"}});
            return r ? Code(JObject::OptParse(r->body, nullptr)) : -1;
        }));
    std::map<int, int> answers;
    for (auto& g : guesses) ++answers[g.get()];
    // Only guesses that reached the hash can say "wrong" (8) or get in (0). Wrong ones stay
    // counted, so at most the limit of them is checked; a right one gives its count back, and
    // may leave a last wrong one room.
    EXPECT_LE(answers[8], options.accountFailLimit);
    EXPECT_LE(answers[0], 1);
    EXPECT_EQ(answers[8] + answers[0] + answers[7], 40);
    EXPECT_EQ(Code(Account("login_with_username", {{"username", "player_1"}, {"pwd", "pw.123"}})),
              answers[8] < options.accountFailLimit ? 0 : 7);
}

TEST_P(AttackTest, WrongRedeemCodesAreLimitedPerDeviceAndPerAddress) {
    std::string why;
    options.trustedProxies = *Service::Security::ParseNetworks("127.0.0.1", why);
    Stop();
    Start();
    storage->AddRedeemCode("app1", "GIFT", R"([["coin",100]])", -1, 0);
    for (int i = 0; i < options.redeemFailLimit; ++i)
        EXPECT_EQ(Redeem("NOPE" + std::to_string(i), "dev1", "", "10.1.1.1")["E"]->OptInt(),
                  Service::kRedeemUnknown);
    // The device has had its guesses, even with a right code, and so has its address.
    EXPECT_EQ(Redeem("GIFT", "dev1", "", "10.1.1.2")["E"]->OptInt(), Service::kRedeemTooMany);
    EXPECT_EQ(Redeem("GIFT", "dev2", "", "10.1.1.1")["E"]->OptInt(), Service::kRedeemTooMany);
    EXPECT_EQ(Redeem("GIFT", "dev2", "", "10.1.1.2")["E"]->OptInt(-1), 0);
    // A right code costs no guess.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Redeem("GIFT", "dev3", "", "10.1.1.3")["E"]->OptInt(-1),
                  i ? Service::kRedeemAlreadyUsed : 0);
    EXPECT_EQ(Redeem("NOPE", "dev3", "", "10.1.1.3")["E"]->OptInt(), Service::kRedeemUnknown);
    now += options.redeemFailWindow;
    EXPECT_EQ(Redeem("GIFT", "dev1", "", "10.1.1.1")["E"]->OptInt(-1), 0);
}

TEST_P(AttackTest, OncePerPlayerHoldsPerAccountOrDeviceAndMadeUpIdsAreCapped) {
    options.redeemUseLimit = 3;
    Stop();
    Start();
    storage->AddRedeemCode("app1", "GIFT", R"([["coin",100]])", -1, 0);
    std::string token = Register("player_1", "pw.123");
    // With the account's token the player is the account, on any device.
    EXPECT_EQ(Redeem("GIFT", "phone", token)["E"]->OptInt(-1), 0);
    EXPECT_EQ(Redeem("GIFT", "tablet", token)["E"]->OptInt(), Service::kRedeemAlreadyUsed);
    EXPECT_EQ(Redeem(" gift ", "tablet", token)["E"]->OptInt(), Service::kRedeemAlreadyUsed);
    EXPECT_EQ(Redeem("GIFT", "phone", std::string(32, 'a'))["E"]->OptInt(), Service::kBadParam);
    // Without one, the device; made-up device ids from one address get a few uses a day, in
    // whatever case they type the code.
    std::set<int> codes;
    int used = 0;
    const char* spellings[] = {"GIFT", "gift", " Gift\t"};
    for (int i = 0; i < 10; ++i) {
        int e = Redeem(spellings[i % 3], "made-up-" + std::to_string(i))["E"]->OptInt(-1);
        used += e == 0;
        codes.insert(e);
    }
    EXPECT_EQ(used, options.redeemUseLimit - 1);  // the account's use came from here too
    EXPECT_EQ(codes, (std::set<int>{0, Service::kRedeemTooMany}));
    now += 86400;
    EXPECT_EQ(Redeem("GIFT", "made-up-9")["E"]->OptInt(-1), 0);
}

TEST_P(AttackTest, AnUploadIsAnsweredOnceCommittedAndABadOneFailsAlone) {
    auto upload = [](const std::string& sid) {
        auto logs = JArray::New();
        for (int i = 0; i < 50; ++i)
            logs->Add(
                JObject::New({{"type", i ? "close" : "open"}, {"sid", sid}, {"time", 1 + i}}));
        return JObject::New({{"logs", logs},
                             {"time", 1790000000},
                             {"appId", "app1"},
                             {"udid", "d-" + sid},
                             {"pkgType", "desktop"},
                             {"info", JObject::New()}});
    };
    // One upload the database refuses, among many at once.
    auto c = Raw();
    if (GetParam() == Store::Sqlite)
        c->Exec(
            "CREATE TRIGGER poison BEFORE INSERT ON events WHEN NEW.sid = 'poison'"
            " BEGIN SELECT RAISE(ABORT, 'poisoned'); END");
    else {
        c->Exec(
            "CREATE FUNCTION poison() RETURNS trigger AS $$ BEGIN IF NEW.sid = 'poison' THEN"
            " RAISE EXCEPTION 'poisoned'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
        c->Exec(
            "CREATE TRIGGER poison BEFORE INSERT ON events FOR EACH ROW EXECUTE FUNCTION poison()");
    }
    std::vector<std::future<std::pair<int, int64_t>>> sent;
    for (int i = 0; i < 24; ++i)
        sent.push_back(std::async(std::launch::async, [&, i] {
            std::string sid = i == 7 ? "poison" : "s" + std::to_string(i);
            httplib::Client client("127.0.0.1", port);
            auto r = client.Post("/api/report/upload", {{"Content-Encoding", "deflate"}},
                                 RawDeflate(JObject::New({{"P", upload(sid)}})->ToString()),
                                 "application/json");
            // Counted the moment the answer is in: an accepted upload is already stored.
            int64_t stored = storage->CountEvents(sid);
            return std::make_pair(r ? r->status : -1, stored);
        }));
    for (int i = 0; i < 24; ++i) {
        auto [status, stored] = sent[static_cast<size_t>(i)].get();
        EXPECT_EQ(status, i == 7 ? 500 : 200) << i;
        EXPECT_EQ(stored, i == 7 ? 0 : 50) << i;
    }
    EXPECT_EQ(storage->CountEvents(), 23 * 50);
}

INSTANTIATE_TEST_SUITE_P(Stores, AttackTest, ::testing::Values(Store::Sqlite, Store::Postgres),
                         StoreName);

}  // namespace ServiceTest
