// The browser's transport: requests go through the page's fetch (Emscripten's fetch API), so
// the browser applies its own TLS checks and same-origin rules. Replies arrive between frames;
// the frame poll hands them to their callbacks on the main loop, as on the desktop.
#include "engine/http.h"

#ifdef __EMSCRIPTEN__

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>

#include "engine/log.h"

namespace Engine {

struct Http::Transfer {
    RequestId id = 0;
    emscripten_fetch_t* fetch = nullptr;
    HttpRequest request;
    Callback onDone;
    // Header names and values as the fetch attributes want them: a NULL-ended array.
    std::vector<std::string> headerStrings;
    std::vector<const char*> headerPointers;
    bool finished = false;
    bool tooLarge = false;
    HttpResponse response;
};

namespace {

Http::Transfer* TransferOf(emscripten_fetch_t* fetch) {
    return static_cast<Http::Transfer*>(fetch->userData);
}

void Finish(emscripten_fetch_t* fetch, bool success) {
    Http::Transfer* t = TransferOf(fetch);
    // Detached: we are closing it ourselves, and emscripten_fetch_close reports an abort in
    // flight through this handler from inside that call; closing again would recurse.
    if (!t) return;
    HttpResponse& r = t->response;
    r.status = fetch->status;
    if (t->tooLarge || fetch->numBytes > t->request.maxReplyBytes) {
        r.error = "Reply too large";
    } else if (success && r.status >= 200 && r.status < 300) {
        r.ok = true;
        r.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
    } else if (r.status == 0) {
        r.error = fetch->statusText[0] ? fetch->statusText : "Could not connect";
        r.timedOut = std::strstr(fetch->statusText, "Timed out") != nullptr;
    } else {
        r.error = fmt::format("HTTP/1.1 {}", r.status);
        r.body.assign(fetch->data ? fetch->data : "",
                      fetch->data ? static_cast<size_t>(fetch->numBytes) : 0);
    }
    t->finished = true;
    t->fetch = nullptr;
    emscripten_fetch_close(fetch);
}

#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"
// A reply is handed over by the next frame: a resting loop takes it now, not at its next timer.
// clang-format off
EM_JS(void, WakeFrameLoop, (), {
    if (Module['engineLoop']) Module['engineLoop'].wake();
});
// clang-format on
#pragma clang diagnostic pop

void OnSuccess(emscripten_fetch_t* fetch) {
    Finish(fetch, true);
    WakeFrameLoop();
}
void OnError(emscripten_fetch_t* fetch) {
    Finish(fetch, false);
    WakeFrameLoop();
}
void OnProgress(emscripten_fetch_t* fetch) {
    Http::Transfer* t = TransferOf(fetch);
    // A reply that grows past the cap is aborted by the next Update (not from inside the
    // fetch's own handler) instead of filling memory.
    if (t && (fetch->totalBytes > t->request.maxReplyBytes ||
              fetch->dataOffset + fetch->numBytes > t->request.maxReplyBytes)) {
        t->tooLarge = true;
    }
}

}  // namespace

Http::Http() = default;

Http::~Http() {
    for (auto& t : transfers_)
        if (t->fetch) {
            t->fetch->userData = nullptr;
            emscripten_fetch_close(t->fetch);
        }
    transfers_.clear();
}

Http::RequestId Http::Send(HttpRequest request, Callback onDone) {
    auto t = std::make_unique<Transfer>();
    t->id = nextId_++;
    t->request = std::move(request);
    t->onDone = std::move(onDone);
    RequestId id = t->id;
    if (!IsWebUrl(t->request.url)) {
        t->finished = true;
        t->response.error = "Unsupported address";
        transfers_.push_back(std::move(t));
        return id;
    }
    const HttpRequest& r = t->request;
    for (const auto& [name, value] : r.headers) {
        t->headerStrings.push_back(name);
        t->headerStrings.push_back(value);
    }
    for (const auto& s : t->headerStrings) t->headerPointers.push_back(s.c_str());
    t->headerPointers.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::snprintf(attr.requestMethod, sizeof attr.requestMethod, "%s",
                  r.method == "POST" ? "POST" : "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(std::max(1.0f, r.timeoutSeconds * 1000.0f));
    attr.requestHeaders = t->headerPointers.data();
    if (r.method == "POST") {
        attr.requestData = r.body.data();
        attr.requestDataSize = r.body.size();
    }
    attr.userData = t.get();
    attr.onsuccess = &OnSuccess;
    attr.onerror = &OnError;
    attr.onprogress = &OnProgress;
    t->fetch = emscripten_fetch(&attr, r.url.c_str());
    transfers_.push_back(std::move(t));
    return id;
}

void Http::Cancel(RequestId id) {
    auto it = std::find_if(transfers_.begin(), transfers_.end(),
                           [&](const auto& t) { return t->id == id; });
    if (it == transfers_.end()) return;
    if ((*it)->fetch) {
        (*it)->fetch->userData = nullptr;
        emscripten_fetch_close((*it)->fetch);
    }
    transfers_.erase(it);
}

std::size_t Http::Pending() const {
    return transfers_.size();
}

void Http::Update() {
    if (transfers_.empty()) return;
    for (auto& t : transfers_)
        if (t->tooLarge && !t->finished && t->fetch) {
            emscripten_fetch_t* fetch = t->fetch;
            fetch->userData = nullptr;
            t->fetch = nullptr;
            t->response.error = "Reply too large";
            t->finished = true;
            emscripten_fetch_close(fetch);
        }
    std::vector<std::unique_ptr<Transfer>> done;
    for (auto& t : transfers_)
        if (t->finished) done.push_back(std::move(t));
    std::erase_if(transfers_, [](const auto& t) { return !t; });
    for (auto& t : done)
        if (t->onDone) t->onDone(t->response);
}

}  // namespace Engine

#endif  // __EMSCRIPTEN__
