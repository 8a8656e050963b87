// tiletrio-service-load: a bounded load generator on loopback. It starts the service in this
// process over a scratch database (SQLite in a temporary folder, or a scratch PostgreSQL
// server), drives it from client threads for a fixed time, and prints throughput and latency:
//   uploads  "Report.Upload" requests of 50 log entries each, as the game sends them
//   logins   "login_with_username" with Argon2id at the chosen cost
#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "json/json.h"
#include "pg_scratch.h"
#include "service.h"
#include "storage.h"

using namespace CorePlugin::Data::Json;
using Clock = std::chrono::steady_clock;

namespace {

struct Settings {
    std::string store = "both";
    int seconds = 10;  // per phase, at most 60
    int clients = 8;   // at most 64
    int port = 18410;
    Service::Security::Argon2Cost argon2;
    int64_t maxRequests = 2000000;
};

std::string RawDeflate(const std::string& in) {
    z_stream zs{};
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, in.size()), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// 50 entries of one session, the first an open entry with the device's members.
std::string UploadBody(int client, int n) {
    std::string sid = "load-" + std::to_string(client) + "-" + std::to_string(n);
    auto logs = JArray::New();
    logs->Add(JObject::New({{"type", "open"}, {"sid", sid}, {"time", 1790000000}}));
    for (int i = 1; i < 50; ++i)
        logs->Add(JObject::New({{"type", i % 2 ? "login" : "close"},
                                {"sid", sid},
                                {"time", 1790000000 + i},
                                {"uid", "udid-" + std::to_string(client)},
                                {"name", "none"}}));
    auto p = JObject::New({{"logs", logs},
                           {"time", 1790000050},
                           {"appId", "tiletrio"},
                           {"pkgType", "desktop"},
                           {"pkgVersion", "1.0"},
                           {"udid", "udid-" + std::to_string(client)},
                           {"info", JObject::New({{"OS", "Linux"}, {"Model", "load"}})}});
    return RawDeflate(JObject::New({{"P", p}})->ToString());
}

struct Figures {
    int64_t ok = 0, failed = 0;
    double seconds = 0;
    std::vector<double> ms;
};

double Percentile(std::vector<double>& v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
    return v[i];
}

// Runs `call` from `clients` threads for `seconds`; each call gives whether it succeeded.
template <class Call>
Figures Drive(const Settings& s, Call call) {
    std::atomic<bool> stop{false};
    std::atomic<int64_t> issued{0};
    std::mutex mutex;
    Figures f;
    std::vector<std::thread> threads;
    auto start = Clock::now();
    for (int c = 0; c < s.clients; ++c)
        threads.emplace_back([&, c] {
            httplib::Client http("127.0.0.1", s.port);
            http.set_keep_alive(true);
            http.set_tcp_nodelay(true);
            std::vector<double> mine;
            int64_t ok = 0, failed = 0;
            for (int n = 0; !stop && issued++ < s.maxRequests; ++n) {
                auto t0 = Clock::now();
                bool good = call(http, c, n);
                mine.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                (good ? ok : failed)++;
            }
            std::lock_guard lock(mutex);
            f.ok += ok;
            f.failed += failed;
            f.ms.insert(f.ms.end(), mine.begin(), mine.end());
        });
    std::this_thread::sleep_for(std::chrono::seconds(s.seconds));
    stop = true;
    for (auto& t : threads) t.join();
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return f;
}

void Print(const char* what, const std::string& store, Figures f, int perRequest) {
    double rate = static_cast<double>(f.ok) / f.seconds;
    double p50 = Percentile(f.ms, 0.50), p99 = Percentile(f.ms, 0.99);
    std::printf("%-8s %-10s %8.1f req/s", what, store.c_str(), rate);
    if (perRequest > 1) std::printf(" %9.0f events/s", rate * perRequest);
    std::printf("  p50 %7.2f ms  p99 %7.2f ms  ok %lld  failed %lld\n", p50, p99,
                static_cast<long long>(f.ok), static_cast<long long>(f.failed));
}

void Run(const Settings& s, Service::Storage& storage, const std::string& name) {
    Service::Options o;
    o.argon2 = s.argon2;
    o.logRequests = false;
    o.cardSecret = Service::Security::RandomHex(32);
    o.addressLimit = INT64_MAX;  // every client shares one address here
    o.accountFailLimit = INT64_MAX;
    Service::Server server(storage, o);
    if (server.Bind("127.0.0.1", s.port) < 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", s.port);
        return;
    }
    std::thread listener([&] { server.Listen(); });
    while (!server.IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::vector<std::string> bodies;
    for (int c = 0; c < s.clients; ++c)
        for (int n = 0; n < 16; ++n) bodies.push_back(UploadBody(c, n));
    Figures uploads = Drive(s, [&](httplib::Client& http, int c, int n) {
        const std::string& body = bodies[static_cast<size_t>(c * 16 + n % 16)];
        auto r = http.Post("/api/report/upload", {{"Content-Encoding", "deflate"}}, body,
                           "application/json");
        return r && r->status == 200 && r->body.rfind("{\"E\":0", 0) == 0;
    });
    Print("uploads", name, uploads, 50);

    // One account per client, registered before the clock starts.
    {
        httplib::Client http("127.0.0.1", s.port);
        for (int c = 0; c < s.clients; ++c)
            http.Post("/ucenter/user/register_with_username",
                      httplib::Params{{"username", "loadplayer" + std::to_string(c)},
                                      {"pwd", "secret.1"},
                                      {"appid", "tiletrio"},
                                      {"device", "load"},
                                      {"version", "1000000"}});
    }
    Figures logins = Drive(s, [&](httplib::Client& http, int c, int) {
        auto r = http.Post("/ucenter/user/login_with_username",
                           httplib::Params{{"username", "loadplayer" + std::to_string(c)},
                                           {"pwd", "secret.1"},
                                           {"appid", "tiletrio"},
                                           {"device", "load"},
                                           {"version", "1000000"}});
        return r && r->status == 200 && r->body.find("\"code\":0") != std::string::npos;
    });
    Print("logins", name, logins, 1);
    server.Stop();
    listener.join();
}

bool Int(const std::string& v, int lo, int hi, int& out) {
    try {
        size_t used = 0;
        int n = std::stoi(v, &used);
        if (used != v.size() || n < lo || n > hi) return false;
        out = n;
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v = i + 1 < args.size() ? args[i + 1] : "";
        int n = 0;
        bool ok = true;
        if (a == "--store" && (v == "sqlite" || v == "pg" || v == "both"))
            s.store = v;
        else if (a == "--seconds" && (ok = Int(v, 1, 60, n)))
            s.seconds = n;
        else if (a == "--clients" && (ok = Int(v, 1, 64, n)))
            s.clients = n;
        else if (a == "--port" && (ok = Int(v, 1024, 65535, n)))
            s.port = n;
        else if (a == "--argon2-memory" && (ok = Int(v, 8, 1 << 22, n)))
            s.argon2.memoryKiB = static_cast<uint32_t>(n);
        else if (a == "--argon2-time" && (ok = Int(v, 1, 100, n)))
            s.argon2.timeCost = static_cast<uint32_t>(n);
        else {
            std::cerr << "usage: tiletrio-service-load [--store sqlite|pg|both] [--seconds 1-60]"
                         " [--clients 1-64] [--port P] [--argon2-memory KIB] [--argon2-time N]\n";
            return 2;
        }
        if (!ok) return 2;
        ++i;
    }
    std::printf("%d clients, %d s per phase, Argon2id m=%u KiB t=%u p=%u, %u cores\n", s.clients,
                s.seconds, s.argon2.memoryKiB, s.argon2.timeCost, s.argon2.parallelism,
                std::thread::hardware_concurrency());
    if (s.store != "pg") {
        char tmpl[] = "/tmp/ttload-XXXXXX";
        if (!mkdtemp(tmpl)) return 1;
        {
            auto storage = Service::Storage::Sqlite(std::string(tmpl) + "/load.db", s.clients);
            Run(s, *storage, "sqlite");
        }
        std::filesystem::remove_all(tmpl);
    }
    if (s.store != "sqlite") {
        Service::PgScratch pg;
        if (!pg.ok()) {
            std::printf("postgres skipped: %s\n", pg.error().c_str());
            return s.store == "pg" ? 1 : 0;
        }
        auto storage = Service::Storage::Postgres(pg.ConnInfo(), s.clients);
        Run(s, *storage, "postgres");
    }
    return 0;
}
