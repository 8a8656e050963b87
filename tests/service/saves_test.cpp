// Progress kept on the account, at the service: one copy per account written by
// compare-and-set on its version, the backup a write may keep, and what the routes refuse.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "pg_scratch.h"
#include "saves.h"
#include "service_fixture.h"

namespace ServiceTest {

namespace {

// Runs the save routes of a live service over HTTP and checks that a write must name the version
// it replaces: a match stores the copy and raises the version by one, while a stale base is
// refused with code 14 and the version now held. The fixture starts the service over a new
// database file, and its helpers turn accounts and replies into tokens and parsed JSON for the
// tests. The last test makes the same compare-and-set calls directly on PostgreSQL, with no server
// between.
class SavesTest : public ServiceFixture {
protected:
    void SetUp() override {
        // The base SetUp has to come first: it sets the options and removes the old database file
        // before Start opens the store.
        ServiceFixture::SetUp();
        Start();
    }
    // A new account's token.
    std::string Register(const std::string& name) {
        auto r = FormPost("/ucenter/user/register_with_username", {{"username", name},
                                                                   {"pwd", "secret1"},
                                                                   {"appid", "tiletrio"},
                                                                   {"device", "d"},
                                                                   {"version", "1000000"}});
        EXPECT_TRUE(r);
        // A reply without a code reads as -1, so it fails here instead of passing for the 0 of
        // success.
        EXPECT_EQ(r["code"]->OptInt(-1), 0) << r->ToString();
        return r["data"]["token"]->OptString();
    }
    // As the game sends it: a JSON body (a save outgrows what a form may carry).
    JObjectPtr PutJson(const std::string& body) {
        auto r = http->Post("/ucenter/save/put", body, "application/json");
        // Null stands for a request that got no reply at all, so callers check the pointer before
        // they look at the code.
        return r ? JObject::OptParse(r->body, nullptr) : nullptr;
    }
    JObjectPtr Put(const std::string& token, int64_t base, const std::string& data,
                   bool keep = false) {
        // Level and stars are fixed here, which is why the tests that read a save back expect 7
        // and 15.
        return PutJson(JObject::New({{"token", token},
                                     {"base", base},
                                     {"data", data},
                                     {"level", 7},
                                     {"stars", 15},
                                     {"keep", keep},
                                     {"device", "dev-a"}})
                           ->ToString());
    }
    JObjectPtr Get(const std::string& token) {
        return FormPost("/ucenter/save/get", {{"token", token}});
    }
};

TEST_F(SavesTest, AnOlderCopyNeverOverwritesANewerOne) {
    std::string token = Register("saver_one");
    // An account without a save is no error: the reply has code 0 and version 0, and 0 is the base
    // its first write must name.
    auto none = Get(token);
    ASSERT_TRUE(none);
    EXPECT_EQ(none["code"]->OptInt(-1), 0);
    EXPECT_EQ(none["data"]["version"]->OptLong(-1), 0);

    EXPECT_EQ(Put(token, 0, R"({"ModLevel":{"UnlockMaxLevel":7}})")["data"]["version"]->OptLong(),
              1);
    // A second first write, and a write naming a version the account has left behind.
    auto again = Put(token, 0, R"({"ModLevel":{"UnlockMaxLevel":2}})");
    // Base 0 no longer matches version 1. The refusal carries the current version, so the device
    // learns which copy it lost to.
    EXPECT_EQ(again["code"]->OptInt(), 14);
    EXPECT_EQ(again["data"]["version"]->OptLong(), 1);
    EXPECT_EQ(Put(token, 1, R"({"v":2})")["data"]["version"]->OptLong(), 2);
    EXPECT_EQ(Put(token, 1, R"({"v":"stale"})")["code"]->OptInt(), 14);

    auto got = Get(token);
    EXPECT_EQ(got["data"]["version"]->OptLong(), 2);
    // The text is that of the accepted second write; neither refused body has replaced it.
    EXPECT_EQ(got["data"]["data"]->OptString(), R"({"v":2})");
    EXPECT_EQ(got["data"]["level"]->OptInt(), 7);
    EXPECT_EQ(got["data"]["stars"]->OptInt(), 15);
    // Version 1 was replaced with keep false, so no backup was made of it.
    EXPECT_TRUE(got["data"]["backup"]->IsNone());

    // Keeping the replaced copy: it becomes the backup, whole.
    EXPECT_EQ(Put(token, 2, R"({"v":3})", true)["data"]["version"]->OptLong(), 3);
    // Reads the slots from the store itself, past the routes. The database is new, so the first
    // account registered has id 1.
    auto slots = Service::Saves(*storage).Get(1);
    EXPECT_EQ(slots.current.data, R"({"v":3})");
    EXPECT_EQ(slots.backup.version, 2);
    EXPECT_EQ(slots.backup.data, R"({"v":2})");
    EXPECT_EQ(Get(token)["data"]["backup"]["version"]->OptLong(), 2);

    // Each account has its own copy.
    std::string other = Register("saver_two");
    EXPECT_EQ(Get(other)["data"]["version"]->OptLong(-1), 0);
}

TEST_F(SavesTest, RefusedRequestsChangeNothing) {
    std::string token = Register("saver_one");
    ASSERT_EQ(Put(token, 0, R"({"v":1})")["code"]->OptInt(), 0);
    // Builds a request that would succeed, with base 1 matching the stored version, then applies
    // the overrides. Each case is thus refused for its one changed field, and a check that let it
    // through would raise the version to 2.
    auto body = [&](std::map<std::string, JTokenPtr> over) {
        auto p = JObject::New({{"token", token},
                               {"base", 1},
                               {"data", R"({"v":9})"},
                               {"level", 3},
                               {"stars", 4},
                               {"keep", false}});
        for (auto& [k, v] : over) {
            // The default is removed before the new value is set; a null override stops there and
            // so leaves the field out of the request.
            p->Remove(k);
            if (v) p->Set(k, v);
        }
        return p->ToString();
    };
    struct Case {
        std::string body;
        int code;
    };
    // Bodies that are not a JSON object and tokens that match no account give 9, malformed fields
    // give 1, and a save that is too long gives 15. The last case is valid JSON of kMaxBytes + 8
    // bytes (6 before the x's and 2 after), so only its length can be the reason.
    const Case cases[] = {
        {"", 9},
        {"{", 9},
        {"[1]", 9},
        {body({{"token", nullptr}}), 9},
        {body({{"token", JTokenPtr(std::string(32, 'a'))}}), 9},
        {body({{"token", JTokenPtr(token + "x")}}), 9},
        {body({{"base", nullptr}}), 1},
        {body({{"base", JTokenPtr(-1)}}), 1},
        {body({{"base", JTokenPtr(1.5)}}), 1},
        {body({{"base", JTokenPtr(1e30)}}), 1},
        {body({{"base", JTokenPtr("1e3")}}), 1},
        {body({{"level", JTokenPtr(0)}}), 1},
        {body({{"stars", JTokenPtr("many")}}), 1},
        {body({{"keep", JTokenPtr("yes")}}), 1},
        {body({{"data", JTokenPtr("")}}), 1},
        {body({{"data", JTokenPtr("not json")}}), 1},
        {body({{"data", JTokenPtr("[1,2]")}}), 1},
        {body({{"data", JTokenPtr(R"({"v":)")}}), 1},                // cut short
        {body({{"data", JTokenPtr(JObject::New({{"v", 1}}))}}), 1},  // not as text
        {body({{"data",
                JTokenPtr("{\"v\":\"" + std::string(Service::Saves::kMaxBytes, 'x') + "\"}")}}),
         15},
    };
    for (const Case& c : cases) {
        auto r = PutJson(c.body);
        // Even an unreadable body must get a parseable JSON reply, not a dropped connection.
        ASSERT_TRUE(r) << c.body.substr(0, 80);
        EXPECT_EQ(r["code"]->OptInt(), c.code) << c.body.substr(0, 80);
    }
    // Past the service's body cap the HTTP layer refuses (or drops the connection) before any of
    // this runs.
    auto big = http->Post("/ucenter/save/put", std::string(300 * 1024, 'x'), "application/json");
    EXPECT_TRUE(!big || big->status == 413);
    // The refused upload may have cost the old client its connection, so the checks below start on
    // a new one.
    http = std::make_unique<httplib::Client>("127.0.0.1", port);
    // One look after the whole table is enough: had a single case been stored, the version or the
    // text would differ.
    auto got = Get(token);
    EXPECT_EQ(got["data"]["version"]->OptLong(), 1);
    EXPECT_EQ(got["data"]["data"]->OptString(), R"({"v":1})");
    EXPECT_EQ(Get("")["code"]->OptInt(), 9);
    // A small save as a form post is taken too.
    auto form = FormPost("/ucenter/save/put", {{"token", token},
                                               {"base", "1"},
                                               {"data", "{}"},
                                               {"level", "1"},
                                               {"stars", "0"},
                                               {"keep", "0"}});
    // Form fields arrive as text, so "1" must be read as base 1. Reaching version 2 also confirms
    // that nothing before it moved the version.
    EXPECT_EQ(form["data"]["version"]->OptLong(), 2);
}

// Devices writing the same version at once: exactly one wins, the others hear of the winner.
TEST_F(SavesTest, ParallelWritersOfOneVersionHaveOneWinner) {
    std::string token = Register("saver_one");
    // Puts the account at version 1, the base that the eight writers below all name.
    ASSERT_EQ(Put(token, 0, R"({"v":0})")["code"]->OptInt(), 0);
    std::atomic<int> won{0}, lost{0};
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i)
        writers.emplace_back([&, i] {
            // A client per thread means a connection per thread, so the requests can overlap.
            httplib::Client c("127.0.0.1", port);
            auto r = c.Post("/ucenter/save/put",
                            JObject::New({{"token", token},
                                          {"base", 1},
                                          {"data", "{\"writer\":" + std::to_string(i) + "}"},
                                          {"level", 2},
                                          {"stars", 0},
                                          {"keep", false}})
                                ->ToString(),
                            "application/json");
            JObjectPtr reply = r ? JObject::OptParse(r->body, nullptr) : nullptr;
            int code = reply ? reply["code"]->OptInt(-1) : -1;
            if (code == 0) ++won;
            // A loser counts only if its refusal names version 2, the winner's. A missing reply or
            // another code counts for neither side, so 1 won and 7 lost account for all eight
            // writers.
            if (code == 14 && reply["data"]["version"]->OptLong() == 2) ++lost;
        });
    for (auto& t : writers) t.join();
    EXPECT_EQ(won, 1);
    EXPECT_EQ(lost, 7);
    EXPECT_EQ(Get(token)["data"]["version"]->OptLong(), 2);
}

TEST(SavesStorageTest, CompareAndSetOnPostgres) {
    Service::PgScratch pg;
    if (!pg.ok()) GTEST_SKIP() << "PostgreSQL could not start here: " << pg.error();
    // Declared after the scratch server, so the storage closes its connections before that server
    // goes away.
    auto s = Service::Storage::Postgres(pg.ConnInfo(), 2);
    Service::Account a;
    a.appId = "tiletrio";
    a.username = "pg_saver";
    a.pwdHash = "x";
    a.openId = "o";
    a.device = "d";
    // The account has to exist first, since the saves below are stored under its id.
    ASSERT_TRUE(s->CreateAccount(a, 1));
    Service::Saves saves(*s);
    int64_t version = 0;
    // The copy is passed with version 0, yet it is stored as base + 1; the last argument receives
    // the version the account then holds.
    EXPECT_TRUE(saves.Put(a.id, 0, {0, R"({"v":1})", 1, 0, "d", 0}, false, 10, version));
    EXPECT_EQ(version, 1);
    // A refused write also fills in the version: it stays at 1, the copy already there.
    EXPECT_FALSE(saves.Put(a.id, 0, {0, R"({"v":"again"})", 1, 0, "d", 0}, false, 11, version));
    EXPECT_EQ(version, 1);
    EXPECT_TRUE(saves.Put(a.id, 1, {0, R"({"v":2})", 2, 3, "e", 0}, true, 12, version));
    auto slots = saves.Get(a.id);
    EXPECT_EQ(slots.current.version, 2);
    EXPECT_EQ(slots.current.device, "e");
    // With keep true the replaced copy moves to the backup with its own version, 1, while the
    // current slot has the new device and version 2.
    EXPECT_EQ(slots.backup.version, 1);
    EXPECT_EQ(slots.backup.data, R"({"v":1})");
}

}  // namespace

}  // namespace ServiceTest
