#pragma once
// A running service on a free loopback port over a fresh SQLite file, and the calls of its
// three protocols as the game makes them.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/codec.h"
#include "json/json.h"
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

// The service and the calls; usable inside any fixture.
struct ServiceHarness {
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

    std::string dbPath;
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

}  // namespace ServiceTest
