// The game service over HTTP: uploads, configuration, update check, redeem codes, orders and
// payment notifications, and what hostile requests get.
#include <gtest/gtest.h>

#include <bitset>
#include <sstream>

#include "admin.h"
#include "service_fixture.h"

namespace ServiceTest {

namespace {
// Sends requests to a running game service over HTTP and checks the reply object, the HTTP status
// and the rows in storage. OpenUpload builds a valid log batch that tests send as it is or spoil
// in one place, and OrderTest adds a catalogue and helpers for creating, paying and collecting an
// order. Game calls answer with "E" as the error number and "P" as the payload, while payment
// notifications are judged by HTTP status alone. Time comes from the fixture's now, so tests can
// make a message stale or let a limit expire without waiting.
JObjectPtr OpenUpload(const std::string& sid, int entries = 1) {
    auto logs = JArray::New();
    logs->Add(JObject::New({{"type", "open"}, {"sid", sid}, {"time", 1790000000}}));
    // Starts at 1 because the open entry already counts as the first: entries = 50 gives one open
    // and 49 closes, each close one second after the last.
    for (int i = 1; i < entries; ++i)
        logs->Add(JObject::New({{"type", "close"}, {"sid", sid}, {"time", 1790000000 + i}}));
    return JObject::New({{"logs", logs},
                         {"time", 1790000000},
                         {"appId", "app1"},
                         {"pkgType", "desktop"},
                         {"pkgVersion", "3.0"},
                         {"udid", "dev1"},
                         {"info", JObject::New({{"OS", "Linux"}})}});
}
}  // namespace

// Starts the service with the fixture's default options. Tests that need others stop it and start
// it again.
class GameProtocolTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        Start();
    }
};

TEST_F(GameProtocolTest, UploadStoresTheBatchAndAnswersHeartbeatAndConfiguration) {
    storage->SetConfig("app1", "remote", "SupportIAP", "true");
    storage->SetConfig("app1", "service", "hbTime", "90");
    // One request does three jobs: it stores the 50 entries, returns the heartbeat interval and
    // delivers the remote configuration.
    auto reply = Game("/api/report/upload", OpenUpload("s1", 50));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply["E"]->OptInt(-1), 0);
    EXPECT_EQ(reply["P"]["hbTime"]->OptInt(), 90);
    EXPECT_TRUE(reply["P"]["config"]["SupportIAP"]->OptBool());
    EXPECT_EQ(storage->CountEvents("s1"), 50);

    // A later batch of the session carries no app id; the session tells the app.
    auto later = JObject::New(
        {{"logs",
          JArray::New({JObject::New({{"type", "close"}, {"sid", "s1"}, {"time", 1790000100}})})},
         {"time", 1790000100}});
    // The reply must still hold app1's configuration, which the service can find only through the
    // session stored by the first upload.
    reply = Game("/api/report/upload", later);
    EXPECT_TRUE(reply["P"]["config"]["SupportIAP"]->OptBool());
    EXPECT_EQ(Game("/api/report/alive", JObject::New({{"sessionId", "s1"}}))["E"]->OptInt(-1), 0);
}

// What `config set` is given reaches the game as that value, and rows an older admin command
// stored as plain text ("True", a string without its quotes) still read as what was meant.
TEST_F(GameProtocolTest, ConfigurationSetByTheAdminCommandReachesTheGameAsSet) {
    std::ostringstream out, err;
    auto set = [&](const std::string& key, const std::string& json) {
        return Service::RunCommand({"config", "set", "--app", "app1", key, json, "--db", dbPath},
                                   out, err);
    };
    ASSERT_EQ(set("SupportCDKey", "true"), 0) << err.str();
    ASSERT_EQ(set("SupportIAP", "false"), 0);
    ASSERT_EQ(set("FeedbackURL", "\"https://example.org/feedback\""), 0);
    ASSERT_EQ(set("AdHideTime", "[[5,1],[0,24]]"), 0);
    storage->SetConfig("app1", "remote", "SupportQRCode", "True");
    storage->SetConfig("app1", "remote", "TypeName", "desktop base");
    JTokenPtr config = Game("/api/report/upload", OpenUpload("s2"))["P"]["config"];
    EXPECT_TRUE(config["SupportCDKey"]->IsBool() && config["SupportCDKey"]->OptBool());
    EXPECT_TRUE(config["SupportIAP"]->IsBool() && !config["SupportIAP"]->OptBool(true));
    EXPECT_EQ(config["FeedbackURL"]->OptString(), "https://example.org/feedback");
    EXPECT_EQ(config["AdHideTime"][1][1]->OptInt(), 24);
    EXPECT_TRUE(config["SupportQRCode"]->OptBool());
    EXPECT_EQ(config["TypeName"]->OptString(), "desktop base");
}

TEST_F(GameProtocolTest, HostileRequestsAreRefusedAndChangeNothing) {
    // Properly closed brackets, so the text is valid JSON and only its depth of 40 can be the
    // reason for refusal.
    std::string deep(40, '[');
    deep += std::string(40, ']');
    auto badEntry = OpenUpload("s9");
    // The bad entry follows a good one, so the zero event count below also shows that a batch is
    // stored whole or not at all.
    badEntry["logs"]->AsArray()->Add(JObject::New({{"type", "close"}, {"time", 5}}));
    auto stringTime = OpenUpload("s9");
    stringTime->Set("time", "1790000000");
    auto noUdid = OpenUpload("s9");
    noUdid->Remove("udid");
    struct Case {
        const char* name;
        std::string path, body;
        int code;
    };
    // Wraps the parameters in the "P" envelope and deflates them, as a real client does, so a case
    // fails for its content and not for its packing.
    auto packed = [](const JTokenPtr& p) {
        return RawDeflate(JObject::New({{"P", p}})->ToString());
    };
    // The codes form three steps: 1 when the body cannot be unpacked or read as an envelope, 2
    // when the api is unknown, and 3 when the parameters are missing or of the wrong type. Text is
    // not converted to a number, so a count of "1" is refused.
    const Case cases[] = {
        {"not DEFLATE", "/api/report/upload", "this is not deflate", 1},
        {"truncated DEFLATE", "/api/report/upload", packed(OpenUpload("s9")).substr(0, 20), 1},
        {"not JSON", "/api/report/upload", RawDeflate("{\"P\":"), 1},
        {"not an object", "/api/report/upload", RawDeflate("[1,2]"), 1},
        {"too deep", "/api/report/upload", RawDeflate("{\"P\":{\"logs\":" + deep + "}}"), 1},
        {"P not an object", "/api/report/upload", RawDeflate("{\"P\":\"x\"}"), 1},
        {"unknown api", "/api/report/delete", packed(OpenUpload("s9")), 2},
        {"entry without sid", "/api/report/upload", packed(badEntry), 3},
        {"time as text", "/api/report/upload", packed(stringTime), 3},
        {"open without udid", "/api/report/upload", packed(noUdid), 3},
        {"logs not an array", "/api/report/upload",
         packed(JObject::New({{"logs", 5}, {"time", 1}})), 3},
        {"count as text", "/api/order/createorder",
         packed(JObject::New({{"appId", "app1"}, {"udid", "d"}, {"id", 1}, {"count", "1"}})), 3},
        {"code as number", "/api/client/useredeemcode",
         packed(JObject::New({{"appId", "app1"}, {"uid", "d"}, {"code", 5}})), 3},
    };
    for (const Case& c : cases) {
        int status = 0;
        auto reply = GameRaw(c.path, c.body, &status);
        ASSERT_TRUE(reply) << c.name;
        // A refused call is still HTTP 200; the client learns of the refusal from "E" and its
        // message in "M".
        EXPECT_EQ(status, 200) << c.name;
        EXPECT_EQ(reply["E"]->OptInt(-1), c.code) << c.name;
        EXPECT_FALSE(reply["M"]->OptString().empty()) << c.name;
    }
    EXPECT_EQ(storage->CountEvents(), 0);

    // A body past the size cap, and one that only unpacks past the inflated cap.
    int status = 0;
    // One byte over the cap is refused with status 413 before the game protocol's own error
    // numbers come into play.
    GameRaw("/api/report/upload", std::string(options.maxBody + 1, 'x'), &status);
    EXPECT_EQ(status, 413);
    auto bomb =
        GameRaw("/api/report/upload", RawDeflate(std::string(options.maxInflated + 1, ' ')));
    EXPECT_EQ(bomb["E"]->OptInt(-1), 1);
}

TEST_F(GameProtocolTest, SqlMetacharactersAreData) {
    // Holds a quote, a statement end, a comment mark, a backslash and the LIKE wildcards, so it
    // would break any query built by pasting text together.
    const std::string nasty = "a'); DROP TABLE events; --\"\\%_";
    auto upload = OpenUpload(nasty);
    upload->Set("udid", nasty);
    EXPECT_EQ(Game("/api/report/upload", upload)["E"]->OptInt(-1), 0);
    storage->AddRedeemCode(nasty, nasty, "[[\"coin\",1]]", 1, 0);
    auto redeem = Game("/api/client/useredeemcode",
                       JObject::New({{"appId", nasty}, {"uid", nasty}, {"code", nasty}}));
    EXPECT_EQ(redeem["P"]->ToString(), "[[\"coin\",1]]");
    // Finding exactly one event shows that the table still exists and that the session id was
    // stored and matched character for character.
    EXPECT_EQ(storage->CountEvents(nasty), 1);
    EXPECT_EQ(storage->SessionApp(nasty), "app1");
}

TEST_F(GameProtocolTest, RedeemRepliesCarryTheirErrorNumbers) {
    // A single use is allowed, which lets one code produce both the "already used" and the "used
    // up" refusals.
    storage->AddRedeemCode("app1", "GIFT", "[[\"coin\",100],[\"coin\",200]]", 1, 0);
    auto use = [&](const char* uid, const char* code) {
        return Game("/api/client/useredeemcode", JObject::New({{"appId", "app1"},
                                                               {"pkgType", "desktop"},
                                                               {"uid", uid},
                                                               {"code", code},
                                                               {"lang", "en"}}));
    };
    auto ok = use("u1", "GIFT");
    EXPECT_EQ(ok["P"]->ToString(), "[[\"coin\",100],[\"coin\",200]]");
    // The code has no uses left at this point, yet u1 is told that it was already used: the check
    // on the player comes before the check on the count.
    EXPECT_EQ(use("u1", "GIFT")["E"]->OptInt(), Service::kRedeemAlreadyUsed);
    EXPECT_EQ(use("u2", "GIFT")["E"]->OptInt(), Service::kRedeemUsedUp);
    EXPECT_EQ(use("u2", "NOPE")["E"]->OptInt(), Service::kRedeemUnknown);
}

// Players type codes by hand: spaces around them and their case do not matter, and a code
// typed in another case is still the same code for the one use per player.
TEST_F(GameProtocolTest, RedeemCodesMatchTrimmedAndWithoutRegardToCase) {
    storage->AddRedeemCode("app1", "ONCE", "[[\"coin\",5]]", -1, 0);
    // Two spellings stored before codes matched without case: each keeps its own.
    storage->AddRedeemCode("app1", "Gift", "[[\"coin\",1]]", -1, 0);
    storage->AddRedeemCode("app1", "GIFT", "[[\"coin\",2]]", -1, 0);
    auto use = [&](const char* uid, const char* code) {
        return Game("/api/client/useredeemcode",
                    JObject::New({{"appId", "app1"}, {"uid", uid}, {"code", code}}));
    };
    struct Case {
        const char* uid;
        const char* code;
        int error;
        const char* rewards;
    } cases[] = {
        {"u1", "once", 0, "[[\"coin\",5]]"},
        {"u1", "ONCE", Service::kRedeemAlreadyUsed, ""},
        {"u1", "  Once\t", Service::kRedeemAlreadyUsed, ""},
        {"u2", " oNcE ", 0, "[[\"coin\",5]]"},
        {"u3", "ONC", Service::kRedeemUnknown, ""},
        {"u3", "O NCE", Service::kRedeemUnknown, ""},
        {"u3", "   ", Service::kBadParam, ""},
        {"u3", "Gift", 0, "[[\"coin\",1]]"},
        {"u3", "GIFT", 0, "[[\"coin\",2]]"},
        {"u4", "gift", 0, "[[\"coin\",2]]"},  // the first stored spelling in order
    };
    for (const Case& c : cases) {
        auto reply = use(c.uid, c.code);
        EXPECT_EQ(reply["E"]->OptInt(-1), c.error) << c.uid << " '" << c.code << "'";
        if (!c.error) {
            EXPECT_EQ(reply["P"]->ToString(), c.rewards) << c.code;
        }
    }
}

TEST_F(GameProtocolTest, UpdateCheckComparesVersions) {
    storage->SetConfig("app1", "service", "LatestVersion", "12");
    // Configuration values are JSON text, so a string carries its own quotes inside the C++
    // literal.
    storage->SetConfig("app1", "service", "MainURL", "\"https://example.org/tiletrio\"");
    storage->SetConfig("app1", "service", "LatestPatch", "3");
    struct Case {
        int version, patch, type;
    };
    // The version is compared first and the patch only when versions are equal. 11 is below 12 and
    // gives type 1; 12 with patch 2 is below patch 3 and gives type 2; 12 with patch 3 is current.
    // 13 with patch 0 gives 0, since a newer version makes its lower patch number irrelevant.
    for (Case c : {Case{11, 0, 1}, Case{12, 2, 2}, Case{12, 3, 0}, Case{13, 0, 0}}) {
        auto p = JObject::New({{"version", c.version},
                               {"patchVersion", c.patch},
                               {"appId", "app1"},
                               {"pkgType", "desktop"},
                               {"udid", "d"}});
        // Unlike the other calls, this one sends its parameters as JSON text in a form field named
        // "P".
        auto reply = FormPost("/api/update/check", {{"P", p->ToString()}});
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply["E"]->OptInt(-1), 0);
        EXPECT_EQ(reply["P"]["Type"]->OptInt(-1), c.type) << c.version << "." << c.patch;
    }
    EXPECT_EQ(FormPost("/api/update/check", {{"P", "[]"}})["E"]->OptInt(), 1);
}

// Adds one product, id 352 at 1.99, to app1's catalogue. The tests create orders for it, report
// payments with Notify and collect the goods with PayResult.
class OrderTest : public GameProtocolTest {
protected:
    void SetUp() override {
        GameProtocolTest::SetUp();
        storage->ReplaceCatalogue(
            "app1", {{352, "coins", "[[1001,1000]]", R"({"name":"1000","ptype":0})", 1.99, 12, 1,
                      "gold1000"}});
    }
    JObjectPtr Create(int count = 1) {
        return Game("/api/order/createorder", JObject::New({{"appId", "app1"},
                                                            {"pkgType", "desktop"},
                                                            {"udid", "dev1"},
                                                            {"uid", "dev1"},
                                                            {"id", 352},
                                                            {"count", count},
                                                            {"payType", "test"}}));
    }
    // Collecting has a side effect: orders it returns are handed out and will not be returned
    // again, so a test must count its calls.
    JObjectPtr PayResult(const char* udid = "dev1") {
        return Game(
            "/api/order/getpayresult",
            JObject::New(
                {{"appId", "app1"}, {"pkgType", "desktop"}, {"udid", udid}, {"uid", udid}}));
    }
    // Builds the notification text without signing it. The amount is in cents, so one product at
    // 1.99 is 199.
    std::string Notification(const std::string& orderId, const std::string& txn, int cents,
                             int64_t at) {
        return JObject::New({{"orderId", orderId},
                             {"txnId", txn},
                             {"amount", cents},
                             {"currency", "USD"},
                             {"time", at}})
            ->ToString();
    }
};

TEST_F(OrderTest, CatalogueOrderPaymentAndEachPaidOrderHandedOutOnce) {
    auto list =
        Game("/api/order/getlist",
             JObject::New({{"appId", "app1"}, {"pkgType", "d"}, {"udid", "d"}, {"uid", "d"}}));
    ASSERT_EQ(list["P"]->OptArray()->Count(), 1);
    EXPECT_EQ(list["P"]["0"]["googlePlayID"]->OptString(), "gold1000");
    EXPECT_EQ(list["P"]["0"]["payload"]->ToString(), "[[1001,1000]]");

    auto order = Create(2);
    ASSERT_EQ(order["E"]->OptInt(-1), 0);
    std::string id = order["P"]["orderId"]->OptString();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_FLOAT_EQ(order["P"]["usPrice"]->OptFloat(), 1.99f);
    EXPECT_EQ(order["P"]["ext"]["amount"]->OptInt(), 398);
    EXPECT_EQ(PayResult()["P"]->OptArray()->Count(), 0);  // not paid yet

    EXPECT_EQ(Notify(Notification(id, "txn-1", 398, now)), 200);
    EXPECT_EQ(PayResult("someone-else")["P"]->OptArray()->Count(), 0);
    auto paid = PayResult();
    EXPECT_EQ(paid["P"]->ToString(), R"([{"payload":[[1001,1000]],"count":2}])");
    EXPECT_EQ(PayResult()["P"]->OptArray()->Count(), 0);  // the second ask grants nothing

    // Order ids can't be guessed from one another: 128 random bits each, so any two differ in
    // about half their bits (a counter would differ in one or two).
    std::vector<std::bitset<128>> ids;
    for (int i = 0; i < 8; ++i) {
        std::string next = Create()["P"]["orderId"]->OptString();
        ASSERT_EQ(next.size(), 32u);
        ASSERT_EQ(next.find_first_not_of("0123456789abcdef"), std::string::npos) << next;
        std::bitset<128> bits;
        for (char c : next)
            bits = (bits << 4) | std::bitset<128>(std::stoul(std::string(1, c), nullptr, 16));
        for (const auto& earlier : ids) EXPECT_GE((bits ^ earlier).count(), 24u) << next;
        ids.push_back(bits);
    }
    EXPECT_EQ(Game("/api/order/createorder",
                   JObject::New({{"appId", "app1"}, {"udid", "d"}, {"id", 999}, {"count", 1}}))["E"]
                  ->OptInt(),
              Service::kNoProduct);
}

TEST_F(OrderTest, BadNotificationsAreRefusedAndChangeNothing) {
    std::string id = Create()["P"]["orderId"]->OptString();
    // This payment is valid and books the first order; the replay cases below depend on it. The
    // second order stays unpaid and is the target of the others.
    EXPECT_EQ(Notify(Notification(id, "txn-1", 199, now)), 200);
    std::string other = Create()["P"]["orderId"]->OptString();
    struct Case {
        const char* name;
        std::string body, secret;
        int status;
    };
    // Except for the first case, all are signed with the right secret, so the content decides.
    // Both a paid order and a transaction id used before give 409, even when the other half is
    // new. The last case has an old time as well as a text amount, and its 400 shows that the
    // fields are checked before the age.
    const Case cases[] = {
        {"wrong secret", Notification(other, "txn-2", 199, now), "guess", 401},
        {"replayed", Notification(id, "txn-1", 199, now), "test-secret", 409},
        {"same order again", Notification(id, "txn-3", 199, now), "test-secret", 409},
        {"transaction reused", Notification(other, "txn-1", 199, now), "test-secret", 409},
        {"stale", Notification(other, "txn-4", 199, now - 3600), "test-secret", 401},
        {"wrong amount", Notification(other, "txn-5", 1, now), "test-secret", 422},
        {"unknown order", Notification("feed", "txn-6", 199, now), "test-secret", 404},
        {"not JSON", "{{{", "test-secret", 400},
        {"amount as text",
         R"({"orderId":"x","txnId":"y","amount":"199","currency":"USD","time":1})", "test-secret",
         400},
    };
    for (const Case& c : cases) EXPECT_EQ(Notify(c.body, c.secret), c.status) << c.name;
    EXPECT_EQ(storage->FindOrder(other)->state, "created");
    // A count of one proves that the repeated notifications did not book the first order twice and
    // that the second was never paid.
    EXPECT_EQ(PayResult()["P"]->OptArray()->Count(), 1);  // only the first order
}

TEST_F(OrderTest, PaymentsNeedAConfiguredSecret) {
    // The service is stopped while the secret is removed. The catalogue written in SetUp survives
    // the restart, so an order can still be created.
    Stop();
    options.paySecret.clear();
    Start();
    std::string id = Create()["P"]["orderId"]->OptString();
    // With no secret configured, the answer is 503 and the order stays as it was.
    EXPECT_EQ(Notify(Notification(id, "txn-1", 199, now), ""), 503);
    EXPECT_EQ(storage->FindOrder(id)->state, "created");
}

TEST_F(OrderTest, PaidOrderAsksAreRateLimitedPerAddress) {
    // The restart makes the service run with the lower limit.
    options.payResultLimit = 3;
    Stop();
    Start();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(PayResult()["E"]->OptInt(-1), 0);
    // The limit counts calls, not goods: the first three found nothing to hand out and still used
    // up the allowance.
    EXPECT_EQ(PayResult()["E"]->OptInt(), Service::kTooMany);
    // Moving the clock forward by one full window frees the address again.
    now += options.payResultWindow;
    EXPECT_EQ(PayResult()["E"]->OptInt(-1), 0);
}

}  // namespace ServiceTest
