/*
 * Runs web requests over the engine's HTTP client and answers them from a per-frame poll. Add
 * starts the transfer at once and keeps a shared record in list_; the transfer's callback only
 * fills in that record. Update takes out the finished and overdue records and calls their done, so
 * a request still in the list when OnDestroy empties it gets no answer.
 */
#include "engine/http_manager.h"

#include <algorithm>

#include "engine/app.h"
#include "engine/time.h"

namespace CorePlugin::Http {

HttpManager& HttpManager::Get() {
    if (HttpManager* ins = Ins(); ins && ins->gameObject() && !ins->gameObject()->IsDestroying())
        return *ins;
    // Also reached when the old queue's object is being destroyed, so a late caller doesn't queue
    // on it.
    Engine::GameObject* go = Engine::App::Ins().Scenes().Persistent().CreateObject(kObjectName);
    return *go->AddComponent<HttpManager>();
}

void HttpManager::Add(Engine::HttpRequest web, HttpRequest::Done done, float timeout,
                      HttpRequest::Progress progress) {
    auto request = std::make_shared<HttpRequest>();
    request->done = std::move(done);
    request->progress = std::move(progress);
    request->startTime = Engine::Time::realtimeAsDouble();
    request->timeout = timeout;
    // The transfer's own limit lies past the queue's, so the queue's time-out is the one heard.
    if (timeout > 0) web.timeoutSeconds = timeout + 10.0f;
    // Copied before the move below, with the longer limit already set: a timeout of 20 gives the
    // transfer 30.
    request->web = web;
    // The transfer's callback doesn't own the record, so a reply that comes after the record is
    // gone is ignored.
    std::weak_ptr<HttpRequest> weak = request;
    request->transfer =
        Engine::Http::Ins().Send(std::move(web), [weak](const Engine::HttpResponse& r) {
            auto req = weak.lock();
            if (!req) return;
            req->finished = true;
            // An empty error means success to done, so a failure without text is given one.
            req->error =
                r.ok ? std::string() : (r.error.empty() ? std::string("Request failed") : r.error);
            req->response = r.body;
        });
    list_.push_back(std::move(request));
}

void HttpManager::PostForm(const std::string& url, const Engine::HttpRequest::Fields& form,
                           HttpRequest::Done done, float timeout) {
    Engine::HttpRequest web;
    web.url = url;
    web.method = "POST";
    web.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    web.body = Engine::Http::UrlEncode(form);
    Add(std::move(web), std::move(done), timeout);
}

void HttpManager::Update() {
    if (list_.empty()) return;
    const double now = Engine::Time::realtimeAsDouble();
    // A callback may queue new requests: they wait for the next poll.
    std::vector<std::shared_ptr<HttpRequest>> due;
    std::erase_if(list_, [&](const std::shared_ptr<HttpRequest>& r) {
        // Tested before the time-out, so a reply already in wins over a limit passed in the same
        // frame.
        if (r->finished) {
            due.push_back(r);
            return true;
        }
        if (r->timeout > 0 && now - r->startTime >= r->timeout) {
            if (auto* http = Engine::App::Ins().GetSystem<Engine::Http>())
                http->Cancel(r->transfer);
            r->error = kTimeOut;
            r->response.clear();
            due.push_back(r);
            return true;
        }
        return false;
    });
    for (const auto& r : due) {
        if (r->done) r->done(r->error, r->response);
        if (r->progress) r->progress(1.0f);
    }
    for (const auto& r : list_)
        if (r->progress) r->progress(0.0f);
}

void HttpManager::OnDestroy() {
    // Unanswered requests go with the queue; their transfers are dropped.
    if (auto* app = Engine::App::TryIns())
        if (auto* http = app->GetSystem<Engine::Http>())
            for (const auto& r : list_) http->Cancel(r->transfer);
    list_.clear();
}

}  // namespace CorePlugin::Http
