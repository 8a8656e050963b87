// The admin commands of tiletrio-service, run on a scratch SQLite file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "admin.h"
#include "service_fixture.h"

namespace ServiceTest {

// Runs admin command lines in-process and checks the exit code, the text on the two streams and
// the rows left in the database. Run and Write supply the command and its input files, and the
// tests open the same database through Service::Storage to read results back or add a row. In
// these tests 0 means done, 1 means a given file was refused and 2 means the arguments were
// refused.
class AdminTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = TempPath("admin.db");
        // A database left by an earlier run would carry its rows into this one.
        std::filesystem::remove(db);
    }
    int Run(std::vector<std::string> args) {
        args.push_back("--db");
        args.push_back(db);
        // Emptied before each command, so a search in out or err sees only the last command's
        // text.
        out.str("");
        err.str("");
        return Service::RunCommand(args, out, err);
    }
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = TempPath(name);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path reaches a command. Binary mode keeps bytes such as \r\n as
        // given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string db;
    std::ostringstream out, err;
};

TEST_F(AdminTest, CatalogueImportRefusesABadFileWhole) {
    std::string good = R"([{"id":346,"name":"pack","payload":[[1001,500],[2000,2]],
        "info":{"name":"Pack","ptype":4},"usPrice":2.99,"cnPrice":18,"order":2,
        "googlePlayID":"pack1"},
        {"id":352,"name":"gold","payload":[[1001,1000]],"info":{},"usPrice":0.99,
        "cnPrice":6,"order":1}])";
    ASSERT_EQ(Run({"catalogue", "import", Write("good.json", good), "--app", "app1"}), 0)
        << err.str();
    struct Case {
        const char* name;
        std::string text, message;
    };
    const Case cases[] = {
        {"not an array", "{}", "must be a JSON array"},
        {"bad goods",
         R"([{"id":1,"name":"a","payload":[[1001]],"info":{},"usPrice":1,"cnPrice":1}])",
         "entry 0: \"payload\""},
        {"price as text",
         R"([{"id":1,"name":"a","payload":[],"info":{},"usPrice":"1","cnPrice":1}])",
         "entry 0: \"usPrice\""},
        {"id twice", R"([{"id":1,"name":"a","payload":[],"info":{},"usPrice":1,"cnPrice":1},
                         {"id":1,"name":"b","payload":[],"info":{},"usPrice":1,"cnPrice":1}])",
         "entry 1: id 1 twice"},
        {"not JSON", "[{", "JSON parse error"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run({"catalogue", "import", Write("bad.json", c.text), "--app", "app1"}), 1)
            << c.name;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << c.name << ": " << err.str();
    }
    auto storage = Service::Storage::Sqlite(db, 1);
    auto list = storage->Catalogue("app1");
    ASSERT_EQ(list.size(), 2u);  // the good import stands
    // The list follows "order", not the place in the file: gold has 1 and pack has 2, so 352 leads
    // although it was written second.
    EXPECT_EQ(list[0].id, 352);
    EXPECT_EQ(list[1].payload, "[[1001,500],[2000,2]]");
}

TEST_F(AdminTest, CodesAdvertsConfigAndOrders) {
    EXPECT_EQ(Run({"redeem", "add", "--app", "app1", "--code", "NEWYEAR", "--rewards",
                   R"([["coin",500]])", "--uses", "100", "--expires", "2027-01-31"}),
              0)
        << err.str();
    EXPECT_EQ(Run({"redeem", "add", "--app", "app1", "--code", "X", "--rewards", "[5]"}), 2);
    // Codes match without regard to case, so another spelling of one is refused; the same
    // spelling (spaces around it dropped) replaces it.
    EXPECT_EQ(Run({"redeem", "add", "--app", "app1", "--code", "NewYear", "--rewards",
                   R"([["coin",1]])"}),
              2);
    EXPECT_NE(err.str().find("NEWYEAR"), std::string::npos) << err.str();
    EXPECT_EQ(
        Run({"redeem", "add", "--app", "app1", "--code", "  ", "--rewards", R"([["coin",1]])"}), 2);
    EXPECT_EQ(Run({"redeem", "add", "--app", "app1", "--code", " NEWYEAR ", "--rewards",
                   R"([["coin",500]])", "--uses", "100", "--expires", "2027-01-31"}),
              0)
        << err.str();
    EXPECT_EQ(Run({"config", "set", "--app", "app1", "AdHideTime", "[[5,1],[0,24]]"}), 0);
    EXPECT_EQ(Run({"config", "set", "--app", "app1", "--service", "hbTime", "120"}), 0);
    EXPECT_EQ(Run({"config", "set", "--app", "app1", "bad", "{nope"}), 2);
    std::string png = Write("ad.png", std::string("\x89PNG\r\n\x1a\n", 8) + "x");
    EXPECT_EQ(Run({"ads", "add", "--app", "app1", "--type", "2", "--url", "https://e.org",
                   "--image", png}),
              0)
        << err.str();
    EXPECT_EQ(Run({"ads", "add", "--app", "app1", "--type", "2", "--url", "https://e.org",
                   "--image", Write("ad.txt", "text")}),
              1);
    EXPECT_EQ(Run({"ads", "add", "--app", "app1", "--type", "3", "--url", "u"}), 2);
    EXPECT_EQ(Run({"frobnicate"}), 2);

    {
        auto s = Service::Storage::Sqlite(db, 1);
        std::string rewards;
        EXPECT_EQ(s->UseRedeemCode("app1", "NEWYEAR", "p", 1801353600 - 1, rewards),
                  Service::RedeemResult::Ok);
        EXPECT_EQ(s->UseRedeemCode("app1", "NEWYEAR", "q", 1801353600, rewards),
                  Service::RedeemResult::Expired);  // 2027-01-31 00:00 UTC
        EXPECT_EQ(s->Config("app1", "remote")[0].second, "[[5,1],[0,24]]");
        bool rewarded = false;
        EXPECT_EQ(s->PickAdvert("app1", "d", rewarded)->imageType, "image/png");
        Service::Order o;
        o.orderId = "order-abc";
        o.appId = "app1";
        o.udid = "dev9";
        o.productId = 352;
        o.count = 1;
        s->CreateOrder(o);
    }
    EXPECT_EQ(Run({"orders", "list", "--app", "app1", "--state", "created"}), 0);
    EXPECT_NE(out.str().find("order-abc\tapp1\tdev9\t352"), std::string::npos) << out.str();
    EXPECT_EQ(Run({"orders", "list", "--state", "paid"}), 0);
    EXPECT_EQ(out.str().find("order-abc"), std::string::npos);
}

}  // namespace ServiceTest
