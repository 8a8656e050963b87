#pragma once
// The studio's service: the game service ("/api/..." deflated {"P": ...} requests answered with
// {"E", "P"}), the house-advert service ("/api/Adv/..."), the account service
// ("/ucenter/user/..." form posts and web pages), the feedback page and the payment provider's
// notification endpoint, all on one HTTP server.
#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "security.h"
#include "storage.h"

namespace Service {

struct Options {
    size_t maxBody = 256 * 1024;       // bytes on the wire
    size_t maxInflated = 1024 * 1024;  // bytes after DEFLATE is undone
    int maxDepth = 32;                 // nesting of a request's JSON
    size_t maxLogs = 500;              // entries in one upload
    Security::Argon2Cost argon2;
    std::string paySecret;         // the payment provider's shared secret ("": no payments)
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
    int64_t tokenLifetime = 30 * 86400;
    std::function<int64_t()> clock;  // Unix seconds; the wall clock when empty
    bool logRequests = true;
    // Behind a load balancer every request comes from its address: take the client's from the
    // last hop of X-Forwarded-For instead (only when the balancer sets that header itself).
    bool trustProxy = false;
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
};

class Server {
public:
    Server(Storage& storage, Options options);
    // Binds host:port (port 0: any free port); gives the bound port, or -1.
    int Bind(const std::string& host, int port);
    // Serves until Stop.
    void Listen();
    void Stop();
    [[nodiscard]] bool IsRunning() const { return http_.is_running(); }

private:
    void Routes();
    int64_t Now() const;
    std::string PublicUrl(const httplib::Request& req) const;
    std::string Address(const httplib::Request& req) const;
    void Game(const httplib::Request& req, httplib::Response& res);
    void UpdateCheck(const httplib::Request& req, httplib::Response& res);
    void GetAdvert(const httplib::Request& req, httplib::Response& res);
    void AdvertReward(const httplib::Request& req, httplib::Response& res);
    void AdvertImage(const httplib::Request& req, httplib::Response& res);
    void Account(const httplib::Request& req, httplib::Response& res, const std::string& op);
    void BindCard(const httplib::Request& req, httplib::Response& res);
    void UserCenter(const httplib::Request& req, httplib::Response& res);
    void ResetPassword(const httplib::Request& req, httplib::Response& res);
    void Feedback(const httplib::Request& req, httplib::Response& res);
    void PayNotify(const httplib::Request& req, httplib::Response& res);
    void MaybePurge(int64_t now);
    bool AddressAllowed(const std::string& key, const std::string& addr, int64_t limit,
                        int64_t window, int64_t now);

    Storage& storage_;
    Options options_;
    httplib::Server http_;
    std::string dummyHash_;  // verified against when a name is unknown, so timing tells nothing
    std::atomic<int64_t> lastPurge_{0};
};

}  // namespace Service
