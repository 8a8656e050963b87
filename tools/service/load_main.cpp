// tiletrio-service-load: a bounded load generator on loopback. It starts the service in this
// process over a scratch database (SQLite in a temporary folder, or a scratch PostgreSQL
// server), drives it from client threads for a fixed time, and prints throughput and latency:
//   trivial  the same upload requests to a server on the same HTTP layer that answers at once
//            without looking at them: what the HTTP layer alone allows
//   uploads  "Report.Upload" requests of 50 log entries each, as the game sends them
//   logins   "login_with_username" with Argon2id at the chosen cost
// With --runs N every phase runs N times and the figures are given as min / median / max.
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
#include "raw_deflate.h"
#include "service.h"
#include "storage.h"

using namespace CorePlugin::Data::Json;
using Clock = std::chrono::steady_clock;

namespace {

// Int in main enforces the bounds given here, so Run and Drive use the values unchecked. Run also
// takes the port after this one for the trivial server: with the default, 18410 and 18411 must
// both be free.
struct Settings {
    std::string store = "both";
    int seconds = 10;  // per phase, at most 60
    int clients = 8;   // at most 64
    int port = 18410;
    int runs = 1;  // at most 10
    Service::Security::Argon2Cost argon2;
    // Counted per Drive call over all its clients together, so each phase of each run starts again
    // from zero.
    int64_t maxRequests = 2000000;
};

using Service::RawDeflate;

// 50 entries of one session, the first an open entry with the device's members.
std::string UploadBody(int client, int n) {
    // The session id joins client and n, so no two bodies share one: client 3 with n 7 gives
    // "load-3-7".
    std::string sid = "load-" + std::to_string(client) + "-" + std::to_string(n);
    auto logs = JArray::New();
    logs->Add(JObject::New({{"type", "open"}, {"sid", sid}, {"time", 1790000000}}));
    // Adds entries 1 to 49, odd ones "login" and even ones "close", which with the open entry
    // makes the 50 that Run passes to Print. Their times run one second apart up to 1790000049,
    // just before the request's own time of 1790000050.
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

// Raw outcome of one phase. `ms` holds one latency for each call, failed ones included, in no
// useful order until Percentile sorts it.
struct Figures {
    int64_t ok = 0, failed = 0;
    double seconds = 0;
    std::vector<double> ms;
};

// Sorts the caller's vector in place, then takes the sample at q times the count, rounded down: 10
// samples at 0.99 give 9.9, so index 9, the largest. The min keeps the index inside the vector
// when the product reaches the size, and no samples give 0.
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
    // Each thread copies its own `c`, because the loop variable moves on, but refers to everything
    // else in this frame. That holds only because all threads are joined before the function
    // returns.
    for (int c = 0; c < s.clients; ++c)
        threads.emplace_back([&, c] {
            httplib::Client http("127.0.0.1", s.port);
            http.set_keep_alive(true);
            http.set_tcp_nodelay(true);
            std::vector<double> mine;
            int64_t ok = 0, failed = 0;
            // `n` counts this thread's own calls while `issued` is shared. The value before the
            // increment is compared, so exactly maxRequests calls can start across all threads. A
            // raised `stop` is seen only between calls; one under way is finished and counted.
            for (int n = 0; !stop && issued++ < s.maxRequests; ++n) {
                auto t0 = Clock::now();
                bool good = call(http, c, n);
                mine.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                (good ? ok : failed)++;
            }
            // Results stay in thread-local variables while the load runs and are merged once at
            // the end, so threads never wait on this mutex between requests.
            std::lock_guard lock(mutex);
            f.ok += ok;
            f.failed += failed;
            f.ms.insert(f.ms.end(), mine.begin(), mine.end());
        });
    std::this_thread::sleep_for(std::chrono::seconds(s.seconds));
    stop = true;
    for (auto& t : threads) t.join();
    // Read after the joins, so the time spent finishing the last calls is in the divisor just as
    // those calls are in the counts.
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return f;
}

struct Figure {
    double rate = 0, p50 = 0, p99 = 0;
};

// Takes the figures by value since Percentile reorders them. The rate counts successful calls
// only, whereas the percentiles cover failures too. With perRequest 50, 200 req/s is also shown as
// 10000 events/s.
Figure Print(const char* what, const std::string& store, Figures f, int perRequest) {
    Figure out{static_cast<double>(f.ok) / f.seconds, Percentile(f.ms, 0.50),
               Percentile(f.ms, 0.99)};
    std::printf("%-8s %-10s %8.1f req/s", what, store.c_str(), out.rate);
    if (perRequest > 1) std::printf(" %9.0f events/s", out.rate * perRequest);
    std::printf("  p50 %7.2f ms  p99 %7.2f ms  ok %lld  failed %lld\n", out.p50, out.p99,
                static_cast<long long>(f.ok), static_cast<long long>(f.failed));
    // Shows each phase's line as soon as it ends, even when stdout is a pipe and would otherwise
    // be buffered.
    std::fflush(stdout);
    return out;
}

// min / median / max of one figure over the runs.
std::string Spread(std::vector<double> v, const char* format) {
    // Needs at least one value, which holds because runs is at least 1. `format` must take exactly
    // one double, as it is repeated three times: "%.0f" with 120, 90 and 100 gives "90 / 100 /
    // 120". For an even count the middle figure is the upper of the two central ones.
    std::sort(v.begin(), v.end());
    char buf[160];
    std::string f = std::string(format) + " / " + format + " / " + format;
    std::snprintf(buf, sizeof buf, f.c_str(), v.front(), v[v.size() / 2], v.back());
    return buf;
}

// Rate and p99 are spread separately, so the two minimums on a line may come from different runs.
void Summary(const char* what, const std::string& store, const std::vector<Figure>& runs) {
    std::vector<double> rate, p99;
    for (const Figure& f : runs) {
        rate.push_back(f.rate);
        p99.push_back(f.p99);
    }
    std::printf("%-8s %-10s req/s %s   p99 ms %s\n", what, store.c_str(),
                Spread(rate, "%.0f").c_str(), Spread(p99, "%.2f").c_str());
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Measures one store: starts both servers, prepares bodies and accounts, runs the three phases in
// turn for each run, then stops and joins both listeners. The storage is borrowed and must outlive
// the call.
void Run(const Settings& s, Service::Storage& storage, const std::string& name) {
    Service::Options o;
    o.argon2 = s.argon2;
    o.logRequests = false;
    o.cardSecret = Service::Security::RandomHex(32);
    o.addressLimit = INT64_MAX;  // every client shares one address here
    o.accountFailLimit = INT64_MAX;
    // As `serve` sets them.
    o.http.workers = o.http.hashWorkers = std::max(4u, std::thread::hardware_concurrency());
    Service::Server server(storage, o);
    if (server.Bind("127.0.0.1", s.port) < 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", s.port);
        return;
    }
    std::thread listener([&] { server.Listen(); });
    // The trivial server: the same HTTP layer and limits, one route that answers at once.
    Service::Http::Server trivial(o.http);
    // The prefix covers the path `upload` posts to, and the fixed answer begins with the same
    // {"E":0 that `upload` looks for, so one lambda drives and judges both servers.
    trivial.Prefix("POST", "/api/", [](const Service::Http::Request&, Service::Http::Response& r) {
        r.SetContent(R"({"E":0,"P":{}})", "application/json");
    });
    Settings ts = s;
    ts.port = s.port + 1;
    if (trivial.Bind("127.0.0.1", ts.port) < 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", ts.port);
        // The first server is already being served here. Its thread must be stopped and joined
        // before returning, since destroying a joinable std::thread ends the process.
        server.Stop();
        listener.join();
        return;
    }
    std::thread trivialListener([&] { trivial.Listen(); });

    // Built before any phase, so making JSON and compressing it is not timed. Each client owns 16
    // consecutive bodies and cycles through them: client 2 on its call 19 sends index 2 * 16 + 3 =
    // 35.
    std::vector<std::string> bodies;
    for (int c = 0; c < s.clients; ++c)
        for (int n = 0; n < 16; ++n) bodies.push_back(UploadBody(c, n));
    auto upload = [&](httplib::Client& http, int c, int n) {
        const std::string& body = bodies[static_cast<size_t>(c * 16 + n % 16)];
        auto r = http.Post("/api/report/upload", {{"Content-Encoding", "deflate"}}, body,
                           "application/json");
        // A failed connection gives an empty result, so `r` is tested before it is read. rfind
        // from position 0 matches only at the start of the body.
        return r && r->status == 200 && r->body.rfind("{\"E\":0", 0) == 0;
    };
    // One account per client, registered before the clock starts.
    {
        // Done once for all runs. Names and password must stay the same as in `login` below:
        // client 3 registers "loadplayer3" and later logs in with it.
        httplib::Client http("127.0.0.1", s.port);
        for (int c = 0; c < s.clients; ++c)
            http.Post("/ucenter/user/register_with_username",
                      httplib::Params{{"username", "loadplayer" + std::to_string(c)},
                                      {"pwd", "secret.1"},
                                      {"appid", "tiletrio"},
                                      {"device", "load"},
                                      {"version", "1000000"}});
    }
    auto login = [&](httplib::Client& http, int c, int) {
        auto r = http.Post("/ucenter/user/login_with_username",
                           httplib::Params{{"username", "loadplayer" + std::to_string(c)},
                                           {"pwd", "secret.1"},
                                           {"appid", "tiletrio"},
                                           {"device", "load"},
                                           {"version", "1000000"}});
        return r && r->status == 200 && r->body.find("\"code\":0") != std::string::npos;
    };
    std::vector<Figure> trivials, uploads, logins;
    for (int run = 0; run < s.runs; ++run) {
        trivials.push_back(Print("trivial", name, Drive(ts, upload), 1));
        uploads.push_back(Print("uploads", name, Drive(s, upload), 50));
        logins.push_back(Print("logins", name, Drive(s, login), 1));
    }
    if (s.runs > 1) {
        std::printf("over %d runs, min / median / max:\n", s.runs);
        Summary("trivial", name, trivials);
        Summary("uploads", name, uploads);
        Summary("logins", name, logins);
    }
    std::vector<double> t, u;
    for (const Figure& f : trivials) t.push_back(f.rate);
    for (const Figure& f : uploads) u.push_back(f.rate);
    // The share of the bare HTTP layer's rate that real uploads reach: 4000 against 10000 req/s
    // prints 0.40.
    std::printf("uploads / trivial server (medians): %.2f\n", Median(u) / Median(t));
    // Listen returns only after Stop, so joining first would wait forever.
    trivial.Stop();
    trivialListener.join();
    server.Stop();
    listener.join();
}

// Accepts a whole decimal number within lo and hi, and leaves `out` alone otherwise. For "10x"
// stoi reads 2 of 3 characters, so it is refused; empty or oversized text makes stoi throw, which
// also gives false.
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
        // A flag at the end of the line gets an empty value, which no option accepts, so it leads
        // to the usage text.
        std::string v = i + 1 < args.size() ? args[i + 1] : "";
        int n = 0;
        bool ok = true;
        if (a == "--store" && (v == "sqlite" || v == "pg" || v == "both"))
            s.store = v;
        else if (a == "--seconds" && (ok = Int(v, 1, 60, n)))
            s.seconds = n;
        else if (a == "--clients" && (ok = Int(v, 1, 64, n)))
            s.clients = n;
        else if (a == "--runs" && (ok = Int(v, 1, 10, n)))
            s.runs = n;
        else if (a == "--port" && (ok = Int(v, 1024, 65535, n)))
            s.port = n;
        else if (a == "--argon2-memory" && (ok = Int(v, 8, 1 << 22, n)))
            s.argon2.memoryKiB = static_cast<uint32_t>(n);
        else if (a == "--argon2-time" && (ok = Int(v, 1, 100, n)))
            s.argon2.timeCost = static_cast<uint32_t>(n);
        else {
            std::cerr << "usage: tiletrio-service-load [--store sqlite|pg|both] [--seconds 1-60]"
                         " [--clients 1-64] [--runs 1-10] [--port P] [--argon2-memory KIB]"
                         " [--argon2-time N]\n";
            return 2;
        }
        if (!ok) return 2;
        ++i;
    }
    std::printf("%d clients, %d s per phase, %d run(s), Argon2id m=%u KiB t=%u p=%u, %u cores\n",
                s.clients, s.seconds, s.runs, s.argon2.memoryKiB, s.argon2.timeCost,
                s.argon2.parallelism, std::thread::hardware_concurrency());
    if (s.store != "pg") {
        // mkdtemp writes the generated name over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/ttload-XXXXXX";
        if (!mkdtemp(tmpl)) return 1;
        {
            // The inner block destroys the storage before the folder holding its database is
            // removed.
            auto storage = Service::Storage::Sqlite(std::string(tmpl) + "/load.db", s.clients);
            Run(s, *storage, "sqlite");
        }
        std::filesystem::remove_all(tmpl);
    }
    if (s.store != "sqlite") {
        // Declared before the storage, so it is destroyed after it and the scratch server outlasts
        // its user.
        Service::PgScratch pg;
        if (!pg.ok()) {
            std::printf("postgres skipped: %s\n", pg.error().c_str());
            // No PostgreSQL is a failure only when it was asked for alone; with "both" the SQLite
            // figures stand and the exit code is 0.
            return s.store == "pg" ? 1 : 0;
        }
        auto storage = Service::Storage::Postgres(pg.ConnInfo(), s.clients);
        Run(s, *storage, "postgres");
    }
    return 0;
}
