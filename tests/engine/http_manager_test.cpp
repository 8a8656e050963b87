// The request queue on virtual time: answers in queue order from the frame poll, and a request
// still open when its time-out has passed on the app's real-time clock is answered "TimeOut"
// and dropped.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/app.h"
#include "engine/http_manager.h"
#include "test_server.h"

namespace {

using CorePlugin::Http::HttpManager;

struct Answer {
    std::string id, error, body;
};

class HttpManagerTest : public ::testing::Test {
protected:
    // Frames until `n` answers came or a few seconds of wall time passed.
    void StepUntil(size_t n) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (answers.size() < n && std::chrono::steady_clock::now() < end) {
            app.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void Post(const std::string& id, const std::string& path, float timeout) {
        HttpManager::Get().PostForm(
            server.base() + path, {{"id", id}},
            [this, id](const std::string& error, const std::string& body) {
                answers.push_back({id, error, body});
            },
            timeout);
    }

    TestServer::Server server;  // goes after the app, whose connections close first
    Engine::App app;
    std::vector<Answer> answers;
};

TEST_F(HttpManagerTest, AnUnansweredRequestTimesOutOnTheAppsRealTimeClock) {
    server.On("/hang", [](const TestServer::Received&) { return TestServer::Reply{.hang = true}; });
    server.On("/ok", [](const TestServer::Received& r) {
        return TestServer::Reply{.body = "reply " + r.form.at("id")};
    });
    Post("slow", "/hang", 20);
    Post("fast", "/ok", 20);
    StepUntil(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].id, "fast");
    EXPECT_EQ(answers[0].error, "");
    EXPECT_EQ(answers[0].body, "reply fast");
    EXPECT_EQ(HttpManager::Get().Count(), 1u);

    // The clock, not the wall: 19 s of frames still wait, the 20th second answers.
    app.Advance(18.5f);
    EXPECT_EQ(answers.size(), 1u);
    app.Advance(1.6f);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].id, "slow");
    EXPECT_EQ(answers[1].error, HttpManager::kTimeOut);
    EXPECT_EQ(HttpManager::Get().Count(), 0u);
    app.Advance(30);
    EXPECT_EQ(answers.size(), 2u);  // dropped: never answered twice
}

TEST_F(HttpManagerTest, FailuresCarryTheirTextAndAnswerOnce) {
    server.On("/gone",
              [](const TestServer::Received&) { return TestServer::Reply{.status = 503}; });
    Post("refused", "/gone", 20);
    HttpManager::Get().PostForm(
        "", {},
        [this](const std::string& e, const std::string&) {
            answers.push_back({"nowhere", e, ""});
        },
        20);
    StepUntil(2);
    ASSERT_EQ(answers.size(), 2u);
    for (const auto& a : answers) EXPECT_FALSE(a.error.empty()) << a.id;
    app.Advance(25);
    EXPECT_EQ(answers.size(), 2u);
}

}  // namespace
