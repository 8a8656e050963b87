#pragma once
// A running service on a free loopback port over a fresh SQLite file (or a fresh database of a
// scratch PostgreSQL server), the calls of its three protocols as the game makes them, and a
// raw socket for clients that misbehave.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/codec.h"
#include "json/json.h"
#include "pg_scratch.h"
#include "raw_client.h"
#include "service.h"
#include "storage.h"

namespace ServiceTest {

using namespace CorePlugin::Data::Json;

// What the game sends: raw DEFLATE from its own codec.
inline std::string RawDeflate(const std::string& in) {
    return Engine::Codec::Deflate(in);
}

// A file in this process's scratch folder, which goes when the process ends.
inline std::string TempPath(const std::string& name) {
    struct Folder {
        std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("tt-service-" + std::to_string(::getpid()));
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    };
    static Folder folder;
    std::filesystem::create_directories(folder.dir);
    return (folder.dir / name).string();
}

enum class Store { Sqlite, Postgres };

inline std::string StoreName(const ::testing::TestParamInfo<Store>& info) {
    return info.param == Store::Sqlite ? "Sqlite" : "Postgres";
}

// One scratch PostgreSQL server for the whole test program, started when first asked for.
inline Service::PgScratch& ScratchServer() {
    static Service::PgScratch pg;
    return pg;
}

using Service::RawClient;

// The service and the calls; usable inside any fixture.
struct ServiceHarness {
    ~ServiceHarness() {
        Stop();
        http.reset();
        storage.reset();
        if (!pgDatabase.empty())
            Service::Sql::OpenPostgres(ScratchServer().ConnInfo())
                ->Exec("DROP DATABASE IF EXISTS " + pgDatabase + " WITH (FORCE)");
    }
    // On PostgreSQL a database of its own on the shared scratch server; false (with the
    // reason) when PostgreSQL can't run here.
    bool UsePostgres(std::string& why) {
        auto& pg = ScratchServer();
        if (!pg.ok()) {
            why = pg.error();
            return false;
        }
        static std::atomic<int> made{0};
        pgDatabase = "t" + std::to_string(::getpid()) + "_" + std::to_string(++made);
        Service::Sql::OpenPostgres(pg.ConnInfo())->Exec("CREATE DATABASE " + pgDatabase);
        pgInfo = pg.ConnInfo();
        pgInfo.replace(pgInfo.find("dbname=postgres"), 15, "dbname=" + pgDatabase);
        storage = Service::Storage::Postgres(pgInfo, 4);
        return true;
    }
    // A connection of its own to the service's database, for looking under the service.
    std::unique_ptr<Service::Sql::Conn> Raw() const {
        return pgInfo.empty() ? Service::Sql::OpenSqlite(dbPath)
                              : Service::Sql::OpenPostgres(pgInfo);
    }
    // The storage anew, as a restarted service opens it.
    void Reopen() {
        Stop();
        storage.reset();
        storage = pgInfo.empty() ? Service::Storage::Sqlite(dbPath, 4)
                                 : Service::Storage::Postgres(pgInfo, 4);
    }
    void Init() {
        dbPath = TempPath("service.db");
        std::filesystem::remove(dbPath);
        options.argon2 = {1, 64, 1};  // cheap hashes for tests
        options.paySecret = "test-secret";
        options.cardSecret = "test-identity-secret";
        options.publicUrl = "http://service.test";
        options.logRequests = false;
        options.clock = [this] { return now.load(); };
    }

    void Start() {
        if (!storage) storage = Service::Storage::Sqlite(dbPath, 4);
        server = std::make_unique<Service::Server>(*storage, options);
        port = server->Bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server->Listen(); });
        while (!server->IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        http = std::make_unique<httplib::Client>("127.0.0.1", port);
    }
    void Stop() {
        if (server) server->Stop();
        if (thread.joinable()) thread.join();
        server.reset();
    }

    // A game-service call: {"P": params} deflated; gives the parsed reply.
    JObjectPtr Game(const std::string& path, const JTokenPtr& params) {
        return GameRaw(path, RawDeflate(JObject::New({{"P", params}})->ToString()));
    }
    JObjectPtr GameRaw(const std::string& path, const std::string& body, int* status = nullptr) {
        httplib::Headers h = {{"Content-Encoding", "deflate"}};
        auto r = http->Post(path.c_str(), h, body, "application/json");
        if (!r) return nullptr;
        if (status) *status = r->status;
        return JObject::OptParse(r->body, nullptr);
    }
    JObjectPtr FormPost(const std::string& path, const httplib::Params& form) {
        auto r = http->Post(path.c_str(), form);
        return r ? JObject::OptParse(r->body, nullptr) : nullptr;
    }
    // A payment notification signed with `secret`; gives the HTTP status.
    int Notify(const std::string& body, const std::string& secret = "test-secret") {
        httplib::Headers h = {{"X-Pay-Signature", Service::Security::HmacSha256Hex(secret, body)}};
        auto r = http->Post("/pay/notify", h, body, "application/json");
        return r ? r->status : -1;
    }

    std::string dbPath, pgDatabase, pgInfo;
    Service::Options options;
    std::atomic<int64_t> now{1790000000};
    std::unique_ptr<Service::Storage> storage;
    std::unique_ptr<Service::Server> server;
    std::thread thread;
    int port = 0;
    std::unique_ptr<httplib::Client> http;
};

class ServiceFixture : public ::testing::Test, public ServiceHarness {
protected:
    void SetUp() override { Init(); }
    void TearDown() override { Stop(); }
};

// The same on each store: TEST_P tests of a subclass run on SQLite and on PostgreSQL.
class StoreFixture : public ::testing::TestWithParam<Store>, public ServiceHarness {
protected:
    void SetUp() override {
        Init();
        std::string why;
        if (GetParam() == Store::Postgres && !UsePostgres(why))
            GTEST_SKIP() << "PostgreSQL could not start here: " << why;
    }
    void TearDown() override { Stop(); }
};

}  // namespace ServiceTest
