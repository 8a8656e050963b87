#pragma once
// A non-blocking HTTP client over libcurl's multi interface. The app polls it once a frame;
// completions run on the main loop from that poll. TLS peers are always verified, only
// http and https are spoken, redirects are not followed and replies are bounded in size.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/app.h"

namespace Engine {

struct HttpResponse {
    bool ok = false;    // a complete reply with a 2xx status
    long status = 0;    // HTTP status, 0 when none arrived
    std::string body;   // the reply body (cut off when the size limit was hit)
    std::string error;  // transport or status error text when !ok
    bool timedOut = false;
};

struct HttpRequest {
    using Fields = std::vector<std::pair<std::string, std::string>>;
    std::string url;
    std::string method = "GET";  // "GET" or "POST"
    Fields headers;
    std::string body;  // raw POST body (sent with Content-Length, never chunked)
    float timeoutSeconds = 15.0f;
    std::size_t maxReplyBytes = 4u << 20;
};

class Http final : public AppSystem {
public:
    using Callback = std::function<void(const HttpResponse&)>;
    using RequestId = uint64_t;

    Http();
    ~Http() override;
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // The app's client, added to the running app on first use.
    static Http& Ins();

    RequestId Send(HttpRequest request, Callback onDone);
    // An application/x-www-form-urlencoded POST.
    RequestId PostForm(const std::string& url, const HttpRequest::Fields& form, Callback onDone,
                       float timeoutSeconds = 15.0f);
    RequestId PostRaw(const std::string& url, std::string body, HttpRequest::Fields headers,
                      Callback onDone, float timeoutSeconds = 15.0f);
    RequestId Get(const std::string& url, Callback onDone, float timeoutSeconds = 15.0f);
    // Drops a request; its callback never runs.
    void Cancel(RequestId id);
    [[nodiscard]] std::size_t Pending() const;

    static std::string UrlEncode(const HttpRequest::Fields& fields);
    // Only http:// and https:// addresses are accepted anywhere in the game.
    [[nodiscard]] static bool IsWebUrl(const std::string& url);
    // A web address that may carry a secret or be shown to the player: https, or plain http
    // only to this machine (127.0.0.1, a local test server), never across a network.
    [[nodiscard]] static bool IsSecureUrl(const std::string& url);

    // Frame poll: moves transfers on and runs the callbacks of the finished ones.
    void Update() override;

    struct Transfer;

private:
    void* multi_ = nullptr;
    std::vector<std::unique_ptr<Transfer>> transfers_;
    RequestId nextId_ = 1;
};

}  // namespace Engine
