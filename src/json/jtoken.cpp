/*
 * Implements the in-memory JSON tree: looking up, converting, editing, comparing, copying and
 * merging tokens. Conversions come in three strengths: the As methods throw on the wrong kind of
 * token, the typed Get methods return an empty result, and the Opt methods fall back to a default
 * and can also read numbers and bools out of strings. Objects keep their members in a list, with a
 * hash index beside it that must be kept in step with every change to that list. Copy and Merge
 * recurse with a depth count that starts at 1 and throw once it passes kMaxDepth.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <typeinfo>

#include "json/json.h"
#include "json/json_internal.h"

namespace CorePlugin::Data::Json {

namespace {

// Marks a free slot in JObject's index. Used slots hold positions in members_, which start at 0,
// so 0 could not mean free.
constexpr uint32_t kEmptySlot = std::numeric_limits<uint32_t>::max();
// Objects up to this size are searched linearly; most save and table rows are this small.
constexpr std::size_t kLinearLimit = 8;

std::string_view Trim(std::string_view s) {
    constexpr std::string_view kSpace = " \t\n\r\f\v";
    const auto first = s.find_first_not_of(kSpace);
    // Empty or all-blank text ends here, before the length below is computed from positions that
    // do not exist.
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(kSpace);
    return s.substr(first, last - first + 1);
}

// Number text as the forgiving accessors accept it: surrounding blanks and a leading '+' allowed.
std::string_view NumberText(std::string_view s) {
    s = Trim(s);
    // The '+' is dropped by hand because from_chars rejects it. It stays in front of '-', so "+-5"
    // fails to parse instead of reading as -5, and a lone "+" fails too.
    if (s.size() > 1 && s[0] == '+' && s[1] != '-') s.remove_prefix(1);
    return s;
}

// Whole-number text beyond the type's range saturates, as numbers do (a count of 3000000000
// reads as the largest int, never as the default).
template <class N>
std::optional<N> ParseNumber(std::string_view s) {
    // The whole text has to be a number: " +42 " gives 42, while "12abc" and, for an integer type,
    // "3.7" stop early and give nullopt.
    s = NumberText(s);
    N value{};
    const auto res = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || res.ptr != s.data() + s.size()) return std::nullopt;
    if constexpr (std::is_integral_v<N>) {
        // from_chars still moves ptr past all the digits when the value does not fit, so the
        // full-match test above has already passed and the sign alone picks the limit. Floating
        // types skip this branch, so "1e400" read as a double gives nullopt.
        if (res.ec == std::errc::result_out_of_range)
            return s[0] == '-' ? std::numeric_limits<N>::min() : std::numeric_limits<N>::max();
    }
    if (res.ec != std::errc{}) return std::nullopt;
    return value;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // Folds ASCII letters only and does not depend on the locale.
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// Truncation toward zero that cannot overflow: out-of-range values saturate, NaN gives 0.
template <class I, class F>
I Truncate(F v) {
    // NaN compares false with both limits, so without this test it would reach the cast, which is
    // undefined for it.
    if (std::isnan(v)) return 0;
    constexpr F lo = static_cast<F>(std::numeric_limits<I>::min());
    // The largest integer may round up here: for int32_t and float, hi becomes 2147483648. That is
    // why the test below is >= and not >; a value equal to hi would overflow the cast, while the
    // next smaller float, 2147483520, fits.
    constexpr F hi = static_cast<F>(std::numeric_limits<I>::max());
    if (v <= lo) return std::numeric_limits<I>::min();
    if (v >= hi) return std::numeric_limits<I>::max();
    return static_cast<I>(v);
}

// Keeps hashes in agreement with FloatEquals: values that compare equal there must hash the same,
// so every NaN shares one fixed hash.
template <class F>
std::size_t FloatHash(F v) {
    if (std::isnan(v)) return 0x7FC00000u;
    if (v == 0) return 0;  // +0 and -0 are equal
    return std::hash<F>{}(v);
}

// Treats NaN as equal to NaN, unlike the built-in ==, so a token holding NaN equals its own copy.
template <class F>
bool FloatEquals(F a, F b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Stricter than ParseNumber: no blanks, no '+', and an overflowing number gives nullopt instead of
// saturating. "-1" does parse, so callers must still check the range.
std::optional<int> ParseIndex(std::string_view name) {
    int index = 0;
    const auto res = std::from_chars(name.data(), name.data() + name.size(), index);
    if (name.empty() || res.ec != std::errc{} || res.ptr != name.data() + name.size()) {
        return std::nullopt;
    }
    return index;
}

// Bounds the recursion of CopyNode and MergeAt, so a container that has been added to itself ends
// in an exception and not in a stack overflow. The message spells out the limit and has to change
// together with kMaxDepth.
void CheckCopyDepth(int depth) {
    if (depth > kMaxDepth) throw JException("JSON nesting deeper than 512 levels");
}

// Matches the exact class, not the JType, so the Equals methods treat JInt 1 and JLong 1 as
// different, as they do JFloat 1 and JDouble 1.
template <class T>
const T* SameClass(const JToken& other) {
    return typeid(other) == typeid(T) ? static_cast<const T*>(&other) : nullptr;
}

}  // namespace

// ---- names and exceptions ----

std::string_view JTypeName(JType type) {
    switch (type) {
        case JType::None:
            return "None";
        case JType::Null:
            return "Null";
        case JType::Bool:
            return "Bool";
        case JType::Number:
            return "Number";
        case JType::String:
            return "String";
        case JType::Object:
            return "Object";
        case JType::Array:
            return "Array";
    }
    // Reached only by a value cast from outside the enum. With no default label in the switch,
    // compilers can warn when a new JType is not handled.
    return "Unknown";
}

JInvalidTypeException::JInvalidTypeException(std::string_view operation, JType type,
                                             std::string_view name)
    : JException("Try to do " + std::string(operation) + "() on " + std::string(JTypeName(type)) +
                 " token! (name=\"" + std::string(name) + "\")") {}

JIndexOutOfRangeException::JIndexOutOfRangeException(long long index, int count,
                                                     std::string_view name)
    : JException("Index " + std::to_string(index) + " out of array range! (count=" +
                 std::to_string(count) + ",name=\"" + std::string(name) + "\")") {}

// The position goes both into the message, for people, and into fields, so that callers need not
// take the text apart.
JParseException::JParseException(const std::string& problem, int line, int column,
                                 std::size_t offset)
    : JException("JSON parse error at line " + std::to_string(line) + ", column " +
                 std::to_string(column) + " (offset " + std::to_string(offset) + "): " + problem),
      line_(line),
      column_(column),
      offset_(offset) {}

namespace detail {
std::shared_ptr<JToken> MakeString(std::string s) {
    return std::make_shared<JString>(std::move(s));
}
std::shared_ptr<JToken> MakeNull() {
    return std::make_shared<JNull>();
}
// Stands in for the result of indexing a null: a JNone that carries the requested key, or the
// index as text in the overload below.
std::shared_ptr<JToken> IndexOfNull(std::string_view name) {
    return std::make_shared<JNone>(std::string(name));
}
std::shared_ptr<JToken> IndexOfNull(int index) {
    return std::make_shared<JNone>(std::to_string(index));
}
}  // namespace detail

// ---- JToken ----

void JToken::ThrowInvalid(std::string_view operation) const {
    throw JInvalidTypeException(operation, Type(), name_);
}

// These four base versions reject indexing. JObject and JArray each supply their own set.
JTokenPtr JToken::ReadAt(int) const {
    ThrowInvalid("Get[int]");
}
JTokenPtr JToken::ReadKey(std::string_view) const {
    ThrowInvalid("Get[string]");
}
void JToken::WriteAt(int, JTokenPtr) {
    ThrowInvalid("Set[int]");
}
void JToken::WriteKey(std::string_view, JTokenPtr) {
    ThrowInvalid("Set[string]");
}

// Walks a slash-separated path: "items/0/id" takes member "items", then element 0, then member
// "id". An empty path returns this token itself, and a trailing slash changes nothing because the
// loop ends once the rest is empty. shared_from_this requires the token to be owned by a
// shared_ptr already.
JTokenPtr JToken::Get(std::string_view path) const {
    JTokenPtr node = std::const_pointer_cast<JToken>(shared_from_this());
    while (!path.empty()) {
        // Without a slash, find gives npos, and substr(0, npos) takes the whole remainder as the
        // last step. A leading or doubled slash gives an empty step, which on an object looks up
        // the member with an empty name.
        const auto slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (node->IsObject()) {
            node = node->ReadKey(step);
        } else if (node->IsArray()) {
            const auto& nodes = static_cast<const JArray&>(*node);
            const auto index = ParseIndex(step);
            // Checked here so that a bad index in a path gives JNone; the same index passed to
            // ReadAt would throw.
            if (!index || *index < 0 || *index >= nodes.Count()) {
                return JTokenPtr(std::make_shared<JNone>(std::string(step)));
            }
            node = nodes[*index];
        } else {
            // Values, nulls and JNone have no children, so the walk stops here even if more steps
            // follow. A key missed earlier in the path also ends up here when steps remain.
            return JTokenPtr(std::make_shared<JNone>(std::string(step)));
        }
    }
    return node;
}

JTokenPtr JToken::Copy() const {
    return CopyNode(1);
}

JValuePtr JToken::AsValue() const {
    if (!IsValue()) ThrowInvalid("AsValue");
    return GetValue();
}
// The scalar As methods share one pattern: ask the matching virtual for an optional value and
// throw if it is empty. They do not parse string text themselves, as the Opt methods do.
bool JToken::AsBool() const {
    if (auto v = BoolValue()) return *v;
    ThrowInvalid("AsBool");
}
int JToken::AsInt() const {
    if (auto v = IntValue()) return *v;
    ThrowInvalid("AsInt");
}
int64_t JToken::AsLong() const {
    if (auto v = LongValue()) return *v;
    ThrowInvalid("AsLong");
}
float JToken::AsFloat() const {
    if (auto v = FloatValue()) return *v;
    ThrowInvalid("AsFloat");
}
double JToken::AsDouble() const {
    if (auto v = DoubleValue()) return *v;
    ThrowInvalid("AsDouble");
}
std::string JToken::AsString() const {
    if (!IsString()) ThrowInvalid("AsString");
    return static_cast<const JString&>(*this).value_;
}
JCollectionPtr JToken::AsCollection() const {
    if (!IsObject() && !IsArray()) ThrowInvalid("AsCollection");
    return GetCollection();
}
JArrayPtr JToken::AsArray() const {
    if (!IsArray()) ThrowInvalid("AsArray");
    return GetArray();
}
JObjectPtr JToken::AsObject() const {
    if (!IsObject()) ThrowInvalid("AsObject");
    return GetObject();
}

// The typed Get methods return this same token, not a copy, and cast away const, so changes made
// through the result show in the tree. The kind test must come first because static_pointer_cast
// checks nothing.
JValuePtr JToken::GetValue() const {
    if (!IsValue()) return nullptr;
    return std::static_pointer_cast<JValue>(std::const_pointer_cast<JToken>(shared_from_this()));
}
std::optional<std::string> JToken::GetString() const {
    if (!IsString()) return std::nullopt;
    return static_cast<const JString&>(*this).value_;
}
JCollectionPtr JToken::GetCollection() const {
    if (!IsObject() && !IsArray()) return nullptr;
    return std::static_pointer_cast<JCollection>(
        std::const_pointer_cast<JToken>(shared_from_this()));
}
JArrayPtr JToken::GetArray() const {
    if (!IsArray()) return nullptr;
    return std::static_pointer_cast<JArray>(std::const_pointer_cast<JToken>(shared_from_this()));
}
JObjectPtr JToken::GetObject() const {
    if (!IsObject()) return nullptr;
    return std::static_pointer_cast<JObject>(std::const_pointer_cast<JToken>(shared_from_this()));
}

JValuePtr JToken::OptValue(JValuePtr def) const {
    if (!IsValue()) return def;
    return GetValue();
}
bool JToken::OptBool(bool def) const {
    if (auto v = BoolValue()) return *v;
    // Only the two words count, in any letter case and with blanks around them: " TRUE " is true,
    // while "1" or "yes" gives def.
    if (IsString()) {
        const auto text = Trim(static_cast<const JString&>(*this).value_);
        if (EqualsIgnoreCase(text, "true")) return true;
        if (EqualsIgnoreCase(text, "false")) return false;
    }
    return def;
}
// Takes the token's own number first, then tries string text: "3000000000" saturates to
// 2147483647, and "abc" gives def.
int JToken::OptInt(int def) const {
    if (auto v = IntValue()) return *v;
    if (IsString())
        return ParseNumber<int32_t>(static_cast<const JString&>(*this).value_).value_or(def);
    return def;
}
int64_t JToken::OptLong(int64_t def) const {
    if (auto v = LongValue()) return *v;
    if (IsString())
        return ParseNumber<int64_t>(static_cast<const JString&>(*this).value_).value_or(def);
    return def;
}
// Text too large for a float gives def here, since only whole-number parsing saturates.
float JToken::OptFloat(float def) const {
    if (auto v = FloatValue()) return *v;
    if (IsString())
        return ParseNumber<float>(static_cast<const JString&>(*this).value_).value_or(def);
    return def;
}
double JToken::OptDouble(double def) const {
    if (auto v = DoubleValue()) return *v;
    if (IsString())
        return ParseNumber<double>(static_cast<const JString&>(*this).value_).value_or(def);
    return def;
}
std::string JToken::OptString(std::string_view def) const {
    if (auto v = PlainText()) return std::move(*v);
    return std::string(def);
}
// The fallback is a new empty array that is not attached to this token, so anything added to it
// does not reach the document. OptArray and OptObject without an argument work the same way.
JCollectionPtr JToken::OptCollection() const {
    if (auto v = GetCollection()) return v;
    return JArray::New();
}
JCollectionPtr JToken::OptCollection(JCollectionPtr def) const {
    if (auto v = GetCollection()) return v;
    return def;
}
JArrayPtr JToken::OptArray() const {
    if (auto v = GetArray()) return v;
    return JArray::New();
}
JArrayPtr JToken::OptArray(JArrayPtr def) const {
    if (auto v = GetArray()) return v;
    return def;
}
JObjectPtr JToken::OptObject() const {
    if (auto v = GetObject()) return v;
    return JObject::New();
}
JObjectPtr JToken::OptObject(JObjectPtr def) const {
    if (auto v = GetObject()) return v;
    return def;
}

// Containers become compact JSON and values their plain text, so a lone bool reads "True" here.
// Tokens with no plain text give "null".
std::string JToken::ToString() const {
    if (IsObject() || IsArray()) return ToJsonText(false);
    if (auto text = PlainText()) return std::move(*text);
    return "null";
}

std::string JToken::ToFormatString() const {
    if (IsObject() || IsArray()) return ToJsonText(true);
    return ToString();
}

std::string JToken::ToJsonText(bool indented) const {
    std::string out;
    detail::Writer writer{out, indented};
    writer.Node(*this, 1);
    return out;
}

// Catches every std::exception, not just parse errors, so the caller gets def for any such failure
// and cannot tell the cause.
JTokenPtr JToken::OptParse(std::string_view text, JTokenPtr def) {
    try {
        return Parse(text);
    } catch (const std::exception&) {
        return def;
    }
}

// ---- none and null ----

JTokenPtr JNone::CopyNode(int) const {
    return JTokenPtr(std::make_shared<JNone>(Name()));
}
JTokenPtr JNull::CopyNode(int) const {
    return JTokenPtr(std::make_shared<JNull>(Name()));
}

// ---- values ----

bool JBool::Equals(const JToken& other) const {
    const auto* o = SameClass<JBool>(other);
    return o && o->value_ == value_;
}
// Only has to agree with Equals: the same value gives the same hash.
std::size_t JBool::HashCode() const {
    return value_ ? 3 : 2;
}
JTokenPtr JBool::CopyNode(int) const {
    return JTokenPtr(std::make_shared<JBool>(value_, Name()));
}
// Capitalised, and OptBool ignores case, so this text still reads back as the same bool.
std::optional<std::string> JBool::PlainText() const {
    return value_ ? "True" : "False";
}

bool JInt::Equals(const JToken& other) const {
    const auto* o = SameClass<JInt>(other);
    return o && o->value_ == value_;
}
std::size_t JInt::HashCode() const {
    return std::hash<int32_t>{}(value_);
}
JTokenPtr JInt::CopyNode(int) const {
    return JTokenPtr(std::make_shared<JInt>(value_, Name()));
}
std::optional<std::string> JInt::PlainText() const {
    return std::to_string(value_);
}

bool JLong::Equals(const JToken& other) const {
    const auto* o = SameClass<JLong>(other);
    return o && o->value_ == value_;
}
std::size_t JLong::HashCode() const {
    return std::hash<int64_t>{}(value_);
}
JTokenPtr JLong::CopyNode(int) const {
    return JTokenPtr(std::make_shared<JLong>(value_, Name()));
}
std::optional<std::string> JLong::PlainText() const {
    return std::to_string(value_);
}

bool JFloat::Equals(const JToken& other) const {
    const auto* o = SameClass<JFloat>(other);
    return o && FloatEquals(o->value_, value_);
}
std::size_t JFloat::HashCode() const {
    return FloatHash(value_);
}
JTokenPtr JFloat::CopyNode(int) const {
    return JTokenPtr(std::make_shared<JFloat>(value_, Name()));
}
// Drops the fraction and saturates: 3.9 gives 3, -3.9 gives -3, and 1e10 gives 2147483647.
std::optional<int> JFloat::IntValue() const {
    return Truncate<int32_t>(value_);
}
std::optional<int64_t> JFloat::LongValue() const {
    return Truncate<int64_t>(value_);
}
std::optional<std::string> JFloat::PlainText() const {
    std::string out;
    detail::AppendFloat(out, value_, false);
    return out;
}

bool JDouble::Equals(const JToken& other) const {
    const auto* o = SameClass<JDouble>(other);
    return o && FloatEquals(o->value_, value_);
}
std::size_t JDouble::HashCode() const {
    return FloatHash(value_);
}
JTokenPtr JDouble::CopyNode(int) const {
    return JTokenPtr(std::make_shared<JDouble>(value_, Name()));
}
std::optional<int> JDouble::IntValue() const {
    return Truncate<int32_t>(value_);
}
std::optional<int64_t> JDouble::LongValue() const {
    return Truncate<int64_t>(value_);
}
std::optional<std::string> JDouble::PlainText() const {
    std::string out;
    detail::AppendFloat(out, value_, false);
    return out;
}

bool JString::Equals(const JToken& other) const {
    const auto* o = SameClass<JString>(other);
    return o && o->value_ == value_;
}
std::size_t JString::HashCode() const {
    return std::hash<std::string>{}(value_);
}
JTokenPtr JString::CopyNode(int) const {
    return JTokenPtr(std::make_shared<JString>(value_, Name()));
}

// ---- JObject ----

JObjectPtr JObject::New() {
    return JObjectPtr(std::make_shared<JObject>());
}

// Goes through Add, so a repeated name keeps its first position but takes the last node given.
JObjectPtr JObject::New(std::initializer_list<std::pair<std::string_view, JTokenPtr>> members) {
    auto obj = New();
    for (const auto& [name, node] : members) obj->Add(name, node);
    return obj;
}

// Returns the position in members_, or -1. An empty index_ is the signal for linear search, so
// index_ must be either empty or complete; a half-filled one would hide members.
int JObject::Find(std::string_view name) const {
    if (index_.empty()) {
        for (std::size_t i = 0; i < members_.size(); ++i) {
            if (members_[i].first == name) return static_cast<int>(i);
        }
        return -1;
    }
    const std::size_t mask = index_.size() - 1;
    // Linear probing: start at the hashed slot and step forward, wrapping round through the mask.
    // The loop has no other end than a match or a free slot, so the table must never fill up;
    // Store keeps it at most half full.
    for (std::size_t slot = std::hash<std::string_view>{}(name)&mask;; slot = (slot + 1) & mask) {
        const uint32_t at = index_[slot];
        if (at == kEmptySlot) return -1;
        if (members_[at].first == name) return static_cast<int>(at);
    }
}

// Builds the index from scratch, or leaves it empty for small objects. Needed whenever positions
// in members_ shift or the table becomes too crowded.
void JObject::RebuildIndex() {
    index_.clear();
    if (members_.size() <= kLinearLimit) return;
    // The size must be a power of two for the mask to work. Nine members give bit_ceil(36) = 64
    // slots, so the table starts under a quarter full and has room to grow.
    index_.assign(std::bit_ceil(members_.size() * 4), kEmptySlot);
    const std::size_t mask = index_.size() - 1;
    for (std::size_t i = 0; i < members_.size(); ++i) {
        std::size_t slot = std::hash<std::string_view>{}(members_[i].first) & mask;
        while (index_[slot] != kEmptySlot) slot = (slot + 1) & mask;
        index_[slot] = static_cast<uint32_t>(i);
    }
}

// The single way into members_ for adding, writing, copying and merging. It keeps three rules: no
// null pointers, each name once, and each token named after its key. The name is set on the token
// itself, so a token placed under two keys carries the later one.
void JObject::Store(std::string&& name, JTokenPtr&& node) {
    if (!node) node = JTokenPtr(std::make_shared<JNull>());
    node->SetName(name);
    // The lookup and SetName both need name before emplace_back moves it away; after that the key
    // is read from members_.back().
    const int at = Find(name);
    if (at >= 0) {
        // Replacing keeps the key and its position, so the index stays valid as it is.
        members_[static_cast<std::size_t>(at)].second = std::move(node);
        return;
    }
    members_.emplace_back(std::move(name), std::move(node));
    if (members_.size() <= kLinearLimit) return;
    // Also covers the step from 8 to 9 members, where index_ is still empty and 18 > 0. With 64
    // slots the next rebuild comes at 33 members, since 66 > 64, and makes 256 slots.
    if (members_.size() * 2 > index_.size()) {
        RebuildIndex();
        return;
    }
    const std::size_t mask = index_.size() - 1;
    std::size_t slot = std::hash<std::string_view>{}(members_.back().first) & mask;
    while (index_[slot] != kEmptySlot) slot = (slot + 1) & mask;
    index_[slot] = static_cast<uint32_t>(members_.size() - 1);
}

JObject& JObject::Add(std::string_view name, JTokenPtr node) {
    Store(std::string(name), std::move(node));
    return *this;
}

bool JObject::Remove(std::string_view name) {
    const int at = Find(name);
    if (at < 0) return false;
    members_.erase(members_.begin() + at);
    // Erasing moves every later member down by one, so stored positions would be wrong. Falling
    // back to 8 members also empties the index here, which Store relies on when it returns early
    // for small objects.
    RebuildIndex();
    return true;
}

void JObject::Clear() {
    members_.clear();
    // Left in place, the old slots would send Find to positions that no longer exist.
    index_.clear();
}

std::vector<std::string> JObject::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(members_.size());
    for (const auto& member : members_) keys.push_back(member.first);
    return keys;
}

// Returns the tokens themselves, in the same order as Keys, without setting lookedUp_ as ReadKey
// does.
std::vector<JTokenPtr> JObject::Nodes() const {
    std::vector<JTokenPtr> nodes;
    nodes.reserve(members_.size());
    for (const auto& member : members_) nodes.push_back(member.second);
    return nodes;
}

JTokenPtr JObject::ReadKey(std::string_view name) const {
    const int at = Find(name);
    // A missing key gives a fresh JNone carrying that name; the object itself is not changed.
    if (at < 0) return JTokenPtr(std::make_shared<JNone>(std::string(name)));
    const JTokenPtr& node = members_[static_cast<std::size_t>(at)].second;
    node->lookedUp_ = true;
    return node;
}
// An int is a member name here, not a position: 5 finds the member called "5", wherever it stands.
JTokenPtr JObject::ReadAt(int index) const {
    return ReadKey(std::to_string(index));
}
void JObject::WriteKey(std::string_view name, JTokenPtr node) {
    Add(name, std::move(node));
}
void JObject::WriteAt(int index, JTokenPtr node) {
    Add(std::to_string(index), std::move(node));
}

JTokenPtr JObject::CopyNode(int depth) const {
    CheckCopyDepth(depth);
    auto copy = std::make_shared<JObject>();
    copy->SetName(Name());
    copy->members_.reserve(members_.size());
    for (const auto& [name, node] : members_) {
        // Storing in list order keeps the members in the same order and builds the copy's own
        // index along the way.
        copy->Store(std::string(name), CopyChild(*node, depth + 1));
    }
    return JTokenPtr(std::move(copy));
}

JObjectPtr JObject::Copy() const {
    return std::static_pointer_cast<JObject>(CopyNode(1));
}

// Changes this object in place and returns it; a null other leaves it as it was. Merging
// {"b":{"y":2},"c":3} into {"a":1,"b":{"x":1}} gives {"a":1,"b":{"x":1,"y":2},"c":3}.
JObjectPtr JObject::Merge(const JObjectPtr& other) {
    if (other) MergeAt(*other, 1);
    return GetObject();
}

// Recurses only where both sides hold an object or both hold an array. In every other case the
// incoming member wins, even when it is a null. Nothing is rolled back if the depth check throws
// partway.
void JObject::MergeAt(const JObject& other, int depth) {
    CheckCopyDepth(depth);
    // A snapshot, so merging an object into itself (or into a child of itself) stays well defined.
    const std::vector<Member> incoming = other.members_;
    for (const auto& [name, node] : incoming) {
        const int at = Find(name);
        if (at >= 0) {
            JToken& mine = *members_[static_cast<std::size_t>(at)].second;
            if (mine.IsObject() && node->IsObject()) {
                static_cast<JObject&>(mine).MergeAt(static_cast<const JObject&>(*node), depth + 1);
                continue;
            }
            if (mine.IsArray() && node->IsArray()) {
                static_cast<JArray&>(mine).MergeAt(static_cast<const JArray&>(*node), depth + 1);
                continue;
            }
        }
        // Stores a copy, so later edits to the merged object do not reach other.
        Store(std::string(name), CopyChild(*node, depth + 1));
    }
}

// Malformed text throws, whereas valid JSON with another kind of root, such as "[1]", gives
// nullptr.
JObjectPtr JObject::Parse(std::string_view text) {
    auto node = JToken::Parse(text);
    return node ? node->GetObject() : nullptr;
}

JObjectPtr JObject::OptParse(std::string_view text) {
    return OptParse(text, New());
}

JObjectPtr JObject::OptParse(std::string_view text, JObjectPtr def) {
    // The JToken:: prefix matters: the OptParse overloads of this class hide the base one, and an
    // unqualified call would come straight back here. The null default lets failed parsing and a
    // non-object root share the return of def below.
    if (auto node = JToken::OptParse(text, nullptr)) {
        if (auto obj = node->GetObject()) return obj;
    }
    return def;
}

// ---- JArray ----

JArrayPtr JArray::New() {
    return JArrayPtr(std::make_shared<JArray>());
}

JArrayPtr JArray::New(std::initializer_list<JTokenPtr> nodes) {
    auto array = New();
    array->AddRange(nodes);
    return array;
}

// Takes long long so that Last can pass size - 1 for an empty array as -1 and get the exception,
// with no unsigned wrap-around.
void JArray::CheckIndex(long long index) const {
    if (index < 0 || index >= static_cast<long long>(nodes_.size())) {
        throw JIndexOutOfRangeException(index, Count(), Name());
    }
}

// Null pointers become JNull, as in Insert and WriteAt, because reading, copying and merging
// dereference elements without a test. Unlike JObject::Store, this leaves the token's name alone.
JArray& JArray::Add(JTokenPtr node) {
    if (!node) node = JTokenPtr(std::make_shared<JNull>());
    nodes_.push_back(std::move(node));
    return *this;
}

void JArray::Insert(int index, JTokenPtr node) {
    // Inserting at Count() is allowed and appends; CheckIndex alone would refuse it, and with it
    // the first insert into an empty array.
    if (index != Count()) CheckIndex(index);
    if (!node) node = JTokenPtr(std::make_shared<JNull>());
    nodes_.insert(nodes_.begin() + index, std::move(node));
}

int JArray::IndexOf(const JTokenPtr& node) const {
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        if (nodes_[i] == node) return static_cast<int>(i);
    }
    return -1;
}

// Takes out the first match only: removing a from [a, b, a] leaves [b, a].
bool JArray::Remove(const JTokenPtr& node) {
    const int at = IndexOf(node);
    if (at < 0) return false;
    nodes_.erase(nodes_.begin() + at);
    return true;
}

void JArray::RemoveAt(int index) {
    CheckIndex(index);
    nodes_.erase(nodes_.begin() + index);
}

// Throws on an empty array, as Last does, since index 0 is then out of range.
JTokenPtr JArray::First() const {
    CheckIndex(0);
    return nodes_.front();
}

JTokenPtr JArray::Last() const {
    CheckIndex(static_cast<long long>(nodes_.size()) - 1);
    return nodes_.back();
}

JArray& JArray::AddRange(std::initializer_list<JTokenPtr> nodes) {
    for (const auto& node : nodes) Add(node);
    return *this;
}

JTokenPtr JArray::ReadAt(int index) const {
    CheckIndex(index);
    const JTokenPtr& node = nodes_[static_cast<std::size_t>(index)];
    node->lookedUp_ = true;
    return node;
}

// "2" reads element 2. Text that is not an index gives JNone, but a numeric index outside the
// array still throws from ReadAt.
JTokenPtr JArray::ReadKey(std::string_view name) const {
    if (auto index = ParseIndex(name)) return ReadAt(*index);
    return JTokenPtr(std::make_shared<JNone>(std::string(name)));
}

// Replaces an existing element and never grows the array: writing at Count() throws, so appending
// has to go through Add.
void JArray::WriteAt(int index, JTokenPtr node) {
    CheckIndex(index);
    if (!node) node = JTokenPtr(std::make_shared<JNull>());
    nodes_[static_cast<std::size_t>(index)] = std::move(node);
}

void JArray::WriteKey(std::string_view name, JTokenPtr node) {
    const auto index = ParseIndex(name);
    // Unlike ReadKey, a name that is not an index throws, as there is no element to write to.
    if (!index) ThrowInvalid("Set[string]");
    WriteAt(*index, std::move(node));
}

JTokenPtr JArray::CopyNode(int depth) const {
    CheckCopyDepth(depth);
    auto copy = std::make_shared<JArray>();
    copy->SetName(Name());
    copy->nodes_.reserve(nodes_.size());
    for (const auto& node : nodes_) copy->nodes_.push_back(CopyChild(*node, depth + 1));
    return JTokenPtr(std::move(copy));
}

JArrayPtr JArray::Copy() const {
    return std::static_pointer_cast<JArray>(CopyNode(1));
}

// Merges by position and does not append: [9,{"b":2},3] merged into [1,{"a":1}] gives
// [9,{"a":1,"b":2},3]. When other is shorter, the elements past its end stay as they are.
JArrayPtr JArray::Merge(const JArrayPtr& other) {
    if (other) MergeAt(*other, 1);
    return GetArray();
}

void JArray::MergeAt(const JArray& other, int depth) {
    CheckCopyDepth(depth);
    // Copying the list keeps the loop bounds fixed if other is this array, and holds each incoming
    // token alive while its slot is overwritten.
    const std::vector<JTokenPtr> incoming = other.nodes_;
    for (std::size_t i = 0; i < incoming.size(); ++i) {
        const JToken& theirs = *incoming[i];
        // Elements are taken in order, so i is at most nodes_.size() here and push_back lands
        // exactly at position i.
        if (i >= nodes_.size()) {
            nodes_.push_back(CopyChild(theirs, depth + 1));
            continue;
        }
        JToken& mine = *nodes_[i];
        if (mine.IsObject() && theirs.IsObject()) {
            static_cast<JObject&>(mine).MergeAt(static_cast<const JObject&>(theirs), depth + 1);
        } else if (mine.IsArray() && theirs.IsArray()) {
            static_cast<JArray&>(mine).MergeAt(static_cast<const JArray&>(theirs), depth + 1);
        } else {
            nodes_[i] = CopyChild(theirs, depth + 1);
        }
    }
}

}  // namespace CorePlugin::Data::Json
