#include "admin.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <thread>

#include "json/json.h"
#include "security.h"
#include "service.h"
#include "storage.h"

namespace Service {

using namespace CorePlugin::Data::Json;

namespace {

constexpr const char* kUsage =
    R"(usage: tiletrio-service [COMMAND] [OPTIONS]

Commands:
  serve                          serve the game, advert and account services (the default)
  migrate                        bring the database's schema up to date and exit
  catalogue import FILE --app A  replace app A's catalogue with the JSON array in FILE
  redeem add --app A --code C --rewards JSON [--uses N] [--expires YYYY-MM-DD|UNIX]
                                 add (or replace) a redeem code; --uses -1 means unlimited
  ads add --app A --type 1|2 --url URL [--image FILE]
                                 add a house advert (1 install, 2 view) with a PNG or JPEG
  orders list [--app A] [--state created|paid|delivered]
  accounts history --app A --user NAME
                                 the changes made to an account (password resets, identity
                                 bindings) with the address each came from
  config set --app A [--service] KEY JSON
                                 set a remote-configuration key sent to the game, or with
                                 --service one of the service's own (hbTime, LatestVersion,
                                 MainURL, LatestPatch, PatchURL, PatchSize)

Options:
  --db FILE              SQLite database file (default tiletrio-service.db)
  --pg CONNINFO          use PostgreSQL instead, e.g. "host=/run/postgresql dbname=tiletrio"
  --pg-replica CONNINFO  a read replica for the catalogue, configuration and pictures
  --listen HOST:PORT     address to serve on (default 127.0.0.1:18400)
  --public-url URL       base address the game reaches this service at (default: the
                         Host of each request)
  --pay-secret-file F    the payment provider's shared secret (or TILETRIO_PAY_SECRET);
                         the file must be readable by its owner only (mode 600)
  --id-secret-file F     the key of the identity numbers' hashes (default
                         tiletrio-service.id-secret; made, mode 600, when missing)
  --argon2-memory KIB    Argon2id memory cost (default 19456)
  --argon2-time N        Argon2id passes (default 2)
  --connections N        database connections (default 8)
  --max-clients N        open HTTP connections in total (default 4096)
  --clients-per-address N
                         open HTTP connections from one address (default 64)
  --quiet                no request log
  --trust-proxy LIST     the balancers in front, e.g. 127.0.0.1,10.0.0.0/8: a request from
                         one of them takes the client's address from X-Forwarded-For
)";

// A split command line. When `error` is not empty, parsing stopped at that point and the other two
// members are incomplete.
struct Args {
    std::vector<std::string> words;
    // Keyed by the option with its dashes. A flag holds "1", and an option given twice keeps its
    // last value.
    std::map<std::string, std::string> opts;
    std::string error;
};

Args Parse(const std::vector<std::string>& in) {
    static const std::map<std::string, bool> known = {{"--db", true},
                                                      {"--pg", true},
                                                      {"--pg-replica", true},
                                                      {"--listen", true},
                                                      {"--public-url", true},
                                                      {"--pay-secret-file", true},
                                                      {"--argon2-memory", true},
                                                      {"--argon2-time", true},
                                                      {"--connections", true},
                                                      {"--max-clients", true},
                                                      {"--clients-per-address", true},
                                                      {"--id-secret-file", true},
                                                      {"--quiet", false},
                                                      {"--trust-proxy", true},
                                                      {"--user", true},
                                                      {"--app", true},
                                                      {"--code", true},
                                                      {"--rewards", true},
                                                      {"--uses", true},
                                                      {"--expires", true},
                                                      {"--type", true},
                                                      {"--url", true},
                                                      {"--image", true},
                                                      {"--state", true},
                                                      {"--service", false},
                                                      {"--help", false}};
    Args a;
    for (size_t i = 0; i < in.size(); ++i) {
        const std::string& w = in[i];
        if (w.rfind("--", 0) != 0) {
            a.words.push_back(w);
            continue;
        }
        auto it = known.find(w);
        if (it == known.end()) {
            a.error = "unknown option " + w;
            return a;
        }
        if (!it->second) {
            a.opts[w] = "1";
        } else if (i + 1 < in.size()) {
            a.opts[w] = in[++i];
        } else {
            a.error = w + " needs a value";
            return a;
        }
    }
    return a;
}

// Accepts a whole decimal number and nothing after it. `out` is written only on success, so
// callers can preset it with a default.
bool ToInt(const std::string& s, int64_t& out) {
    // Without this test an empty text would pass as 0, since strtoll stops at once on the
    // terminator.
    if (s.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would look like a failure.
    errno = 0;
    long long v = std::strtoll(s.c_str(), &end, 10);
    // "12x" stops at the "x" and is refused.
    if (errno != 0 || *end != '\0') return false;
    out = v;
    return true;
}

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

std::unique_ptr<Storage> Open(const Args& a, int connections) {
    // --pg wins when --db is given too, and --pg-replica is looked at only together with --pg.
    if (a.opts.count("--pg"))
        return Storage::Postgres(a.opts.at("--pg"), connections,
                                 a.opts.count("--pg-replica") ? a.opts.at("--pg-replica") : "");
    std::string path = a.opts.count("--db") ? a.opts.at("--db") : "tiletrio-service.db";
    return Storage::Sqlite(path, connections);
}

// Gives a required option's value; an empty one counts as missing. The exception ends in
// RunCommand as exit status 2.
std::string Need(const Args& a, const char* opt) {
    auto it = a.opts.find(opt);
    if (it == a.opts.end() || it->second.empty())
        throw std::invalid_argument(std::string(opt) + " is required");
    return it->second;
}

// The catalogue file: a JSON array of entries as the game reads them.
std::vector<Product> ParseCatalogue(const std::string& text) {
    // The first broken entry throws, so the caller gets either the complete list or nothing, and a
    // faulty file never replaces part of a catalogue.
    JTokenPtr doc = JToken::Parse(text);
    JArrayPtr list = doc->GetArray();
    if (!list) throw std::invalid_argument("the catalogue must be a JSON array");
    std::vector<Product> out;
    std::map<int64_t, bool> seen;
    int i = 0;
    for (const JTokenPtr& item : *list) {
        // Entries are counted from 0 in messages: the first in the file is "entry 0".
        std::string where = "entry " + std::to_string(i++) + ": ";
        JObjectPtr e = item->GetObject();
        if (!e) throw std::invalid_argument(where + "not an object");
        auto integer = [&](const char* k) {
            auto v = e[k]->IsNumber() ? e[k]->GetLong() : std::nullopt;
            // Comparing with the double refuses fractions: for 2.5 no whole number can equal it.
            if (!v || e[k]->OptDouble() != static_cast<double>(*v))
                throw std::invalid_argument(where + "\"" + k + "\" must be an integer");
            return *v;
        };
        auto number = [&](const char* k) {
            if (!e[k]->IsNumber() || e[k]->OptDouble() < 0)
                throw std::invalid_argument(where + "\"" + k + "\" must be a number >= 0");
            return e[k]->OptDouble();
        };
        // Hides the function's `text` parameter from here on, which has already been parsed and is
        // not needed again.
        auto text = [&](const char* k) {
            if (!e[k]->IsString())
                throw std::invalid_argument(where + "\"" + k + "\" must be a string");
            return e[k]->AsString();
        };
        Product p;
        p.id = integer("id");
        // Looking up a new id inserts false, so only its second appearance throws.
        if (seen[p.id])
            throw std::invalid_argument(where + "id " + std::to_string(p.id) + " twice");
        seen[p.id] = true;
        p.name = text("name");
        JArrayPtr goods = e["payload"]->GetArray();
        if (!goods) throw std::invalid_argument(where + "\"payload\" must be an array");
        for (const JTokenPtr& g : *goods) {
            JArrayPtr pair = g->GetArray();
            // Both parts must be numbers here, unlike the rewards of `redeem add`, whose kind is a
            // string.
            if (!pair || pair->Count() != 2 || !pair["0"]->IsNumber() || !g->Get("1")->IsNumber())
                throw std::invalid_argument(where + "\"payload\" entries must be [kind, amount]");
        }
        // Stored as text written out again from the parsed tree, not as the bytes of the file.
        p.payload = goods->ToString();
        JObjectPtr info = e["info"]->GetObject();
        if (!info) throw std::invalid_argument(where + "\"info\" must be an object");
        p.info = info->ToString();
        p.usPrice = number("usPrice");
        p.cnPrice = number("cnPrice");
        // Only `order` and `googlePlayID` may be left out. When present they still have to be of
        // the right type.
        p.orderIndex = e["order"]->IsNone() ? 0 : integer("order");
        p.storeId = e["googlePlayID"]->IsNone() ? "" : text("googlePlayID");
        out.push_back(std::move(p));
    }
    return out;
}

int64_t ParseExpiry(const std::string& s) {
    int64_t n = 0;
    // Seconds are tried first. A date such as "2030-01-31" fails there because the number stops at
    // the first dash, and goes on to the date parser.
    if (ToInt(s, n)) return n;
    std::tm tm{};
    std::istringstream in(s);
    in >> std::get_time(&tm, "%Y-%m-%d");
    if (in.fail()) throw std::invalid_argument("--expires must be YYYY-MM-DD or Unix seconds");
    // timegm reads the date as UTC, so the result does not depend on the machine's time zone:
    // 1970-01-02 gives 86400, the start of that day.
    return static_cast<int64_t>(timegm(&tm));
}

// A secret kept in a file of its own: readable by its owner only, or it is refused. With
// `make`, a missing file is made with 32 random bytes (hex).
bool ReadSecret(const std::string& path, bool make, std::string& secret, std::ostream& err) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT && make) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        std::string text = Security::RandomHex(32) + "\n";
        bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size()) &&
                  ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        if (!ok) {
            err << "cannot make " << path << ": " << std::strerror(errno) << "\n";
            return false;
        }
        err << "[service] made a new secret in " << path
            << " (keep it, apart from the database's backups)\n";
    }
    if (::stat(path.c_str(), &st) != 0) {
        err << "cannot read " << path << ": " << std::strerror(errno) << "\n";
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 0777));
        err << path << " can be read by others (mode " << mode << "); chmod 600 " << path << "\n";
        return false;
    }
    if (!ReadFile(path, secret)) {
        err << "cannot read " << path << "\n";
        return false;
    }
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
    if (secret.size() < 16) {
        err << path << " holds no secret of at least 16 characters\n";
        return false;
    }
    return true;
}

// Every connection is a descriptor: the soft limit goes up to the hard one.
unsigned RaiseDescriptorLimit() {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0) return 1024;
    if (r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
        getrlimit(RLIMIT_NOFILE, &r);
    }
    return r.rlim_cur > 1u << 30 ? 1u << 30 : static_cast<unsigned>(r.rlim_cur);
}

// A signal handler receives only the signal number, so it finds the server here. Not null only
// while Serve is about to listen or listening.
Server* g_server = nullptr;
void OnSignal(int) {
    if (g_server) g_server->Stop();
}

int Serve(const Args& a, std::ostream& out, std::ostream& err) {
    Options o;
    std::string listen = a.opts.count("--listen") ? a.opts.at("--listen") : "127.0.0.1:18400";
    size_t colon = listen.rfind(':');
    int64_t port = 0;
    if (colon == std::string::npos || !ToInt(listen.substr(colon + 1), port) || port < 0 ||
        port > 65535) {
        err << "--listen must be HOST:PORT\n";
        return 2;
    }
    std::string host = listen.substr(0, colon);
    o.publicUrl = a.opts.count("--public-url") ? a.opts.at("--public-url") : "";
    while (!o.publicUrl.empty() && o.publicUrl.back() == '/') o.publicUrl.pop_back();
    if (a.opts.count("--pay-secret-file")) {
        if (!ReadSecret(a.opts.at("--pay-secret-file"), false, o.paySecret, err)) return 2;
    } else if (const char* s = std::getenv("TILETRIO_PAY_SECRET")) {
        o.paySecret = s;
    }
    std::string idSecret = a.opts.count("--id-secret-file") ? a.opts.at("--id-secret-file")
                                                            : "tiletrio-service.id-secret";
    if (!ReadSecret(idSecret, true, o.cardSecret, err)) return 2;
    int64_t v = 0;
    if (a.opts.count("--argon2-memory")) {
        if (!ToInt(a.opts.at("--argon2-memory"), v) || v < 8 || v > (1 << 22)) {
            err << "--argon2-memory must be 8..4194304 KiB\n";
            return 2;
        }
        o.argon2.memoryKiB = static_cast<uint32_t>(v);
    }
    if (a.opts.count("--argon2-time")) {
        if (!ToInt(a.opts.at("--argon2-time"), v) || v < 1 || v > 100) {
            err << "--argon2-time must be 1..100\n";
            return 2;
        }
        o.argon2.timeCost = static_cast<uint32_t>(v);
    }
    int64_t connections = 8;
    if (a.opts.count("--connections") &&
        (!ToInt(a.opts.at("--connections"), connections) || connections < 1 || connections > 64)) {
        err << "--connections must be 1..64\n";
        return 2;
    }
    auto count = [&](const char* opt, int64_t lo, int64_t hi, unsigned& into) {
        int64_t n = 0;
        if (!a.opts.count(opt)) return true;
        if (!ToInt(a.opts.at(opt), n) || n < lo || n > hi) {
            err << opt << " must be " << lo << ".." << hi << "\n";
            return false;
        }
        into = static_cast<unsigned>(n);
        return true;
    };
    if (!count("--max-clients", 16, 1 << 20, o.http.connections) ||
        !count("--clients-per-address", 1, 1 << 20, o.http.perAddress))
        return 2;
    // Room for the database connections, the log and the listening socket.
    unsigned descriptors = RaiseDescriptorLimit(), spare = 64 + 3 * unsigned(connections);
    if (descriptors > spare && o.http.connections > descriptors - spare) {
        o.http.connections = descriptors - spare;
        err << "[service] at most " << o.http.connections
            << " clients: the process may open no more files\n";
    }
    o.http.hashWorkers = std::max(2u, std::thread::hardware_concurrency());
    o.http.workers = std::max(4u, std::thread::hardware_concurrency());
    o.logRequests = !a.opts.count("--quiet");
    if (a.opts.count("--trust-proxy")) {
        std::string why;
        auto nets = Security::ParseNetworks(a.opts.at("--trust-proxy"), why);
        if (!nets) {
            err << "--trust-proxy: " << why << "\n";
            return 2;
        }
        o.trustedProxies = *nets;
    }
    auto storage = Open(a, static_cast<int>(connections));
    Server server(*storage, o);  // throws when the identity secret is not the database's
    int bound = server.Bind(host, static_cast<int>(port));
    if (bound < 0) {
        err << "cannot listen on " << listen << "\n";
        return 1;
    }
    if (o.paySecret.empty())
        err << "[service] no payment secret: payment notifications are refused\n";
    out << "tiletrio-service listening on http://" << host << ":" << bound << " (schema "
        << storage->SchemaVersion() << ")" << std::endl;
    g_server = &server;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    server.Listen();
    g_server = nullptr;
    out << "tiletrio-service stopped" << std::endl;
    return 0;
}

}  // namespace

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Args a = Parse(args);
    if (!a.error.empty()) {
        err << a.error << "\n" << kUsage;
        return 2;
    }
    if (a.opts.count("--help")) {
        out << kUsage;
        return 0;
    }
    const auto& w = a.words;
    auto is = [&](std::initializer_list<const char*> words) {
        if (w.size() < words.size()) return false;
        size_t i = 0;
        for (const char* x : words)
            if (w[i++] != x) return false;
        return true;
    };
    try {
        if (w.empty() || is({"serve"})) return Serve(a, out, err);
        if (is({"migrate"}) && w.size() == 1) {
            auto s = Open(a, 1);
            out << "schema version " << s->SchemaVersion() << "\n";
            return 0;
        }
        if (is({"catalogue", "import"}) && w.size() == 3) {
            std::string text;
            if (!ReadFile(w[2], text)) {
                err << "cannot read " << w[2] << "\n";
                return 1;
            }
            std::string app = Need(a, "--app");
            std::vector<Product> products;
            try {
                products = ParseCatalogue(text);
            } catch (const std::exception& e) {
                err << w[2] << ": " << e.what() << "\n";
                return 1;
            }
            Open(a, 1)->ReplaceCatalogue(app, products);
            out << "imported " << products.size() << " products for " << app << "\n";
            return 0;
        }
        if (is({"redeem", "add"}) && w.size() == 2) {
            std::string app = Need(a, "--app");
            std::string code = Storage::TrimmedRedeemCode(Need(a, "--code"));
            std::string rewardsText = Need(a, "--rewards");
            JArrayPtr rewards = JToken::OptParse(rewardsText, nullptr)->GetArray();
            bool ok = rewards != nullptr && !code.empty() && code.size() <= 64;
            if (rewards)
                for (const JTokenPtr& r : *rewards) {
                    JArrayPtr pair = r->GetArray();
                    ok = ok && pair && pair->Count() == 2 && r->Get("0")->IsString() &&
                         r->Get("1")->IsNumber();
                }
            if (!ok) {
                err << "--rewards must be a JSON array of [kind, amount], e.g. "
                       "'[[\"coin\",100]]'; --code 1 to 64 characters\n";
                return 2;
            }
            int64_t uses = 1, expires = 0;
            if (a.opts.count("--uses") && (!ToInt(a.opts.at("--uses"), uses) || uses < -1)) {
                err << "--uses must be -1 (unlimited) or a count\n";
                return 2;
            }
            if (a.opts.count("--expires")) expires = ParseExpiry(a.opts.at("--expires"));
            auto storage = Open(a, 1);
            // Players' codes match without regard to case: a second spelling of a stored code
            // would never be reached, so it is refused rather than added beside it.
            if (auto stored = storage->FindRedeemCode(app, code); stored && *stored != code) {
                err << "redeem code " << *stored << " of " << app
                    << " differs only in case; codes match without regard to case\n";
                return 2;
            }
            storage->AddRedeemCode(app, code, rewards->ToString(), uses, expires);
            out << "redeem code " << code << " added for " << app << "\n";
            return 0;
        }
        if (is({"ads", "add"}) && w.size() == 2) {
            Advert ad;
            ad.appId = Need(a, "--app");
            ad.url = Need(a, "--url");
            if (!ToInt(Need(a, "--type"), ad.type) || (ad.type != 1 && ad.type != 2)) {
                err << "--type must be 1 (install) or 2 (view)\n";
                return 2;
            }
            std::string image;
            if (a.opts.count("--image")) {
                if (!ReadFile(a.opts.at("--image"), image)) {
                    err << "cannot read " << a.opts.at("--image") << "\n";
                    return 1;
                }
                if (image.rfind("\x89PNG\r\n\x1a\n", 0) == 0)
                    ad.imageType = "image/png";
                else if (image.rfind("\xff\xd8\xff", 0) == 0)
                    ad.imageType = "image/jpeg";
                else {
                    err << a.opts.at("--image") << " is neither PNG nor JPEG\n";
                    return 1;
                }
            }
            int64_t id = Open(a, 1)->AddAdvert(ad, image);
            out << "advert " << id << " added for " << ad.appId << "\n";
            return 0;
        }
        if (is({"orders", "list"}) && w.size() == 2) {
            std::string app = a.opts.count("--app") ? a.opts.at("--app") : "";
            std::string state = a.opts.count("--state") ? a.opts.at("--state") : "";
            auto orders = Open(a, 1)->Orders(app, state);
            out << "order_id\tapp\tudid\tproduct\tcount\tus_price\tstate\tcreated\tpaid\n";
            for (const Order& o : orders)
                out << o.orderId << "\t" << o.appId << "\t" << o.udid << "\t" << o.productId << "\t"
                    << o.count << "\t" << o.usPrice << "\t" << o.state << "\t" << o.created << "\t"
                    << o.paidAt << "\n";
            return 0;
        }
        if (is({"accounts", "history"}) && w.size() == 2) {
            std::string app = Need(a, "--app"), user = Need(a, "--user");
            auto s = Open(a, 1);
            auto account = s->FindAccount(app, user);
            if (!account) {
                err << "no account " << user << " in " << app << "\n";
                return 1;
            }
            out << "time\tchange\taddress\n";
            for (const AccountChange& c : s->AccountChanges(account->id))
                out << c.at << "\t" << c.change << "\t" << c.address << "\n";
            return 0;
        }
        if (is({"config", "set"}) && w.size() == 4) {
            std::string app = Need(a, "--app");
            JTokenPtr value = JToken::OptParse(w[3], nullptr);
            if (!value || w[3].size() > 65536) {
                err << "the value must be JSON text, e.g. 5, true, '\"text\"' or "
                       "'[[5,1],[0,24]]'\n";
                return 2;
            }
            std::string scope = a.opts.count("--service") ? "service" : "remote";
            // Stored as JSON text: a value's plain text ("True", a string without its quotes)
            // would read back as no value at all.
            Open(a, 1)->SetConfig(app, scope, w[2], value->ToJsonText());
            out << scope << " config " << w[2] << " set for " << app << "\n";
            return 0;
        }
    } catch (const std::invalid_argument& e) {
        err << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        err << "error: " << e.what() << "\n";
        return 1;
    }
    err << "unknown command\n" << kUsage;
    return 2;
}

}  // namespace Service
