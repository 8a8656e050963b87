// The desktop transport: libcurl's multi interface, polled once a frame.
#include "engine/http.h"

#ifndef __EMSCRIPTEN__

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

#include "engine/dynamic_library.h"
#include "engine/log.h"

namespace Engine {
namespace {

// libcurl is opened on the first request to a web address: a game that talks to no server never
// maps it, nor the thirty-odd libraries it brings (TLS, Kerberos, LDAP, SSH: about 4 MiB of
// resident memory).
struct Curl {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_global_cleanup) global_cleanup = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

// The process's libcurl, or null when it cannot be opened (said once).
const Curl* TheCurl() {
    // Runs once and keeps its result, null included, so a failed opening is not tried again. One
    // missing function makes ok() false and the whole table null, which is why callers test only
    // the returned pointer and not each function.
    static const Curl* curl = []() -> const Curl* {
        static DynamicLibrary lib("libcurl.so.4", "http");
        static Curl c;
        lib.Get(c.global_init, "curl_global_init");
        lib.Get(c.global_cleanup, "curl_global_cleanup");
        lib.Get(c.multi_init, "curl_multi_init");
        lib.Get(c.multi_cleanup, "curl_multi_cleanup");
        lib.Get(c.multi_add_handle, "curl_multi_add_handle");
        lib.Get(c.multi_remove_handle, "curl_multi_remove_handle");
        lib.Get(c.multi_perform, "curl_multi_perform");
        lib.Get(c.multi_info_read, "curl_multi_info_read");
        lib.Get(c.easy_init, "curl_easy_init");
        lib.Get(c.easy_cleanup, "curl_easy_cleanup");
        lib.Get(c.easy_setopt, "curl_easy_setopt");
        lib.Get(c.easy_getinfo, "curl_easy_getinfo");
        lib.Get(c.easy_strerror, "curl_easy_strerror");
        lib.Get(c.slist_append, "curl_slist_append");
        lib.Get(c.slist_free_all, "curl_slist_free_all");
        return lib.ok() ? &c : nullptr;
    }();
    return curl;
}

}  // namespace

// One request from Send until its callback. curl holds this object's raw address, so it lives
// behind a unique_ptr: moving that between vectors leaves the address unchanged. A null easy marks
// a request that could not start.
struct Http::Transfer {
    RequestId id = 0;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    // Kept as long as the handle, because curl reads the POST body straight from it.
    HttpRequest request;
    Callback onDone;
    std::string received;
    // Tells our own abort from other write errors, which curl reports with the same code.
    bool tooLarge = false;
};

namespace {

// curl calls this from multi_perform with each piece of the body. The size is tested before
// appending, so received stays within the limit: with 900 bytes held, a limit of 1000 and a piece
// of 200, nothing is added and the transfer ends.
size_t WriteLimited(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Http::Transfer*>(user);
    size_t n = size * count;
    if (t->received.size() + n > t->request.maxReplyBytes) {
        t->tooLarge = true;
        return 0;  // aborts the transfer with a write error
    }
    t->received.append(data, n);
    return n;
}

}  // namespace

Http::Http() = default;

// Drops what is still pending without running its callbacks. Easy handles must leave the multi
// handle before they are cleaned up, and the multi handle goes after them. Without a multi handle
// TheCurl() is not asked, so shutting down does not open the library.
Http::~Http() {
    const Curl* curl = multi_ ? TheCurl() : nullptr;
    for (auto& t : transfers_) {
        if (!curl) continue;
        if (t->easy) {
            curl->multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
            curl->easy_cleanup(t->easy);
        }
        curl->slist_free_all(t->headerList);
    }
    transfers_.clear();
    if (curl) {
        curl->multi_cleanup(static_cast<CURLM*>(multi_));
        curl->global_cleanup();
    }
}

// Only queues the request; the transfer advances in Update, which also delivers the result. The id
// returned is the one Cancel takes.
Http::RequestId Http::Send(HttpRequest request, Callback onDone) {
    auto t = std::make_unique<Transfer>();
    t->id = nextId_++;
    t->request = std::move(request);
    t->onDone = std::move(onDone);
    RequestId id = t->id;
    const Curl* curl = IsWebUrl(t->request.url) ? TheCurl() : nullptr;
    // Made on the first web request and kept until the destructor; the global set-up has to come
    // before any handle.
    if (curl && !multi_) {
        curl->global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl->multi_init();
    }
    CURL* easy = curl && multi_ ? curl->easy_init() : nullptr;
    if (!easy) {
        // Reported on the next poll like any other failure, never from inside Send.
        t->easy = nullptr;
        transfers_.push_back(std::move(t));
        return id;
    }
    t->easy = easy;
    const HttpRequest& r = t->request;
    curl->easy_setopt(easy, CURLOPT_URL, r.url.c_str());
    curl->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is not followed, so a 302 reaches Update as a reply outside 200 to 299 and is
    // reported as an error.
    curl->easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl->easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl->easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // To curl a timeout of 0 means no limit, so the value is held to at least 1 ms: 0.0004 s
    // truncates to 0 and becomes 1. A 30 s request gets 30000 ms in all, of which connecting may
    // take 10000.
    long timeoutMs = std::max(1L, static_cast<long>(r.timeoutSeconds * 1000.0f));
    curl->easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, 10000L));
    // Refuses a reply whose announced length is over the limit; WriteLimited counts the bytes of
    // those that announce none.
    curl->easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxReplyBytes));
    if (r.method == "POST") {
        curl->easy_setopt(easy, CURLOPT_POST, 1L);
        // curl does not copy this body. The explicit size below lets it contain NUL bytes.
        curl->easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.data());
        curl->easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                          static_cast<curl_off_t>(r.body.size()));
    }
    for (const auto& [name, value] : r.headers)
        t->headerList = curl->slist_append(t->headerList, (name + ": " + value).c_str());
    // curl would otherwise add "Expect: 100-continue" to larger bodies and wait for it.
    t->headerList = curl->slist_append(t->headerList, "Expect:");
    // The list is not copied either, so it is freed only after the easy handle is cleaned up.
    curl->easy_setopt(easy, CURLOPT_HTTPHEADER, t->headerList);
    curl->easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteLimited);
    curl->easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    // The same pointer as for WriteLimited, here so that Update can get from a finished handle
    // back to its transfer.
    curl->easy_setopt(easy, CURLOPT_PRIVATE, t.get());
    curl->multi_add_handle(static_cast<CURLM*>(multi_), easy);
    transfers_.push_back(std::move(t));
    return id;
}

// The callback is dropped unrun. An id that is unknown, or that Update has already taken out for
// delivery, changes nothing.
void Http::Cancel(RequestId id) {
    auto it = std::find_if(transfers_.begin(), transfers_.end(),
                           [&](const auto& t) { return t->id == id; });
    if (it == transfers_.end()) return;
    if ((*it)->easy) {
        // A non-null easy handle could only come from a loaded library, so this is not null here.
        const Curl* curl = TheCurl();
        curl->multi_remove_handle(static_cast<CURLM*>(multi_), (*it)->easy);
        curl->easy_cleanup((*it)->easy);
        curl->slist_free_all((*it)->headerList);
    }
    transfers_.erase(it);
}

std::size_t Http::Pending() const {
    return transfers_.size();
}

// Advances the transfers, moves the finished ones into done, and runs callbacks last. By then no
// loop is walking transfers_, so a callback may call Send or Cancel.
void Http::Update() {
    if (transfers_.empty()) return;
    auto* multi = static_cast<CURLM*>(multi_);
    const Curl* curl = multi ? TheCurl() : nullptr;
    int running = 0;
    if (curl) curl->multi_perform(multi, &running);

    std::vector<std::pair<std::unique_ptr<Transfer>, HttpResponse>> done;
    // Moves ownership into done; the curl handle stays attached until the last loop, after all
    // messages have been read.
    auto take = [&](Transfer* raw, HttpResponse response) {
        auto it = std::find_if(transfers_.begin(), transfers_.end(),
                               [&](const auto& t) { return t.get() == raw; });
        if (it == transfers_.end()) return;
        done.emplace_back(std::move(*it), std::move(response));
        transfers_.erase(it);
    };

    for (auto& t : transfers_)
        if (!t->easy) {
            HttpResponse r;
            r.error = IsWebUrl(t->request.url) ? "libcurl cannot be opened" : "Unsupported address";
            done.emplace_back(std::move(t), std::move(r));
        }
    // The transfers moved out above left null pointers behind.
    std::erase_if(transfers_, [](const auto& t) { return !t; });

    int left = 0;
    while (CURLMsg* msg = curl ? curl->multi_info_read(multi, &left) : nullptr) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* raw = nullptr;
        curl->easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
        if (!raw) continue;
        HttpResponse r;
        CURLcode code = msg->data.result;
        curl->easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &r.status);
        r.body = std::move(raw->received);
        // Tested first, since an abort by WriteLimited would otherwise show as a plain write
        // error. The partial body is dropped.
        if (raw->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            r.error = "Reply too large";
            r.body.clear();
        } else if (code != CURLE_OK) {
            r.timedOut = code == CURLE_OPERATION_TIMEDOUT;
            r.error = curl->easy_strerror(code);
        } else if (r.status < 200 || r.status >= 300) {
            // The body is kept, so a callback can read what came with a 404.
            r.error = fmt::format("HTTP/1.1 {}", r.status);
        } else {
            r.ok = true;
        }
        take(raw, std::move(r));
    }

    for (auto& [t, response] : done) {
        if (t->easy) {
            curl->multi_remove_handle(multi, t->easy);
            curl->easy_cleanup(t->easy);
            curl->slist_free_all(t->headerList);
        }
        if (t->onDone) t->onDone(response);
    }
}

}  // namespace Engine

#endif  // __EMSCRIPTEN__
