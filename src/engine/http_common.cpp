// What both transports share: address checks, form encoding and the request shortcuts.
#include <algorithm>
#include <cctype>
#include <string_view>

#include "engine/http.h"

namespace Engine {

Http& Http::Ins() {
    App& app = App::Ins();
    if (auto* http = app.GetSystem<Http>()) return *http;
    return *app.AddSystem<Http>();
}

bool Http::IsWebUrl(const std::string& url) {
    auto starts = [&](std::string_view prefix) {
        if (url.size() <= prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    if (!starts("http://") && !starts("https://")) return false;
    // No control characters or spaces anywhere in a link we hand on.
    return std::none_of(url.begin(), url.end(), [](char c) {
        // Bytes of 0x80 and up pass, so UTF-8 text in an address is accepted; as a signed char
        // they would be negative and fail the test below.
        auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

bool Http::IsSecureUrl(const std::string& url) {
    if (!IsWebUrl(url)) return false;
    std::string lower;
    for (char c : url) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.rfind("https://", 0) == 0) return true;
    return lower.rfind("http://127.0.0.1:", 0) == 0 || lower.rfind("http://127.0.0.1/", 0) == 0;
}

std::string Http::UrlEncode(const HttpRequest::Fields& fields) {
    // Everything but RFC 3986's unreserved characters is escaped, spaces as %20.
    auto escape = [](std::string& out, std::string_view s) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        for (char ch : s) {
            // The cast keeps bytes of 0x80 and up positive, as isalnum requires and the kHex index
            // needs: byte 0xC3 gives 12 and 3, written "%C3".
            auto c = static_cast<unsigned char>(ch);
            if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
                out += ch;
            } else {
                out += '%';
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
        }
    };
    std::string out;
    for (const auto& [key, value] : fields) {
        // A pair writes at least its '=', so an empty out means the first pair even when key and
        // value are both empty. The fields a = "1 2" and b = "" give "a=1%202&b=".
        if (!out.empty()) out += '&';
        escape(out, key);
        out += '=';
        escape(out, value);
    }
    return out;
}

Http::RequestId Http::PostForm(const std::string& url, const HttpRequest::Fields& form,
                               Callback onDone, float timeoutSeconds) {
    HttpRequest r;
    r.url = url;
    r.method = "POST";
    r.body = UrlEncode(form);
    r.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    r.timeoutSeconds = timeoutSeconds;
    return Send(std::move(r), std::move(onDone));
}

Http::RequestId Http::PostRaw(const std::string& url, std::string body, HttpRequest::Fields headers,
                              Callback onDone, float timeoutSeconds) {
    HttpRequest r;
    r.url = url;
    r.method = "POST";
    r.body = std::move(body);
    // The caller's headers go out as given; unlike PostForm, no Content-Type is added here.
    r.headers = std::move(headers);
    r.timeoutSeconds = timeoutSeconds;
    return Send(std::move(r), std::move(onDone));
}

Http::RequestId Http::Get(const std::string& url, Callback onDone, float timeoutSeconds) {
    HttpRequest r;
    r.url = url;
    // The method stays at HttpRequest's default, "GET".
    r.timeoutSeconds = timeoutSeconds;
    return Send(std::move(r), std::move(onDone));
}

}  // namespace Engine
