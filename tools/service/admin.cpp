/*
 * Turns one command line into either a running server or a single piece of work on the database.
 * Parse splits the arguments into plain words and options; RunCommand matches the words to a
 * command, checks the options it uses and then opens the storage through Open, so the database
 * options work alike for each command. Values and file contents are checked before the storage is
 * opened, so bad input leaves the database alone. Helpers reject input by throwing
 * std::invalid_argument, which RunCommand turns into an exit status. Serve is the long-running
 * path: it blocks in Listen until a signal handler reaches the server through g_server.
 */
#include "admin.h"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

#include "json/json.h"
#include "service.h"
#include "storage.h"

namespace Service {

using namespace CorePlugin::Data::Json;

namespace {

// Printed to `out` for --help and to `err` after a mistake. The defaults quoted are plain text:
// those of --db, --listen and --connections repeat values set in Open and Serve, so change both
// together.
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
  --pay-secret-file F    the payment provider's shared secret (or TILETRIO_PAY_SECRET)
  --argon2-memory KIB    Argon2id memory cost (default 19456)
  --argon2-time N        Argon2id passes (default 2)
  --connections N        database connections (default 8)
  --quiet                no request log
  --trust-proxy          take the client's address from X-Forwarded-For (behind a balancer)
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

// The table says whether an option takes a value. Options may stand before, between or after the
// words, and one that the chosen command does not read is accepted and ignored.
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
                                                      {"--quiet", false},
                                                      {"--trust-proxy", false},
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
        // `rfind` with position 0 tests the prefix only. A word with a single dash, such as "-1",
        // therefore counts as a plain word.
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
            // The next argument is taken whatever it looks like, which lets `--uses -1` through;
            // the increment keeps it from being read again as a word.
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

// A signal handler receives only the signal number, so it finds the server here. Not null only
// while Serve is about to listen or listening.
Server* g_server = nullptr;
void OnSignal(int) {
    if (g_server) g_server->Stop();
}

// Gives 2 for a bad option, 1 when the address cannot be bound, and 0 after an orderly stop.
int Serve(const Args& a, std::ostream& out, std::ostream& err) {
    Options o;
    std::string listen = a.opts.count("--listen") ? a.opts.at("--listen") : "127.0.0.1:18400";
    // The last colon splits host from port, so "::1:8080" gives host "::1" and port 8080.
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
    // The file takes precedence; the environment variable is consulted only when the option is
    // absent.
    if (a.opts.count("--pay-secret-file")) {
        if (!ReadFile(a.opts.at("--pay-secret-file"), o.paySecret)) {
            err << "cannot read " << a.opts.at("--pay-secret-file") << "\n";
            return 2;
        }
        // Text files usually end in a line break, which would otherwise become part of the secret.
        // Spaces are kept.
        while (!o.paySecret.empty() && (o.paySecret.back() == '\n' || o.paySecret.back() == '\r'))
            o.paySecret.pop_back();
    } else if (const char* s = std::getenv("TILETRIO_PAY_SECRET")) {
        o.paySecret = s;
    }
    int64_t v = 0;
    if (a.opts.count("--argon2-memory")) {
        // 1 << 22 is the 4194304 of the message, which is 4 GiB of memory for one hash.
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
    o.logRequests = !a.opts.count("--quiet");
    o.trustProxy = a.opts.count("--trust-proxy") > 0;
    // Declared before the server, which is built on a reference to it, so it is destroyed after
    // the server.
    auto storage = Open(a, static_cast<int>(connections));
    Server server(*storage, o);
    // Binding is separate from listening so that a port in use is reported, and the start-up line
    // printed, before Listen blocks.
    int bound = server.Bind(host, static_cast<int>(port));
    if (bound < 0) {
        err << "cannot listen on " << listen << "\n";
        return 1;
    }
    if (o.paySecret.empty())
        err << "[service] no payment secret: payment notifications are refused\n";
    out << "tiletrio-service listening on http://" << host << ":" << bound << " (schema "
        << storage->SchemaVersion() << ")" << std::endl;
    // Set before the handlers are installed; the other way round, a signal in between would find
    // null and be lost.
    g_server = &server;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    server.Listen();
    // The handlers stay installed after this function returns, and `server` is destroyed then, so
    // they must find null.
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
    // --help wins over any command, but an unknown option has already ended the run above.
    if (a.opts.count("--help")) {
        out << kUsage;
        return 0;
    }
    const auto& w = a.words;
    // Tests only the leading words, so commands with a fixed form also compare `w.size()`.
    auto is = [&](std::initializer_list<const char*> words) {
        if (w.size() < words.size()) return false;
        size_t i = 0;
        for (const char* x : words)
            if (w[i++] != x) return false;
        return true;
    };
    try {
        // Options alone, such as `--quiet`, leave no words and therefore serve.
        if (w.empty() || is({"serve"})) return Serve(a, out, err);
        if (is({"migrate"}) && w.size() == 1) {
            // Opening the storage is the command's only work besides printing the version; there
            // is no separate migration call.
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
            // Caught here rather than below so that the message names the file and the status is
            // 1: the command line was right, its file was not.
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
            std::string app = Need(a, "--app"), code = Need(a, "--code");
            std::string rewardsText = Need(a, "--rewards");
            JArrayPtr rewards = JToken::OptParse(rewardsText, nullptr)->GetArray();
            bool ok = rewards != nullptr && code.size() <= 64;
            if (rewards)
                for (const JTokenPtr& r : *rewards) {
                    JArrayPtr pair = r->GetArray();
                    // `ok` stays false once an entry has failed. An empty array has no entry to
                    // fail and passes.
                    ok = ok && pair && pair->Count() == 2 && r->Get("0")->IsString() &&
                         r->Get("1")->IsNumber();
                }
            if (!ok) {
                err << "--rewards must be a JSON array of [kind, amount], e.g. "
                       "'[[\"coin\",100]]'; --code at most 64 characters\n";
                return 2;
            }
            // Without the options a code gets one use and an expiry of 0.
            int64_t uses = 1, expires = 0;
            if (a.opts.count("--uses") && (!ToInt(a.opts.at("--uses"), uses) || uses < -1)) {
                err << "--uses must be -1 (unlimited) or a count\n";
                return 2;
            }
            if (a.opts.count("--expires")) expires = ParseExpiry(a.opts.at("--expires"));
            Open(a, 1)->AddRedeemCode(app, code, rewards->ToString(), uses, expires);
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
            // Stays empty without --image, and the advert is then added with no image type set.
            std::string image;
            if (a.opts.count("--image")) {
                if (!ReadFile(a.opts.at("--image"), image)) {
                    err << "cannot read " << a.opts.at("--image") << "\n";
                    return 1;
                }
                // The type comes from the leading bytes, the PNG signature or the JPEG start
                // marker, so the file's name does not matter.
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
            // Tab-separated, with the columns in the order in which the loop writes them; change
            // both together.
            out << "order_id\tapp\tudid\tproduct\tcount\tus_price\tstate\tcreated\tpaid\n";
            for (const Order& o : orders)
                out << o.orderId << "\t" << o.appId << "\t" << o.udid << "\t" << o.productId << "\t"
                    << o.count << "\t" << o.usPrice << "\t" << o.state << "\t" << o.created << "\t"
                    << o.paidAt << "\n";
            return 0;
        }
        if (is({"config", "set"}) && w.size() == 4) {
            std::string app = Need(a, "--app");
            // A string needs its own JSON quotes inside the shell's quotes, as in the message's
            // example.
            JTokenPtr value = JToken::OptParse(w[3], nullptr);
            if (!value || w[3].size() > 65536) {
                err << "the value must be JSON text, e.g. 5, true, '\"text\"' or "
                       "'[[5,1],[0,24]]'\n";
                return 2;
            }
            // The same key can be set in either scope; the flag alone decides which one is
            // written.
            std::string scope = a.opts.count("--service") ? "service" : "remote";
            Open(a, 1)->SetConfig(app, scope, w[2], value->ToString());
            out << scope << " config " << w[2] << " set for " << app << "\n";
            return 0;
        }
    } catch (const std::invalid_argument& e) {
        // Has to stand before the std::exception handler, which would also catch this type and
        // give 1 instead of 2.
        err << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        err << "error: " << e.what() << "\n";
        return 1;
    }
    // Also reached by a known command with the wrong number of words, such as `migrate now`.
    err << "unknown command\n" << kUsage;
    return 2;
}

}  // namespace Service
