/*
 * Runs OrbitCenter against a test server and a scratch folder, with the clock set to a known time.
 * Log entries collect in files under orbit/event that are named by time, SendLogs uploads them in
 * batches, and the reply can change the heartbeat interval and the config. OrbitCenter keeps its
 * state in statics, so a test that starts over calls Reset before the next Init. Files that stand
 * for an earlier run must be written before Init, which reads them. Uploads finish only while HTTP
 * is pumped, so tests wait for isSendingLog to drop before they look at files or requests.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "services/orbit_center.h"
#include "services_fixture.h"
#include "test_server.h"

using namespace CorePlugin::OrbitCenter;
using CorePlugin::Data::Json::JArray;
using CorePlugin::Data::Json::JObject;
using CorePlugin::Data::Json::JToken;

namespace ServicesTest {

namespace {
// Tests clear and restore appId after Init and expect the change to take effect, so OrbitCenter
// has to ask for the id whenever it needs it and not keep a copy.
struct FakeConfig final : IOrbitConfig {
    std::string appId = "app1";
    std::string AppID() override { return appId; }
    std::string UDID() override { return "udid1"; }
    std::string PkgType() override { return "test"; }
    std::string PkgVersion() override { return "3.0"; }
    JObjectPtr DeviceInfo() override { return JObject::New({{"OS", "Linux"}}); }
};
}  // namespace

class OrbitCenterTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        // Session ages and event file names are worked out from the clock, so it is set before any
        // test calls Init.
        FixClock(kT0);
        OrbitCenter::ServerURL = server.base();
        // The time-out case has to sit through this wait, so it is shortened here.
        OrbitCenter::RequestTimeout = 2.0f;
    }
    void TearDown() override {
        // The value is static and would otherwise stay at 2 seconds for the suites that run later
        // in the same process.
        OrbitCenter::RequestTimeout = 15.0f;
        ServicesFixture::TearDown();
    }
    // Text that does not parse as JSON counts as an empty list, so a test fails on its own
    // expectation and not on a null pointer.
    JArrayPtr EventEntries(int64_t id) const {
        return JToken::OptParse(File("orbit/event/" + std::to_string(id)), JArray::New())
            ->OptArray();
    }
    // Every entry of every event file, oldest first.
    std::vector<std::string> AllTypes() const {
        std::vector<std::string> out;
        for (int64_t id : OrbitCenter::EventFileIds()) {
            // Held in a local so that the array lives as long as the loop over it.
            JArrayPtr entries = EventEntries(id);
            for (const auto& e : *entries) out.push_back(e["type"]->OptString());
        }
        return out;
    }
    // The number of entries in each upload, in order of arrival. Requests to other paths, such as
    // heartbeats, are left out.
    std::vector<size_t> UploadSizes() const {
        std::vector<size_t> sizes;
        for (const auto& r : server.Requests())
            if (r.path == "/api/report/upload")
                sizes.push_back(static_cast<size_t>(
                    JObject::OptParse(r.body)["P"]["logs"]->OptArray()->Count()));
        return sizes;
    }
    // The starting time in seconds. File names and session times in the tests are offsets from it,
    // so their ages can be read off directly.
    static constexpr int64_t kT0 = 1790000000;
    TestServer::Server server;
    FakeConfig config;
};

TEST_F(OrbitCenterTest, SessionContinuesWithin30SecondsOnly) {
    struct Case {
        int64_t away;
        bool continues;
    };
    // Last seen 20 seconds ago is within the limit and 40 is past it. With -5 the last sign of
    // life lies in the future, as after the clock was set back, and that must not count as recent.
    for (Case c : {Case{20, true}, Case{40, false}, Case{-5, false}}) {
        // State from the round before sits in statics and on disk, and both have to go for the
        // session file below to decide the outcome.
        OrbitCenter::Reset();
        std::filesystem::remove_all(dir + "/orbit");
        WriteFile("orbit/session",
                  JObject::New({{"se", "oldsession"}, {"start", kT0 - 100}, {"last", kT0 - c.away}})
                      ->ToString());
        OrbitCenter::Init(&config);
        auto types = AllTypes();
        if (c.continues) {
            EXPECT_EQ(OrbitCenter::sessionID, "oldsession");
            EXPECT_TRUE(types.empty());
        } else {
            EXPECT_NE(OrbitCenter::sessionID, "oldsession");
            EXPECT_EQ(OrbitCenter::sessionID.size(), 32u);
            ASSERT_FALSE(types.empty()) << c.away;
            EXPECT_EQ(types.back(), "open");
            if (c.away > 0) {
                ASSERT_EQ(types.size(), 2u);
                // The old session is closed after the fact: the entry keeps the old id and is
                // dated to the last sign of life, kT0 - 40, not to the moment of the restart.
                auto close = EventEntries(OrbitCenter::EventFileIds().front())[0];
                EXPECT_EQ(close["type"]->OptString(), "close");
                EXPECT_EQ(close["sid"]->OptString(), "oldsession");
                EXPECT_EQ(close["time"]->OptLong(), kT0 - c.away);
            }
        }
        auto session = JObject::OptParse(File("orbit/session"));
        // All three cases move the last sign of life up to now, so the next start measures from
        // here.
        EXPECT_EQ(session["last"]->OptLong(), kT0);
    }
}

TEST_F(OrbitCenterTest, AccountChangeClosesTheSession) {
    OrbitCenter::Init(&config);
    OrbitCenter::SetAccount("dev", "none");
    // Setting the same account again must add nothing, which is why the list below has a single
    // login before the close.
    OrbitCenter::SetAccount("dev", "none");
    std::string first = OrbitCenter::sessionID;
    OrbitCenter::SetAccount("user9", "Ann");
    EXPECT_NE(OrbitCenter::sessionID, first);
    EXPECT_EQ(AllTypes(), (std::vector<std::string>{"open", "login", "close", "open", "login"}));
    // All five entries share one file, so index 3 is the second open and index 4 the login that
    // follows it.
    auto entries = EventEntries(OrbitCenter::EventFileIds().back());
    EXPECT_EQ(entries[3]["uid"]->OptString(), "dev");  // the new session opens with the old account
    EXPECT_EQ(entries[4]["uid"]->OptString(), "user9");
    EXPECT_EQ(entries[4]["name"]->OptString(), "Ann");
}

TEST_F(OrbitCenterTest, LargeFileGoesInBatchesThenIsDeleted) {
    // With batches of 50, 120 entries need three uploads: 50, 50 and 20. The file can go only
    // after the third.
    auto list = JArray::New();
    for (int i = 0; i < 120; ++i) list->Add(JObject::New({{"type", "login"}, {"n", i}}));
    WriteFile("orbit/event/" + std::to_string(kT0 - 1000), list->ToString());
    WriteFile("orbit/session",
              JObject::New({{"se", "s"}, {"start", kT0 - 10}, {"last", kT0 - 1}})->ToString());
    OrbitCenter::Init(&config);  // continues the session: nothing new is logged
    for (int round = 0; round < 3; ++round) {
        OrbitCenter::SendLogs();
        // Checked right after the call, because if nothing had started, the wait on the next line
        // would end at once and prove nothing.
        ASSERT_TRUE(OrbitCenter::isSendingLog);
        ASSERT_TRUE(PumpUntil([] { return !OrbitCenter::isSendingLog; }));
    }
    EXPECT_EQ(UploadSizes(), (std::vector<size_t>{50, 50, 20}));
    EXPECT_TRUE(OrbitCenter::EventFileIds().empty());
    // The last batch carried the last entries, in order.
    auto last = JObject::OptParse(server.Requests().back().body)["P"]["logs"];
    // Two batches of 50 took entries 0 to 99, so the third starts at 100.
    EXPECT_EQ(last[0]["n"]->OptInt(), 100);
    EXPECT_EQ(last[19]["n"]->OptInt(), 119);
    // The body travels compressed, yet the checks above read it as plain JSON, so the test server
    // has already unpacked it.
    EXPECT_EQ(server.Requests().back().headers["Content-Encoding"], "deflate");
    EXPECT_EQ(server.Requests().back().headers["Content-Type"], "application/json");
}

TEST_F(OrbitCenterTest, EntryLoggedDuringUploadWaitsInPending) {
    OrbitCenter::Init(&config);  // an open entry in the current file
    OrbitCenter::SendLogs();
    ASSERT_TRUE(OrbitCenter::isSendingLog);
    // The file being uploaded is deleted once the upload succeeds, so an entry added to it now
    // would be lost. It waits in a file of its own and joins the event files when the upload is
    // over.
    OrbitCenter::AddLog(JObject::New({{"type", "login"}, {"uid", "late"}}));
    EXPECT_TRUE(Exists("orbit/event/pending"));
    ASSERT_TRUE(PumpUntil([] { return !OrbitCenter::isSendingLog; }));
    EXPECT_FALSE(Exists("orbit/event/pending"));
    EXPECT_EQ(AllTypes(), std::vector<std::string>{"login"});
    // The open entry carried the app's identity.
    auto body = JObject::OptParse(server.Requests().back().body)["P"];
    EXPECT_EQ(body["appId"]->OptString(), "app1");
    EXPECT_EQ(body["udid"]->OptString(), "udid1");
    EXPECT_EQ(body["pkgVersion"]->OptString(), "3.0");
    EXPECT_EQ(body["info"]["OS"]->OptString(), "Linux");
}

TEST_F(OrbitCenterTest, FailedUploadsKeepTheFile) {
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        bool kept;
        bool older = false;  // an older, rotated file waits before the current one
    };
    // The order matters: a stopped server is not started again, so the cases that need it stopped
    // come last. The service error is the one case that loses its file, because the server did
    // answer; entries stay only when no answer came or nothing could be sent.
    std::vector<Case> cases = {
        {"no app id", [&] { config.appId.clear(); }, true},
        {"service error",
         [&] {
             server.On("/api/report/upload", [](const TestServer::Received&) {
                 return TestServer::Reply{200, R"({"E":5})"};
             });
         },
         false},
        {"server gone", [&] { server.Stop(); }, true},
        {"server gone, older file first", [] {}, true, true},
    };
    for (auto& c : cases) {
        OrbitCenter::Reset();
        std::filesystem::remove_all(dir + "/orbit");
        // A file with LOG_BATCH_LIMIT entries takes no more, so the open entry from Init goes into
        // a second file and two ids are expected below.
        if (c.older) {  // full, so the run starts a file of its own
            auto full = JArray::New();
            for (int i = 0; i < OrbitCenter::LOG_BATCH_LIMIT; ++i)
                full->Add(JObject::New({{"type", "open"}, {"time", kT0 - 3600 + i}}));
            WriteFile("orbit/event/" + std::to_string(kT0 - 3600), full->ToString());
            server.Stop();
        }
        // The first case clears the id, and Init has to start with a valid one in each round.
        config.appId = "app1";
        OrbitCenter::Init(&config);
        auto before = OrbitCenter::EventFileIds();
        ASSERT_EQ(before.size(), c.older ? 2u : 1u) << c.name;
        c.breakIt();
        OrbitCenter::SendLogs();
        ASSERT_TRUE(PumpUntil([] { return !OrbitCenter::isSendingLog; })) << c.name;
        // Whole lists are compared, so in the last case both files must survive, in the same
        // order.
        EXPECT_EQ(OrbitCenter::EventFileIds() == before, c.kept) << c.name;
    }
    EXPECT_TRUE(Logged("[OrbitCenter] Report failed: AppID is null", Engine::LogLevel::Error));
    EXPECT_TRUE(Logged("[OrbitCenter] Report error: 5", Engine::LogLevel::Error));
}

TEST_F(OrbitCenterTest, ReplyPayloadSetsHeartbeatAndConfig) {
    server.On("/api/report/upload", [](const TestServer::Received&) {
        return TestServer::Reply{200, R"({"E":0,"P":{"hbTime":60,"config":{"SupportIAP":true}}})"};
    });
    std::vector<std::string> configs;
    // Set before Init, because the first of the two calls expected below brings the config as it
    // was before the reply, an empty object.
    OrbitCenter::OnConfigInited = [&](const JObjectPtr& c) { configs.push_back(c->ToString()); };
    OrbitCenter::Init(&config);
    OrbitCenter::SendLogs();
    ASSERT_TRUE(PumpUntil([] { return !OrbitCenter::isSendingLog; }));
    EXPECT_EQ(OrbitCenter::hbInterval, 60);
    EXPECT_EQ(JObject::OptParse(File("orbit/param"))["hbInterval"]->OptInt(), 60);
    EXPECT_EQ(JObject::OptParse(File("orbit/config"))["SupportIAP"]->OptBool(), true);
    EXPECT_EQ(configs, (std::vector<std::string>{"{}", R"({"SupportIAP":true})"}));

    // Heartbeats follow the new interval.
    app->Advance(59);
    // 59 seconds is one short of the interval. Pumping lets a heartbeat sent too early reach the
    // server before the count is taken.
    PumpHttp();
    EXPECT_EQ(server.Count("/api/report/alive"), 0u);
    // 59 + 2 = 61 seconds, just past the interval, so exactly one heartbeat is due.
    app->Advance(2);
    ASSERT_TRUE(PumpUntil([&] { return server.Count("/api/report/alive") == 1; }));
    auto alive = JObject::OptParse(server.Requests().back().body);
    EXPECT_EQ(alive["P"]["sessionId"]->OptString(), OrbitCenter::sessionID);

    // A restart reads both back.
    OrbitCenter::Reset();
    OrbitCenter::Init(&config);
    EXPECT_EQ(OrbitCenter::hbInterval, 60);
    EXPECT_EQ(OrbitCenter::Config["SupportIAP"]->OptBool(), true);
}

TEST_F(OrbitCenterTest, RequestOutcomes) {
    // netErr is for a request that brought no usable reply, err for a reply that reports an error
    // or has the wrong form. A "*" accepts any text that is not empty, for failures whose wording
    // the test does not fix.
    struct Case {
        const char* name;
        TestServer::Reply reply;
        bool stopServer;
        std::string netErr, err, payload;
    };
    // 5u << 20 is 5242880 characters, enough to go over the size limit for replies.
    std::string big(5u << 20, 'x');
    // The case that stops the server is last, since nothing starts it again.
    std::vector<Case> cases = {
        {"ok", {200, R"({"E":0,"P":{"a":1}})"}, false, "", "", R"({"a":1})"},
        {"service error", {200, R"({"E":3,"P":{}})"}, false, "", "3", ""},
        {"not json", {200, "<html>"}, false, "", "Response format error!", ""},
        {"no E", {200, R"({"P":{}})"}, false, "", "Response format error!", ""},
        {"oversized", {200, big}, false, "Reply too large", "", ""},
        {"time-out", {200, "", "application/json", true}, false, "*", "", ""},
        {"server gone", {}, true, "*", "", ""},
    };
    for (auto& c : cases) {
        server.On("/api/client/useredeemcode",
                  [&](const TestServer::Received&) { return c.reply; });
        if (c.stopServer) server.Stop();
        bool done = false;
        std::optional<std::string> netErr, err;
        JTokenPtr ret;
        OrbitCenter::RequestAPI("Client.UseRedeemCode", JObject::New({{"code", "X1"}}),
                                [&](const auto& n, const auto& e, const JTokenPtr& r) {
                                    done = true;
                                    netErr = n;
                                    err = e;
                                    ret = r;
                                });
        ASSERT_TRUE(PumpUntil([&] { return done; })) << c.name;
        if (c.netErr == "*")
            EXPECT_TRUE(netErr && !netErr->empty()) << c.name;
        else
            EXPECT_EQ(netErr.value_or(""), c.netErr) << c.name;
        EXPECT_EQ(err.value_or(""), c.err) << c.name;
        // A null result reads as empty text here, not as "{}". The service error reply does carry
        // an empty P, so this shows that the payload is withheld whenever E is not 0.
        EXPECT_EQ(ret ? ret->ToString() : std::string(), c.payload) << c.name;
    }
    auto first = server.Requests().front();
    // The method name becomes the path: dots turn into slashes and capitals into small letters.
    // The parameters travel inside P.
    EXPECT_EQ(first.path, "/api/client/useredeemcode");
    EXPECT_EQ(JObject::OptParse(first.body)["P"]["code"]->OptString(), "X1");
}

TEST_F(OrbitCenterTest, NoAddressMeansNoTraffic) {
    OrbitCenter::ServerURL.clear();
    OrbitCenter::Init(&config);
    app->Advance(20);
    EXPECT_TRUE(server.Requests().empty());
    // Without an address the open entry is still written and kept, so it is there to send should
    // an address be set later.
    EXPECT_EQ(OrbitCenter::EventFileIds().size(), 1u);
    EXPECT_EQ(OrbitCenter::FeedBackURL(), "");
}

TEST_F(OrbitCenterTest, AMissingAppIdIsSaidOnce) {
    config.appId = "";
    OrbitCenter::Init(&config);  // an open entry, which needs the app id
    // The message must appear once, however many times sending is tried within these 12 seconds.
    app->Advance(12);
    PumpHttp();
    const auto said = std::count_if(log.begin(), log.end(), [](const LogLine& l) {
        return l.text.find("Report failed: AppID is null") != std::string::npos;
    });
    EXPECT_EQ(said, 1);
    EXPECT_EQ(server.Count("/api/report/upload"), 0u);
    // Once an id is there, the waiting entries go.
    config.appId = "app1";
    // The id is picked up without a new Init, and two more seconds are enough for the next try.
    app->Advance(2);
    ASSERT_TRUE(PumpUntil([&] { return server.Count("/api/report/upload") == 1; }));
}

TEST_F(OrbitCenterTest, EventFilesOlderThanFourteenDaysGoAtRotation) {
    const int64_t day = 24 * 3600;
    // One file is a day past the fourteen-day limit and the other a day inside it, so the limit is
    // tested from both sides.
    const int64_t old = kT0 - 15 * day, recent = kT0 - 13 * day;
    WriteFile("orbit/event/" + std::to_string(old), R"([{"type":"login"}])");
    WriteFile("orbit/event/" + std::to_string(recent), R"([{"type":"login"}])");
    auto full = JArray::New();
    // One short of full: the open entry from Init takes the last place, 49 + 1 = 50. Old files are
    // dropped when the next file is started, so without a full file here nothing would be removed.
    for (int i = 0; i < OrbitCenter::LOG_BATCH_LIMIT - 1; ++i) full->Add(JObject::New({{"n", i}}));
    WriteFile("orbit/event/" + std::to_string(kT0 - 10), full->ToString());
    OrbitCenter::Init(&config);  // fills the newest file and starts the next one
    OrbitCenter::AddLog(JObject::New({{"type", "login"}}));
    std::vector<int64_t> ids = OrbitCenter::EventFileIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), old), 0) << "a file past the retention is kept";
    EXPECT_EQ(std::count(ids.begin(), ids.end(), recent), 1) << "a recent file was dropped";
    EXPECT_EQ(std::count(ids.begin(), ids.end(), kT0 - 10), 1);
}

TEST_F(OrbitCenterTest, Endpoints) {
    EXPECT_EQ(OrbitCenter::ApiPath("Report.Upload"), "/api/report/upload");
    OrbitCenter::ServerURL = "https://svc.example.org";
    EXPECT_EQ(OrbitCenter::CheckUpdateURL(), "https://svc.example.org/api/update/check");
    // Before Init there is no config to ask, so the link has only an empty uid. The app and device
    // ids join it afterwards.
    EXPECT_EQ(OrbitCenter::FeedBackURL(), "https://svc.example.org/feedback?uid=");
    OrbitCenter::Init(&config);
    // The space becomes %20 and the ampersand %26. Left as it is, the ampersand would end the uid
    // value early.
    OrbitCenter::SetAccount("u 1&x", "n");
    EXPECT_EQ(OrbitCenter::FeedBackURL(),
              "https://svc.example.org/feedback?appId=app1&udid=udid1&uid=u%201%26x");
}

}  // namespace ServicesTest
