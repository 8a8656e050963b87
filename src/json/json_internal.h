#pragma once
// Shared by the reader, the writer and the node code; not part of the public header.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/json.h"

namespace CorePlugin::Data::Json::detail {

// Decodes one UTF-8 sequence at p. Returns its length (> 0) and sets cp when it is well formed
// (no overlong forms, no surrogates, nothing above U+10FFFF); otherwise returns minus the length of
// the longest valid prefix (at least 1), which is what one U+FFFD stands for.
inline int DecodeUtf8(const unsigned char* p, const unsigned char* end, char32_t& cp) {
    const unsigned char c = *p;
    int len;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return -1;
    }
    for (int i = 1; i < len; ++i) {
        if (p + i >= end) return -i;
        const unsigned char b = p[i];
        if (b < lo || b > hi) return -i;
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
    }
    return len;
}

inline void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Shortest round-trip text with an upper-case exponent. In JSON, ".0" marks a float that would
// otherwise read back as an integer, and non-finite values become null.
template <class F>
void AppendFloat(std::string& out, F value, bool json) {
    if (!std::isfinite(value)) {
        if (json) {
            out += "null";
        } else {
            out += std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
        }
        return;
    }
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    bool marked = false;
    for (char* c = buf; c != res.ptr; ++c) {
        if (*c == 'e') *c = 'E';
        if (*c == '.' || *c == 'E') marked = true;
    }
    out.append(buf, res.ptr);
    if (json && !marked) out += ".0";
}

template <class I>
void AppendInt(std::string& out, I value) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

struct Writer {
    std::string& out;
    bool indented;

    void Node(const JToken& node, int depth) { node.WriteJson(*this, depth); }
    void Newline(int depth) {
        if (!indented) return;
        out.push_back('\n');
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
    }
    void String(std::string_view text);
    static void CheckDepth(int depth);
};

}  // namespace CorePlugin::Data::Json::detail
