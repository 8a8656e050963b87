/*
 * Answers the HTTP requests of the game, its web pages and the payment provider: logs, redeem
 * codes, orders, update checks, adverts, accounts and identity binding. The constructor checks the
 * identity secret and registers the handlers by path; after that each request is turned into
 * checked values, counted where a limit applies, and passed to the shared Storage. Guesses at a
 * password, an identity number or a redeem code are counted before they are checked and taken back
 * if they were not wrong. Game owns its reply object and may send it after returning, while the
 * other handlers fill in a response before they return.
 */
#include "service.h"

#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "json/json.h"

namespace Service {

using namespace CorePlugin::Data::Json;

namespace {

// A token that stands for JSON null, as opposed to a null pointer. Replies use it so that a key
// without a value is still present.
JTokenPtr Null() {
    return JTokenPtr(static_cast<const char*>(nullptr));
}

// A stored configuration value. Earlier admin commands stored a value's plain text: "True" and
// "False" for booleans, strings without their quotes; those still read as what was set.
JTokenPtr ConfigValue(const std::string& text) {
    // Valid JSON wins, so the text 30 reads as a number. Only text that does not parse reaches the
    // two older forms below, and what is left is taken as a plain string rather than as an error.
    if (JTokenPtr v = JToken::OptParse(text, nullptr)) return v;
    if (text == "True" || text == "False") return JTokenPtr(text == "True");
    return JTokenPtr(text);
}

// Changes A to Z only, so the bytes of UTF-8 text stay whole. Game uses it to let "ABC" and "abc"
// share one usage counter.
std::string AsciiLower(std::string s) {
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return s;
}

// A refusal of the game service: its "E" number and a text for people.
struct Refusal {
    // Thrown rather than returned: Params and the checks in Game raise it, and Game, UpdateCheck
    // and PayNotify each catch it to build their own reply. A handler that uses Params needs such
    // a catch.
    int code;
    std::string message;
};

// Raw DEFLATE undone, refusing output past `cap` bytes (a small body may unpack to gigabytes).
std::optional<std::string> InflateCapped(const std::string& in, size_t cap) {
    z_stream zs{};
    // Negative window bits tell zlib to expect neither header nor checksum, with a window of 2^15
    // bytes. The sender must pack with the same setting.
    if (inflateInit2(&zs, -15) != Z_OK) return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    std::string out;
    char buf[16384];
    int rc = Z_OK;
    // Each round unpacks at most 16 KiB, so `out` passes the cap by no more than one buffer before
    // the body is refused.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(buf, sizeof buf - zs.avail_out);
        if (out.size() > cap) {
            // Any code but Z_STREAM_END makes the function return nothing, so the value set here
            // only marks failure. Leaving through the break, not a return, lets inflateEnd free
            // zlib's memory.
            rc = Z_MEM_ERROR;
            break;
        }
        // The test of avail_out matters: when the buffer is full, output may still be waiting
        // inside zlib although the input is used up, and another round is needed.
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
            rc = Z_BUF_ERROR;  // the input ended inside the stream
            break;
        }
    }
    inflateEnd(&zs);
    // Bytes left over after the end of the stream are refused as well, so the body has to be
    // exactly one stream.
    if (rc != Z_STREAM_END || zs.avail_in != 0) return std::nullopt;
    return out;
}

// Deepest nesting of arrays and objects, counted outside strings.
int NestingDepth(std::string_view text) {
    // Callers run this before the JSON parser, so that text nested too deeply never gets there. It
    // does not judge whether the text is valid. For [{"a":"]"}] the result is 2, because the
    // bracket inside the string is skipped.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            deepest = std::max(deepest, ++depth);
        else if (c == ']' || c == '}')
            --depth;
    }
    return deepest;
}

// Covers both kinds of quote, so the result fits into attribute values as well as into text. It
// works byte by byte and leaves UTF-8 sequences as they are.
std::string Escape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void Json(Http::Response& res, const JTokenPtr& body, int status = 200) {
    res.status = status;
    res.SetContent(body->ToString(), "application/json; charset=utf-8");
}

// The HTTP status stays 200 for refusals too: the outcome is in "E". "M" is added only when there
// is a message.
void GameReply(Http::Response& res, int code, const JTokenPtr& payload,
               const std::string& message = {}) {
    auto reply = JObject::New({{"E", code}, {"P", payload ? payload : Null()}});
    if (!message.empty()) reply->Set("M", message);
    Json(res, reply);
}

// Members of a request, each checked for kind and size.
class Params {
public:
    explicit Params(JObjectPtr p) : p_(std::move(p)) {}
    // Throws Refusal instead of returning an error, so it also serves as a pure check when the
    // caller drops the value. An optional member may be missing or null and gives an empty string,
    // but one of the wrong kind or beyond maxLen bytes is refused all the same.
    std::string Str(std::string_view key, size_t maxLen = 128, bool required = true) const {
        JTokenPtr v = p_[key];
        if (v->IsNone() || v->IsNull()) {
            if (required) throw Refusal{kBadParam, std::string(key) + " is missing"};
            return {};
        }
        if (!v->IsString()) throw Refusal{kBadParam, std::string(key) + " must be a string"};
        std::string s = v->AsString();
        if (s.size() > maxLen)
            throw Refusal{kBadParam,
                          std::string(key) + " is longer than " + std::to_string(maxLen)};
        return s;
    }
    int64_t Int(std::string_view key, int64_t lo, int64_t hi) const {
        JTokenPtr v = p_[key];
        // A missing member is not a number either, so integers are in effect required; UpdateCheck
        // tests for an absent patchVersion before calling this. 3.0 counts as an integer, 3.5 does
        // not.
        auto d = v->IsNumber() ? v->GetDouble() : std::nullopt;
        if (!d || *d != std::trunc(*d))
            throw Refusal{kBadParam, std::string(key) + " must be an integer"};
        // Range first: a number past int64's range has no integer to convert to.
        if (*d < double(lo) || *d > double(hi))
            throw Refusal{kBadParam, std::string(key) + " is out of range"};
        // `hi` must be small enough for its double to fit in int64. The largest bound in use,
        // INT64_MAX / 2, rounds up to 2^62, which still fits.
        return static_cast<int64_t>(*d);
    }
    const JObjectPtr& obj() const { return p_; }

private:
    JObjectPtr p_;
};

std::string Form(const Http::Request& req, const char* key) {
    return req.Param(key);
}

// The account routes answer with code, msg and data, not with the E, P and M of GameReply. Code 0
// means success here, and the key "data" is set even when there is none.
std::string AccountReply(int code, const std::string& msg, const JTokenPtr& data = nullptr) {
    auto reply = JObject::New({{"code", code}, {"msg", msg}});
    reply->Set("data", data ? data : Null());
    return reply->ToString();
}

const char* kPage =
    "<!doctype html><html lang=\"zh\"><head><meta charset=\"utf-8\">"
    "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>{title}"
    "</title><style>body{font-family:sans-serif;max-width:40em;margin:2em auto;padding:0 1em;"
    "line-height:1.5}textarea{width:100%}</style></head><body><h1>{title}</h1>{body}"
    "</body></html>";

// The title is escaped here, but the body goes in as it stands, so callers must pass finished HTML
// with Escape applied to whatever came from a request or the storage. Filling in the body last
// keeps a "{title}" inside it from being replaced.
std::string Page(const std::string& title, const std::string& body) {
    std::string out = kPage;
    // Each search starts again from the front, so a title that contained "{title}" would never be
    // done. The callers pass fixed titles.
    for (size_t at; (at = out.find("{title}")) != std::string::npos;)
        out.replace(at, 7, Escape(title));
    out.replace(out.find("{body}"), 6, body);
    return out;
}

// The pages may show a user name, and the address of the user centre carries a token in its query.
// Hence no caching and no referrer. The content policy allows inline styles and forms to this
// host, so a script or an outside picture added to a page would not load.
void Html(Http::Response& res, const std::string& html, int status = 200) {
    res.status = status;
    res.SetHeader("Cache-Control", "no-store");
    res.SetHeader("Referrer-Policy", "no-referrer");
    res.SetHeader("Content-Security-Policy",
                  "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'");
    res.SetContent(html, "text/html; charset=utf-8");
}

// Catalogue entry as the game reads it.
JObjectPtr ProductJson(const Product& p) {
    // Payload and info are stored as JSON text. If one does not parse, it becomes an empty array
    // or object, so a bad row does not cost the game the whole catalogue.
    return JObject::New({{"id", p.id},
                         {"name", p.name},
                         {"payload", JToken::OptParse(p.payload, JArray::New())},
                         {"info", JToken::OptParse(p.info, JObject::New())},
                         {"usPrice", p.usPrice},
                         {"cnPrice", p.cnPrice},
                         {"order", p.orderIndex},
                         {"googlePlayID", p.storeId}});
}

}  // namespace

namespace {
Http::Limits HttpLimits(const Options& o) {
    Http::Limits l = o.http;
    l.maxBody = o.maxBody;
    return l;
}
}  // namespace

// Two steps: SHA-256 over "card:" and the number, then an HMAC over that hex text. The constructor
// applies only the second step to rows that hold the first digest, so a change to either step
// would make stored identities stop matching.
std::string Server::CardHash(const std::string& secret, const std::string& cardId) {
    std::string id = cardId;
    for (char& c : id) c = c == 'x' ? 'X' : c;
    // The keyed form of the unkeyed digest that version 1 stored, so its rows could be keyed
    // where they lay.
    return "k1:" + Security::HmacSha256Hex(secret, Security::Sha256Hex("card:" + id));
}

bool Server::MatchesCard(const std::string& secret, const std::string& stored,
                         const std::string& cardId) {
    if (Security::ConstantTimeEquals(stored, CardHash(secret, cardId))) return true;
    // Version 1 hashed the number as it was typed, so a number bound with a small "x" was
    // keyed from that spelling when its row was migrated.
    if (cardId.empty() || (cardId.back() != 'x' && cardId.back() != 'X')) return false;
    // Only the last character of a number can be an x, so a number that ends in a digit is settled
    // by the first comparison. The second one rebuilds the digest from the small spelling, without
    // the folding that CardHash does.
    std::string small = cardId;
    small.back() = 'x';
    return Security::ConstantTimeEquals(
        stored, "k1:" + Security::HmacSha256Hex(secret, Security::Sha256Hex("card:" + small)));
}

// http_ is built from options_, not from the parameter, which has been moved from by then. The
// class must therefore declare options_ ahead of http_.
Server::Server(Storage& storage, Options options)
    : storage_(storage), options_(std::move(options)), http_(HttpLimits(options_)) {
    // A hash of a random password that is thrown away. Account verifies against it when the user
    // name is unknown, so that case does the same Argon2 work, at the same cost, as a wrong
    // password.
    dummyHash_ = Security::HashPassword(Security::RandomHex(16), options_.argon2);
    if (!options_.cardSecret.empty()) {
        // A database keyed with one secret is never read with another: every bound identity
        // would silently stop matching.
        std::string fingerprint =
            Security::HmacSha256Hex(options_.cardSecret, "tiletrio identity secret");
        // The storage gets an HMAC of a fixed text, not the secret itself. A false answer ends in
        // an exception, so the service does not start.
        if (!storage_.CheckSecret("identity", fingerprint))
            throw std::runtime_error(
                "the identity secret is not the one this database was made with; give the "
                "service its original identity secret file");
        // An old row lacks just the outer HMAC, so adding it gives the value that CardHash
        // computes for the same number.
        int64_t keyed = storage_.KeyCardHashes([this](const std::string& old) {
            return "k1:" + Security::HmacSha256Hex(options_.cardSecret, old);
        });
        if (keyed > 0)
            std::fprintf(stderr, "[service] keyed the identity hashes of %lld account(s)\n",
                         static_cast<long long>(keyed));
    }
    // MaybePurge runs this as well, but not before a log upload arrives, so it is done once here
    // at the start.
    storage_.MaintainPartitions(Now());
    Routes();
}

std::string Server::PublicUrl(Req req) const {
    if (!options_.publicUrl.empty()) return options_.publicUrl;
    std::string host = req.Header("Host");
    // The Host header is the client's text and ends up in links of the replies. Only characters of
    // a name, a port or a bracketed IPv6 address are let through; an empty, overlong or other
    // value falls back to the loopback address.
    bool plain = !host.empty() && host.size() <= 255 &&
                 host.find_first_not_of(
                     "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                     "0123456789.-:[]") == std::string::npos;
    return "http://" + (plain ? host : std::string("127.0.0.1"));
}

std::string Server::Address(Req req) const {
    auto trusted = [this](const std::string& addr) {
        for (const auto& n : options_.trustedProxies)
            if (Security::InNetwork(n, addr)) return true;
        return false;
    };
    // Any client can write an X-Forwarded-For header, so it counts only when the connection itself
    // comes from a trusted proxy.
    if (!trusted(req.remoteAddr)) return req.remoteAddr;
    // From the right: the first hop that is not one of our proxies is the client.
    std::string chain = req.Header("X-Forwarded-For");
    if (chain.size() > 1024) return req.remoteAddr;
    std::vector<std::string> hops;
    // The condition is <= so that a trailing comma, or an empty header, gives one empty hop. That
    // is no address, so the walk below stops there and the peer's own address stands.
    for (size_t at = 0; at <= chain.size();) {
        size_t comma = chain.find(',', at);
        std::string hop =
            chain.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        while (!hop.empty() && hop.front() == ' ') hop.erase(0, 1);
        while (!hop.empty() && hop.back() == ' ') hop.pop_back();
        hops.push_back(hop);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    std::string client = req.remoteAddr;
    // For a header "A, B, P" where only P is a trusted proxy, the walk takes P, then B, and stops.
    // A, which the client could have made up, is not read. If every hop is trusted, the leftmost
    // one is the result.
    for (auto it = hops.rbegin(); it != hops.rend(); ++it) {
        if (!Security::ValidAddress(*it)) break;  // not an address: trust nothing past it
        client = *it;
        if (!trusted(*it)) break;
    }
    return client;
}

int64_t Server::Now() const {
    if (options_.clock) return options_.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int Server::Bind(const std::string& host, int port) {
    return http_.Bind(host, port);
}

void Server::Listen() {
    http_.Listen();
}

void Server::Stop() {
    http_.Stop();
}

void Server::Routes() {
    http_.SetExempt([this](const std::string& addr) {
        for (const auto& n : options_.trustedProxies)
            if (Security::InNetwork(n, addr)) return true;
        return false;
    });
    if (options_.logRequests)
        http_.SetLogger([](Req req, const Http::Response& res) {
            // Paths only: queries and bodies may carry tokens.
            std::fprintf(stderr, "%s %s %d %s\n", req.method.c_str(), req.path.c_str(), res.status,
                         req.remoteAddr.c_str());
        });
    // The text of the error goes to the log only. The client gets a fixed answer, in the form the
    // game service uses, so no internal detail leaves the process.
    http_.SetErrorHandler([](Req, Res res, const std::string& what) {
        std::fprintf(stderr, "[service] error: %s\n", what.c_str());
        res.status = 500;
        res.SetContent("{\"E\":4,\"P\":null,\"M\":\"server error\"}", "application/json");
    });

    using Http::Pool;
    http_.Route("POST", "/api/update/check", [this](Req q, Res r) { UpdateCheck(q, r); });
    http_.Route("POST", "/api/Adv/get_adv", [this](Req q, Res r) { GetAdvert(q, r); });
    http_.Route("POST", "/api/Adv/get_adv_reward", [this](Req q, Res r) { AdvertReward(q, r); });
    http_.Prefix("GET", "/api/Adv/img/", [this](Req q, Res r) { AdvertImage(q, r); });
    // Game receives the reply object by value, because for log uploads it answers from a storage
    // callback after the handler has returned. The other handlers get a response to fill in and
    // must be finished when they return.
    http_.PrefixAsync("POST", "/api/", [this](Req q, Http::Reply r) { Game(q, std::move(r)); });
    // Pool::Hash marks the routes whose handlers run Argon2, which is slow and takes much memory
    // by design: these three, the identity binding and the posted password reset. A new handler
    // that hashes or verifies a password belongs there too.
    for (const char* op : {"login_with_visitor", "login_with_username", "register_with_username"})
        http_.Route(
            "POST", std::string("/ucenter/user/") + op,
            [this, op = std::string(op)](Req q, Res r) { Account(q, r, op); }, Pool::Hash);
    http_.Route(
        "POST", "/ucenter/user/bind_card", [this](Req q, Res r) { BindCard(q, r); }, Pool::Hash);
    for (const char* op : {"get", "put"})
        http_.Route("POST", std::string("/ucenter/save/") + op,
                    [this, op = std::string(op)](Req q, Res r) {
                        SaveRequest s{op, Address(q)};
                        // rfind with position 0 is a prefix test, so a charset after the type does
                        // no harm. Any other content type is read as form fields, and both ways
                        // fill the same strings for SaveRoute.
                        if (q.Header("Content-Type").rfind("application/json", 0) == 0)
                            s.FromJson(q.body);
                        else
                            for (auto [key, field] : {std::pair{"token", &s.token},
                                                      {"base", &s.base},
                                                      {"data", &s.data},
                                                      {"level", &s.level},
                                                      {"stars", &s.stars},
                                                      {"keep", &s.keep},
                                                      {"device", &s.device}})
                                *field = Form(q, key);
                        r.SetContent(SaveRoute(s), "application/json");
                    });
    http_.Route("GET", "/ucenter/user/license.html", [](Req, Res r) {
        Html(r, Page("用户协议",
                     "<p>欢迎使用本游戏。使用本游戏即表示您同意：账号仅供本人使用；请勿利用"
                     "游戏漏洞或第三方工具；我们可能为修复问题或改进服务而更新游戏与本协议。"
                     "</p><p>本游戏适合年满6周岁以上的用户使用，请合理控制游戏时间。</p>"));
    });
    http_.Route("GET", "/ucenter/user/privacy.html", [](Req, Res r) {
        Html(r, Page("隐私政策",
                     "<p>我们保存：设备标识、游戏会话记录（保留14天）、订单与兑换记录，以及账号"
                     "的用户名。密码只以不可逆的散列保存；身份证号只保存其带密钥的散列，用于实名"
                     "认证。</p><p>我们不出售任何数据。如需删除账号，请通过游戏内反馈联系我们。"
                     "</p>"));
    });
    http_.Route("GET", "/ucenter/user/reset_password.html",
                [this](Req q, Res r) { ResetPassword(q, r); });
    http_.Route(
        "POST", "/ucenter/user/reset_password.html", [this](Req q, Res r) { ResetPassword(q, r); },
        Pool::Hash);
    http_.Route("GET", "/user/my.html", [this](Req q, Res r) { UserCenter(q, r); });
    http_.Route("GET", "/feedback", [this](Req q, Res r) { Feedback(q, r); });
    http_.Route("POST", "/feedback", [this](Req q, Res r) { Feedback(q, r); });
    http_.Route("POST", "/pay/notify", [this](Req q, Res r) { PayNotify(q, r); });
}

void Server::MaybePurge(int64_t now) {
    int64_t last = lastPurge_.load();
    // When several uploads arrive at once, the exchange lets one of them through and the others
    // return. The time is set before the work starts, so no second purge begins until 3600 seconds
    // have passed.
    if (now - last < 3600 || !lastPurge_.compare_exchange_strong(last, now)) return;
    storage_.MaintainPartitions(now);
    // A retention of 14 days, for example, drops events older than 14 * 86400 = 1209600 seconds.
    int64_t gone = storage_.PurgeEvents(now - options_.retentionDays * 86400);
    storage_.PurgeStale(now - options_.retentionDays * 86400, now);
    if (gone > 0)
        std::fprintf(stderr, "[service] dropped %lld old log entries\n",
                     static_cast<long long>(gone));
}

bool Server::AddressAllowed(const std::string& key, const std::string& addr, int64_t limit,
                            int64_t window, int64_t now) {
    // This request is part of the count, so a limit of 10 lets ten through in a window and refuses
    // the eleventh. Refused requests stay counted. The prefix keeps one kind of request from using
    // up the allowance of another.
    return storage_.CountAttempt(key + ":" + addr, now, window) <= limit;
}

// Counted first, in one atomic step, then checked: however many guesses arrive at once, only
// the first `accountFailLimit` of a window ever reach the password hash. A refused guess, and
// one that turns out right, is taken back (UncountAttempt), so the count is of wrong ones.
bool Server::GuessAllowed(const std::string& failKey, int64_t now) {
    // With a limit of 5, five wrong guesses leave the count at 5; the next makes it 6, is refused
    // and puts it back to 5. A caller whose guess turns out right must call UncountAttempt with
    // the same key, as the login, BindCard and ResetPassword do.
    if (storage_.CountAttempt(failKey, now, options_.accountFailWindow) <=
        options_.accountFailLimit)
        return true;
    storage_.UncountAttempt(failKey);  // a refused guess was never checked
    return false;
}

// ---- game service ---------------------------------------------------------------------------

void Server::Game(Req req, Http::Reply reply) {
    // A finished request sends its reply once: in an early return, through `answer` or `done`, or
    // in the callback given to SubmitLogs. Sending moves `res` away, so neither may be used
    // afterwards.
    Http::Response res;
    int64_t now = Now();
    std::string body = req.body;
    if (req.Header("Content-Encoding") == "deflate") {
        auto plain = InflateCapped(req.body, options_.maxInflated);
        if (!plain) {
            GameReply(res, kBadRequest, nullptr, "body is not raw DEFLATE or too large");
            return reply.Send(std::move(res));
        }
        body = std::move(*plain);
    }
    // Measured on the unpacked text and ahead of Parse, so the limit holds for compressed bodies
    // too.
    if (NestingDepth(body) > options_.maxDepth) {
        GameReply(res, kBadRequest, nullptr,
                  "JSON nested deeper than " + std::to_string(options_.maxDepth));
        return reply.Send(std::move(res));
    }
    auto answer = [&](int code, const std::string& message) {
        GameReply(res, code, nullptr, message);
        reply.Send(std::move(res));
    };
    JTokenPtr doc;
    try {
        doc = JToken::Parse(body);
    } catch (const JException& e) {
        return answer(kBadRequest, e.what());
    }
    // An empty or blank body parses to nothing at all.
    if (!doc || !doc->IsObject()) return answer(kBadRequest, "body is not a JSON object");
    // The parameters of all calls sit under "P". The path is looked at only later, so an unknown
    // call with a broken body is refused for its body.
    JObjectPtr p = doc["P"]->GetObject();
    if (!p) return answer(kBadRequest, "\"P\" must be an object");
    Params in(p);
    const std::string& path = req.path;
    auto done = [&](int code, const JTokenPtr& payload) {
        GameReply(res, code, payload);
        reply.Send(std::move(res));
    };
    try {
        if (path == "/api/report/upload") {
            JArrayPtr logs = p["logs"]->GetArray();
            if (!logs) throw Refusal{kBadParam, "logs must be an array"};
            if (static_cast<size_t>(logs->Count()) > options_.maxLogs)
                throw Refusal{kBadParam, "more than " + std::to_string(options_.maxLogs) + " logs"};
            // Called for the check alone; the entries are handed to the storage with the server's
            // `now`.
            in.Int("time", 0, INT64_MAX / 2);
            std::vector<LogEntry> entries;
            bool hasOpen = false;
            int i = 0;
            // Every entry is checked before any is handed on, so one bad entry refuses the whole
            // batch. The index goes into the message: a third entry without a session id reads
            // "logs[2].sid is missing".
            for (const JTokenPtr& item : *logs) {
                std::string where = "logs[" + std::to_string(i++) + "].";
                JObjectPtr e = item->GetObject();
                if (!e) throw Refusal{kBadParam, where + " is not an object"};
                Params ep(e);
                try {
                    // The whole entry is kept as JSON text next to the four members picked out of
                    // it. "name" is only checked below and travels inside that text.
                    LogEntry le{ep.Str("type", 32), ep.Str("sid", 64),
                                ep.Int("time", 0, INT64_MAX / 2), ep.Str("uid", 128, false),
                                e->ToString()};
                    ep.Str("name", 128, false);
                    hasOpen |= le.type == "open";
                    entries.push_back(std::move(le));
                } catch (const Refusal& r) {
                    throw Refusal{r.code, where + r.message};
                }
            }
            std::optional<SessionInfo> session;
            // Only a batch that opens a session has to say which app and device it belongs to;
            // requiring this otherwise would refuse ordinary batches.
            if (hasOpen) {
                JObjectPtr info = p["info"]->GetObject();
                session = SessionInfo{in.Str("appId", 64), in.Str("udid", 128),
                                      in.Str("pkgType", 64, false), in.Str("pkgVersion", 64, false),
                                      info ? info->ToString() : "{}"};
                if (session->info.size() > 4096) throw Refusal{kBadParam, "info is too large"};
            }
            MaybePurge(now);
            // A batch without an "open" names no app, so the app is looked up through the session
            // of its first entry. If the result is empty, the answer leaves out the configuration
            // and carries the default hbTime. This must happen before the entries are moved into
            // SubmitLogs.
            std::string app = session
                                  ? session->appId
                                  : (entries.empty() ? "" : storage_.SessionApp(entries[0].sid));
            int hb = options_.hbTime;
            // From here to the end of this branch the name means the payload and hides the lambda
            // above.
            auto answer = JObject::New();
            auto config = JObject::New();
            if (!app.empty()) {
                for (const auto& [k, v] : storage_.Config(app, "remote"))
                    config->Set(k, ConfigValue(v));
                // Of the "service" settings only hbTime reaches the game here, and a value that
                // does not read as a number leaves the default in place.
                for (const auto& [k, v] : storage_.Config(app, "service"))
                    if (k == "hbTime") hb = ConfigValue(v)->OptInt(hb);
                answer->Set("config", config);
            }
            answer->Set("hbTime", hb);
            GameReply(res, kOk, answer);
            // The answer goes once the entries are committed; a failed commit answers 500, so
            // the game keeps the batch and sends it again.
            auto waiting = std::make_shared<Http::Reply>(std::move(reply));
            storage_.SubmitLogs(std::move(entries), std::move(session), now,
                                [waiting, res = std::move(res)](bool stored) mutable {
                                    if (!stored) {
                                        res.status = 500;
                                        res.body = R"({"E":4,"P":null,"M":"server error"})";
                                    }
                                    waiting->Send(std::move(res));
                                });
            return;
        }
        if (path == "/api/report/alive") {
            storage_.Alive(in.Str("sessionId", 64), now);
            return done(kOk, JObject::New());
        }
        if (path == "/api/client/useredeemcode") {
            std::string app = in.Str("appId", 64), uid = in.Str("uid", 128);
            in.Str("pkgType", 64, false);
            in.Str("lang", 16, false);
            // Typed by hand: surrounding spaces dropped, the case matched by the storage.
            std::string code = Storage::TrimmedRedeemCode(in.Str("code", 64));
            if (code.empty()) throw Refusal{kBadParam, "code is empty"};
            // Who "once per player" means: the account when the request carries its token,
            // else the device (its udid when sent, else the uid, which the game fills with the
            // device id). Nothing in the request proves a device id; see doc/service.md.
            std::string token = in.Str("token", 64, false), device = in.Str("udid", 128, false);
            // The prefixes keep the two kinds of player apart: a device that calls itself "5"
            // cannot be taken for account 5.
            std::string player = "device:" + (device.empty() ? uid : device);
            if (!token.empty()) {
                // A token that is sent must be valid and belong to this app. Falling back to the
                // device instead would let one player use the code once with the account and again
                // without it.
                auto account = token.size() == 32
                                   ? storage_.AccountByToken(Security::Sha256Hex(token), now)
                                   : std::nullopt;
                if (!account || account->appId != app)
                    throw Refusal{kBadParam, "token is not valid or has expired"};
                player = "account:" + std::to_string(account->id);
            }
            // Wrong codes per device and per address, counted before the code is looked up so
            // parallel guesses cannot slip past; a code that exists takes its count back.
            std::string addr = Address(req);
            // The count per device is kept for each app, while the count per address spans all
            // apps.
            std::string byDevice = "redeemfail:" + app + ":" + player,
                        byAddress = "redeemfail:" + addr;
            int64_t deviceGuesses = storage_.CountAttempt(byDevice, now, options_.redeemFailWindow);
            int64_t addressGuesses =
                storage_.CountAttempt(byAddress, now, options_.redeemFailWindow);
            // Both counters have been raised before either is tested, so both can be taken back
            // here, whichever of them was over its limit.
            if (deviceGuesses > options_.redeemFailLimit ||
                addressGuesses > options_.redeemFailLimit) {
                storage_.UncountAttempt(byDevice);  // refused, so never checked
                storage_.UncountAttempt(byAddress);
                throw Refusal{kRedeemTooMany, "too many wrong codes, try again later"};
            }
            // Uses of one code from one address in a day: made-up device ids cannot farm a code.
            std::string uses = "redeemuse:" + app + ":" + AsciiLower(code) + ":" + addr;
            // This count is raised before the code is looked up as well, and given back below
            // unless the code was really used. A refusal at this point returns the two guess
            // counts, since no wrong code was found.
            if (storage_.CountAttempt(uses, now, 86400) > options_.redeemUseLimit) {
                storage_.UncountAttempt(byDevice);
                storage_.UncountAttempt(byAddress);
                throw Refusal{kRedeemTooMany, "this code was used here too often today"};
            }
            std::string rewards;
            RedeemResult result = storage_.UseRedeemCode(app, code, player, now, rewards);
            // An unknown code gives back its use and keeps both wrong guesses. An expired, used-up
            // or already used one gives back all three counts. A success keeps the use and gives
            // back the guesses.
            if (result != RedeemResult::Ok) storage_.UncountAttempt(uses);
            if (result != RedeemResult::NoSuchCode) {
                storage_.UncountAttempt(byDevice);
                storage_.UncountAttempt(byAddress);
            }
            switch (result) {
                case RedeemResult::Ok:
                    break;
                case RedeemResult::NoSuchCode:
                    throw Refusal{kRedeemUnknown, "no such code"};
                case RedeemResult::Expired:
                    throw Refusal{kRedeemExpired, "the code has expired"};
                case RedeemResult::UsedUp:
                    throw Refusal{kRedeemUsedUp, "the code is used up"};
                case RedeemResult::AlreadyUsed:
                    throw Refusal{kRedeemAlreadyUsed, "this player has used the code"};
            }
            return done(kOk, JToken::OptParse(rewards, JArray::New()));
        }
        if (path == "/api/order/getlist") {
            std::string app = in.Str("appId", 64);
            in.Str("pkgType", 64, false);
            in.Str("udid", 128, false);
            in.Str("uid", 128, false);
            auto list = JArray::New();
            for (const Product& prod : storage_.Catalogue(app)) list->Add(ProductJson(prod));
            return done(kOk, list);
        }
        if (path == "/api/order/createorder") {
            Order o;
            o.appId = in.Str("appId", 64);
            o.pkgType = in.Str("pkgType", 64, false);
            o.udid = in.Str("udid", 128);
            o.uid = in.Str("uid", 128, false);
            o.productId = in.Int("id", 0, INT32_MAX);
            o.count = in.Int("count", 1, 99);
            o.payType = in.Str("payType", 64, false);
            auto product = storage_.FindProduct(o.appId, o.productId);
            if (!product) throw Refusal{kNoProduct, "no such product"};
            // Prices and goods come from the catalogue, never from the request.
            o.usPrice = product->usPrice;
            o.cnPrice = product->cnPrice;
            o.payload = product->payload;
            // Thirty-two hex characters, within the 64 that PayNotify and the confirm call accept
            // for an order id.
            o.orderId = Security::RandomHex(16);
            o.created = now;
            storage_.CreateOrder(o);
            // Rounded before it is multiplied, so the total is in whole cents: 0.29 * 100 comes
            // out just below 29 in a double, llround makes it 29, and three of them cost 87. A
            // plain cast would have given 28.
            int64_t cents = static_cast<int64_t>(std::llround(o.usPrice * 100.0)) * o.count;
            auto ext = JObject::New({{"notifyUrl", PublicUrl(req) + "/pay/notify"},
                                     {"currency", "USD"},
                                     {"amount", cents}});
            return done(kOk, JObject::New({{"usPrice", o.usPrice},
                                           {"cnPrice", o.cnPrice},
                                           {"orderId", o.orderId},
                                           {"ext", ext}}));
        }
        if (path == "/api/order/getpayresult") {
            std::string app = in.Str("appId", 64), udid = in.Str("udid", 128);
            in.Str("uid", 128, false);  // sent by the game; orders belong to the device
            in.Str("pkgType", 64, false);
            if (!AddressAllowed("payresult", Address(req), options_.payResultLimit,
                                options_.payResultWindow, now))
                throw Refusal{kTooMany, "too many asks, try again later"};
            // A game that confirms what it has granted ("confirm": true) gets the orders with
            // their ids, listed until Order.ConfirmPayResult; an older one gets each order once.
            JTokenPtr confirm = p["confirm"];
            // Leaving "confirm" out selects the one-step form. A value of another kind is refused,
            // because guessing wrong could hand over orders that the game expects to confirm
            // first.
            if (!confirm->IsNone() && !confirm->IsBool())
                throw Refusal{kBadParam, "confirm must be true or false"};
            const bool twoStep = confirm->IsBool() && confirm->AsBool();
            auto list = JArray::New();
            for (const PaidOrder& o :
                 twoStep ? storage_.ListPaid(app, udid) : storage_.TakePaid(app, udid, now)) {
                auto entry = JObject::New(
                    {{"payload", JToken::OptParse(o.payload, JArray::New())}, {"count", o.count}});
                // In the one-step form nothing follows this answer, so the delivery is logged
                // here. In the two-step form it is logged when the game confirms.
                if (twoStep)
                    entry->Add("orderId", o.orderId);
                else
                    std::fprintf(stderr, "[service] order %s delivered to %s\n", o.orderId.c_str(),
                                 Address(req).c_str());
                list->Add(entry);
            }
            return done(kOk, list);
        }
        if (path == "/api/order/confirmpayresult") {
            std::string app = in.Str("appId", 64), udid = in.Str("udid", 128);
            in.Str("uid", 128, false);
            in.Str("pkgType", 64, false);
            JArrayPtr ids = p["orderIds"]->GetArray();
            if (!ids || ids->Count() > 100)
                throw Refusal{kBadParam, "orderIds must be an array of at most 100 ids"};
            std::vector<std::string> orderIds;
            // The ids are all checked before the storage is touched, so a list with one bad id
            // confirms none of its orders.
            for (const JTokenPtr& id : *ids) {
                if (!id->IsString() || id->AsString().empty() || id->AsString().size() > 64)
                    throw Refusal{kBadParam, "orderIds holds something that is not an order id"};
                orderIds.push_back(id->AsString());
            }
            if (!AddressAllowed("confirm", Address(req), options_.payResultLimit,
                                options_.payResultWindow, now))
                throw Refusal{kTooMany, "too many asks, try again later"};
            const std::vector<std::string> confirmed =
                storage_.ConfirmDelivered(app, udid, orderIds, now);
            // Logged and counted are the ids the storage reports back, not the ones asked for, so
            // "confirmed" may be smaller than the list that was sent.
            for (const std::string& id : confirmed)
                std::fprintf(stderr, "[service] order %s delivered to %s\n", id.c_str(),
                             Address(req).c_str());
            return done(kOk, JObject::New({{"confirmed", static_cast<int>(confirmed.size())}}));
        }
        return answer(kUnknownApi, "unknown api " + path);
    } catch (const Refusal& r) {
        return answer(r.code, r.message);
    }
}

void Server::UpdateCheck(Req req, Res res) {
    // The parameters come as JSON text in a form field named "P", not as a JSON body, which is why
    // this call does not go through Game.
    std::string text = Form(req, "P");
    if (text.size() > 4096 || NestingDepth(text) > options_.maxDepth)
        return GameReply(res, kBadRequest, nullptr, "P is too large");
    JObjectPtr p = JObject::OptParse(text, nullptr);
    if (!p) return GameReply(res, kBadRequest, nullptr, "P must be a JSON object");
    try {
        Params in(p);
        std::string app = in.Str("appId", 64);
        int64_t version = in.Int("version", 0, INT32_MAX);
        int64_t patch = p["patchVersion"]->IsNone() ? 0 : in.Int("patchVersion", 0, INT32_MAX);
        auto cfg = JObject::New();
        for (const auto& [k, v] : storage_.Config(app, "service")) cfg->Set(k, ConfigValue(v));
        auto get = [&](const char* k) { return cfg[k]; };
        auto reply = JObject::New({{"Type", 0}});
        // Type 1 offers a new app, 2 a patch, 0 nothing. With LatestVersion 12 and LatestPatch 3,
        // version 11 gets 1, version 12 with patch 2 gets 2, and version 12 with patch 3 or
        // version 13 gets 0. Without a LatestVersion the second test compares the version with
        // itself, so a patch can still be offered.
        if (version < get("LatestVersion")->OptLong(0)) {
            reply->Set("Type", 1);
            reply->Set("Version", get("LatestVersion")->OptLong(0));
            reply->Set("Url", get("MainURL")->OptString());
        } else if (version == get("LatestVersion")->OptLong(version) &&
                   patch < get("LatestPatch")->OptLong(0)) {
            reply->Set("Type", 2);
            reply->Set("Patch", get("LatestPatch")->OptLong(0));
            reply->Set("Url", get("PatchURL")->OptString());
            reply->Set("Size", get("PatchSize")->OptLong(0));
        }
        return GameReply(res, kOk, reply);
    } catch (const Refusal& r) {
        return GameReply(res, r.code, nullptr, r.message);
    }
}

// ---- house adverts --------------------------------------------------------------------------

namespace {
// In advert replies 1 means success and 0 a refusal, the reverse of the account replies.
// AdvertReward adds 2 for a reward that was claimed before.
std::string AdReply(int code, const JTokenPtr& data, const std::string& msg) {
    return JObject::New({{"code", code}, {"data", data ? data : Null()}, {"msg", msg}})->ToString();
}
// Tests only for presence and length in bytes; the characters themselves are not restricted.
bool Plain(const std::string& s, size_t maxLen) {
    return !s.empty() && s.size() <= maxLen;
}
}  // namespace

void Server::GetAdvert(Req req, Res res) {
    std::string app = Form(req, "app_id"), udid = Form(req, "udid");
    if (!Plain(app, 64) || !Plain(udid, 128))
        return res.SetContent(AdReply(0, nullptr, "app_id and udid are required"),
                              "application/json");
    bool rewarded = false;
    auto ad = storage_.PickAdvert(app, udid, rewarded);
    if (!ad) return res.SetContent(AdReply(0, nullptr, "暂无广告"), "application/json");
    // An advert without a picture gets an empty link. Otherwise the link ends in the advert's id,
    // which AdvertImage reads back from the path.
    std::string img = ad->imageType.empty()
                          ? std::string()
                          : PublicUrl(req) + "/api/Adv/img/" + std::to_string(ad->id);
    auto data = JObject::New({{"id", ad->id},
                              {"type", ad->type},
                              {"url", ad->url},
                              {"img", img},
                              {"rewarded", rewarded}});
    res.SetContent(AdReply(1, data, ""), "application/json");
}

void Server::AdvertReward(Req req, Res res) {
    std::string app = Form(req, "app_id"), udid = Form(req, "udid"), adv = Form(req, "adv_id");
    bool digits = !adv.empty() && adv.size() <= 18 &&
                  adv.find_first_not_of("0123456789") == std::string::npos;
    if (!Plain(app, 64) || !Plain(udid, 128) || !digits)
        return res.SetContent(AdReply(0, nullptr, "app_id, udid and adv_id are required"),
                              "application/json");
    // The digits were limited to 18, so the conversion cannot overflow.
    int64_t id = std::stoll(adv);
    // Looked up within the app first, so that a claim on an advert of another app, or on none at
    // all, is not recorded.
    if (!storage_.FindAdvert(app, id))
        return res.SetContent(AdReply(0, nullptr, "没有这个广告"), "application/json");
    if (!storage_.ClaimAdvertReward(app, udid, id, Now()))
        return res.SetContent(AdReply(2, nullptr, "奖励已经领取过啦"), "application/json");
    res.SetContent(AdReply(1, JObject::New({{"reward", true}}), ""), "application/json");
}

void Server::AdvertImage(Req req, Res res) {
    const std::string& id = req.tail;
    bool digits =
        !id.empty() && id.size() <= 18 && id.find_first_not_of("0123456789") == std::string::npos;
    // The id is raw text from the path. Anything but a short run of digits gets the same 404 as a
    // picture that does not exist, without asking the storage.
    auto image = digits ? storage_.AdvertImage(std::stoll(id)) : std::nullopt;
    if (!image) {
        res.status = 404;
        return res.SetContent("no such picture", "text/plain");
    }
    // Caches may keep a picture for a day, so one replaced under the same id can go on showing in
    // its old form that long.
    res.SetHeader("Cache-Control", "public, max-age=86400");
    res.SetContent(image->second, image->first);
}

// ---- accounts -------------------------------------------------------------------------------

void Server::Account(Req req, Res res, const std::string& op) {
    int64_t now = Now();
    auto reply = [&](int code, const std::string& msg, const JTokenPtr& data = nullptr) {
        res.SetContent(AccountReply(code, msg, data), "application/json");
    };
    std::string app = Form(req, "appid"), device = Form(req, "device"),
                version = Form(req, "version");
    if (!Plain(app, 64) || device.size() > 128 || !Plain(version, 16))
        return reply(1, "请求参数错误");
    // Counted before any password work, since each of the three operations goes on to run Argon2.
    if (!AddressAllowed("account", Address(req), options_.addressLimit, options_.addressWindow,
                        now))
        return reply(5, "请求过于频繁，请稍后再试");

    std::string username = Form(req, "username"), pwd = Form(req, "pwd");
    Service::Account account;
    if (op == "login_with_visitor") {
        // Each visitor login makes a new account: a device id is no secret, so it must never
        // be enough to take over someone's account.
        account.appId = app;
        account.device = device;
        account.visitor = true;
        // The alphabet leaves out I, O, l, o, 0 and 1, which are easily mixed up when a player
        // copies the password. Twelve characters also satisfy ValidPassword, so the player can
        // type it into the ordinary login.
        pwd = Security::RandomText(12, "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789");
        account.pwdHash = Security::HashPassword(pwd, options_.argon2);
        // A name that is taken leads to another random one, up to seven tries in all. The password
        // hash is made once, outside the loop, because it is expensive and does not depend on the
        // name.
        for (int tries = 0;; ++tries) {
            account.username = "v" + Security::RandomText(11, "0123456789");
            account.openId = Security::RandomHex(16);
            if (storage_.CreateAccount(account, now)) break;
            if (tries > 5) return reply(4, "服务器繁忙，请稍后再试");
        }
        username = account.username;
    } else if (op == "register_with_username") {
        if (!Security::ValidUsername(username))
            return reply(2, "用户名需为6-16位字母、数字或下划线");
        if (!Security::ValidPassword(pwd)) return reply(3, "密码需为6-16位字母、数字或符号");
        account.appId = app;
        account.username = username;
        account.device = device;
        account.pwdHash = Security::HashPassword(pwd, options_.argon2);
        account.openId = Security::RandomHex(16);
        // There is no lookup beforehand: the result of CreateAccount itself tells whether the name
        // was free, which leaves no gap between looking and creating.
        if (!storage_.CreateAccount(account, now)) return reply(6, "用户名已被注册");
    } else {
        if (username.empty() || username.size() > 64 || pwd.empty() || pwd.size() > 64)
            return reply(1, "请输入用户名和密码");
        // BindCard and ResetPassword build the same key, so wrong passwords and wrong identity
        // numbers for one account add up in a single count.
        std::string failKey = "fail:" + app + ":" + username;
        if (!GuessAllowed(failKey, now)) return reply(7, "登录失败次数过多，请稍后再试");
        auto found = storage_.FindAccount(app, username);
        // The order matters: the hash is verified first, and only then does `found` decide. With
        // `found` in front, an unknown name would skip the Argon2 work and answer faster than a
        // wrong password.
        bool ok = Security::VerifyPassword(found ? found->pwdHash : dummyHash_, pwd) && found;
        if (!ok) return reply(8, "用户名或密码错误");
        storage_.UncountAttempt(failKey);
        account = *found;
    }
    // The storage receives only the digest, so the reply is the one place where the token itself
    // appears. For a new account the next call relies on CreateAccount having filled in
    // account.id.
    std::string token = Security::RandomHex(16);
    storage_.AddToken(account.id, Security::Sha256Hex(token), now + options_.tokenLifetime);
    // "password" echoes what the client sent, or a visitor's new password; none is kept.
    auto data = JObject::New({{"username", username},
                              {"password", pwd},
                              {"open_id", account.openId},
                              {"token", token},
                              {"id_card", account.idCard}});
    reply(0, "", data);
}

void Server::BindCard(Req req, Res res) {
    int64_t now = Now();
    auto reply = [&](int code, const std::string& msg) {
        res.SetContent(AccountReply(code, msg), "application/json");
    };
    std::string addr = Address(req);
    if (!AddressAllowed("account", addr, options_.addressLimit, options_.addressWindow, now))
        return reply(5, "请求过于频繁，请稍后再试");
    std::string name = Form(req, "cardname"), id = Form(req, "cardid"), token = Form(req, "token");
    if (token.size() != 32) return reply(9, "登录已失效，请重新登录");
    std::string tokenHash = Security::Sha256Hex(token);
    auto account = storage_.AccountByToken(tokenHash, now);
    if (!account) return reply(9, "登录已失效，请重新登录");
    if (!Security::ValidCardName(name)) return reply(10, "您输入的姓名不正确");
    if (!Security::ValidCardId(id)) return reply(11, "您输入的身份证号不正确");
    // Without the secret there is no key for CardHash, so the request is turned away before
    // anything is stored.
    if (options_.cardSecret.empty()) {
        std::fprintf(stderr, "[service] no identity secret: identity binding is off\n");
        return reply(4, "服务器繁忙，请稍后再试");
    }
    std::string hash = CardHash(options_.cardSecret, id);
    if (account->idCard) {
        // The bound identity is what resets the password: replacing it takes the password too,
        // or a stolen token would be an account taken.
        std::string pwd = Form(req, "pwd");
        if (pwd.empty() || pwd.size() > 64)
            return reply(12, "该账号已实名认证，更换需验证当前密码");
        // Checking the password here is a guess like a login, so it draws on the same limit and is
        // taken back when it was right.
        std::string failKey = "fail:" + account->appId + ":" + account->username;
        if (!GuessAllowed(failKey, now)) return reply(7, "登录失败次数过多，请稍后再试");
        if (!Security::VerifyPassword(account->pwdHash, pwd)) return reply(8, "密码错误");
        storage_.UncountAttempt(failKey);
        storage_.BindCard(account->id, hash, tokenHash);  // ends the account's other tokens
        storage_.AddAccountChange(account->id, "identity replaced", addr, now);
        std::fprintf(stderr, "[service] account %lld: identity replaced from %s\n",
                     static_cast<long long>(account->id), addr.c_str());
        return reply(0, "");
    }
    // A first binding asks for no password, as there is no earlier identity to replace.
    storage_.BindCard(account->id, hash);
    storage_.AddAccountChange(account->id, "identity bound", addr, now);
    std::fprintf(stderr, "[service] account %lld: identity bound from %s\n",
                 static_cast<long long>(account->id), addr.c_str());
    reply(0, "");
}

// A player who bound an identity resets the password with the name and that number; others ask
// support through the feedback page.
void Server::ResetPassword(Req req, Res res) {
    std::string app = Form(req, "appid");
    // Serves the first view as well as every complaint. The note and the app id are escaped, since
    // the app id comes from the request and returns as a hidden field for the post.
    auto form = [&](const std::string& note) {
        std::string body = note.empty() ? "" : "<p><strong>" + Escape(note) + "</strong></p>";
        body +=
            "<form method=\"post\" action=\"/ucenter/user/reset_password.html\">"
            "<input type=\"hidden\" name=\"appid\" value=\"" +
            Escape(app) +
            "\">"
            "<p><label>用户名 <input name=\"username\" maxlength=\"16\" required></label></p>"
            "<p><label>实名认证的身份证号 <input name=\"cardid\" maxlength=\"18\" "
            "required></label></p><p><label>新密码 <input name=\"pwd\" type=\"password\" "
            "maxlength=\"16\" required></label></p><p><button>重置密码</button></p></form>"
            "<p>未实名认证的账号请通过游戏内的反馈联系我们。</p>";
        return Page("找回密码", body);
    };
    if (app.size() > 64) return Html(res, form("参数错误"), 400);
    // Merely showing the form ends here, so only posted attempts count against the limit for the
    // address.
    if (req.method != "POST") return Html(res, form(""));
    int64_t now = Now();
    std::string addr = Address(req);
    if (!AddressAllowed("reset", addr, options_.resetLimit, 3600, now))
        return Html(res, form("尝试过于频繁，请稍后再试"), 429);
    std::string name = Form(req, "username"), id = Form(req, "cardid"), pwd = Form(req, "pwd");
    if (!Security::ValidPassword(pwd))
        return Html(res, form("密码需为6-16位字母、数字或符号"), 400);
    // The name alone may belong to accounts of several games; the app id narrows it.
    std::optional<Service::Account> account;
    // A name above 64 bytes is replaced by an empty one instead of being passed on to the storage.
    for (const auto& a : storage_.AccountsNamed(name.size() <= 64 ? name : ""))
        if (app.empty() || a.appId == app) account = a;
    // A wrong number is a wrong guess at the account, counted before it is checked like a
    // login's.
    std::string failKey = account ? "fail:" + account->appId + ":" + name : "";
    if (account && !GuessAllowed(failKey, now))
        return Html(res, form("失败次数过多，请稍后再试"), 429);
    // The account is tested first because the later terms read from it. An unknown name, an
    // account without an identity, a service without the secret and a wrong number share one
    // answer, which does not say which of them it was.
    bool ok = account && account->idCard && !options_.cardSecret.empty() &&
              MatchesCard(options_.cardSecret, account->cardHash, id);
    if (!ok) return Html(res, form("用户名或身份证号不正确"), 403);
    storage_.SetPassword(account->id, Security::HashPassword(pwd, options_.argon2));
    // The key cannot be empty here, since `ok` implies that an account was found.
    storage_.UncountAttempt(failKey);
    storage_.AddAccountChange(account->id, "password reset", addr, now);
    std::fprintf(stderr, "[service] account %lld: password reset from %s\n",
                 static_cast<long long>(account->id), addr.c_str());
    Html(res, Page("找回密码", "<p>密码已重置，请在游戏中用新密码登录。</p>"));
}

void Server::UserCenter(Req req, Res res) {
    std::string data = req.Param("data");
    // `data` is JSON text in the query. Text that is too long, does not parse or holds no token
    // leaves the token empty, and all of these end in the same 401 page as an expired one.
    JObjectPtr d = data.size() <= 4096 ? JObject::OptParse(data, nullptr) : nullptr;
    std::string token = d ? d["token"]->OptString() : "";
    auto account = token.size() == 32 ? storage_.AccountByToken(Security::Sha256Hex(token), Now())
                                      : std::nullopt;
    if (!account)
        return Html(res, Page("用户中心", "<p>登录已失效，请在游戏中重新登录。</p>"), 401);
    Html(res, Page("用户中心", "<p>用户名：" + Escape(account->username) + "</p><p>实名认证：" +
                                   (account->idCard ? "已认证" : "未认证") + "</p>"));
}

void Server::Feedback(Req req, Res res) {
    std::string app = Form(req, "appId"), udid = Form(req, "udid"), uid = Form(req, "uid");
    // Checked for both methods, because a GET writes these ids into the form and a POST stores
    // them.
    if (app.size() > 64 || udid.size() > 128 || uid.size() > 128)
        return Html(res, Page("反馈", "<p>参数错误。</p>"), 400);
    if (req.method == "POST") {
        std::string text = Form(req, "text");
        if (text.empty() || text.size() > 4000)
            return Html(res, Page("反馈", "<p>请填写反馈内容（不超过4000字节）。</p>"), 400);
        // Comes after the check of the text, so an empty or overlong message does not use up one
        // of the ten allowed in an hour.
        if (!AddressAllowed("feedback", Address(req), 10, 3600, Now()))
            return Html(res, Page("反馈", "<p>提交过于频繁，请稍后再试。</p>"), 429);
        storage_.AddFeedback(app, udid, uid, text, Now());
        return Html(res, Page("反馈", "<p>谢谢！我们已收到您的反馈。</p>"));
    }
    // Carries the ids from the link over to the post. Only the value is escaped; the key has to be
    // a fixed name.
    auto hidden = [](const char* k, const std::string& v) {
        return std::string("<input type=\"hidden\" name=\"") + k + "\" value=\"" + Escape(v) +
               "\">";
    };
    Html(res, Page("反馈", "<form method=\"post\" action=\"/feedback\">" + hidden("appId", app) +
                               hidden("udid", udid) + hidden("uid", uid) +
                               "<p><textarea name=\"text\" rows=\"8\" maxlength=\"4000\" "
                               "required></textarea></p><p><button>提交</button></p></form>"));
}

// ---- payment provider -----------------------------------------------------------------------

void Server::PayNotify(Req req, Res res) {
    auto reply = [&](int status, const char* code) {
        Json(res, JObject::New({{"code", code}}), status);
    };
    // Refused ahead of the signature test, which would prove nothing without a secret.
    if (options_.paySecret.empty()) return reply(503, "payments_not_configured");
    // The signature covers the body exactly as received, so it has to be checked before parsing;
    // JSON written out again could differ in spacing or order. The header must hold lower-case
    // hex, as the comparison is exact.
    std::string expected = Security::HmacSha256Hex(options_.paySecret, req.body);
    if (!Security::ConstantTimeEquals(expected, req.Header("X-Pay-Signature")))
        return reply(401, "bad_signature");
    JObjectPtr n = NestingDepth(req.body) <= 4 ? JObject::OptParse(req.body, nullptr) : nullptr;
    if (!n) return reply(400, "bad_request");
    try {
        Params in(n);
        std::string orderId = in.Str("orderId", 64), txn = in.Str("txnId", 128);
        int64_t cents = in.Int("amount", 0, INT32_MAX);
        if (in.Str("currency", 8) != "USD") return reply(400, "bad_currency");
        // With a skew of 300 seconds, a notice stamped 300 seconds ago still passes and one
        // stamped 301 seconds ago is stale. The same holds for stamps in the future.
        int64_t at = in.Int("time", 0, INT64_MAX / 2), now = Now();
        // A signed notification is good for a few minutes only, and once (txnId is unique).
        if (at < now - options_.payClockSkew || at > now + options_.payClockSkew)
            return reply(401, "stale");
        // `cents` is what the provider says was paid. createorder told it the amount in cents as
        // well, so the storage can tell a differing sum from a proper payment.
        switch (storage_.MarkPaid(orderId, txn, cents, now)) {
            case PayResult::Paid:
                return reply(200, "ok");
            case PayResult::UnknownOrder:
                return reply(404, "unknown_order");
            case PayResult::AlreadyPaid:
                return reply(409, "duplicate");
            case PayResult::AmountMismatch:
                return reply(422, "amount_mismatch");
        }
    } catch (const Refusal&) {
        return reply(400, "bad_request");
    }
}

}  // namespace Service
