/*
 * Turns JSON text into a tree of JToken nodes by recursive descent. JToken::Parse sets up an arena
 * and a Reader, and Value picks a method by the first character; Object and Array call Value again
 * for what they hold. The methods share the cursor p, which each leaves just past what it read,
 * and they report bad text by throwing through Fail. Nodes are built with allocate_shared inside
 * the arena, and each one holds a reference that keeps the arena alive after Parse has dropped its
 * own.
 */
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "json/json.h"
#include "json/json_internal.h"

namespace CorePlugin::Data::Json {

namespace detail {

namespace {

constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool IsJsonSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Returns 0 to 15, or -1 for a character that is no hex digit, so the result must be tested before
// it is shifted in.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// For a number from_chars could not hold as a double: whether it is too large (true) or too
// small (false). The decimal exponent of the first significant digit decides.
bool TooLarge(const char* first, const char* last) {
    // The text must already have passed the grammar checks in Number, which is why the exponent
    // sign is read without a bounds check. For 1e400 the magnitude is 1 + 400 = 401, too large;
    // for 0.001e-400 it is -2 - 400 = -402, too small.
    const char* p = first;
    if (*p == '-') ++p;
    long long magnitude = 0;
    bool seen = false;
    for (; p < last && IsDigit(*p); ++p) {
        if (*p != '0') seen = true;
        if (seen) ++magnitude;
    }
    if (p < last && *p == '.') {
        for (++p; p < last && IsDigit(*p); ++p) {
            if (*p != '0') {
                seen = true;
                break;
            }
            // Zeros after the point count only until a significant digit has been seen: 0.05 gives
            // -1, while 12.05 stays at 2.
            if (!seen) --magnitude;
        }
        while (p < last && IsDigit(*p)) ++p;
    }
    if (p < last && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+') ++p;
        // The running exponent is capped at a billion, so a very long row of exponent digits
        // cannot overflow it.
        long long exponent = 0;
        for (; p < last && IsDigit(*p); ++p)
            exponent = std::min(exponent * 10 + (*p - '0'), 1'000'000'000LL);
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude > 0;
}

// Parsed nodes come from one arena per document: one bump allocation per node instead of a trip
// through malloc. The arena counts the nodes still alive and goes away with the last of them, so a
// node kept after the rest of its document is dropped keeps the whole arena's memory.
class Arena {
public:
    explicit Arena(std::size_t firstChunk) : nextChunk_(firstChunk) {}
    // The arena owns itself through its count; it starts with the creator's reference.
    static Arena* Create(std::size_t firstChunk) {
        auto arena = std::make_unique<Arena>(firstChunk);
        arena->AddRef();
        return arena.release();
    }

    // Only the newest chunk is allocated from, and the unused tail of an older one is abandoned.
    // Nothing here is locked; only the reference count is atomic.
    void* Allocate(std::size_t size, std::size_t align) {
        // Rounds the offset up to the next multiple of align, which must be a power of two: 13
        // with align 8 becomes 16. The offset is aligned, not the address, so this counts on the
        // chunk itself starting at an aligned address.
        std::size_t at = (used_ + align - 1) & ~(align - 1);
        if (chunks_.empty() || at + size > chunkSize_) {
            // A request larger than the planned chunk gets a chunk big enough to hold it, so the
            // block always fits at offset 0.
            chunkSize_ = std::max(nextChunk_, size + align);
            nextChunk_ = std::min(nextChunk_ * 2, kMaxChunk);
            chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(chunkSize_));
            at = 0;
        }
        used_ = at + size;
        return chunks_.back().get() + at;
    }
    void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
    void Release() {
        // fetch_sub returns the count before the subtraction, so 1 means this was the last
        // reference. The acquire-release order makes the other threads' work on their nodes
        // visible before the chunks are freed.
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            std::unique_ptr<Arena>{this}.reset();
    }

private:
    static constexpr std::size_t kMaxChunk = std::size_t{64} << 10;
    std::vector<std::unique_ptr<std::byte[]>> chunks_;
    std::size_t chunkSize_ = 0;
    std::size_t used_ = 0;
    std::size_t nextChunk_;
    std::atomic<std::size_t> refs_{0};
};

// Each allocated block holds one reference on the arena; copies of the allocator hold none.
template <class T>
struct ArenaAllocator {
    using value_type = T;
    Arena* arena;

    explicit ArenaAllocator(Arena* a) : arena(a) {}
    template <class U>
    ArenaAllocator(const ArenaAllocator<U>& other) : arena(other.arena) {}

    T* allocate(std::size_t n) {
        void* p = arena->Allocate(n * sizeof(T), alignof(T));
        // Counted only after Allocate has succeeded; if it throws, no deallocate follows to give
        // the reference back.
        arena->AddRef();
        return static_cast<T*>(p);
    }
    // The block's bytes are not reused; only its reference is dropped, and the last one frees
    // every chunk together.
    void deallocate(T*, std::size_t) { arena->Release(); }

    template <class U>
    bool operator==(const ArenaAllocator<U>& other) const {
        // Equal allocators must be able to release each other's blocks, which holds exactly when
        // they share an arena.
        return arena == other.arena;
    }
};

}  // namespace

// State of one parse. p moves from the start of the JSON up to end, while begin stays at the start
// of the whole text so that error positions can be measured from it. After a failure depth and the
// two vectors are left as they are, so a reader is not to be used again.
struct Reader {
    const char* begin;
    const char* p;
    const char* end;
    Arena* arena;
    int depth = 0;
    // Children of the collections being read, so each collection allocates its storage once.
    std::vector<JTokenPtr> elements;
    std::vector<std::pair<std::string, JTokenPtr>> members;

    template <class T, class... Args>
    std::shared_ptr<T> Make(Args&&... args) {
        // allocate_shared places the node and its reference counts in a single block, so one node
        // costs one arena allocation.
        return std::allocate_shared<T>(ArenaAllocator<T>(arena), std::forward<Args>(args)...);
    }

    [[noreturn]] void Fail(const char* at, const std::string& expected) const {
        Fail(at, expected, at);
    }
    // Said at `at`, with what stands at `seen` as what was found: a string left open is
    // placed at its opening quote and finds the end of the text.
    [[noreturn]] void Fail(const char* at, const std::string& expected, const char* seen) const {
        std::string found;
        if (seen >= end) {
            found = "end of text";
        } else {
            // Printable ASCII is shown as itself and other bytes in hex, so a byte from the middle
            // of a UTF-8 sequence never ends up raw in the message.
            const auto c = static_cast<unsigned char>(*seen);
            if (c >= 0x20 && c < 0x7F) {
                found = std::string("'") + static_cast<char>(c) + "'";
            } else {
                constexpr char kHex[] = "0123456789ABCDEF";
                found = std::string("byte 0x") + kHex[c >> 4] + kHex[c & 0xF];
            }
        }
        int line = 1;
        const char* lineStart = begin;
        for (const char* q = begin; q < at; ++q) {
            if (*q == '\n') {
                ++line;
                lineStart = q + 1;
            }
        }
        throw JParseException("expected " + expected + ", found " + found, line,
                              static_cast<int>(at - lineStart) + 1,
                              static_cast<std::size_t>(at - begin));
    }

    void SkipSpace() {
        while (p < end && IsJsonSpace(*p)) ++p;
    }

    // Bounds the recursion through Value, Object and Array. It runs before the bracket is
    // consumed, so the error points at the bracket that goes too deep. Each successful return from
    // Object or Array must undo it with one --depth.
    void Enter() {
        if (++depth > kMaxDepth) Fail(p, "at most 512 levels of nesting");
    }

    // Skips space before the value but not after it; the caller does that before looking for a
    // comma, a bracket or the end.
    JTokenPtr Value() {
        SkipSpace();
        if (p >= end) Fail(p, "a value");
        switch (*p) {
            case '{':
                return Object();
            case '[':
                return Array();
            case '"': {
                std::string text;
                String(text);
                return JTokenPtr(Make<JString>(std::move(text)));
            }
            case 't':
                Literal("true");
                return JTokenPtr(Make<JBool>(true));
            case 'f':
                Literal("false");
                return JTokenPtr(Make<JBool>(false));
            case 'n':
                Literal("null");
                return JTokenPtr(Make<JNull>());
            default:
                if (*p == '-' || IsDigit(*p)) return Number();
                Fail(p, "a value");
        }
    }

    // Compares only the word's own length. In "truex" the x is left at p, and the caller then
    // fails on it because it expects a separator or the end.
    void Literal(std::string_view word) {
        if (static_cast<std::size_t>(end - p) < word.size() ||
            std::memcmp(p, word.data(), word.size()) != 0) {
            Fail(p, "a value");
        }
        p += word.size();
    }

    JTokenPtr Object() {
        Enter();
        ++p;
        auto obj = Make<JObject>();
        SkipSpace();
        // The empty object is settled here, so the loop below can demand a key each time round.
        // That is what rejects a trailing comma, as in {"a":1,}.
        if (p < end && *p == '}') {
            ++p;
            --depth;
            return JTokenPtr(std::move(obj));
        }
        // members works as a stack shared by all open objects, and entries from base upwards
        // belong to this one. If two outer members are waiting, a nested object starts at base 2
        // and shrinks the vector back to 2 when done.
        const std::size_t base = members.size();
        while (true) {
            SkipSpace();
            if (p >= end || *p != '"') Fail(p, "a string key");
            std::string name;
            String(name);
            SkipSpace();
            if (p >= end || *p != ':') Fail(p, "':'");
            ++p;
            // The value is read before the pair is pushed, because a nested object uses the same
            // vector and must have removed its own entries first.
            JTokenPtr node = Value();
            members.emplace_back(std::move(name), std::move(node));
            SkipSpace();
            if (p < end && *p == ',') {
                ++p;
                continue;
            }
            if (p < end && *p == '}') {
                ++p;
                break;
            }
            Fail(p, "',' or '}'");
        }
        obj->members_.reserve(members.size() - base);
        for (std::size_t i = base; i < members.size(); ++i) {
            obj->Store(std::move(members[i].first), std::move(members[i].second));
        }
        members.resize(base);
        --depth;
        return JTokenPtr(std::move(obj));
    }

    JTokenPtr Array() {
        Enter();
        ++p;
        auto array = Make<JArray>();
        SkipSpace();
        if (p < end && *p == ']') {
            ++p;
            --depth;
            return JTokenPtr(std::move(array));
        }
        // Same stack scheme as in Object: nested arrays push and remove their nodes above this
        // base before their own node is added here.
        const std::size_t base = elements.size();
        while (true) {
            elements.push_back(Value());
            SkipSpace();
            if (p < end && *p == ',') {
                ++p;
                continue;
            }
            if (p < end && *p == ']') {
                ++p;
                break;
            }
            Fail(p, "',' or ']'");
        }
        // The count is known by now, so the pointers are moved over in one assignment; the emptied
        // slots are then cut off to restore the enclosing array's view.
        array->nodes_.assign(
            std::make_move_iterator(elements.begin() + static_cast<std::ptrdiff_t>(base)),
            std::make_move_iterator(elements.end()));
        elements.resize(base);
        --depth;
        return JTokenPtr(std::move(array));
    }

    // p is at the opening quote.
    void String(std::string& out) {
        // run marks the start of plain text not yet copied. Ordinary ASCII only advances p, and
        // the stretch is appended in one go when a quote, an escape or a non-ASCII byte ends it.
        const char* open = p++;
        const char* run = p;
        while (p < end) {
            const auto c = static_cast<unsigned char>(*p);
            if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
                ++p;
                continue;
            }
            out.append(run, p);
            if (c == '"') {
                ++p;
                return;
            }
            if (c == '\\') {
                Escape(out);
            } else if (c < 0x20) {
                Fail(p, "'\\' before a control character in a string");
            } else {
                char32_t cp = 0;
                const auto* at = reinterpret_cast<const unsigned char*>(p);
                // A well-formed sequence is copied unchanged. A broken one gives a negative length
                // and becomes a single U+FFFD: for E2 82 followed by "x" the result is -2, both
                // bytes are skipped and the x is read normally. A closing quote is never
                // swallowed, since it cannot be a continuation byte.
                const int len = DecodeUtf8(at, reinterpret_cast<const unsigned char*>(end), cp);
                if (len > 0) {
                    out.append(p, static_cast<std::size_t>(len));
                    p += len;
                } else {
                    AppendUtf8(out, 0xFFFD);
                    p += -len;
                }
            }
            // Whatever was just handled has already been written to out, so the next plain stretch
            // must start after it or it would be copied twice.
            run = p;
        }
        Fail(open, "a closing '\"' for the string that opens here", end);
    }

    // Four hex digits after "\u" at p; advances past them.
    uint32_t Hex4() {
        if (end - p < 4) Fail(p, "four hex digits");
        uint32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int v = HexValue(p[i]);
            if (v < 0) Fail(p + i, "a hex digit");
            unit = (unit << 4) | static_cast<uint32_t>(v);
        }
        p += 4;
        return unit;
    }

    // p is at the backslash.
    void Escape(std::string& out) {
        ++p;
        if (p >= end) Fail(p, "an escape character");
        // p moves past the letter here, so the error for an unknown escape steps back by one to
        // point at it.
        switch (*p++) {
            case '"':
                out.push_back('"');
                return;
            case '\\':
                out.push_back('\\');
                return;
            case '/':
                out.push_back('/');
                return;
            case 'b':
                out.push_back('\b');
                return;
            case 'f':
                out.push_back('\f');
                return;
            case 'n':
                out.push_back('\n');
                return;
            case 'r':
                out.push_back('\r');
                return;
            case 't':
                out.push_back('\t');
                return;
            case 'u':
                break;
            default:
                Fail(p - 1, "one of \" \\ / b f n r t u after '\\'");
        }
        uint32_t cp = Hex4();
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate counts only with a low one right after it.
            if (end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
                const char* save = p;
                p += 2;
                const uint32_t low = Hex4();
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) +
                    // 0x200 = 0x1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else {
                    p = save;
                    cp = 0xFFFD;
                }
            } else {
                cp = 0xFFFD;
            }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }

    JTokenPtr Number() {
        const char* first = p;
        const bool negative = *p == '-';
        if (negative) ++p;
        if (p >= end || !IsDigit(*p)) Fail(p, "a digit");
        const char* digits = p;
        uint64_t magnitude = 0;
        // A leading zero ends the integer part. For 012 the result is 0, and the caller then fails
        // on the 1 that is left.
        if (*p == '0') {
            ++p;
        } else {
            // With many digits this wraps around, which is defined for an unsigned type; the
            // result is used only for at most 18 digits.
            for (; p < end && IsDigit(*p); ++p)
                magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
        }
        // Up to 18 digits cannot overflow the accumulation; the common case needs no second pass.
        if (p - digits <= 18 && (p >= end || (*p != '.' && *p != 'e' && *p != 'E'))) {
            const int64_t value =
                negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
            // The smallest type that fits is chosen: 2147483647 becomes a JInt and 2147483648 a
            // JLong. Here -0 turns into the integer 0, whereas -0.0 takes the floating-point path
            // and keeps its sign.
            if (value >= INT32_MIN && value <= INT32_MAX) {
                return JTokenPtr(Make<JInt>(static_cast<int32_t>(value)));
            }
            return JTokenPtr(Make<JLong>(value));
        }
        // Reached with a fraction, an exponent or more than 18 digits. The grammar is walked
        // first, so from_chars below sees only text in JSON's number form.
        bool integral = true;
        if (p < end && *p == '.') {
            integral = false;
            ++p;
            if (p >= end || !IsDigit(*p)) Fail(p, "a digit after '.'");
            while (p < end && IsDigit(*p)) ++p;
        }
        if (p < end && (*p == 'e' || *p == 'E')) {
            integral = false;
            ++p;
            if (p < end && (*p == '+' || *p == '-')) ++p;
            if (p >= end || !IsDigit(*p)) Fail(p, "a digit in the exponent");
            while (p < end && IsDigit(*p)) ++p;
        }
        if (integral) {
            int64_t value = 0;
            // Nineteen digits may still fit: 9223372036854775807 becomes a JLong, while
            // 9223372036854775808 is out of range and goes on to the floating-point types.
            if (std::from_chars(first, p, value).ec == std::errc{}) {
                if (value >= INT32_MIN && value <= INT32_MAX) {
                    return JTokenPtr(Make<JInt>(static_cast<int32_t>(value)));
                }
                return JTokenPtr(Make<JLong>(value));
            }
            // Beyond 64 bits: read like a number with a fraction.
        }
        // Float is tried first and double only when the value is outside float's range, so 0.5
        // becomes a JFloat and 1e39 a JDouble.
        float single = 0;
        if (std::from_chars(first, p, single).ec == std::errc{} && std::isfinite(single)) {
            return JTokenPtr(Make<JFloat>(single));
        }
        double dbl = 0;
        if (std::from_chars(first, p, dbl).ec == std::errc{} && std::isfinite(dbl)) {
            return JTokenPtr(Make<JDouble>(dbl));
        }
        // from_chars reports too large and too small with the same error code, so TooLarge tells
        // them apart. 1e400 is an error, while -1e-400 becomes a double zero that keeps its minus
        // sign.
        if (TooLarge(first, p)) Fail(first, "a number within the range of a double");
        return JTokenPtr(Make<JDouble>(*first == '-' ? -0.0 : 0.0));
    }
};

}  // namespace detail

JTokenPtr JToken::Parse(std::string_view text) {
    // Taken before the byte order mark is removed, so reported offsets count its three bytes.
    const char* begin = text.data();
    if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) text.remove_prefix(3);
    // Empty or blank text gives a null pointer, not an exception. Form feed and vertical tab count
    // as blank here, but the reader does not skip them, so next to a value they are an error.
    if (text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos) return nullptr;
    // Nodes take several times the room of their text; start near that and grow.
    auto* arena =
        detail::Arena::Create(std::clamp<std::size_t>(text.size() * 4, 256, std::size_t{64} << 10));
    // Held while reading, so a failed parse frees everything.
    struct Hold {
        // Drops the reference taken by Create on every way out. After a successful parse the
        // nodes' own references keep the arena alive.
        detail::Arena* arena;
        ~Hold() { arena->Release(); }
    } hold{arena};
    detail::Reader reader{begin, text.data(), text.data() + text.size(), arena, 0, {}, {}};
    JTokenPtr node = reader.Value();
    reader.SkipSpace();
    // Exactly one value is allowed: "1 2" fails at the 2.
    if (reader.p != reader.end) reader.Fail(reader.p, "the end of the text after the value");
    return node;
}

}  // namespace CorePlugin::Data::Json
