// The HTTP layer alone: how it stops while answers are still owed.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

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

}  // namespace ServiceTest
