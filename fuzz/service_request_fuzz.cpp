// Drives arbitrary requests through the service's decoding and routing, as the HTTP layer hands
// them over, on a scratch SQLite database. Whatever comes in, the service must answer: a game
// route with its {"E": number} object, every route with a status it means to send.
//
// Input: byte 0 picks the route, byte 1 how the body travels (bit 0: marked deflate, bit 1:
// deflated here first, so the fuzzer reaches the JSON and member checks; bit 2: a form route's
// body sent as JSON, as the progress routes also take it), the rest is the body.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/codec.h"
#include "json/json.h"
#include "service.h"
#include "storage.h"

using namespace CorePlugin::Data::Json;

namespace {

struct Route {
    const char* method;
    const char* path;
    bool game;
};

const Route kRoutes[] = {
    {"POST", "/api/report/upload", true},
    {"POST", "/api/report/alive", true},
    {"POST", "/api/client/useredeemcode", true},
    {"POST", "/api/order/getlist", true},
    {"POST", "/api/order/createorder", true},
    {"POST", "/api/order/getpayresult", true},
    {"POST", "/api/unknown/api", true},
    {"POST", "/api/update/check", false},
    {"POST", "/api/Adv/get_adv", false},
    {"POST", "/api/Adv/get_adv_reward", false},
    {"GET", "/api/Adv/img/1", false},
    {"POST", "/ucenter/user/login_with_username", false},
    {"POST", "/ucenter/user/register_with_username", false},
    {"POST", "/ucenter/user/bind_card", false},
    {"POST", "/ucenter/user/reset_password.html", false},
    {"GET", "/user/my.html", false},
    {"POST", "/feedback", false},
    {"POST", "/pay/notify", false},
    // Added last, so the seeds keep their routes.
    {"POST", "/ucenter/save/get", false},
    {"POST", "/ucenter/save/put", false},
};

struct World {
    std::string dir;
    std::unique_ptr<Service::Storage> storage;
    std::unique_ptr<Service::Server> server;
    World() {
        char tmpl[] = "/tmp/tt-service-fuzz-XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "/tmp";
        storage = Service::Storage::Sqlite(dir + "/fuzz.db", 2);
        storage->ReplaceCatalogue("app1", {{1, "coins", "[[1001,100]]", "{}", 0.99, 6, 1, "c"}});
        storage->AddRedeemCode("app1", "CODE", R"([["coin",1]])", -1, 0);
        Service::Options o;
        o.argon2 = {1, 8, 1};
        o.logRequests = false;
        o.paySecret = "fuzz";
        o.cardSecret = "fuzz-identity-secret";
        o.addressLimit = o.payResultLimit = o.accountFailLimit = INT64_MAX / 2;
        o.redeemFailLimit = o.redeemUseLimit = o.resetLimit = INT64_MAX / 2;
        o.clock = [] { return int64_t{1790000000}; };
        server = std::make_unique<Service::Server>(*storage, o);
    }
    ~World() {
        server.reset();
        storage.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

World& TheWorld() {
    static World world;
    return world;
}

[[noreturn]] void Fail(const char* what, const std::string& body) {
    std::fprintf(stderr, "%s: %s\n", what, body.substr(0, 300).c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const Route& route = kRoutes[data[0] % (sizeof kRoutes / sizeof kRoutes[0])];
    uint8_t how = data[1];
    std::string body(reinterpret_cast<const char*>(data + 2), size - 2);
    if (how & 2) body = Engine::Codec::Deflate(body);

    Service::Http::Request req;
    req.method = route.method;
    req.path = route.path;
    req.remoteAddr = "127.0.0.1";
    if (route.game) {
        req.headers = {{"Content-Type", "application/json"}};
        if (how & 1) req.headers.emplace_back("Content-Encoding", "deflate");
    } else if (std::string(route.method) == "GET") {
        req.query = Service::Http::ParseForm(body);  // the query string
        body.clear();
    } else {
        req.headers = {
            {"Content-Type", how & 4 ? "application/json" : "application/x-www-form-urlencoded"}};
    }
    req.body = std::move(body);
    Service::Http::Response res = TheWorld().server->Handle(std::move(req));
    if (res.status != 200 && res.status != 400 && res.status != 401 && res.status != 403 &&
        res.status != 404 && res.status != 409 && res.status != 413 && res.status != 422 &&
        res.status != 429 && res.status != 503)
        Fail("unexpected status", std::to_string(res.status) + " " + res.body);
    if (route.game) {
        JObjectPtr reply = JObject::OptParse(res.body, nullptr);
        if (!reply || !reply["E"]->IsNumber()) Fail("a game reply without its number", res.body);
    }
    return 0;
}
