#include "http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>

namespace Service::Http {

namespace {

using Clock = std::chrono::steady_clock;

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Unescape(std::string_view text) {
    std::string s(text);
    std::replace(s.begin(), s.end(), '+', ' ');
    s.resize(MHD_http_unescape(s.data()));
    return s;
}

// Threads that run posted jobs; a full queue refuses the job instead of growing.
class Workers {
public:
    Workers(unsigned threads, size_t cap) : cap_(cap) {
        for (unsigned i = 0; i < std::max(1u, threads); ++i)
            threads_.emplace_back([this] { Run(); });
    }
    ~Workers() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        ready_.notify_all();
        for (auto& t : threads_) t.join();
    }
    bool TryPost(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            if (jobs_.size() >= cap_) return false;
            jobs_.push_back(std::move(job));
        }
        ready_.notify_one();
        return true;
    }

private:
    void Run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
                if (jobs_.empty()) return;  // stopping, and nothing left to do
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }
    size_t cap_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// A handler that answers before it returns, as one that may answer later.
Server::AsyncHandler Async(Server::Handler h) {
    return [h = std::move(h)](const Request& req, Reply reply) {
        Response res;
        h(req, res);
        reply.Send(std::move(res));
    };
}

struct RouteEntry {
    std::string method, path;
    bool prefix = false;
    Server::AsyncHandler handler;
    Pool pool = Pool::Work;
};

// Where a connection is in its request, for the header and body deadlines.
enum class Phase { Headers, Body, Busy };

struct Connection {
    int fd = -1;
    std::string address;
    Phase phase = Phase::Headers;
    Clock::time_point since;
    bool dropped = false;
};

}  // namespace

struct Pending;

// The connections suspended while their answer is owed. Only one listed here is resumed, once;
// at the stop every one still listed is resumed and the gate closes, so an answer that comes
// later touches no connection (a stopped daemon has freed them) and no request is suspended
// any more. Shared, so it outlives the server for answers that come after it went.
struct Gate {
    std::mutex mutex;
    bool closed = false;
    std::set<Pending*> suspended;
};

// One request being answered: its answer, and who to tell.
struct Pending {
    std::shared_ptr<Gate> gate;            // null for Server::Handle
    MHD_Connection* connection = nullptr;  // null for Server::Handle
    Request request;                       // kept for the error handler and the log
    std::atomic<bool> sent{false};
    std::atomic<bool> ready{false};
    Response response;
    std::mutex mutex;  // Handle waits on these
    std::condition_variable answered;
    // Takes the answer once; the first one counts. False when it had one already.
    bool Take(Response r);
    void Complete(Response r);
};

// One HTTP request on a connection, from its headers until its answer went out.
struct RequestState {
    Request request;
    const RouteEntry* route = nullptr;
    std::shared_ptr<Pending> pending;
};

struct Server::Impl {
    Server& owner;
    Limits limits;
    std::vector<RouteEntry> routes;
    Workers work, hash;
    MHD_Daemon* daemon = nullptr;
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    int wake[2] = {-1, -1};  // Stop writes a byte here; Listen waits for it
    std::atomic<bool> running{false};
    std::atomic<int> inflight{0};       // requests handed to a worker and not answered yet
    std::atomic<bool> draining{false};  // the stop began: new requests are turned away
    std::thread sweeper;
    bool sweeping = false;  // under sweepMutex
    std::mutex sweepMutex;
    std::condition_variable sweepWake;

    mutable std::mutex connMutex;
    std::unordered_map<MHD_Connection*, Connection> connections;
    std::unordered_map<std::string, unsigned> perAddress;

    Impl(Server& s, Limits l)
        : owner(s), limits(l), work(l.workers, l.queue), hash(l.hashWorkers, l.queue) {
        if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) wake[0] = wake[1] = -1;
    }
    ~Impl() {
        for (int fd : wake)
            if (fd >= 0) ::close(fd);
    }

    const RouteEntry* Find(const std::string& method, const std::string& path,
                           std::string& tail) const {
        const RouteEntry* best = nullptr;
        for (const RouteEntry& r : routes) {
            if (r.method != method) continue;
            if (!r.prefix) {
                if (r.path == path) {
                    tail.clear();
                    return &r;
                }
            } else if (path.rfind(r.path, 0) == 0 && (!best || r.path.size() > best->path.size())) {
                best = &r;
            }
        }
        if (best) tail = path.substr(best->path.size());
        return best;
    }

    void SetPhase(MHD_Connection* c, Phase phase) {
        std::lock_guard lock(connMutex);
        auto it = connections.find(c);
        if (it == connections.end()) return;
        it->second.phase = phase;
        it->second.since = Clock::now();
    }

    // Runs the route's handler on this thread; every way out answers once.
    void Run(const RouteEntry& route, const std::shared_ptr<Pending>& pending) {
        try {
            route.handler(pending->request, Reply(pending));
        } catch (const std::exception& e) {
            Fail(pending, e.what());
        } catch (...) {
            Fail(pending, "unknown error");
        }
    }
    void Fail(const std::shared_ptr<Pending>& pending, const std::string& what) {
        Response res;
        res.status = 500;
        res.SetContent("server error", "text/plain; charset=utf-8");
        if (owner.error_) owner.error_(pending->request, res, what);
        pending->Complete(std::move(res));
    }

    MHD_Result Answer(MHD_Connection* c, const Request& req, const Response& res) {
        MHD_Response* r = MHD_create_response_from_buffer(
            res.body.size(), const_cast<char*>(res.body.data()), MHD_RESPMEM_MUST_COPY);
        if (!r) return MHD_NO;
        MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, res.contentType.c_str());
        for (const auto& [k, v] : res.headers) MHD_add_response_header(r, k.c_str(), v.c_str());
        MHD_Result ok = MHD_queue_response(c, static_cast<unsigned>(res.status), r);
        MHD_destroy_response(r);
        if (owner.logger_) owner.logger_(req, res);
        return ok;
    }

    static Response Plain(int status, const char* text) {
        Response res;
        res.status = status;
        res.SetContent(text, "text/plain; charset=utf-8");
        return res;
    }

    MHD_Result Access(MHD_Connection* c, const char* url, const char* method, const char* upload,
                      size_t* uploadSize, void** context) {
        auto* st = static_cast<RequestState*>(*context);
        if (!st) {
            // The request line and headers are in.
            auto owned = std::make_unique<RequestState>();
            st = owned.get();
            *context = owned.release();  // freed by Completed
            SetPhase(c, Phase::Body);
            Request& req = st->request;
            req.method = method;
            req.path = url;
            const MHD_ConnectionInfo* info =
                MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
            req.remoteAddr = info ? AddressText(info->client_addr) : "";
            auto collect = [](void* cls, MHD_ValueKind, const char* k, const char* v) {
                static_cast<Fields*>(cls)->emplace_back(k ? k : "", v ? v : "");
                return MHD_YES;
            };
            MHD_get_connection_values(c, MHD_HEADER_KIND, collect, &req.headers);
            MHD_get_connection_values(c, MHD_GET_ARGUMENT_KIND, collect, &req.query);
            st->route = Find(req.method, req.path, req.tail);
            std::string length = req.Header("Content-Length");
            if (!length.empty()) {
                char* end = nullptr;
                unsigned long long n = std::strtoull(length.c_str(), &end, 10);
                if (*end != '\0' || n > limits.maxBody)
                    return Answer(c, req, Plain(413, "request body too large"));
            }
            if (!st->route) return Answer(c, req, Plain(404, "not found"));
            if (draining) return Answer(c, req, Plain(503, "the service is stopping"));
            return MHD_YES;
        }
        if (*uploadSize != 0) {
            // A body past the cap ends the connection here, before it costs more memory.
            if (st->request.body.size() + *uploadSize > limits.maxBody) return MHD_NO;
            st->request.body.append(upload, *uploadSize);
            *uploadSize = 0;
            return MHD_YES;
        }
        if (st->pending) {
            if (!st->pending->ready.load(std::memory_order_acquire)) return MHD_YES;
            MHD_Result ok = Answer(c, st->pending->request, st->pending->response);
            st->pending.reset();
            --inflight;
            return ok;
        }
        // The whole body is in: hand the request to a worker and wait without a thread.
        SetPhase(c, Phase::Busy);
        Request& req = st->request;
        if (SameText(req.Header("Content-Type").substr(0, 33), "application/x-www-form-urlencoded"))
            req.form = ParseForm(req.body);
        auto pending = std::make_shared<Pending>();
        pending->gate = gate;
        pending->connection = c;
        {
            // Listed and suspended in one step, so the stop resumes only what is suspended.
            std::lock_guard lock(gate->mutex);
            if (gate->closed) return Answer(c, req, Plain(503, "the service is stopping"));
            gate->suspended.insert(pending.get());
            MHD_suspend_connection(c);
        }
        pending->request = std::move(req);
        st->pending = pending;
        ++inflight;
        const RouteEntry* route = st->route;
        Workers& pool = route->pool == Pool::Hash ? hash : work;
        if (!pool.TryPost([this, route, pending] { Run(*route, pending); }))
            pending->Complete(Plain(503, "busy, try again later"));
        return MHD_YES;
    }

    void Completed(MHD_Connection* c, void** context) {
        std::unique_ptr<RequestState> st(static_cast<RequestState*>(*context));
        *context = nullptr;
        SetPhase(c, Phase::Headers);  // a kept-alive connection waits for its next request
    }

    void Notify(MHD_Connection* c, MHD_ConnectionNotificationCode code) {
        std::lock_guard lock(connMutex);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            Connection conn;
            const MHD_ConnectionInfo* fd =
                MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
            const MHD_ConnectionInfo* addr =
                MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
            conn.fd = fd ? fd->connect_fd : -1;
            conn.address = addr ? AddressText(addr->client_addr) : "";
            conn.since = Clock::now();
            unsigned n = ++perAddress[conn.address];
            if (n > limits.perAddress && !(owner.exempt_ && owner.exempt_(conn.address)))
                Drop(conn);  // one address may not take everyone's connections
            connections.emplace(c, std::move(conn));
        } else {
            auto it = connections.find(c);
            if (it == connections.end()) return;
            // The socket is still open here; after this it may be closed and its number reused.
            if (auto pa = perAddress.find(it->second.address); pa != perAddress.end())
                if (--pa->second == 0) perAddress.erase(pa);
            connections.erase(it);
        }
    }

    // Ends a connection from outside the library: it then reads the end of the stream and
    // closes it itself.
    static void Drop(Connection& conn) {
        if (conn.dropped || conn.fd < 0) return;
        conn.dropped = true;
        ::shutdown(conn.fd, SHUT_RDWR);
    }

    void Sweep() {
        for (;;) {
            {
                std::unique_lock lock(sweepMutex);
                sweepWake.wait_for(lock, std::chrono::milliseconds(200),
                                   [this] { return !sweeping; });
                if (!sweeping) return;
            }
            auto now = Clock::now();
            auto headers = std::chrono::seconds(limits.headerSeconds),
                 body = std::chrono::seconds(limits.bodySeconds);
            std::lock_guard lock(connMutex);
            for (auto& [c, conn] : connections) {
                if ((conn.phase == Phase::Headers && now - conn.since > headers) ||
                    (conn.phase == Phase::Body && now - conn.since > body))
                    Drop(conn);
            }
        }
    }

    static std::string AddressText(const sockaddr* sa) {
        char buf[INET6_ADDRSTRLEN] = "";
        if (!sa) return "";
        if (sa->sa_family == AF_INET)
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, buf,
                      sizeof buf);
        else if (sa->sa_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
            // An IPv4 client on a dual-stack socket is written as IPv4.
            if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr))
                inet_ntop(AF_INET, &in6->sin6_addr.s6_addr[12], buf, sizeof buf);
            else
                inet_ntop(AF_INET6, &in6->sin6_addr, buf, sizeof buf);
        }
        return buf;
    }
};

bool Pending::Take(Response r) {
    if (sent.exchange(true)) return false;  // answered already
    response = std::move(r);
    {
        std::lock_guard lock(mutex);
        ready.store(true, std::memory_order_release);
    }
    answered.notify_all();
    return true;
}

void Pending::Complete(Response r) {
    if (!Take(std::move(r)) || !gate) return;
    std::lock_guard lock(gate->mutex);
    if (gate->suspended.erase(this) != 0) MHD_resume_connection(connection);
}

Reply& Reply::operator=(Reply&& other) noexcept {
    if (this != &other) {
        if (pending_ && !pending_->sent) {
            Response res;
            res.status = 500;
            pending_->Complete(std::move(res));
        }
        pending_ = std::move(other.pending_);
    }
    return *this;
}

Reply::~Reply() {
    if (pending_ && !pending_->sent && std::uncaught_exceptions() == 0)
        pending_->Complete(Server::Impl::Plain(500, "no answer"));
}

void Reply::Send(Response response) {
    if (pending_) pending_->Complete(std::move(response));
    pending_.reset();
}

std::string Request::Header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (SameText(k, name)) return v;
    return {};
}

bool Request::HasParam(std::string_view key) const {
    auto has = [&](const Fields& f) {
        return std::any_of(f.begin(), f.end(), [&](const auto& kv) { return kv.first == key; });
    };
    return has(query) || has(form);
}

std::string Request::Param(std::string_view key) const {
    for (const Fields* f : {&query, &form})
        for (const auto& [k, v] : *f)
            if (k == key) return v;
    return {};
}

Fields ParseForm(std::string_view text) {
    Fields out;
    while (!text.empty()) {
        size_t amp = text.find('&');
        std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (pair.empty()) continue;
        size_t eq = pair.find('=');
        out.emplace_back(Unescape(pair.substr(0, eq)),
                         eq == std::string_view::npos ? "" : Unescape(pair.substr(eq + 1)));
    }
    return out;
}

Server::Server(Limits limits) : impl_(std::make_unique<Impl>(*this, limits)) {}

Server::~Server() {
    if (impl_->daemon) {
        Stop();
        Listen();  // drains and closes
    }
}

void Server::Route(const std::string& method, const std::string& path, Handler handler, Pool pool) {
    RouteAsync(method, path, Async(std::move(handler)), pool);
}

void Server::RouteAsync(const std::string& method, const std::string& path, AsyncHandler handler,
                        Pool pool) {
    impl_->routes.push_back({method, path, false, std::move(handler), pool});
}

void Server::PrefixAsync(const std::string& method, const std::string& prefix, AsyncHandler handler,
                         Pool pool) {
    impl_->routes.push_back({method, prefix, true, std::move(handler), pool});
}

void Server::Prefix(const std::string& method, const std::string& prefix, Handler handler,
                    Pool pool) {
    PrefixAsync(method, prefix, Async(std::move(handler)), pool);
}

int Server::Bind(const std::string& host, int port) {
    if (impl_->daemon || impl_->wake[0] < 0) return -1;
    addrinfo hints{}, *found = nullptr;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    std::string service = std::to_string(port);
    if (getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found) != 0 ||
        !found)
        return -1;
    sockaddr_storage addr{};
    std::memcpy(&addr, found->ai_addr, std::min<size_t>(found->ai_addrlen, sizeof addr));
    bool v6 = found->ai_family == AF_INET6;
    freeaddrinfo(found);

    // No MHD_USE_ERROR_LOG: it writes a line for every connection a client drops, which would
    // let anyone fill the log.
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME |
                     (v6 ? MHD_USE_IPv6 : 0);
    const Limits& l = impl_->limits;
    auto access = [](void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                     const char* upload, size_t* size, void** context) {
        return static_cast<Impl*>(cls)->Access(c, url, method, upload, size, context);
    };
    auto completed = [](void* cls, MHD_Connection* c, void** context, MHD_RequestTerminationCode) {
        static_cast<Impl*>(cls)->Completed(c, context);
    };
    auto notify = [](void* cls, MHD_Connection* c, void**, MHD_ConnectionNotificationCode code) {
        static_cast<Impl*>(cls)->Notify(c, code);
    };
    auto log = [](void*, const char* fmt, va_list ap) {
        std::fputs("[http] ", stderr);
        std::vfprintf(stderr, fmt, ap);
    };
    impl_->draining = false;
    impl_->daemon = MHD_start_daemon(
        flags, static_cast<uint16_t>(port), nullptr, nullptr,
        static_cast<MHD_AccessHandlerCallback>(access), impl_.get(), MHD_OPTION_EXTERNAL_LOGGER,
        static_cast<MHD_LogCallback>(log), nullptr, MHD_OPTION_SOCK_ADDR,
        reinterpret_cast<sockaddr*>(&addr), MHD_OPTION_CONNECTION_LIMIT, l.connections,
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(l.idleSeconds),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, l.connectionMemory, MHD_OPTION_THREAD_POOL_SIZE,
        std::max(1u, l.pollThreads), MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024u,
        MHD_OPTION_NOTIFY_COMPLETED, static_cast<MHD_RequestCompletedCallback>(completed),
        impl_.get(), MHD_OPTION_NOTIFY_CONNECTION,
        static_cast<MHD_NotifyConnectionCallback>(notify), impl_.get(), MHD_OPTION_END);
    if (!impl_->daemon) return -1;
    const MHD_DaemonInfo* info = MHD_get_daemon_info(impl_->daemon, MHD_DAEMON_INFO_BIND_PORT);
    int bound = info ? info->port : port;
    impl_->running = true;
    impl_->sweeping = true;
    impl_->sweeper = std::thread([this] { impl_->Sweep(); });
    return bound;
}

void Server::Listen() {
    Impl& i = *impl_;
    if (!i.daemon) return;
    for (;;) {
        pollfd p{i.wake[0], POLLIN, 0};
        if (::poll(&p, 1, -1) > 0) {
            char buf[16];
            if (::read(i.wake[0], buf, sizeof buf) > 0) break;
        }
    }
    // New requests are refused from here; what is under way finishes (bounded, in case a
    // handler hangs). Not MHD_quiesce_daemon: with a pool of epoll threads it races a worker
    // taking the listening socket out of its own set, and the loser aborts the process.
    i.draining = true;
    auto give_up = Clock::now() + std::chrono::seconds(i.limits.drainSeconds);
    while (i.inflight > 0 && Clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    {
        // Answers still owed: the client hears that the service is going, and no connection
        // stays suspended (a daemon may not stop with one).
        std::lock_guard lock(i.gate->mutex);
        i.gate->closed = true;
        for (Pending* p : i.gate->suspended) {
            p->Take(Impl::Plain(503, "the service is stopping"));
            MHD_resume_connection(p->connection);
        }
        i.gate->suspended.clear();
    }
    // A moment for those refusals to go out.
    give_up = Clock::now() + std::chrono::seconds(1);
    while (i.inflight > 0 && Clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    {
        std::lock_guard lock(i.sweepMutex);
        i.sweeping = false;
    }
    i.sweepWake.notify_all();
    if (i.sweeper.joinable()) i.sweeper.join();
    MHD_stop_daemon(i.daemon);
    i.daemon = nullptr;
    i.running = false;
}

void Server::Stop() {
    char b = 1;
    if (impl_->wake[1] >= 0) [[maybe_unused]]
        ssize_t n = ::write(impl_->wake[1], &b, 1);
}

bool Server::IsRunning() const {
    return impl_->running;
}

size_t Server::OpenConnections() const {
    std::lock_guard lock(impl_->connMutex);
    return impl_->connections.size();
}

Response Server::Handle(Request request) {
    const RouteEntry* route = impl_->Find(request.method, request.path, request.tail);
    if (!route) return Impl::Plain(404, "not found");
    if (request.body.size() > impl_->limits.maxBody)
        return Impl::Plain(413, "request body too large");
    if (SameText(request.Header("Content-Type").substr(0, 33), "application/x-www-form-urlencoded"))
        request.form = ParseForm(request.body);
    auto pending = std::make_shared<Pending>();
    pending->request = std::move(request);
    impl_->Run(*route, pending);
    std::unique_lock lock(pending->mutex);
    pending->answered.wait(lock, [&] { return pending->ready.load(); });
    return pending->response;
}

}  // namespace Service::Http
