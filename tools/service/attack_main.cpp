// tiletrio-service-attack: the attacks of the service's security review, run against a service
// binary it starts itself on 127.0.0.1 (a fresh SQLite database in a temporary folder for each
// attack), and a table of what each attack achieved. Given two binaries (--before, --after) it
// prints both columns side by side. Bounded: every attack has a fixed count of requests and a
// time budget, the whole run a few minutes at most; loopback only.
//
//   tiletrio-service-attack --after build/dev/tools/service/tiletrio-service
//       [--before OLD/tools/service/tiletrio-service] [--game-after build/dev/tiletrio]
//       [--game-before OLD/tiletrio] [--port 18520] [--only TEXT]
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <openssl/evp.h>

#include "raw_client.h"
#include "raw_deflate.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

std::string Fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

using Service::RawDeflate;

std::string Sha256Hex(const std::string& s) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_Digest(s.data(), s.size(), md, &len, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// A connection that sends exactly what it is given, from a chosen loopback address.
class Raw : public Service::RawClient {
public:
    Raw(int port, const std::string& from) : RawClient(port, from.c_str()) {}
    bool ok() const { return Connected(); }
};

std::string From(int i) {  // attackers' addresses, away from the honest 127.0.0.1
    return "127.0." + std::to_string(1 + i / 250) + "." + std::to_string(2 + i % 250);
}

// Whether the binary is one with the fixes (it knows the identity secret's option).
bool Modern(const std::string& bin) {
    std::string help;
    FILE* p = popen((bin + " --help 2>&1").c_str(), "r");
    char buf[4096];
    while (p && fgets(buf, sizeof buf, p)) help += buf;
    if (p) pclose(p);
    return help.find("--id-secret-file") != std::string::npos;
}

// One service process over a fresh database.
class Service {
public:
    Service(const std::string& bin, int port, const std::vector<std::string>& extra) : port_(port) {
        char tmpl[] = "/tmp/tt-attack-XXXXXX";
        dir_ = mkdtemp(tmpl) ? tmpl : "";
        modern_ = Modern(bin);
        {
            std::ofstream(dir_ + "/pay-secret") << "attack-pay-secret\n";
            fs::permissions(dir_ + "/pay-secret", fs::perms::owner_read | fs::perms::owner_write);
        }
        std::vector<std::string> args = {bin,
                                         "--db",
                                         dir_ + "/service.db",
                                         "--listen",
                                         "127.0.0.1:" + std::to_string(port),
                                         "--quiet",
                                         "--pay-secret-file",
                                         dir_ + "/pay-secret"};
        if (modern_) args.insert(args.end(), {"--id-secret-file", dir_ + "/id-secret"});
        args.insert(args.end(), extra.begin(), extra.end());
        std::fflush(stdout);
        std::fflush(stderr);
        pid_ = fork();
        if (pid_ == 0) {
            std::freopen((dir_ + "/service.log").c_str(), "w", stdout);
            std::freopen((dir_ + "/service.log").c_str(), "a", stderr);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        for (int i = 0; i < 100 && Alive(); ++i) {
            Raw probe(port_, "127.0.0.1");
            if (probe.ok()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~Service() {
        if (Alive()) {
            kill(pid_, SIGTERM);
            for (int i = 0; i < 60 && Alive(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (Alive()) kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
        }
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    bool Alive() {
        if (exited_) return false;
        if (waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
        return !exited_;
    }
    std::string Death() {
        Alive();
        if (!exited_) return "running";
        if (WIFSIGNALED(status_)) return Fmt("killed by signal %d", WTERMSIG(status_));
        return Fmt("exited %d", WEXITSTATUS(status_));
    }
    // Resident and peak resident memory, MiB.
    std::pair<double, double> Memory() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        double rss = 0, peak = 0;
        while (std::getline(in, line)) {
            if (line.rfind("VmRSS:", 0) == 0) rss = std::stod(line.substr(6)) / 1024;
            if (line.rfind("VmHWM:", 0) == 0) peak = std::stod(line.substr(6)) / 1024;
        }
        return {rss, peak};
    }
    int port() const { return port_; }
    bool modern() const { return modern_; }
    const std::string& dir() const { return dir_; }
    std::unique_ptr<httplib::Client> Client(int timeoutMs = 2000) const {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
        c->set_connection_timeout(0, timeoutMs * 1000);
        c->set_read_timeout(0, timeoutMs * 1000);
        c->set_write_timeout(0, timeoutMs * 1000);
        c->set_tcp_nodelay(true);  // as the game's client: no wait between headers and body
        return c;
    }

private:
    int port_;
    std::string dir_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool exited_ = false, modern_ = false;
};

struct Target {
    std::string service, game;
};

// ---- requests ---------------------------------------------------------------------------------

int Game(httplib::Client& c, const std::string& path, const std::string& json,
         int* status = nullptr) {
    auto r = c.Post(path.c_str(), {{"Content-Encoding", "deflate"}}, RawDeflate(json),
                    "application/json");
    if (status) *status = r ? r->status : -1;
    if (!r) return -1;
    auto at = r->body.find("\"E\":");
    return at == std::string::npos ? -2 : std::atoi(r->body.c_str() + at + 4);
}

int AccountCode(const httplib::Result& r) {
    if (!r) return -1;
    auto at = r->body.find("\"code\":");
    return at == std::string::npos ? -2 : std::atoi(r->body.c_str() + at + 7);
}

std::string TokenOf(const httplib::Result& r) {
    if (!r) return "";
    auto at = r->body.find("\"token\":\"");
    return at == std::string::npos ? "" : r->body.substr(at + 9, 32);
}

const char* kAlive = R"({"P":{"sessionId":"honest"}})";

// Normal requests, one after another, each with its own time-out; stops at the budget.
struct Normal {
    int asked = 0, answered = 0;
    std::vector<double> ms;
};
Normal Honest(const Service& s, int count, int timeoutMs, double budgetSeconds) {
    Normal n;
    auto c = s.Client(timeoutMs);
    c->set_keep_alive(true);
    auto end = Clock::now() + std::chrono::duration<double>(budgetSeconds);
    for (int i = 0; i < count && Clock::now() < end; ++i) {
        ++n.asked;
        auto t0 = Clock::now();
        if (Game(*c, "/api/report/alive", kAlive) == 0) {
            ++n.answered;
            n.ms.push_back(Ms(Clock::now() - t0));
        } else {
            n.ms.push_back(timeoutMs);
            c = s.Client(timeoutMs);
        }
    }
    return n;
}

// ---- the attacks ------------------------------------------------------------------------------

using Attack = std::function<std::string(const Target&, int port)>;

std::string EmptyBodies(const Target& t, int port) {
    Service s(t.service, port, {});
    auto c = s.Client();
    int refused = 0;
    const std::pair<std::string, bool> bodies[] = {
        {"", false}, {"  \n\t", false}, {RawDeflate(""), true}, {RawDeflate("   "), true}};
    for (const auto& [body, deflated] : bodies) {
        httplib::Headers h;
        if (deflated) h.emplace("Content-Encoding", "deflate");
        auto r = c->Post("/api/order/getlist", h, body, "application/json");
        if (r && r->body.find("\"E\":1") != std::string::npos) ++refused;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!s.Alive()) return Fmt("service %s after %d of 4", s.Death().c_str(), refused + 1);
    }
    return Fmt("%d of 4 refused with E 1, service up", refused);
}

std::string Trickle(const Target& t, int port) {
    Service s(t.service, port, {});
    std::vector<std::unique_ptr<Raw>> slow;
    for (int i = 0; i < 14; ++i) {
        slow.push_back(std::make_unique<Raw>(port, From(i)));
        slow.back()->Send("P");
    }
    std::atomic<bool> stop{false};
    std::thread trickler([&] {
        const std::string text = "OST /api/report/alive HTTP/1.1\r\nHost: x\r\n";
        for (size_t k = 0; !stop && k < text.size(); ++k) {
            for (auto& r : slow) r->Send(std::string(1, text[k]));
            for (int w = 0; w < 40 && !stop; ++w)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Normal n = Honest(s, 10, 2000, 25);
    stop = true;
    trickler.join();
    return Fmt("%d of %d answered, p50 %.1f ms", n.answered, n.asked, Percentile(n.ms, 0.5));
}

std::string IdleHalfOpen(const Target& t, int port) {
    Service s(t.service, port, {});
    std::vector<std::unique_ptr<Raw>> idle;
    for (int i = 0; i < 200; ++i) idle.push_back(std::make_unique<Raw>(port, From(i)));
    auto t0 = Clock::now();
    auto c = s.Client(1000);
    while (Clock::now() - t0 < std::chrono::seconds(30)) {
        if (Game(*c, "/api/report/alive", kAlive) == 0)
            return Fmt("first answer after %.2f s", Ms(Clock::now() - t0) / 1000);
        c = s.Client(1000);
    }
    return "no answer within 30 s";
}

std::string SlowAndIdleThousand(const Target& t, int port) {
    Service s(t.service, port, {});
    std::vector<std::unique_ptr<Raw>> slow, idle;
    int open = 0;
    for (int i = 0; i < 500; ++i) {
        slow.push_back(std::make_unique<Raw>(port, From(i)));
        open += slow.back()->ok() && slow.back()->Send("POST /api/report/upload HTTP/1.1\r\n");
        idle.push_back(std::make_unique<Raw>(port, From(500 + i)));
        open += idle.back()->ok();
    }
    std::atomic<bool> stop{false};
    std::thread trickler([&] {
        while (!stop) {
            for (auto& r : slow) r->Send("X");
            for (int w = 0; w < 10 && !stop; ++w)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Normal n = Honest(s, 1000, 1000, 40);
    stop = true;
    trickler.join();
    if (n.answered < n.asked)
        return Fmt("%d open; %d of %d answered in the budget, p99 >= 1000 ms", open, n.answered,
                   n.asked);
    return Fmt("%d open; 1000 answered, p50 %.2f ms, p99 %.2f ms", open, Percentile(n.ms, 0.5),
               Percentile(n.ms, 0.99));
}

std::string OneAddressMany(const Target& t, int port) {
    Service s(t.service, port, {});
    std::vector<std::unique_ptr<Raw>> mine;
    for (int i = 0; i < 200; ++i) mine.push_back(std::make_unique<Raw>(port, "127.0.9.9"));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    int kept = 0;
    for (auto& r : mine) kept += r->ok() && !r->PeerClosed();
    Normal n = Honest(s, 10, 2000, 20);
    return Fmt("%d of 200 kept open; others %d of %d answered", kept, n.answered, n.asked);
}

// Sends a chunked body of `mib` MiB as fast as the service takes it; what came back.
std::string Chunked(const Service& s, int mib, size_t& sent) {
    Raw r(s.port(), "127.0.0.1");
    r.Send(
        "POST /api/report/upload HTTP/1.1\r\nHost: x\r\nContent-Encoding: deflate\r\n"
        "Transfer-Encoding: chunked\r\n\r\n");
    std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
    sent = 0;
    auto end = Clock::now() + std::chrono::seconds(60);
    while (sent < size_t(mib) << 20 && Clock::now() < end && r.Send(chunk)) sent += 0x10000;
    if (sent >= size_t(mib) << 20) r.Send("0\r\n\r\n");
    std::string answer = r.Read(5000);
    if (answer.size() < 12) return "none (the service closed the connection)";
    return answer.substr(9, 3);
}

std::string Chunked200(const Target& t, int port) {
    Service s(t.service, port, {});
    size_t sent = 0;
    std::string status = Chunked(s, 200, sent);
    return Fmt("%.1f MiB sent, answer %s", double(sent) / (1 << 20), status.c_str());
}

std::string Chunked20Memory(const Target& t, int port) {
    Service s(t.service, port, {});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    double before = s.Memory().second;
    size_t sent = 0;
    Chunked(s, 20, sent);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return Fmt("peak memory %.0f -> %.0f MiB", before, s.Memory().second);
}

std::string TokenTakeover(const Target& t, int port) {
    Service s(t.service, port, {});
    auto c = s.Client(5000);
    auto form = [](httplib::Params p) {
        p.emplace("appid", "app1");
        p.emplace("device", "d");
        p.emplace("version", "1000000");
        return p;
    };
    std::string token = TokenOf(c->Post("/ucenter/user/register_with_username",
                                        form({{"username", "victim_1"}, {"pwd", "victim.pw"}})));
    c->Post(
        "/ucenter/user/bind_card",
        httplib::Params{{"cardname", "张三"}, {"cardid", "11010519491231002X"}, {"token", token}});
    // The attacker holds the token only.
    int bind = AccountCode(c->Post(
        "/ucenter/user/bind_card",
        httplib::Params{{"cardname", "李四"}, {"cardid", "440524188001010014"}, {"token", token}}));
    auto reset = c->Post("/ucenter/user/reset_password.html",
                         httplib::Params{{"appid", "app1"},
                                         {"username", "victim_1"},
                                         {"cardid", "440524188001010014"},
                                         {"pwd", "attacker1"}});
    int login = AccountCode(c->Post("/ucenter/user/login_with_username",
                                    form({{"username", "victim_1"}, {"pwd", "victim.pw"}})));
    bool taken = bind == 0 && reset && reset->status == 200 && login != 0;
    return Fmt("%s: rebind %d, reset %d, victim's login %d", taken ? "taken over" : "held", bind,
               reset ? reset->status : -1, login);
}

// The 18-character identity number: 17 digits and their ISO 7064 MOD 11-2 check character.
std::string WithCheck(std::string digits) {
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (int i = 0; i < 17; ++i) sum += (digits[size_t(i)] - '0') * weights[i];
    return digits + "10X98765432"[sum % 11];
}

std::string IdentityReversal(const Target& t, int port) {
    std::string stored;
    int bound = -1;
    {
        Service s(t.service, port, {});
        auto c = s.Client(5000);
        std::string token = TokenOf(c->Post("/ucenter/user/register_with_username",
                                            httplib::Params{{"username", "victim_1"},
                                                            {"pwd", "victim.pw"},
                                                            {"appid", "app1"},
                                                            {"device", "d"},
                                                            {"version", "1"}}));
        // A number in the searched space: region 110105, born 1949 or 1950.
        bound = AccountCode(c->Post("/ucenter/user/bind_card",
                                    httplib::Params{{"cardname", "张三"},
                                                    {"cardid", WithCheck("11010519500612345")},
                                                    {"token", token}}));
        // The attacker has a copy of the database, nothing else.
        sqlite3* db = nullptr;
        if (sqlite3_open_v2((s.dir() + "/service.db").c_str(), &db, SQLITE_OPEN_READONLY,
                            nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "SELECT card_hash FROM accounts WHERE card_hash IS NOT NULL", -1,
                               &st, nullptr);
            if (st && sqlite3_step(st) == SQLITE_ROW)
                stored = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
    }
    if (stored.empty()) return Fmt("no hash stored (binding answered %d)", bound);
    auto t0 = Clock::now();
    long tried = 0;
    for (int year = 1949; year <= 1950; ++year)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= 31; ++day)
                for (int seq = 0; seq < 1000; ++seq) {
                    std::string id =
                        WithCheck(Fmt("110105%04d%02d%02d%03d", year, month, day, seq));
                    ++tried;
                    if (Sha256Hex("card:" + id) == stored)
                        return Fmt("reversed in %.2f s (%ld candidates): %s",
                                   Ms(Clock::now() - t0) / 1000, tried, id.c_str());
                }
    return Fmt("not reversed: %ld candidates in %.2f s, none matches (keyed)", tried,
               Ms(Clock::now() - t0) / 1000);
}

std::string LockoutRace(const Target& t, int port) {
    int maxChecked = 0, gotIn = 0;
    const int rounds = 5;
    for (int round = 0; round < rounds; ++round) {
        // A service of its own each round: the per-address limit is not what is tested here.
        Service s(t.service, port, {});
        auto c = s.Client(10000);
        c->Post("/ucenter/user/register_with_username", httplib::Params{{"username", "player_1"},
                                                                        {"pwd", "right.pw"},
                                                                        {"appid", "app1"},
                                                                        {"device", "d"},
                                                                        {"version", "1"}});
        std::vector<std::future<int>> guesses;
        for (int i = 0; i < 50; ++i)
            guesses.push_back(std::async(std::launch::async, [&, i] {
                httplib::Client g("127.0.0.1", port);
                g.set_read_timeout(30, 0);
                g.set_tcp_nodelay(true);
                auto r = g.Post("/ucenter/user/login_with_username",
                                httplib::Params{{"username", "player_1"},
                                                {"pwd", i == 49 ? "right.pw" : Fmt("wrong%02d", i)},
                                                {"appid", "app1"},
                                                {"device", "d"},
                                                {"version", "1"}});
                return AccountCode(r);
            }));
        int checked = 0;
        for (int i = 0; i < 50; ++i) {
            int code = guesses[size_t(i)].get();
            checked += code == 8 || code == 0;
            if (i == 49 && code == 0) ++gotIn;
        }
        maxChecked = std::max(maxChecked, checked);
    }
    return Fmt("up to %d of 50 checked; right password in the batch got in %d of %d", maxChecked,
               gotIn, rounds);
}

std::string RedeemEnumeration(const Target& t, int port) {
    Service s(t.service, port, {});
    std::atomic<int> unknown{0}, limited{0}, other{0};
    auto t0 = Clock::now();
    std::vector<std::thread> threads;
    for (int w = 0; w < 8; ++w)
        threads.emplace_back([&, w] {
            auto c = s.Client(5000);
            c->set_keep_alive(true);
            for (int i = w; i < 1000; i += 8) {
                int e = Game(
                    *c, "/api/client/useredeemcode",
                    Fmt(R"({"P":{"appId":"app1","pkgType":"d","uid":"dev1","code":"G%05d","lang":"en"}})",
                        i));
                (e == 20 ? unknown : e == 24 ? limited : other)++;
            }
        });
    for (auto& th : threads) th.join();
    return Fmt("1000 wrong codes in %.2f s: %d checked (E 20), %d refused (E 24)",
               Ms(Clock::now() - t0) / 1000, unknown.load(), limited.load());
}

std::string MadeUpDevices(const Target& t, int port) {
    Service s(t.service, port, {});
    // The operator's code, usable by every player once.
    std::string admin = t.service +
                        " redeem add --app app1 --code GIFT --rewards '[[\"coin\",100]]'"
                        " --uses -1 --db " +
                        s.dir() + "/service.db >/dev/null 2>&1";
    if (std::system(admin.c_str()) != 0) return "could not add the code";
    auto c = s.Client(5000);
    int used = 0;
    for (int i = 0; i < 20; ++i)
        used +=
            Game(
                *c, "/api/client/useredeemcode",
                Fmt(R"({"P":{"appId":"app1","pkgType":"d","uid":"made-up-%d","code":"GIFT","lang":"en"}})",
                    i)) == 0;
    return Fmt("%d of 20 made-up uids redeemed one code", used);
}

std::string ForwardedSpoof(const Target& t, int port) {
    // Nothing in front of the service; the operator only meant to allow a balancer.
    std::vector<std::string> extra = {"--trust-proxy"};
    if (Modern(t.service)) extra.push_back("10.0.0.0/8");
    Service s(t.service, port, extra);
    auto c = s.Client(5000);
    int limited = 0;
    for (int i = 0; i < 100; ++i) {
        httplib::Headers h = {{"X-Forwarded-For", Fmt("198.51.100.%d", i)}};
        auto r =
            c->Post("/ucenter/user/bind_card", h, "token=x", "application/x-www-form-urlencoded");
        limited += AccountCode(r) == 5;
    }
    return Fmt("%d of 100 requests over the 60-a-minute limit refused", limited);
}

std::string DeviceIdMode(const Target& t, int) {
    if (t.game.empty()) return "(no game binary given)";
    char tmpl[] = "/tmp/tt-attack-game-XXXXXX";
    std::string dir = mkdtemp(tmpl) ? tmpl : "";
    std::string assets = (fs::path(t.game).parent_path() / "assets").string();
    std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy TILETRIO_ASSETS=" + assets +
                      " " + t.game + " --headless --quit-after-start --data-dir " + dir +
                      " >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    struct stat st {};
    std::string out = ::stat((dir + "/device_id").c_str(), &st) == 0
                          ? Fmt("device_id mode %03o", unsigned(st.st_mode & 0777))
                          : Fmt("no device_id (game exit %d)", rc);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return out;
}

std::string UploadMemory(const Target& t, int port) {
    Service s(t.service, port, {});
    std::vector<std::string> bodies;
    for (int c = 0; c < 8; ++c) {
        std::string logs;
        for (int i = 0; i < 50; ++i)
            logs += Fmt(R"(%s{"type":"%s","sid":"mem-%d","time":%d,"uid":"u%d"})", i ? "," : "",
                        i ? "close" : "open", c, 1790000000 + i, c);
        bodies.push_back(RawDeflate(
            R"({"P":{"logs":[)" + logs +
            Fmt(R"(],"time":1790000050,"appId":"app1","udid":"u%d","pkgType":"d","pkgVersion":"1","info":{}}})",
                c)));
    }
    std::atomic<bool> stop{false};
    std::atomic<long> ok{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < 8; ++c)
        threads.emplace_back([&, c] {
            auto h = s.Client(5000);
            h->set_keep_alive(true);
            while (!stop) {
                auto r = h->Post("/api/report/upload", {{"Content-Encoding", "deflate"}},
                                 bodies[size_t(c)], "application/json");
                ok += r && r->status == 200;
            }
        });
    std::vector<double> rss;
    for (int i = 0; i < 30; ++i) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        rss.push_back(s.Memory().first);
    }
    stop = true;
    for (auto& th : threads) th.join();
    struct stat wal {};
    ::stat((s.dir() + "/service.db-wal").c_str(), &wal);
    return Fmt(
        "%ld uploads in 30 s; RSS %.0f MiB at 1 s, %.0f at 10 s, %.0f at 20 s, %.0f at 30 s;"
        " write-ahead log %.0f MiB",
        ok.load(), rss[0], rss[9], rss[19], rss[29], double(wal.st_size) / (1 << 20));
}

}  // namespace

int main(int argc, char** argv) {
    Target before, after;
    int port = 18520;
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--before")
            before.service = v;
        else if (a == "--after")
            after.service = v;
        else if (a == "--game-before")
            before.game = v;
        else if (a == "--game-after")
            after.game = v;
        else if (a == "--port")
            port = std::atoi(v.c_str());
        else if (a == "--only")
            only = v;
        else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (after.service.empty() || port < 1024 || port > 65000) {
        std::fprintf(stderr,
                     "usage: tiletrio-service-attack --after SERVICE [--before SERVICE]"
                     " [--game-after GAME] [--game-before GAME] [--port P] [--only NAME]\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    rlimit r{};
    getrlimit(RLIMIT_NOFILE, &r);
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);

    const std::pair<const char*, Attack> attacks[] = {
        {"1 empty bodies to Order.GetList (raw, blank, deflated)", EmptyBodies},
        {"2 14 connections trickling a byte every 4 s", Trickle},
        {"2 200 idle half-open connections", IdleHalfOpen},
        {"2 500 slow + 500 idle open: 1000 honest requests", SlowAndIdleThousand},
        {"2 200 connections from one address", OneAddressMany},
        {"3 200 MiB chunked upload", Chunked200},
        {"3 20 MiB chunked upload: service memory", Chunked20Memory},
        {"4 a stolen token: rebind, reset, victim's login", TokenTakeover},
        {"5 a database copy: bound identity number searched", IdentityReversal},
        {"6 50 parallel guesses, right password last (5 rounds)", LockoutRace},
        {"7 1000 wrong redeem codes, 8 clients", RedeemEnumeration},
        {"7 one code, 20 made-up uids, one address", MadeUpDevices},
        {"8 --trust-proxy, nothing in front: spoofed X-Forwarded-For", ForwardedSpoof},
        {"8 the game's device_id file", DeviceIdMode},
        {"26 8 clients uploading at full speed for 30 s", UploadMemory},
    };
    auto t0 = Clock::now();
    std::printf("| attack | before | after |\n|---|---|---|\n");
    for (const auto& [name, attack] : attacks) {
        if (!only.empty() && std::string(name).find(only) == std::string::npos) continue;
        std::string b = before.service.empty() ? "-" : attack(before, port);
        std::string a = attack(after, port + 2);
        std::printf("| %s | %s | %s |\n", name, b.c_str(), a.c_str());
        std::fflush(stdout);
    }
    std::fprintf(stderr, "attacks done in %.0f s\n", Ms(Clock::now() - t0) / 1000);
    return 0;
}
