#pragma once
// A local peer for the game-service and house-advert protocols, for tests only. It listens on
// 127.0.0.1 on a free port on its own thread; handlers are scripted per path and every request
// is recorded (game-service bodies inflated).
#include <httplib.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace TestServer {

struct Received {
    std::string path;
    std::map<std::string, std::string> headers;
    std::string body;                         // inflated when it came deflated
    std::map<std::string, std::string> form;  // form fields of form posts
};

struct Reply {
    int status = 200;
    std::string body = R"({"E":0,"P":{}})";
    std::string contentType = "application/json";
    bool hang = false;  // never answers (until the server stops)
};

// Raw DEFLATE (RFC 1951) undone; nothing when the bytes are not a whole stream.
inline std::optional<std::string> InflateRaw(const std::string& in) {
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK) return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    std::string out;
    char buf[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof(buf);
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(buf, sizeof(buf) - zs.avail_out);
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

class Server {
public:
    using Handler = std::function<Reply(const Received&)>;

    Server() {
        auto route = [this](const httplib::Request& req, httplib::Response& res) {
            Serve(req, res);
        };
        // httplib would undo "deflate" as a zlib stream and refuse the raw stream the game sends;
        // the coding is moved aside here and undone by Serve. The request object is httplib's
        // own non-const local, so the change is well defined.
        svr_.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
            auto& headers = const_cast<httplib::Request&>(req).headers;
            if (auto it = headers.find("Content-Encoding"); it != headers.end()) {
                std::string coding = it->second;
                headers.erase(it);
                headers.emplace("X-Content-Encoding", coding);
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
        svr_.Post(R"(/.*)", route);
        svr_.Get(R"(/.*)", route);
        port_ = svr_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { svr_.listen_after_bind(); });
        while (!svr_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Server() { Stop(); }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // A handler for one exact path; paths without one get the default reply.
    void On(const std::string& path, Handler handler) {
        std::lock_guard lock(mutex_);
        handlers_[path] = std::move(handler);
    }

    [[nodiscard]] std::vector<Received> Requests() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    [[nodiscard]] size_t Count(const std::string& path) const {
        std::lock_guard lock(mutex_);
        size_t n = 0;
        for (const auto& r : received_) n += r.path == path;
        return n;
    }

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        svr_.stop();
        if (thread_.joinable()) thread_.join();
    }

private:
    void Serve(const httplib::Request& req, httplib::Response& res) {
        Received r;
        r.path = req.path;
        for (const auto& [k, v] : req.headers)
            r.headers[k == "X-Content-Encoding" ? "Content-Encoding" : k] = v;
        r.body = req.body;
        if (r.headers["Content-Encoding"] == "deflate") {
            auto plain = InflateRaw(req.body);
            r.body = plain ? *plain : std::string("<not deflate>");
        }
        for (const auto& [k, v] : req.params) r.form[k] = v;
        Handler handler;
        {
            std::lock_guard lock(mutex_);
            received_.push_back(r);
            if (auto it = handlers_.find(req.path); it != handlers_.end()) handler = it->second;
        }
        Reply reply = handler ? handler(r) : Reply{};
        if (reply.hang) {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, std::chrono::seconds(30), [this] { return stopping_; });
            return;
        }
        res.status = reply.status;
        res.set_content(reply.body, reply.contentType);
    }

    httplib::Server svr_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::map<std::string, Handler> handlers_;
    std::vector<Received> received_;
};

}  // namespace TestServer
