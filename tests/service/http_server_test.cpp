// The HTTP layer alone: how it stops while answers are still owed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "http_server.h"
#include "raw_client.h"

namespace ServiceTest {

namespace Http = Service::Http;

// A handler that hands its reply on (as the log writer does) and has not answered when the
// server stops: the stop neither waits for it past the drain nor leaves the connection
// suspended under a stopped daemon, the client hears that the service is going away, and the
// answer that comes after the server went is dropped.
TEST(HttpServerTest, AnAnswerStillOwedWhenTheDrainEndsIsRefusedAndItsLateSendIsDropped) {
    Http::Limits limits;
    limits.drainSeconds = 0;  // the answer is owed past it at once
    limits.pollThreads = 1;
    std::optional<Http::Reply> owed;
    std::mutex mutex;
    std::promise<void> parked;
    {
        Http::Server server(limits);
        server.RouteAsync("POST", "/slow", [&](const Http::Request&, Http::Reply reply) {
            std::lock_guard lock(mutex);
            owed.emplace(std::move(reply));
            parked.set_value();
        });
        int port = server.Bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        std::thread listening([&] { server.Listen(); });
        Service::RawClient client(port);
        ASSERT_TRUE(client.Send("POST /slow HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"));
        ASSERT_EQ(parked.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
        auto t0 = std::chrono::steady_clock::now();
        server.Stop();
        listening.join();
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
        bool closed = false;
        std::string answer = client.Read(1000, &closed);
        EXPECT_NE(answer.find(" 503 "), std::string::npos) << answer.substr(0, 80);
    }
    // The server is gone; the answer arrives now and must touch nothing of it.
    std::lock_guard lock(mutex);
    ASSERT_TRUE(owed);
    Http::Response late;
    late.body = "too late";
    owed->Send(std::move(late));
    owed.reset();
}

// Stopping while clients keep opening connections: the epoll threads are busy taking new
// connections when the stop begins, and must neither abort the process nor leave a request
// without an answer or a closed connection. Each round stops a fresh server under that load; a few
// hundred rounds caught the abort every time when the stop used the library's quiesce.
TEST(HttpServerTest, StopsUnderAStreamOfNewConnections) {
    Http::Limits limits;
    limits.pollThreads = 4;
    limits.drainSeconds = 2;
    for (int round = 0; round < 300; ++round) {
        Http::Server server(limits);
        server.Route("GET", "/ping", [](const Http::Request&, Http::Response& res) {
            res.SetContent("pong", "text/plain");
        });
        int port = server.Bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        std::thread listening([&] { server.Listen(); });
        std::atomic<bool> go{true};
        std::atomic<int> answered{0}, unexpected{0};
        std::vector<std::thread> clients;
        for (int c = 0; c < 6; ++c)
            clients.emplace_back([&] {
                while (go) {
                    Service::RawClient client(port);
                    if (!client.Connected()) continue;  // the listener is gone: refused
                    if (!client.Send("GET /ping HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"))
                        continue;
                    bool closed = false;
                    std::string answer = client.Read(3000, &closed);
                    if (answer.find(" 200 ") != std::string::npos)
                        ++answered;
                    else if (!answer.empty() && answer.find(" 503 ") == std::string::npos)
                        ++unexpected;
                    else if (answer.empty() && !closed)
                        ++unexpected;  // neither an answer nor a closed connection
                }
            });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (answered < 20 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        const int before = answered;
        server.Stop();
        listening.join();
        go = false;
        for (auto& t : clients) t.join();
        ASSERT_GE(before, 20) << "round " << round << ": the server answered too few";
        ASSERT_EQ(unexpected, 0) << "round " << round;
    }
}

}  // namespace ServiceTest
