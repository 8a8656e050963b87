// The desktop transport: libcurl's multi interface, polled once a frame.
#include "engine/http.h"

#ifndef __EMSCRIPTEN__

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

#include "engine/log.h"

namespace Engine {

// Held by unique_ptr so its address stays fixed while transfers_ grows: curl keeps raw pointers to
// the transfer and to its request body. A null easy marks a request whose address was rejected.
struct Http::Transfer {
    RequestId id = 0;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpRequest request;
    Callback onDone;
    std::string received;
    bool tooLarge = false;
};

namespace {

size_t WriteLimited(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Http::Transfer*>(user);
    size_t n = size * count;
    // Checked before appending, so received never passes the cap. With the default 4194304 bytes,
    // 4194000 held and a chunk of 1000 would make 4195000, so the whole chunk is refused; landing
    // exactly on the cap is allowed.
    if (t->received.size() + n > t->request.maxReplyBytes) {
        t->tooLarge = true;
        return 0;  // aborts the transfer with a write error
    }
    t->received.append(data, n);
    return n;
}

}  // namespace

Http::Http() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
}

Http::~Http() {
    // Each easy handle leaves the multi handle before either is cleaned up, as curl requires.
    // Callbacks of requests still pending are dropped without running.
    for (auto& t : transfers_) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
        curl_easy_cleanup(t->easy);
        curl_slist_free_all(t->headerList);
    }
    transfers_.clear();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
    curl_global_cleanup();
}

// Only queues the request and returns its id; the transfer is driven and its callback run from
// Update.
Http::RequestId Http::Send(HttpRequest request, Callback onDone) {
    auto t = std::make_unique<Transfer>();
    t->id = nextId_++;
    t->request = std::move(request);
    t->onDone = std::move(onDone);
    RequestId id = t->id;
    if (!IsWebUrl(t->request.url)) {
        // Reported on the next poll like any other failure, never from inside Send.
        t->easy = nullptr;
        transfers_.push_back(std::move(t));
        return id;
    }
    CURL* easy = curl_easy_init();
    t->easy = easy;
    const HttpRequest& r = t->request;
    curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps curl from using signals for its timeouts, which would affect the whole process.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Clamped to 1 ms because curl takes 0 as no limit: 0.0005 s truncates to 0 and becomes 1. The
    // default 15 s gives 15000 ms overall and 10000 ms for connecting.
    long timeoutMs = std::max(1L, static_cast<long>(r.timeoutSeconds * 1000.0f));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, 10000L));
    // Lets curl refuse a reply early by its announced length; WriteLimited covers replies that
    // announce none.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxReplyBytes));
    if (r.method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // curl does not copy this buffer, so it must point into the transfer's own request, which
        // lives until the handle is cleaned up. The explicit size lets the body hold zero bytes.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    }
    for (const auto& [name, value] : r.headers)
        t->headerList = curl_slist_append(t->headerList, (name + ": " + value).c_str());
    // curl would otherwise add "Expect: 100-continue" to larger bodies and wait for it.
    t->headerList = curl_slist_append(t->headerList, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headerList);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteLimited);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    // Lets Update get from a finished curl handle back to its transfer.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
    curl_multi_add_handle(static_cast<CURLM*>(multi_), easy);
    transfers_.push_back(std::move(t));
    return id;
}

void Http::Cancel(RequestId id) {
    auto it = std::find_if(transfers_.begin(), transfers_.end(),
                           [&](const auto& t) { return t->id == id; });
    // An unknown id is ignored.
    if (it == transfers_.end()) return;
    if ((*it)->easy) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), (*it)->easy);
        curl_easy_cleanup((*it)->easy);
    }
    curl_slist_free_all((*it)->headerList);
    transfers_.erase(it);
}

std::size_t Http::Pending() const {
    return transfers_.size();
}

void Http::Update() {
    if (transfers_.empty()) return;
    auto* multi = static_cast<CURLM*>(multi_);
    int running = 0;
    curl_multi_perform(multi, &running);

    // Finished transfers move here first and their callbacks run last, so a callback may call Send
    // or Cancel and change transfers_ without breaking a loop over it.
    std::vector<std::pair<std::unique_ptr<Transfer>, HttpResponse>> done;
    auto take = [&](Transfer* raw, HttpResponse response) {
        auto it = std::find_if(transfers_.begin(), transfers_.end(),
                               [&](const auto& t) { return t.get() == raw; });
        if (it == transfers_.end()) return;
        done.emplace_back(std::move(*it), std::move(response));
        transfers_.erase(it);
    };

    // Moving a rejected transfer out leaves a null slot, which the erase below removes; erasing
    // inside this loop would invalidate it.
    for (auto& t : transfers_)
        if (!t->easy) {
            HttpResponse r;
            r.error = "Unsupported address";
            done.emplace_back(std::move(t), std::move(r));
        }
    std::erase_if(transfers_, [](const auto& t) { return !t; });

    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* raw = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
        if (!raw) continue;
        HttpResponse r;
        CURLcode code = msg->data.result;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &r.status);
        r.body = std::move(raw->received);
        // Tested before the general error branch, because a stop by WriteLimited arrives as a
        // plain write error.
        if (raw->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            r.error = "Reply too large";
            r.body.clear();
        } else if (code != CURLE_OK) {
            r.timedOut = code == CURLE_OPERATION_TIMEDOUT;
            r.error = curl_easy_strerror(code);
        } else if (r.status < 200 || r.status >= 300) {
            // The body is kept here, so a caller can still read what the server sent with, say, a
            // 404.
            r.error = fmt::format("HTTP/1.1 {}", r.status);
        } else {
            r.ok = true;
        }
        take(raw, std::move(r));
    }

    // Handles are removed only after the message loop, since removing one invalidates the message
    // that curl returned for it. The header list is freed after its handle, which still refers to
    // it.
    for (auto& [t, response] : done) {
        if (t->easy) {
            curl_multi_remove_handle(multi, t->easy);
            curl_easy_cleanup(t->easy);
        }
        curl_slist_free_all(t->headerList);
        if (t->onDone) t->onDone(response);
    }
}

}  // namespace Engine

#endif  // __EMSCRIPTEN__
