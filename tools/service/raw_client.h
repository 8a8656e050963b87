#pragma once
// A TCP client for the tests and the attack tool that speaks no protocol: it sends exactly the
// bytes it is given (a header cut short, a body without end), from a chosen loopback address.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>

namespace Service {

class RawClient {
public:
    explicit RawClient(int port, const char* from = nullptr) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        if (from) {
            inet_pton(AF_INET, from, &a.sin_addr);
            if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) Close();
        }
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) Close();
    }
    ~RawClient() { Close(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;
    [[nodiscard]] bool Connected() const { return fd_ >= 0; }
    // False once the peer has closed or reset the connection.
    bool Send(std::string_view bytes) {
        while (fd_ >= 0 && !bytes.empty()) {
            ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return fd_ >= 0;
    }
    // What arrives within `ms` (until the peer closes); `closed` tells whether it did.
    std::string Read(int ms, bool* closed = nullptr) {
        std::string got;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        bool eof = false;
        while (fd_ >= 0 && !eof) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
            char buf[4096];
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0)
                eof = true;
            else
                got.append(buf, static_cast<size_t>(n));
        }
        if (closed) *closed = eof;
        return got;
    }
    // Whether the peer has closed the connection (reading what is there, without waiting).
    bool PeerClosed() {
        if (fd_ < 0) return true;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) return false;
        char buf[4096];
        ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN);
    }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

}  // namespace Service
