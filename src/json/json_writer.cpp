/*
 * Writes a tree of nodes as JSON text. All nodes append to the one string held by a shared Writer;
 * JObject and JArray write their brackets and reach their children through Writer::Node with depth
 * + 1. That depth drives both the indentation and the nesting limit. Strings come out as pure
 * ASCII, with everything else escaped.
 */
#include "json/json.h"
#include "json/json_internal.h"

namespace CorePlugin::Data::Json {

namespace detail {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendUnit(std::string& out, uint32_t unit) {
    const char text[6] = {'\\',
                          'u',
                          kHex[(unit >> 12) & 0xF],
                          kHex[(unit >> 8) & 0xF],
                          kHex[(unit >> 4) & 0xF],
                          kHex[unit & 0xF]};
    out.append(text, sizeof text);
}

// Printable ASCII that needs no escape.
constexpr bool IsPlain(unsigned char c) {
    return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
}

}  // namespace

// Collections call this before testing whether they are empty, and count from 1 at the root. The
// reader counts the same way, so a tree it has just built can be written back.
void Writer::CheckDepth(int depth) {
    if (depth > kMaxDepth) throw JException("JSON nesting deeper than 512 levels");
}

void Writer::String(std::string_view text) {
    out.push_back('"');
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    const auto* run = p;
    while (p < end) {
        const unsigned char c = *p;
        if (IsPlain(c)) {
            ++p;
            continue;
        }
        out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
        if (c < 0x80) {
            switch (c) {
                case '"':
                    out += "\\\"";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                case '\b':
                    out += "\\b";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\f':
                    out += "\\f";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                default:
                    AppendUnit(out, c);
                    break;
            }
            ++p;
        } else {
            char32_t cp = 0;
            const int len = DecodeUtf8(p, end, cp);
            if (len > 0) {
                p += len;
            } else {
                cp = 0xFFFD;
                p += -len;
            }
            if (cp >= 0x10000) {
                // Above U+FFFF an escape needs a surrogate pair: 0x1F600 - 0x10000 = 0xF600, whose
                // upper ten bits give D83D and lower ten DE00.
                cp -= 0x10000;
                AppendUnit(out, 0xD800 + (cp >> 10));
                AppendUnit(out, 0xDC00 + (cp & 0x3FF));
            } else {
                AppendUnit(out, cp);
            }
        }
        run = p;
    }
    out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
    out.push_back('"');
}

}  // namespace detail

// A JNone written inside a collection therefore reads back as a JNull.
void JNone::WriteJson(detail::Writer& w, int) const {
    w.out += "null";
}
void JNull::WriteJson(detail::Writer& w, int) const {
    w.out += "null";
}
void JBool::WriteJson(detail::Writer& w, int) const {
    w.out += value_ ? "true" : "false";
}
void JInt::WriteJson(detail::Writer& w, int) const {
    detail::AppendInt(w.out, value_);
}
// The class is not recorded in the text: a JLong of 5 is written as 5 and reads back as a JInt.
void JLong::WriteJson(detail::Writer& w, int) const {
    detail::AppendInt(w.out, value_);
}
// Formatted as a float and not widened first: 0.1f gives 0.1, where the same value as a double
// would give 0.10000000149011612.
void JFloat::WriteJson(detail::Writer& w, int) const {
    detail::AppendFloat(w.out, value_, true);
}
void JDouble::WriteJson(detail::Writer& w, int) const {
    detail::AppendFloat(w.out, value_, true);
}
void JString::WriteJson(detail::Writer& w, int) const {
    w.String(value_);
}

void JObject::WriteJson(detail::Writer& w, int depth) const {
    detail::Writer::CheckDepth(depth);
    if (members_.empty()) {
        w.out += "{}";
        return;
    }
    w.out.push_back('{');
    bool first = true;
    for (const auto& [name, node] : members_) {
        if (!first) w.out.push_back(',');
        first = false;
        // The root has depth 1, so its members are indented by two spaces and its closing brace,
        // at depth - 1, by none.
        w.Newline(depth);
        w.String(name);
        w.out.push_back(':');
        if (w.indented) w.out.push_back(' ');
        w.Node(*node, depth + 1);
    }
    w.Newline(depth - 1);
    w.out.push_back('}');
}

void JArray::WriteJson(detail::Writer& w, int depth) const {
    detail::Writer::CheckDepth(depth);
    // The early return keeps an empty array on one line even when indenting.
    if (nodes_.empty()) {
        w.out += "[]";
        return;
    }
    w.out.push_back('[');
    bool first = true;
    for (const auto& node : nodes_) {
        if (!first) w.out.push_back(',');
        first = false;
        w.Newline(depth);
        w.Node(*node, depth + 1);
    }
    w.Newline(depth - 1);
    w.out.push_back(']');
}

}  // namespace CorePlugin::Data::Json
