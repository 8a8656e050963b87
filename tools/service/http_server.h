#pragma once
// The service's HTTP server, over libmicrohttpd. A few threads wait on epoll for every
// connection, so a slow or idle client costs a socket and a little memory, never a thread;
// handlers run on worker threads of their own (a second pool for the ones that hash
// passwords), and a reply may be sent later from any thread (an upload answers once its
// transaction has committed).
//
// What one client may take is bounded: a body past `maxBody` ends the connection while it is
// read, chunked or not; the request line and headers must be complete `headerSeconds` after the
// connection opened (or after the previous reply on it), the body `bodySeconds` after the
// headers; a connection that sends or takes nothing for `idleSeconds` is closed; there are at
// most `connections` connections and `perAddress` from one address (trusted proxies excepted).
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Service::Http {

struct Limits {
    size_t maxBody = 256 * 1024;          // bytes of a request body as it travels
    size_t connectionMemory = 32 * 1024;  // request line, headers and I/O buffers of a connection
    unsigned connections = 4096;          // open connections in total
    unsigned perAddress = 64;             // open connections from one address
    int headerSeconds = 10;
    int bodySeconds = 20;
    int idleSeconds = 10;
    int drainSeconds = 15;  // at Stop, how long answers still owed are waited for
    unsigned pollThreads = 2;
    unsigned workers = 8;      // threads for ordinary handlers
    unsigned hashWorkers = 8;  // threads for handlers that hash a password
    size_t queue = 8192;       // requests waiting for a worker; past that they get 503
};

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Request {
    std::string method, path, body;
    std::string remoteAddr;  // the peer's address as text ("127.0.0.1", "::1")
    std::string tail;        // for a prefix route: the path after the prefix
    Fields headers;
    Fields query;  // decoded query-string fields
    Fields form;   // decoded fields of an application/x-www-form-urlencoded body

    // Case-insensitive; "" when missing.
    [[nodiscard]] std::string Header(std::string_view name) const;
    // A field of the query string, else of the form body.
    [[nodiscard]] bool HasParam(std::string_view key) const;
    [[nodiscard]] std::string Param(std::string_view key) const;
};

struct Response {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
    Fields headers;

    void SetContent(std::string content, std::string type) {
        body = std::move(content);
        contentType = std::move(type);
    }
    void SetHeader(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
    }
};

class Server;
struct Pending;

// The right to answer one request, once, from any thread. One dropped without an answer
// answers 500, so a request can never hang on a lost reply.
class Reply {
public:
    Reply() = default;
    explicit Reply(std::shared_ptr<Pending> pending) : pending_(std::move(pending)) {}
    Reply(Reply&&) noexcept = default;
    Reply& operator=(Reply&&) noexcept;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply();
    void Send(Response response);

private:
    std::shared_ptr<Pending> pending_;
};

enum class Pool { Work, Hash };

class Server {
public:
    using Handler = std::function<void(const Request&, Response&)>;
    using AsyncHandler = std::function<void(const Request&, Reply)>;
    // Fills a 500 answer for a handler that threw.
    using ErrorHandler = std::function<void(const Request&, Response&, const std::string& what)>;
    using Logger = std::function<void(const Request&, const Response&)>;
    // True for addresses the per-address connection cap does not apply to (trusted proxies).
    using Exempt = std::function<bool(const std::string& address)>;

    explicit Server(Limits limits = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Routes are set before Bind. An exact path wins over a prefix; the longest prefix wins.
    void Route(const std::string& method, const std::string& path, Handler handler,
               Pool pool = Pool::Work);
    void RouteAsync(const std::string& method, const std::string& path, AsyncHandler handler,
                    Pool pool = Pool::Work);
    void Prefix(const std::string& method, const std::string& prefix, Handler handler,
                Pool pool = Pool::Work);
    void PrefixAsync(const std::string& method, const std::string& prefix, AsyncHandler handler,
                     Pool pool = Pool::Work);
    void SetErrorHandler(ErrorHandler handler) { error_ = std::move(handler); }
    void SetLogger(Logger logger) { logger_ = std::move(logger); }
    void SetExempt(Exempt exempt) { exempt_ = std::move(exempt); }

    // Starts accepting on host:port (port 0: any free port); gives the port, or -1.
    int Bind(const std::string& host, int port);
    // Serves until Stop, then lets every request under way finish and closes.
    void Listen();
    // Safe from a signal handler.
    void Stop();
    [[nodiscard]] bool IsRunning() const;

    // Runs one request through the routes on this thread and gives the answer (the fuzzer's
    // way in, no socket involved).
    Response Handle(Request request);

    // Open connections right now (for tests and the load tool).
    [[nodiscard]] size_t OpenConnections() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    ErrorHandler error_;
    Logger logger_;
    Exempt exempt_;
};

// Form-urlencoded text ("a=1&b=x%20y") into fields, '+' read as a space.
Fields ParseForm(std::string_view text);

}  // namespace Service::Http
