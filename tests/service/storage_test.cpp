// The storage contract, run on SQLite and on a scratch PostgreSQL server.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "pg_scratch.h"
#include "service_fixture.h"
#include "storage.h"

namespace ServiceTest {

using Service::Order;
using Service::PayResult;
using Service::Product;
using Service::RedeemResult;
using Service::Storage;

namespace {

// Checks what any store must do, through one Storage interface, and runs the same checks on SQLite
// and PostgreSQL. Contract goes through the features in turn on an empty store, with times passed
// in as arguments instead of read from a clock; its blocks share that store, so later ones see
// rows left by earlier ones. Races sends sixteen threads at single-winner steps. The tests below
// open the stores, then add what belongs to one of them: partitions, reconnecting and a replica on
// PostgreSQL, reopening a file on SQLite.
void Contract(Storage& s) {
    constexpr int64_t t = 1790000000;
    EXPECT_EQ(s.SchemaVersion(), Service::kSchemaVersion);

    {
        SCOPED_TRACE("logs and retention");
        s.AddLogs({{"open", "s1", t, "u", "{}"}, {"close", "s1", t + 5, "", "{}"}},
                  Service::SessionInfo{"app", "dev", "pkg", "1.0", "{}"}, t);
        // This entry carries the time t but is received 20 days later, and it comes without
        // session details, so s2 has no app.
        s.AddLogs({{"login", "s2", t, "u", "{}"}}, std::nullopt, t + 20 * 86400);
        EXPECT_EQ(s.CountEvents("s1"), 2);
        EXPECT_EQ(s.SessionApp("s1"), "app");
        EXPECT_EQ(s.SessionApp("s2"), "");
        // Retention goes by the time received. The cut at 14 days takes both s1 entries, received
        // at t, and keeps the s2 entry received at day 20, though its own time is t as well.
        EXPECT_EQ(s.PurgeEvents(t + 14 * 86400), 2);
        EXPECT_EQ(s.CountEvents(), 1);
    }
    {
        SCOPED_TRACE("configuration");
        s.SetConfig("app", "remote", "a", "1");
        // Setting a key again replaces its value, and the "service" entry below belongs to another
        // scope, so "remote" lists one row.
        s.SetConfig("app", "remote", "a", "2");
        s.SetConfig("app", "service", "hbTime", "30");
        auto remote = s.Config("app", "remote");
        ASSERT_EQ(remote.size(), 1u);
        EXPECT_EQ(remote[0].second, "2");
    }
    {
        SCOPED_TRACE("catalogue and orders");
        s.ReplaceCatalogue("app", {{7, "old", "[]", "{}", 1, 6, 2, "x"}});
        // The new list replaces the old one whole, which is why product 7 can't be found
        // afterwards. Product 2 is listed first because its order index, the seventh value, is 1
        // against 2.
        s.ReplaceCatalogue("app", {{1, "coins", "[[1001,500]]", "{}", 0.99, 6, 2, "coins500"},
                                   {2, "props", "[[2000,1]]", "{}", 1.99, 12, 1, "props"}});
        auto list = s.Catalogue("app");
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].id, 2);  // by order index
        EXPECT_DOUBLE_EQ(list[1].usPrice, 0.99);
        EXPECT_FALSE(s.FindProduct("app", 7));

        Order o;
        o.orderId = "o1";
        o.appId = "app";
        o.udid = "dev";
        o.productId = 1;
        o.count = 2;
        o.usPrice = 0.99;
        o.payload = "[[1001,500]]";
        o.created = t;
        s.CreateOrder(o);
        // Amounts are in cents for the whole order: 2 x 0.99 is 198. The 99 below is the price of
        // one piece and is refused, leaving the order unpaid and nothing to take.
        EXPECT_EQ(s.MarkPaid("nope", "t0", 198, t), PayResult::UnknownOrder);
        EXPECT_EQ(s.MarkPaid("o1", "t1", 99, t), PayResult::AmountMismatch);
        EXPECT_TRUE(s.TakePaid("app", "dev", t).empty());
        EXPECT_EQ(s.MarkPaid("o1", "t1", 198, t), PayResult::Paid);
        EXPECT_EQ(s.MarkPaid("o1", "t1", 198, t), PayResult::AlreadyPaid);
        // Once an order is paid, a repeat of the same transaction and a different one get the same
        // answer, so neither can pay it again.
        EXPECT_EQ(s.MarkPaid("o1", "t2", 198, t), PayResult::AlreadyPaid);
        EXPECT_TRUE(s.TakePaid("app", "other-device", t).empty());
        // Taking hands the order out and marks it delivered in one step, so the next call finds
        // nothing and deliveredAt stays at t + 1.
        auto paid = s.TakePaid("app", "dev", t + 1);
        ASSERT_EQ(paid.size(), 1u);
        EXPECT_EQ(paid[0].payload, "[[1001,500]]");
        EXPECT_EQ(paid[0].count, 2);
        EXPECT_TRUE(s.TakePaid("app", "dev", t + 2).empty());
        EXPECT_EQ(s.Orders("app", "delivered").size(), 1u);
        EXPECT_EQ(s.FindOrder("o1")->deliveredAt, t + 1);

        // The two-step hand-out: listed until its own device confirms it.
        o.orderId = "o2";
        // Only the id differs from o1, so the amount due is 198 again.
        s.CreateOrder(o);
        EXPECT_EQ(s.MarkPaid("o2", "t3", 198, t), PayResult::Paid);
        // Listing twice gives the same order: unlike TakePaid, it changes nothing, so a device
        // that lost the reply can ask again.
        for (int i = 0; i < 2; ++i) {
            auto listed = s.ListPaid("app", "dev");
            ASSERT_EQ(listed.size(), 1u);
            EXPECT_EQ(listed[0].orderId, "o2");
        }
        EXPECT_TRUE(s.ConfirmDelivered("app", "other-device", {"o2"}, t).empty());
        // The answer names just the orders this call delivered: o1 was delivered before and "nope"
        // doesn't exist, and neither stops o2.
        EXPECT_EQ(s.ConfirmDelivered("app", "dev", {"o1", "o2", "nope"}, t + 3),
                  std::vector<std::string>{"o2"});
        EXPECT_TRUE(s.ConfirmDelivered("app", "dev", {"o2"}, t + 4).empty());
        EXPECT_TRUE(s.ListPaid("app", "dev").empty());
        EXPECT_EQ(s.FindOrder("o2")->deliveredAt, t + 3);
    }
    {
        SCOPED_TRACE("redeem codes");
        // A code with a quote and SQL in it has to be handled as plain text. The last case below
        // then finds ONCE used up, not unknown, so the rows are still there.
        const std::string sneaky = "x'); DELETE FROM redeem_codes; --";
        // The last two arguments are the uses allowed, with -1 for no limit, and the time of
        // expiry, with 0 for none. OLD expires at t and is already refused at t.
        s.AddRedeemCode("app", "ONCE", "[[\"coin\",100]]", 1, 0);
        s.AddRedeemCode("app", "MANY", "[[\"coin\",5]]", -1, 0);
        s.AddRedeemCode("app", "OLD", "[]", 10, t);
        s.AddRedeemCode("app", sneaky, "[[\"coin\",1]]", 1, 0);
        struct Case {
            std::string code, player;
            RedeemResult expected;
        };
        // The order matters, as each use changes what the next one finds. A player's own earlier
        // use is reported before the code's limit: p1 gets AlreadyUsed on the spent ONCE, p2 gets
        // UsedUp. Letter case is ignored ("once"), but a shorter code doesn't match ("ONC").
        const Case cases[] = {
            {"ONCE", "p1", RedeemResult::Ok},        {"ONCE", "p1", RedeemResult::AlreadyUsed},
            {"ONCE", "p2", RedeemResult::UsedUp},    {"MANY", "p1", RedeemResult::Ok},
            {"MANY", "p2", RedeemResult::Ok},        {"MANY", "p2", RedeemResult::AlreadyUsed},
            {"OLD", "p1", RedeemResult::Expired},    {"once", "p3", RedeemResult::UsedUp},
            {"ONC", "p3", RedeemResult::NoSuchCode}, {sneaky, sneaky, RedeemResult::Ok},
            {"ONCE", "p3", RedeemResult::UsedUp},
        };
        for (const Case& c : cases) {
            std::string rewards;
            EXPECT_EQ(s.UseRedeemCode("app", c.code, c.player, t, rewards), c.expected)
                << c.code << " by " << c.player;
            if (c.expected == RedeemResult::Ok) {
                EXPECT_FALSE(rewards.empty());
            }
        }
        // A refused use leaves no trace: p2 may still use a fresh code of the same name later.
        s.AddRedeemCode("app", "ONCE", "[[\"coin\",100]]", 1, 0);
        std::string rewards;
        EXPECT_EQ(s.UseRedeemCode("app", "ONCE", "p2", t, rewards), RedeemResult::Ok);
    }
    {
        SCOPED_TRACE("house adverts");
        // Starts as true, so the false expected below has to come from PickAdvert.
        bool rewarded = true;
        EXPECT_FALSE(s.PickAdvert("app", "dev", rewarded));
        // The lengths are given because the second part begins with a NUL, where a plain C string
        // would end; the image is 8 + 4 = 12 bytes.
        std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\1\2\xff", 4);
        int64_t a1 = s.AddAdvert({0, "app", 1, "https://a.example/1", "image/png"}, png);
        int64_t a2 = s.AddAdvert({0, "app", 2, "https://a.example/2", ""}, "");
        // The pick prefers adverts whose reward this device hasn't claimed: a2, then a1 once a2 is
        // claimed. With both claimed it falls back to a2 and sets rewarded. Picking alone uses
        // nothing up; the claim does, once per device and advert.
        EXPECT_EQ(s.PickAdvert("app", "dev", rewarded)->id, a2);
        EXPECT_FALSE(rewarded);
        EXPECT_TRUE(s.ClaimAdvertReward("app", "dev", a2, t));
        EXPECT_FALSE(s.ClaimAdvertReward("app", "dev", a2, t));
        EXPECT_EQ(s.PickAdvert("app", "dev", rewarded)->id, a1);
        EXPECT_TRUE(s.ClaimAdvertReward("app", "dev", a1, t));
        EXPECT_EQ(s.PickAdvert("app", "dev", rewarded)->id, a2);
        EXPECT_TRUE(rewarded);
        EXPECT_EQ(s.AdvertImage(a1)->second, png);  // bytes survive, NULs included
        // An advert added without an image gives no value, not an empty picture.
        EXPECT_FALSE(s.AdvertImage(a2));
    }
    {
        SCOPED_TRACE("accounts, tokens and attempts");
        Service::Account a;
        a.appId = "app";
        a.username = "player_one";
        a.pwdHash = "$argon2id$...";
        a.openId = "open1";
        EXPECT_TRUE(s.CreateAccount(a, t));
        Service::Account b = a;
        b.openId = "open2";
        // The new openId doesn't help: a username is unique within its app. The same name under
        // "other-app" is accepted.
        EXPECT_FALSE(s.CreateAccount(b, t));  // name taken
        b.appId = "other-app";
        EXPECT_TRUE(s.CreateAccount(b, t));
        s.AddToken(a.id, "hash1", t + 100);
        // A token expiring at t + 100 works up to t + 99 and is refused from its expiry second on.
        EXPECT_EQ(s.AccountByToken("hash1", t + 99)->username, "player_one");
        EXPECT_FALSE(s.AccountByToken("hash1", t + 100));
        s.BindCard(a.id, "cardhash");
        EXPECT_TRUE(s.FindAccount("app", "player_one")->idCard);
        // The window is 60 seconds from the first attempt: t + 59 still counts as the second, t +
        // 60 starts again at 1. Attempts only reads the count, so it stays at 2.
        EXPECT_EQ(s.CountAttempt("k", t, 60), 1);
        EXPECT_EQ(s.CountAttempt("k", t + 59, 60), 2);
        EXPECT_EQ(s.Attempts("k", t + 59, 60), 2);
        EXPECT_EQ(s.CountAttempt("k", t + 60, 60), 1);  // a new window
        s.ClearAttempts("k");
        EXPECT_EQ(s.Attempts("k", t + 60, 60), 0);

        // What only matters for a while goes; the rest stays.
        s.AddToken(a.id, "hash2", t + 200);
        s.CountAttempt("old", t - 10, 60);
        s.CountAttempt("new", t + 86400, 60);
        s.AddLogs({{"open", "s3", t + 86400, "", "{}"}},
                  Service::SessionInfo{"app", "dev", "", "", "{}"}, t + 86400);
        // What must go (the token expiring at t + 200, the attempt at t - 10, the session last
        // seen at t) is older than both bounds; what must stay is dated t + 86400, exactly the
        // later bound.
        s.PurgeStale(t + 1000, t + 86400);
        EXPECT_EQ(s.SessionApp("s1"), "");  // last seen at t
        EXPECT_EQ(s.SessionApp("s3"), "app");
        // Asked for a time when the token was still valid, so a missing account means that its row
        // was deleted, not that it expired.
        EXPECT_FALSE(s.AccountByToken("hash2", t + 150));
        // The two-day window would still cover an attempt at t - 10, so 0 shows that the row
        // itself is gone.
        EXPECT_EQ(s.Attempts("old", t, 86400 * 2), 0);
        EXPECT_EQ(s.Attempts("new", t + 86400, 60), 1);
    }
}

// Many requests for one order or one single-use code at once, as parallel clients send them:
// each step happens for exactly one of them, whichever store holds the rows.
void Races(Storage& s) {
    constexpr int64_t t = 1790000000;
    // Runs the step on sixteen threads and returns how many got true. The count is read after the
    // joins, when no racer can change it or use the captured references any more.
    auto race = [](auto&& step) {
        std::atomic<int> won{0};
        std::vector<std::thread> racers;
        for (int i = 0; i < 16; ++i)
            racers.emplace_back([&, i] {
                if (step(i)) ++won;
            });
        for (auto& r : racers) r.join();
        return won.load();
    };
    auto paidOrder = [&](const std::string& id, const std::string& udid) {
        Order o;
        o.orderId = id;
        o.appId = "app";
        o.udid = udid;
        o.productId = 1;
        o.count = 1;
        o.usPrice = 0.99;
        o.payload = "[[1001,500]]";
        o.created = t;
        s.CreateOrder(o);
        // The sixteen notifications carry different transaction ids, so recognising a repeated id
        // isn't enough; the order's own state has to let one through. One piece at 0.99 makes the
        // amount 99.
        return race([&](int i) {
            return s.MarkPaid(id, "txn-" + id + std::to_string(i), 99, t) == PayResult::Paid;
        });
    };
    EXPECT_EQ(paidOrder("race-take", "dev"), 1) << "paid by more than one notification";
    // The winner's list holds the order, and the other fifteen must come back empty.
    EXPECT_EQ(race([&](int) { return !s.TakePaid("app", "dev", t + 1).empty(); }), 1)
        << "a paid order handed out more than once";
    EXPECT_EQ(paidOrder("race-listed", "dev2"), 1);
    EXPECT_EQ(race([&](int) {
                  return !s.ConfirmDelivered("app", "dev2", {"race-listed"}, t + 2).empty();
              }),
              1)
        << "an order confirmed as delivered more than once";
    // A single-use code typed in different ways by many players at once.
    s.AddRedeemCode("app", "RUSH", "[[\"coin\",100]]", 1, 0);
    // Racer i types spelling i % 4 under its own player name, so the once-per-player rule can't
    // hold anyone back and the code's single use has to.
    const std::string typed[] = {"RUSH", "rush", " Rush ", "rUsH"};
    EXPECT_EQ(race([&](int i) {
                  std::string rewards;
                  return s.UseRedeemCode("app", typed[i % 4], "racer" + std::to_string(i), t,
                                         rewards) == RedeemResult::Ok;
              }),
              1)
        << "a single-use code redeemed more than once";
}
}  // namespace

TEST(StorageTest, ContractOnSqlite) {
    std::string path = TempPath("contract.db");
    // The contract counts rows from zero, so a file left by an earlier run in this process has to
    // go; removing one that isn't there is no error.
    std::filesystem::remove(path);
    auto s = Storage::Sqlite(path, 2);
    Contract(*s);
}

TEST(StorageTest, RacesOnSqlite) {
    std::string path = TempPath("races.db");
    std::filesystem::remove(path);
    auto s = Storage::Sqlite(path, 4);
    Races(*s);
}

TEST(StorageTest, RacesOnPostgres) {
    // A server of its own, not the shared one, gives the races an empty database; as it is
    // declared first, it outlives the storage that uses it.
    Service::PgScratch pg;
    if (!pg.ok()) GTEST_SKIP() << "PostgreSQL could not start here: " << pg.error();
    auto s = Storage::Postgres(pg.ConnInfo(), 4);
    Races(*s);
}

TEST(StorageTest, ContractOnPostgres) {
    Service::PgScratch pg;
    if (!pg.ok()) GTEST_SKIP() << "PostgreSQL could not start here: " << pg.error();
    auto s = Storage::Postgres(pg.ConnInfo(), 2);
    Contract(*s);

    // Log entries by day received; a whole day goes by dropping its partition.
    constexpr int64_t t = 1790000000 + 30 * 86400, d = t / 86400;  // days the contract left alone
    s->MaintainPartitions(t);
    s->MaintainPartitions(t);  // again: nothing new
    // Upkeep prepares the current day and the two after it.
    EXPECT_EQ(s->EventPartitions(), (std::vector<int64_t>{d, d + 1, d + 2}));
    s->AddLogs({{"open", "p1", t, "", "{}"}}, std::nullopt, t);
    // Received a day later, so it goes to day d + 1 even though its own time is t.
    s->AddLogs({{"open", "p2", t, "", "{}"}}, std::nullopt, t + 86400);
    // p1's whole partition, and the contract's two older entries from the default partition.
    EXPECT_EQ(s->PurgeEvents((d + 1) * 86400), 3);
    EXPECT_EQ(s->EventPartitions(), (std::vector<int64_t>{d + 1, d + 2}));
    EXPECT_EQ(s->CountEvents("p1"), 0);
    EXPECT_EQ(s->CountEvents("p2"), 1);
    // A second process on the same database finds the schema in place.
    auto second = Storage::Postgres(pg.ConnInfo(), 1);
    EXPECT_EQ(second->SchemaVersion(), Service::kSchemaVersion);
    // The server drops the connection: the ask that notices fails, the next one reconnects.
    Service::Sql::OpenPostgres(pg.ConnInfo())
        ->Exec(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
            " WHERE pid <> pg_backend_pid() AND backend_type = 'client backend'");
    // The error is allowed but not required; the point is that the next call succeeds.
    try {
        (void)second->SchemaVersion();
    } catch (const Service::Sql::Error&) {
    }
    EXPECT_EQ(second->SchemaVersion(), Service::kSchemaVersion);
}

TEST(StorageTest, LaggingReadsGoToTheReplica) {
    Service::PgScratch pg;
    if (!pg.ok()) GTEST_SKIP() << "PostgreSQL could not start here: " << pg.error();
    // A second database stands in for the replica: what it holds shows where a read went.
    Service::Sql::OpenPostgres(pg.ConnInfo())->Exec("CREATE DATABASE replica");
    std::string replica = pg.ConnInfo();
    // 15 is the length of "dbname=postgres"; the rest of the connection string stays the same.
    replica.replace(replica.find("dbname=postgres"), 15, "dbname=replica");
    // Opening the replica as an ordinary store creates its schema, and the temporary closes again
    // at the end of the statement.
    Storage::Postgres(replica, 1)->SetConfig("app", "remote", "where", "\"replica\"");
    auto s = Storage::Postgres(pg.ConnInfo(), 1, replica);
    s->SetConfig("app", "remote", "where", "\"primary\"");
    // The two databases hold different values for one key, so the answer tells which was read.
    EXPECT_EQ(s->Config("app", "remote")[0].second, "\"replica\"");
    // Everything else reads and writes the primary.
    s->AddRedeemCode("app", "C", "[]", 1, 0);
    std::string rewards;
    // The code was never written to the replica, so looking it up there would give NoSuchCode.
    EXPECT_EQ(s->UseRedeemCode("app", "C", "p", 1, rewards), RedeemResult::Ok);
}

TEST(StorageTest, SqliteReopensAndRefusesANewerSchema) {
    std::string path = TempPath("reopen.db");
    std::filesystem::remove(path);
    {
        // The inner scope closes the store, so the next block really opens the file again.
        auto s = Storage::Sqlite(path, 1);
        s->SetConfig("app", "remote", "k", "1");
    }
    {
        auto s = Storage::Sqlite(path, 1);  // migrating again keeps the data
        EXPECT_EQ(s->Config("app", "remote").size(), 1u);
    }
    {
        auto c = Service::Sql::OpenSqlite(path);
        // WAL mode is kept in the database file itself, so a separate connection reports it too.
        EXPECT_EQ(c->Exec("PRAGMA journal_mode").rows[0].Str(0), "wal");
        // Marks the file as written by a later schema, 99. Opening it must then throw, so that
        // this program doesn't work on tables it doesn't know.
        c->Exec("UPDATE schema_version SET version = ?", {int64_t{99}});
    }
    EXPECT_THROW(Storage::Sqlite(path, 1), Service::Sql::Error);
}

}  // namespace ServiceTest
