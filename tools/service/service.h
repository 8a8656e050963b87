#pragma once
// The studio's service: the game service ("/api/..." deflated {"P": ...} requests answered with
// {"E", "P"}), the house-advert service ("/api/Adv/..."), the account service
// ("/ucenter/user/..." form posts and web pages), the feedback page and the payment provider's
// notification endpoint, all on one HTTP server.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "http_server.h"
#include "security.h"
#include "storage.h"

namespace Service {

struct Options {
    Http::Limits http;                 // connections, timeouts, worker threads; maxBody is set
                                       // from the member below
    size_t maxBody = 256 * 1024;       // bytes on the wire
    size_t maxInflated = 1024 * 1024;  // bytes after DEFLATE is undone
    int maxDepth = 32;                 // nesting of a request's JSON
    size_t maxLogs = 500;              // entries in one upload
    Security::Argon2Cost argon2;
    std::string paySecret;  // the payment provider's shared secret ("": no payments)
    // The key of the identity numbers' hashes ("": no identity binding). Without it the
    // database alone tells nothing about a bound number.
    std::string cardSecret;
    int64_t payClockSkew = 300;    // seconds a notification's time may differ from ours
    std::string publicUrl;         // base address of picture and page links
    int64_t retentionDays = 14;    // log entries kept this long
    int hbTime = 60;               // heartbeat interval handed to the game (0: none)
    int64_t accountFailLimit = 5;  // failed logins per account in the window
    int64_t accountFailWindow = 900;
    int64_t addressLimit = 60;  // account requests per address in the window
    int64_t addressWindow = 60;
    int64_t payResultLimit = 30;  // paid-order asks per address in the window
    int64_t payResultWindow = 60;
    int64_t redeemFailLimit = 10;  // wrong redeem codes per device and per address in the window
    int64_t redeemFailWindow = 3600;
    int64_t redeemUseLimit = 10;  // uses of one code from one address in a day
    int64_t resetLimit = 10;      // password-reset tries per address an hour
    int64_t tokenLifetime = 30 * 86400;
    std::function<int64_t()> clock;  // Unix seconds; the wall clock when empty
    bool logRequests = true;
    // Behind a load balancer every request comes from its address. A request from one of
    // these addresses takes the client's from X-Forwarded-For: the last hop that is not itself
    // a trusted proxy. Anyone else's X-Forwarded-For is ignored.
    std::vector<Security::Network> trustedProxies;
};

// Error numbers of the game service's "E".
enum GameError : int {
    kOk = 0,
    kBadRequest = 1,  // not DEFLATE, not JSON, too deep, not an object, no "P" object
    kUnknownApi = 2,
    kBadParam = 3,  // a member missing, of the wrong type or too long
    kServerError = 4,
    kTooMany = 5,  // too many asks from one address
    kNoProduct = 10,
    kRedeemUnknown = 20,
    kRedeemExpired = 21,
    kRedeemUsedUp = 22,
    kRedeemAlreadyUsed = 23,
    kRedeemTooMany = 24,  // too many wrong codes (or uses of one code) from this device or address
};

// A request of the progress routes ("/ucenter/save/get", "/ucenter/save/put": saves.cpp): its
// fields as they came, from a form or from a JSON object (a save outgrows what a form may carry).
struct SaveRequest {
    std::string op;  // "get" or "put"
    std::string address;
    std::string token, base, data, level, stars, keep, device;
    // The members of a JSON body: texts as they are, whole numbers in decimal, true as "1".
    void FromJson(const std::string& body);
};

class Server {
public:
    Server(Storage& storage, Options options);
    // Binds host:port (port 0: any free port); gives the bound port, or -1.
    int Bind(const std::string& host, int port);
    // Serves until Stop.
    void Listen();
    // Safe from a signal handler.
    void Stop();
    [[nodiscard]] bool IsRunning() const { return http_.IsRunning(); }
    // One request through the routes without a socket (the fuzzer's way in).
    Http::Response Handle(Http::Request request) { return http_.Handle(std::move(request)); }
    [[nodiscard]] size_t OpenConnections() const { return http_.OpenConnections(); }

    // The keyed hash an identity number is stored as.
    static std::string CardHash(const std::string& secret, const std::string& cardId);
    // Whether `stored` is the hash of that number: CardHash, or for a number ending in "x"
    // the form a row migrated from version 1 holds when it was bound with a small "x".
    static bool MatchesCard(const std::string& secret, const std::string& stored,
                            const std::string& cardId);

private:
    using Req = const Http::Request&;
    using Res = Http::Response&;
    void Routes();
    int64_t Now() const;
    std::string PublicUrl(Req req) const;
    std::string Address(Req req) const;
    void Game(Req req, Http::Reply reply);
    void UpdateCheck(Req req, Res res);
    void GetAdvert(Req req, Res res);
    void AdvertReward(Req req, Res res);
    void AdvertImage(Req req, Res res);
    void Account(Req req, Res res, const std::string& op);
    void BindCard(Req req, Res res);
    void UserCenter(Req req, Res res);
    void ResetPassword(Req req, Res res);
    void Feedback(Req req, Res res);
    void PayNotify(Req req, Res res);
    // The account's progress: gives the reply's JSON text (saves.cpp).
    std::string SaveRoute(const SaveRequest& request);
    void MaybePurge(int64_t now);
    bool AddressAllowed(const std::string& key, const std::string& addr, int64_t limit,
                        int64_t window, int64_t now);
    // Counts a guess against the account's lock-out before it is checked; false when the
    // account has had its guesses for this window.
    bool GuessAllowed(const std::string& failKey, int64_t now);

    Storage& storage_;
    Options options_;
    Http::Server http_;
    std::string dummyHash_;  // verified against when a name is unknown, so timing tells nothing
    std::atomic<int64_t> lastPurge_{0};
};

}  // namespace Service
