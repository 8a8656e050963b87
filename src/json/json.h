#pragma once
// The JSON document model behind save files, data tables, configuration and service messages.
//
// Nodes are shared: storing a node in a second document stores the same node, so every node lives
// in a shared_ptr (JPtr). Lookups never hand back a null pointer: a missing key reads as a fresh
// JNone, and the forgiving Opt... accessors turn any kind mismatch into the caller's default, so
//     save["ModLevel"]->OptObject()["Level"]->OptInt(1)
// is always safe. Indexing a null JPtr also yields a JNone.
//
// Choices callers rely on:
// - Get(path): keys and array indexes separated by '/', e.g. Get("Level/3/Floors"). An empty path
// is
//   the node itself; a missing key, a bad or out-of-range index, or a step into a value gives a
//   JNone (named after the step that failed). Get never throws.
// - Iterating a JObject yields (name, node) pairs in insertion order:
//       for (const auto& [name, node] : *obj)
//   iterating a JArray yields its nodes. Both are read-only views; write through Set/Add.
// - Reading a number as a narrower integer saturates to that integer's range (a long as an int,
//   a float beyond the range, whole-number text beyond it); NaN reads as 0.
// - Numbers read from text: text without '.', 'e' or 'E' becomes a JInt when it fits 32 bits, a
//   JLong when it fits 64 bits; everything else (fractions, exponents, integers beyond 64 bits)
//   becomes a JFloat when std::from_chars reads it as a float without a range error (finite,
//   including subnormals), otherwise a JDouble. Finite values beyond the double range are a parse
//   error; values too small for a double read as 0.
// - Floats and doubles are written in shortest round-trip form with an upper-case exponent
//   ("1E+20", "2.5E-07"), and ".0" is appended when the text has neither '.' nor 'E' ("1.0").
//   NaN and infinities are written as null in JSON text.
// - Strings are UTF-8 in memory. The writer escapes '"', '\\', \b \t \n \f \r, every other byte
//   below 0x20 and every character from 0x7F up as \uXXXX (lower-case hex, UTF-16 code units, so
//   characters above U+FFFF become a surrogate pair). Invalid UTF-8 is written as \ufffd. The
//   reader turns escapes back into UTF-8 and replaces lone surrogates and invalid UTF-8 bytes with
//   U+FFFD, so parsed strings are always valid UTF-8.
// - ToFormatString() indents with 2 spaces and writes "name": value.
// - Reading, writing and copying stop at 512 levels of nesting (JParseException for text,
//   JException otherwise), so hostile input or a document that contains itself cannot overflow
//   the stack.
// - A leading UTF-8 byte order mark is skipped; text that is empty or only whitespace parses as
// null.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace CorePlugin::Data::Json {

enum class JType { None = 0, Null = 1, Bool = 2, Number = 3, String = 4, Object = 5, Array = 6 };

// "None", "Null", "Bool", "Number", "String", "Object", "Array".
std::string_view JTypeName(JType type);

inline constexpr int kMaxDepth = 512;

class JException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Try to do AsInt() on String token! (name=\"a\")"
class JInvalidTypeException : public JException {
public:
    JInvalidTypeException(std::string_view operation, JType type, std::string_view name);
};

// "Index 3 out of array range! (count=2,name=\"list\")"
class JIndexOutOfRangeException : public JException {
public:
    JIndexOutOfRangeException(long long index, int count, std::string_view name);
};

// Malformed text; the message reads "JSON parse error at line L, column C (offset O): ...".
// Line and column count from 1 (the column in bytes), the offset from 0.
class JParseException : public JException {
public:
    JParseException(const std::string& problem, int line, int column, std::size_t offset);
    int Line() const { return line_; }
    int Column() const { return column_; }
    std::size_t Offset() const { return offset_; }

private:
    int line_;
    int column_;
    std::size_t offset_;
};

class JToken;
class JNone;
class JNull;
class JCollection;
class JObject;
class JArray;
class JValue;
class JBool;
class JInt;
class JLong;
class JFloat;
class JDouble;
class JString;

template <class T>
class JPtr;

namespace detail {
template <class V>
std::shared_ptr<JToken> MakeNumber(V v);
std::shared_ptr<JToken> MakeString(std::string s);
std::shared_ptr<JToken> MakeNull();
std::shared_ptr<JToken> IndexOfNull(std::string_view name);
std::shared_ptr<JToken> IndexOfNull(int index);
struct Writer;
struct Reader;

template <class V>
inline constexpr bool kIsCharType =
    std::is_same_v<V, char> || std::is_same_v<V, signed char> || std::is_same_v<V, unsigned char> ||
    std::is_same_v<V, wchar_t> || std::is_same_v<V, char8_t> || std::is_same_v<V, char16_t> ||
    std::is_same_v<V, char32_t>;
}  // namespace detail

// A shared_ptr with indexing, so lookups chain. JPtr<JToken> is also built implicitly from plain
// values: bool -> JBool, int (and smaller) -> JInt, long / long long / unsigned int -> JLong,
// float -> JFloat, double -> JDouble, strings -> JString (a null const char* gives JNull), an
// empty std::optional -> JNull. Characters are not numbers here and do not convert.
template <class T>
class JPtr : public std::shared_ptr<T> {
    using Base = std::shared_ptr<T>;

public:
    using Base::Base;
    JPtr() noexcept = default;
    JPtr(const Base& p) noexcept : Base(p) {}
    JPtr(Base&& p) noexcept : Base(std::move(p)) {}

    template <class V>
    requires(std::is_same_v<T, JToken>&& std::is_arithmetic_v<V> && !detail::kIsCharType<V>)
        JPtr(V v)
        : Base(detail::MakeNumber<V>(v)) {}

    JPtr(const char* s) requires std::is_same_v<T, JToken>
        : Base(s ? detail::MakeString(std::string(s)) : detail::MakeNull()) {}
    JPtr(std::string s) requires std::is_same_v<T, JToken>
        : Base(detail::MakeString(std::move(s))) {}
    JPtr(std::string_view s) requires std::is_same_v<T, JToken>
        : Base(detail::MakeString(std::string(s))) {}

    template <class V>
    requires(std::is_same_v<T, JToken> && ((std::is_arithmetic_v<V> && !detail::kIsCharType<V>) ||
                                           std::is_same_v<V, std::string>))
        JPtr(const std::optional<V>& v)
        : Base(v ? static_cast<Base>(JPtr<JToken>(*v)) : detail::MakeNull()) {}

    // Forwards to the node's index read; a null pointer reads as a JNone. The result is const so
    // that `doc["a"] = 1` does not compile (it would assign to a temporary); write with Set/Add.
    const JPtr<JToken> operator[](std::string_view name) const;
    const JPtr<JToken> operator[](int index) const;
};

using JTokenPtr = JPtr<JToken>;
using JValuePtr = JPtr<JValue>;
using JCollectionPtr = JPtr<JCollection>;
using JObjectPtr = JPtr<JObject>;
using JArrayPtr = JPtr<JArray>;

// Compares the nodes (see JToken::Equals); two null pointers are equal, a node never equals null.
template <class A, class B>
bool operator==(const JPtr<A>& a, const JPtr<B>& b);

class JToken : public std::enable_shared_from_this<JToken> {
public:
    virtual ~JToken() = default;
    JToken(const JToken&) = delete;
    JToken& operator=(const JToken&) = delete;

    virtual JType Type() const = 0;
    // The key the node was last stored under in an object, or the key looked up for a JNone.
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    bool IsNone() const { return Type() == JType::None; }
    bool IsNull() const { return Type() == JType::Null; }
    bool IsBool() const { return Type() == JType::Bool; }
    bool IsNumber() const { return Type() == JType::Number; }
    bool IsString() const { return Type() == JType::String; }
    bool IsObject() const { return Type() == JType::Object; }
    bool IsArray() const { return Type() == JType::Array; }
    bool IsValid() const { return Type() > JType::Null; }
    bool IsValue() const { return Type() >= JType::Bool && Type() <= JType::String; }

    // Index reads. On an object a missing key is a JNone and [int] reads the key "<decimal>"; on an
    // array a bad index throws JIndexOutOfRangeException and a numeric name is an index (any other
    // name reads as a JNone). Other kinds throw JInvalidTypeException ("Get[int]", "Get[string]").
    const JTokenPtr operator[](int index) const { return ReadAt(index); }
    const JTokenPtr operator[](std::string_view name) const { return ReadKey(name); }
    // Index writes; a null node is stored as a JNull. Other kinds throw ("Set[int]",
    // "Set[string]").
    void Set(int index, JTokenPtr node) { WriteAt(index, std::move(node)); }
    void Set(std::string_view name, JTokenPtr node) { WriteKey(name, std::move(node)); }
    // See the header comment for the path syntax.
    JTokenPtr Get(std::string_view path) const;
    // Members of an object, elements of an array, 0 for everything else.
    virtual int Count() const { return 0; }
    // Whether a lookup by key or index (operator[], Get) has handed this node out of the object
    // or array holding it. Iterating does not count. The save file uses it to tell the members
    // this version reads from those it only carries along (a newer version's). A copy starts
    // afresh. Since lookups set the mark, one document is read by one thread at a time.
    bool LookedUp() const { return lookedUp_; }
    // Deep copy.
    JTokenPtr Copy() const;

    // Strict: the value, or JInvalidTypeException.
    JValuePtr AsValue() const;
    bool AsBool() const;
    int AsInt() const;
    int64_t AsLong() const;
    float AsFloat() const;
    double AsDouble() const;
    std::string AsString() const;
    JCollectionPtr AsCollection() const;
    JArrayPtr AsArray() const;
    JObjectPtr AsObject() const;

    // Nullable: the value, or nothing.
    JValuePtr GetValue() const;
    std::optional<bool> GetBool() const { return BoolValue(); }
    std::optional<int> GetInt() const { return IntValue(); }
    std::optional<int64_t> GetLong() const { return LongValue(); }
    std::optional<float> GetFloat() const { return FloatValue(); }
    std::optional<double> GetDouble() const { return DoubleValue(); }
    std::optional<std::string> GetString() const;
    JCollectionPtr GetCollection() const;
    JArrayPtr GetArray() const;
    JObjectPtr GetObject() const;

    // Forgiving: the value, a string parsed as the wanted kind, or the default. Never throws.
    JValuePtr OptValue(JValuePtr def = nullptr) const;
    bool OptBool(bool def = false) const;
    int OptInt(int def = 0) const;
    int64_t OptLong(int64_t def = 0) const;
    float OptFloat(float def = 0.0f) const;
    double OptDouble(double def = 0.0) const;
    std::string OptString(std::string_view def = {}) const;
    JCollectionPtr OptCollection() const;  // a new empty array when absent
    JCollectionPtr OptCollection(JCollectionPtr def) const;
    JArrayPtr OptArray() const;  // a new empty array when absent
    JArrayPtr OptArray(JArrayPtr def) const;
    JObjectPtr OptObject() const;  // a new empty object when absent
    JObjectPtr OptObject(JObjectPtr def) const;

    // Enumerations are stored as their integer values.
    template <class E>
    E AsEnum() const {
        return static_cast<E>(AsInt());
    }
    template <class E>
    E OptEnum(E def) const {
        return static_cast<E>(OptInt(static_cast<int>(def)));
    }

    // Objects and arrays: compact JSON. Values: their plain text (a string without quotes, a bool
    // as "True"/"False", numbers as written in JSON but without the ".0" suffix and with NaN and
    // infinities as "NaN", "Infinity", "-Infinity"). JNone and JNull: "null".
    std::string ToString() const;
    // Objects and arrays: indented JSON; other nodes as ToString().
    std::string ToFormatString() const;
    // The JSON text of any node (strings quoted and escaped).
    std::string ToJsonText(bool indented = false) const;

    // Reads one JSON value; empty or blank text gives null; malformed text throws JParseException.
    static JTokenPtr Parse(std::string_view text);
    // Parse, with def in place of any failure.
    static JTokenPtr OptParse(std::string_view text, JTokenPtr def = nullptr);

    // By value for values of the same class (a JInt 3 is not a JLong 3; NaN equals NaN), identity
    // for objects and arrays, any JNone equals any JNone, any JNull any JNull.
    virtual bool Equals(const JToken& other) const = 0;
    virtual std::size_t HashCode() const = 0;
    friend bool operator==(const JToken& a, const JToken& b) { return a.Equals(b); }

protected:
    JToken() = default;
    explicit JToken(std::string name) : name_(std::move(name)) {}

    virtual JTokenPtr ReadAt(int index) const;
    virtual JTokenPtr ReadKey(std::string_view name) const;
    virtual void WriteAt(int index, JTokenPtr node);
    virtual void WriteKey(std::string_view name, JTokenPtr node);
    virtual JTokenPtr CopyNode(int depth) const = 0;
    // JSON text of the node; depth is the nesting level of the node itself.
    virtual void WriteJson(detail::Writer& out, int depth) const = 0;

    virtual std::optional<bool> BoolValue() const { return std::nullopt; }
    virtual std::optional<int> IntValue() const { return std::nullopt; }
    virtual std::optional<int64_t> LongValue() const { return std::nullopt; }
    virtual std::optional<float> FloatValue() const { return std::nullopt; }
    virtual std::optional<double> DoubleValue() const { return std::nullopt; }
    // The text OptString gives, or nothing.
    virtual std::optional<std::string> PlainText() const { return std::nullopt; }

    [[noreturn]] void ThrowInvalid(std::string_view operation) const;
    static JTokenPtr CopyChild(const JToken& node, int depth) { return node.CopyNode(depth); }

    friend struct detail::Writer;
    friend struct detail::Reader;

private:
    friend class JObject;
    friend class JArray;
    std::string name_;
    mutable bool lookedUp_ = false;
};

class JNone final : public JToken {
public:
    explicit JNone(std::string name = {}) : JToken(std::move(name)) {}
    JType Type() const override { return JType::None; }
    bool Equals(const JToken& other) const override { return other.Type() == JType::None; }
    std::size_t HashCode() const override { return 0; }

protected:
    JTokenPtr CopyNode(int depth) const override;
    void WriteJson(detail::Writer& out, int depth) const override;
};

class JNull final : public JToken {
public:
    explicit JNull(std::string name = {}) : JToken(std::move(name)) {}
    JType Type() const override { return JType::Null; }
    bool Equals(const JToken& other) const override { return other.Type() == JType::Null; }
    std::size_t HashCode() const override { return 1; }

protected:
    JTokenPtr CopyNode(int depth) const override;
    void WriteJson(detail::Writer& out, int depth) const override;
};

class JValue : public JToken {
public:
    using ValueType = std::variant<bool, int32_t, int64_t, float, double, std::string>;
    // The boxed value.
    virtual ValueType Value() const = 0;

protected:
    using JToken::JToken;
};

class JBool final : public JValue {
public:
    explicit JBool(bool value, std::string name = {}) : JValue(std::move(name)), value_(value) {}
    JType Type() const override { return JType::Bool; }
    ValueType Value() const override { return value_; }
    bool Equals(const JToken& other) const override;
    std::size_t HashCode() const override;

protected:
    JTokenPtr CopyNode(int depth) const override;
    void WriteJson(detail::Writer& out, int depth) const override;
    std::optional<bool> BoolValue() const override { return value_; }
    std::optional<std::string> PlainText() const override;

private:
    friend struct detail::Writer;
    bool value_;
};

class JInt final : public JValue {
public:
    explicit JInt(int32_t value, std::string name = {}) : JValue(std::move(name)), value_(value) {}
    JType Type() const override { return JType::Number; }
    ValueType Value() const override { return value_; }
    bool Equals(const JToken& other) const override;
    std::size_t HashCode() const override;

protected:
    JTokenPtr CopyNode(int depth) const override;
    void WriteJson(detail::Writer& out, int depth) const override;
    std::optional<int> IntValue() const override { return value_; }
    std::optional<int64_t> LongValue() const override { return value_; }
    std::optional<float> FloatValue() const override { return static_cast<float>(value_); }
    std::optional<double> DoubleValue() const override { return value_; }
    std::optional<std::string> PlainText() const override;

private:
    friend struct detail::Writer;
    int32_t value_;
};

class JLong final : public JValue {
public:
    explicit JLong(int64_t value, std::string name = {}) : JValue(std::move(name)), value_(value) {}
    JType Type() const override { return JType::Number; }
    ValueType Value() const override { return value_; }
    bool Equals(const JToken& other) const override;
    std::size_t HashCode() const override;

protected:
    JTokenPtr CopyNode(int depth) const override;
    void WriteJson(detail::Writer& out, int depth) const override;
    // Beyond the int range an int saturates, as floats do: 4294967796 coins read as the most an
    // int holds, not as 500.
    std::optional<int> IntValue() const override {
        return static_cast<int32_t>(std::clamp<int64_t>(value_, INT32_MIN, INT32_MAX));
    }
    std::optional<int64_t> LongValue() const override { return value_; }
    std::optional<float> FloatValue() const override { return static_cast<float>(value_); }
    std::optional<double> DoubleValue() const override { return static_cast<double>(value_); }
    std::optional<std::string> PlainText() const override;

private:
    friend struct detail::Writer;
    int64_t value_;
};

// Reading a float or double as an integer truncates toward zero; values beyond the integer's range
// saturate and NaN reads as 0.
class JFloat final : public JValue {
public:
    explicit JFloat(float value, std::string name = {}) : JValue(std::move(name)), value_(value) {}
    JType Type() const override { return JType::Number; }
    ValueType Value() const override { return value_; }
    bool Equals(const JToken& other) const override;
    std::size_t HashCode() const override;

protected:
    JTokenPtr CopyNode(int depth) const override;
    void WriteJson(detail::Writer& out, int depth) const override;
    std::optional<int> IntValue() const override;
    std::optional<int64_t> LongValue() const override;
    std::optional<float> FloatValue() const override { return value_; }
    std::optional<double> DoubleValue() const override { return value_; }
    std::optional<std::string> PlainText() const override;

private:
    friend struct detail::Writer;
    float value_;
};

class JDouble final : public JValue {
public:
    explicit JDouble(double value, std::string name = {})
        : JValue(std::move(name)), value_(value) {}
    JType Type() const override { return JType::Number; }
    ValueType Value() const override { return value_; }
    bool Equals(const JToken& other) const override;
    std::size_t HashCode() const override;

protected:
    JTokenPtr CopyNode(int depth) const override;
    void WriteJson(detail::Writer& out, int depth) const override;
    std::optional<int> IntValue() const override;
    std::optional<int64_t> LongValue() const override;
    std::optional<float> FloatValue() const override { return static_cast<float>(value_); }
    std::optional<double> DoubleValue() const override { return value_; }
    std::optional<std::string> PlainText() const override;

private:
    friend struct detail::Writer;
    double value_;
};

class JString final : public JValue {
public:
    explicit JString(std::string value, std::string name = {})
        : JValue(std::move(name)), value_(std::move(value)) {}
    JType Type() const override { return JType::String; }
    ValueType Value() const override { return value_; }
    bool Equals(const JToken& other) const override;
    std::size_t HashCode() const override;

protected:
    JTokenPtr CopyNode(int depth) const override;
    void WriteJson(detail::Writer& out, int depth) const override;
    std::optional<std::string> PlainText() const override { return value_; }

private:
    friend class JToken;
    friend struct detail::Writer;
    std::string value_;
};

class JCollection : public JToken {
public:
    // The child nodes in order (an object's member nodes, an array's elements).
    virtual std::vector<JTokenPtr> Nodes() const = 0;
    // Collections are equal only to themselves.
    bool Equals(const JToken& other) const override { return this == &other; }
    std::size_t HashCode() const override { return std::hash<const void*>{}(this); }

protected:
    using JToken::JToken;
};

// A map from key to node that keeps the order keys were first added in. Small objects are searched
// linearly; larger ones keep a hash index beside the ordered members.
class JObject final : public JCollection {
public:
    using Member = std::pair<std::string, JTokenPtr>;
    using const_iterator = std::vector<Member>::const_iterator;

    JObject() = default;
    static JObjectPtr New();
    static JObjectPtr New(std::initializer_list<std::pair<std::string_view, JTokenPtr>> members);

    JType Type() const override { return JType::Object; }
    int Count() const override { return static_cast<int>(members_.size()); }

    // Stores the node under name (a null node as a JNull) and sets the node's Name; an existing key
    // keeps its position.
    JObject& Add(std::string_view name, JTokenPtr node);
    bool Remove(std::string_view name);
    void Clear();
    bool ContainsKey(std::string_view name) const { return Find(name) >= 0; }
    std::vector<std::string> Keys() const;
    std::vector<JTokenPtr> Nodes() const override;

    const_iterator begin() const { return members_.begin(); }
    const_iterator end() const { return members_.end(); }

    // For each member of other: objects under the same key merge recursively, arrays merge as
    // arrays, anything else is replaced by (or added as) a copy. Returns this object.
    JObjectPtr Merge(const JObjectPtr& other);
    JObjectPtr Copy() const;
    // The object itself, for code that takes anything that can become a JSON object.
    JObjectPtr ToJson() { return AsObject(); }

    // JToken::Parse, then the node if it is an object, otherwise null.
    static JObjectPtr Parse(std::string_view text);
    // The parsed object, or a new empty object (or def) when the text does not parse or is not an
    // object.
    static JObjectPtr OptParse(std::string_view text);
    static JObjectPtr OptParse(std::string_view text, JObjectPtr def);

protected:
    JTokenPtr ReadAt(int index) const override;
    JTokenPtr ReadKey(std::string_view name) const override;
    void WriteAt(int index, JTokenPtr node) override;
    void WriteKey(std::string_view name, JTokenPtr node) override;
    JTokenPtr CopyNode(int depth) const override;
    void WriteJson(detail::Writer& out, int depth) const override;

private:
    friend struct detail::Reader;
    friend struct detail::Writer;
    friend class JArray;
    int Find(std::string_view name) const;
    void Store(std::string&& name, JTokenPtr&& node);
    void RebuildIndex();
    void MergeAt(const JObject& other, int depth);

    std::vector<Member> members_;
    std::vector<uint32_t> index_;  // open addressing into members_, empty while the object is small
};

class JArray final : public JCollection {
public:
    using const_iterator = std::vector<JTokenPtr>::const_iterator;

    JArray() = default;
    static JArrayPtr New();
    static JArrayPtr New(std::initializer_list<JTokenPtr> nodes);

    JType Type() const override { return JType::Array; }
    int Count() const override { return static_cast<int>(nodes_.size()); }
    bool IsReadOnly() const { return false; }

    // A null node is stored as a JNull.
    JArray& Add(JTokenPtr node);
    // index in [0, Count()], else JIndexOutOfRangeException.
    void Insert(int index, JTokenPtr node);
    // Removes the first node equal to node; false when there is none.
    bool Remove(const JTokenPtr& node);
    void RemoveAt(int index);
    void Clear() { nodes_.clear(); }
    // The index of the first node equal to node (see Equals), or -1.
    int IndexOf(const JTokenPtr& node) const;
    bool Contains(const JTokenPtr& node) const { return IndexOf(node) >= 0; }
    // JIndexOutOfRangeException on an empty array.
    JTokenPtr First() const;
    JTokenPtr Last() const;
    JArray& AddRange(std::initializer_list<JTokenPtr> nodes);
    template <class Range>
    JArray& AddRange(const Range& range) {
        for (const auto& item : range) Add(JTokenPtr(item));
        return *this;
    }
    std::vector<JTokenPtr> Nodes() const override { return nodes_; }

    const_iterator begin() const { return nodes_.begin(); }
    const_iterator end() const { return nodes_.end(); }

    // Element by element: objects with objects and arrays with arrays merge, other existing
    // elements are replaced by a copy, elements beyond this array's end are appended as copies.
    JArrayPtr Merge(const JArrayPtr& other);
    JArrayPtr Copy() const;

protected:
    JTokenPtr ReadAt(int index) const override;
    JTokenPtr ReadKey(std::string_view name) const override;
    void WriteAt(int index, JTokenPtr node) override;
    void WriteKey(std::string_view name, JTokenPtr node) override;
    JTokenPtr CopyNode(int depth) const override;
    void WriteJson(detail::Writer& out, int depth) const override;

private:
    friend struct detail::Reader;
    friend struct detail::Writer;
    friend class JObject;
    void MergeAt(const JArray& other, int depth);
    void CheckIndex(long long index) const;

    std::vector<JTokenPtr> nodes_;
};

// ---- template definitions ----

namespace detail {
template <class V>
std::shared_ptr<JToken> MakeNumber(V v) {
    if constexpr (std::is_same_v<V, bool>) {
        return std::make_shared<JBool>(v);
    } else if constexpr (std::is_same_v<V, float>) {
        return std::make_shared<JFloat>(v);
    } else if constexpr (std::is_floating_point_v<V>) {
        return std::make_shared<JDouble>(static_cast<double>(v));
    } else if constexpr (std::is_signed_v<V> ? sizeof(V) <= sizeof(int32_t)
                                             : sizeof(V) < sizeof(int32_t)) {
        return std::make_shared<JInt>(static_cast<int32_t>(v));
    } else if constexpr (std::is_signed_v<V> || sizeof(V) < sizeof(int64_t)) {
        return std::make_shared<JLong>(static_cast<int64_t>(v));
    } else {
        // Unsigned 64-bit: a long while it fits, else a double.
        if (v <= static_cast<V>(INT64_MAX)) return std::make_shared<JLong>(static_cast<int64_t>(v));
        return std::make_shared<JDouble>(static_cast<double>(v));
    }
}
}  // namespace detail

template <class T>
const JPtr<JToken> JPtr<T>::operator[](std::string_view name) const {
    if (!*this) return JPtr<JToken>(detail::IndexOfNull(name));
    return (**this)[name];
}

template <class T>
const JPtr<JToken> JPtr<T>::operator[](int index) const {
    if (!*this) return JPtr<JToken>(detail::IndexOfNull(index));
    return (**this)[index];
}

template <class A, class B>
bool operator==(const JPtr<A>& a, const JPtr<B>& b) {
    if (!a || !b) return !a && !b;
    return static_cast<const JToken&>(*a).Equals(static_cast<const JToken&>(*b));
}

}  // namespace CorePlugin::Data::Json
