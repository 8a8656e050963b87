/*
 * Exercises the HTTP client from two sides: which strings count as web addresses, and what becomes
 * of a reply that outgrows the caller's byte limit. The second test runs a real server on a
 * loopback port in its own thread, while the test thread sends one request at a time and keeps
 * calling Update until the callback has fired. An atomic byte counter carries the server's
 * progress back to the test thread. The client is destroyed before the server stops, and the
 * server is stopped before its thread is joined.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/http.h"

namespace {

using Engine::Http;

TEST(HttpTest, OnlyWebAddressesAreAccepted) {
    struct Case {
        const char* url;
        bool web;
    };
    // The scheme may be in capitals, but it needs both slashes and a host after it. A space or
    // control character spoils the address whether it leads, sits in the host or ends the path.
    const Case cases[] = {
        {"http://example.org/", true},      {"HTTPS://example.org/a?b=c", true},
        {"httpx://example.org/", false},  // a look-alike scheme
        {"https:/example.org/", false},     {"http://", false},
        {"javascript:alert(1)", false},     {"file:///etc/passwd", false},
        {" http://example.org/", false},    {"http://exa mple.org/", false},
        {"http://example.org/\x7f", false}, {"", false},
    };
    for (auto& c : cases) EXPECT_EQ(Http::IsWebUrl(c.url), c.web) << c.url;
}

// A reply is cut at its size limit whether or not the server says how long it is.
TEST(HttpTest, RepliesPastTheSizeLimitAreRefused) {
    constexpr size_t kLimit = 256 * 1024;
    // 32 MiB is 128 times the 256 KiB limit, so a client that stops early leaves a clear gap
    // between what was sent and what was on offer.
    constexpr size_t kServed = 32u << 20;
    std::atomic<size_t> sent{0};
    httplib::Server svr;
    svr.Get("/chunked", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream",
                                         [&](size_t offset, httplib::DataSink& sink) {
                                             if (offset >= kServed) {
                                                 sink.done();
                                                 return true;
                                             }
                                             std::string chunk(64 * 1024, 'x');
                                             // Counted before the write, so a piece that the
                                             // closed connection refuses is included and the total
                                             // errs on the high side.
                                             sent += chunk.size();
                                             return sink.write(chunk.data(), chunk.size());
                                         });
    });
    svr.Get("/sized", [&](const httplib::Request&, httplib::Response& res) {
        // One byte over the limit, with the length known up front; /small is exactly at the limit
        // and must pass, so the limit is inclusive.
        res.set_content(std::string(kLimit + 1, 'y'), "application/octet-stream");
    });
    svr.Get("/small", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(kLimit, 'z'), "application/octet-stream");
    });
    svr.set_write_timeout(0, 100000);  // the client hangs up mid-stream; do not wait for it
    const int port = svr.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { svr.listen_after_bind(); });
    while (!svr.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    struct Case {
        const char* path;
        bool ok;
    };
    const Case cases[] = {{"/chunked", false}, {"/sized", false}, {"/small", true}};
    auto http = std::make_unique<Http>();
    for (auto& c : cases) {
        Engine::HttpRequest request;
        request.url = "http://127.0.0.1:" + std::to_string(port) + c.path;
        request.maxReplyBytes = kLimit;
        request.timeoutSeconds = 20;
        bool done = false;
        Engine::HttpResponse reply;
        http->Send(request, [&](const Engine::HttpResponse& r) {
            done = true;
            reply = r;
        });
        // Longer than the request's own 20 seconds, so a request that times out can still report
        // through the callback.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done && std::chrono::steady_clock::now() < end) {
            http->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(done) << c.path;
        EXPECT_EQ(reply.ok, c.ok) << c.path;
        EXPECT_LE(reply.body.size(), kLimit) << c.path;
        if (!c.ok) {
            EXPECT_EQ(reply.error, "Reply too large") << c.path;
        }
    }
    EXPECT_LT(sent.load(), kServed) << "the stream was read to its end";
    http.reset();  // closes its kept-alive connections, which the server would wait out
    svr.stop();
    thread.join();
}

}  // namespace
