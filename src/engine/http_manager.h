#pragma once
// The request queue: web requests with a time-out of their own, counted on real time from the
// moment they were queued, answered in queue order from one per-frame poll. The account service's
// requests go through it with 20 seconds each; a request still unanswered then is answered with
// the error "TimeOut" and its transfer is dropped.
//
// The queue is a scene-wide object made on first use ("HttpManager(Auto)", kept across scene
// loads); its transfers are the engine's HTTP client's.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/http.h"
#include "engine/singleton.h"

namespace CorePlugin::Http {

// One queued request.
struct HttpRequest {
    // (error text, "" when none; the reply body)
    using Done = std::function<void(const std::string& error, const std::string& response)>;
    using Progress = std::function<void(float done)>;

    Engine::HttpRequest web;
    Done done;
    Progress progress;
    double startTime = 0;  // real seconds since the app started, when queued
    float timeout = 0;     // seconds; 0 or less: none

    // Filled in by the transfer.
    bool finished = false;
    std::string error;
    std::string response;
    Engine::Http::RequestId transfer = 0;
};

class HttpManager final : public Engine::Singleton<HttpManager> {
public:
    static constexpr const char* kObjectName = "HttpManager(Auto)";
    static constexpr const char* kTimeOut = "TimeOut";

    // The queue of the running app, made on first use.
    static HttpManager& Get();

    // Queues `web`; `done` runs once from a later frame's poll.
    void Add(Engine::HttpRequest web, HttpRequest::Done done, float timeout,
             HttpRequest::Progress progress = {});
    // An application/x-www-form-urlencoded POST.
    void PostForm(const std::string& url, const Engine::HttpRequest::Fields& form,
                  HttpRequest::Done done, float timeout);

    [[nodiscard]] size_t Count() const { return list_.size(); }

    void Update() override;
    void OnDestroy() override;

private:
    std::vector<std::shared_ptr<HttpRequest>> list_;
};

}  // namespace CorePlugin::Http
