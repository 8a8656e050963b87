// The node model: accessors, construction, equality, objects, arrays, merge and copy.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "json/json.h"

namespace {

using namespace CorePlugin::Data::Json;

// The cast picks the constructor that takes text, and null text becomes a real JNull node. The
// tables need that node, since they dereference it, which an empty pointer would not allow.
JTokenPtr Null() {
    return JTokenPtr(static_cast<const char*>(nullptr));
}

// ---- the accessor table: every kind against every accessor family ----

enum Family { kBool, kInt, kLong, kFloat, kDouble, kString, kObject, kArray, kFamilies };

// The columns of supports follow the order of Family, and kFamilies gives their count. Nodes come
// from a function, so each use builds its own and no test sees changes made by another.
struct KindCase {
    const char* label;
    std::function<JTokenPtr()> make;
    JType type;
    bool supports[kFamilies];  // what the strict and nullable accessors accept
};

// The table is a local static, built on the first call, so it does not depend on the order in
// which globals of different files are set up.
const std::vector<KindCase>& Kinds() {
    // The number rows accept all four number families: a long too big for an int still answers
    // AsInt, with a limited value. The None row comes from looking up a missing key, and its node
    // outlives the temporary object it was asked from.
    static const std::vector<KindCase> kinds = {
        {"Bool", [] { return JTokenPtr(true); }, JType::Bool, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"Int", [] { return JTokenPtr(7); }, JType::Number, {0, 1, 1, 1, 1, 0, 0, 0}},
        {"Long",
         [] { return JTokenPtr(int64_t{5} << 33); },
         JType::Number,
         {0, 1, 1, 1, 1, 0, 0, 0}},
        {"Float", [] { return JTokenPtr(2.5f); }, JType::Number, {0, 1, 1, 1, 1, 0, 0, 0}},
        {"Double", [] { return JTokenPtr(-3.75); }, JType::Number, {0, 1, 1, 1, 1, 0, 0, 0}},
        {"String", [] { return JTokenPtr("word"); }, JType::String, {0, 0, 0, 0, 0, 1, 0, 0}},
        {"Object",
         [] { return JTokenPtr(JObject::New()); },
         JType::Object,
         {0, 0, 0, 0, 0, 0, 1, 0}},
        {"Array", [] { return JTokenPtr(JArray::New()); }, JType::Array, {0, 0, 0, 0, 0, 0, 0, 1}},
        {"None", [] { return JObject::New()["missing"]; }, JType::None, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"Null", [] { return Null(); }, JType::Null, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    return kinds;
}

// Bundles the three accessor styles of one family so that a single loop can test them all.
// strictName also goes into the expected exception text, so it has to match the accessor's real
// name.
struct FamilyOps {
    const char* strictName;
    std::function<void(const JToken&)> strict;
    std::function<bool(const JToken&)> nullableHasValue;
    std::function<bool(const JToken&)> optGaveDefault;  // with a default no kind holds
};

// Indexed by Family, so the entries must keep that order. The default -999 differs from every
// number in Kinds(); a bool has no spare value, so it is asked with both defaults, and a real
// value would give the same answer twice.
const FamilyOps kOps[kFamilies] = {
    {"AsBool", [](const JToken& t) { (void)t.AsBool(); },
     [](const JToken& t) { return t.GetBool().has_value(); },
     [](const JToken& t) { return t.OptBool(false) == false && t.OptBool(true) == true; }},
    {"AsInt", [](const JToken& t) { (void)t.AsInt(); },
     [](const JToken& t) { return t.GetInt().has_value(); },
     [](const JToken& t) { return t.OptInt(-999) == -999; }},
    {"AsLong", [](const JToken& t) { (void)t.AsLong(); },
     [](const JToken& t) { return t.GetLong().has_value(); },
     [](const JToken& t) { return t.OptLong(-999) == -999; }},
    {"AsFloat", [](const JToken& t) { (void)t.AsFloat(); },
     [](const JToken& t) { return t.GetFloat().has_value(); },
     [](const JToken& t) { return t.OptFloat(-999.5f) == -999.5f; }},
    {"AsDouble", [](const JToken& t) { (void)t.AsDouble(); },
     [](const JToken& t) { return t.GetDouble().has_value(); },
     [](const JToken& t) { return t.OptDouble(-999.5) == -999.5; }},
    {"AsString", [](const JToken& t) { (void)t.AsString(); },
     [](const JToken& t) { return t.GetString().has_value(); },
     [](const JToken& t) { return t.OptString("<def>") == "<def>"; }},
    {"AsObject", [](const JToken& t) { (void)t.AsObject(); },
     [](const JToken& t) { return t.GetObject() != nullptr; },
     [](const JToken& t) {
         // Comparing addresses proves that the very default passed in came back, and not just
         // another empty object.
         auto def = JObject::New();
         return t.OptObject(def).get() == def.get();
     }},
    {"AsArray", [](const JToken& t) { (void)t.AsArray(); },
     [](const JToken& t) { return t.GetArray() != nullptr; },
     [](const JToken& t) {
         auto def = JArray::New();
         return t.OptArray(def).get() == def.get();
     }},
};

// Runs each kind through each family, so the table decides both what must work and what must be
// refused.
TEST(JsonAccessors, EveryKindAgainstEveryFamily) {
    for (const auto& kind : Kinds()) {
        const JTokenPtr node = kind.make();
        // Stops here on a mismatch, since the expectations below would then be for the wrong kind.
        ASSERT_EQ(node->Type(), kind.type) << kind.label;
        for (int f = 0; f < kFamilies; ++f) {
            // Adds the kind and the accessor to a failure message, which would otherwise point at
            // the same line for all pairs.
            SCOPED_TRACE(std::string(kind.label) + " / " + kOps[f].strictName);
            const bool supported = kind.supports[f];
            EXPECT_EQ(kOps[f].nullableHasValue(*node), supported);
            // Strings answer the forgiving number and bool forms by parsing, and every value
            // answers OptString with its text, so only kinds outside those rules give the default.
            const bool textFallback =
                (kind.type == JType::String && f <= kDouble) || (node->IsValue() && f == kString);
            // The fallback test uses f <= kDouble for the bool and number families, so it relies
            // on their coming first in Family. The Int row with OptString, for example, is skipped
            // here, as it answers "7" although GetString gives nothing.
            if (!textFallback) {
                EXPECT_EQ(kOps[f].optGaveDefault(*node), !supported);
            }
            if (supported) {
                EXPECT_NO_THROW(kOps[f].strict(*node));
            } else {
                // A plain throw check would not see the text, so the exception is caught by hand
                // and a call that returns normally is reported as a failure.
                try {
                    kOps[f].strict(*node);
                    ADD_FAILURE() << "no exception";
                } catch (const JInvalidTypeException& e) {
                    // For the None row and AsInt this gives: Try to do AsInt() on None token!
                    // (name="missing").
                    EXPECT_EQ(std::string(e.what()),
                              "Try to do " + std::string(kOps[f].strictName) + "() on " +
                                  std::string(JTypeName(kind.type)) + " token! (name=\"" +
                                  node->Name() + "\")");
                }
            }
        }
    }
}

TEST(JsonAccessors, ValuesConvertBetweenNumberKinds) {
    struct Case {
        JTokenPtr node;
        int asInt;
        int64_t asLong;
        double asDouble;
    };
    // The low 32 bits of this number are 5, so a conversion that wrapped would return 5 and be
    // noticed, where the right answer is INT32_MAX.
    const int64_t big = (int64_t{1} << 32) + 5;
    // Ints and longs each stop at their own limits, so 1e30 gives INT32_MAX and INT64_MAX. NaN
    // becomes 0 as an integer but stays NaN as a double.
    const Case cases[] = {
        {JTokenPtr(7), 7, 7, 7.0},
        {JTokenPtr(big), INT32_MAX, big, static_cast<double>(big)},  // saturates, never wraps
        {JTokenPtr(-big), INT32_MIN, -big, static_cast<double>(-big)},
        {JTokenPtr(2.9f), 2, 2, static_cast<double>(2.9f)},
        {JTokenPtr(-2.9), -2, -2, -2.9},  // truncated toward zero
        {JTokenPtr(1e30), INT32_MAX, INT64_MAX, 1e30},
        {JTokenPtr(-1e30), INT32_MIN, INT64_MIN, -1e30},
        {JTokenPtr(std::nan("")), 0, 0, std::nan("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node->ToString());
        EXPECT_EQ(c.node->AsInt(), c.asInt);
        // The default must be ignored here, because a number node always has an int to give, even
        // if a limited one.
        EXPECT_EQ(c.node->OptInt(-1), c.asInt);
        EXPECT_EQ(c.node->AsLong(), c.asLong);
        // NaN is not equal to itself, so an ordinary comparison would fail for that row.
        if (std::isnan(c.asDouble)) {
            EXPECT_TRUE(std::isnan(c.node->AsDouble()));
        } else {
            EXPECT_EQ(c.node->AsDouble(), c.asDouble);
            EXPECT_EQ(c.node->AsFloat(), static_cast<float>(c.asDouble));
        }
    }
}

TEST(JsonAccessors, StringsParseOnlyInForgivingForms) {
    // Each row holds the expected answers to the defaults noted beside the fields, so a result
    // equal to the default means that the text did not parse.
    struct Case {
        const char* text;
        int optInt;        // default 7
        int64_t optLong;   // default 7
        double optDouble;  // default 0.5
        int optBool;       // default: -1 stands for "gave the default"
    };
    // The whole text has to fit the type asked for: "12.5" and "1e3" are doubles but not ints.
    // Spaces around the text are accepted, true and false may be in mixed case, and a number is
    // not taken as a bool. Values past the range stop at the limits, as they do for number nodes.
    const Case cases[] = {
        {"12", 12, 12, 12.0, -1},
        {" -12 ", -12, -12, -12.0, -1},
        {"+5", 5, 5, 5.0, -1},
        {"x", 7, 7, 0.5, -1},
        {"", 7, 7, 0.5, -1},
        {"12.5", 7, 7, 12.5, -1},
        {"1e3", 7, 7, 1000.0, -1},
        {"4294967296", INT32_MAX, 4294967296LL, 4294967296.0, -1},
        {"-3000000000", INT32_MIN, -3000000000LL, -3e9, -1},
        {"99999999999999999999", INT32_MAX, INT64_MAX, 1e20, -1},
        {"true", 7, 7, 0.5, 1},
        {"FaLsE", 7, 7, 0.5, 0},
        {" True ", 7, 7, 0.5, 1},
        {"yes", 7, 7, 0.5, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const JTokenPtr node = c.text;
        EXPECT_EQ(node->OptInt(7), c.optInt);
        EXPECT_EQ(node->OptLong(7), c.optLong);
        EXPECT_EQ(node->OptDouble(0.5), c.optDouble);
        EXPECT_EQ(node->OptFloat(0.5f), static_cast<float>(c.optDouble));
        // With no bool in the text, each default must come back as given, so both are tried.
        if (c.optBool < 0) {
            EXPECT_EQ(node->OptBool(false), false);
            EXPECT_EQ(node->OptBool(true), true);
        } else {
            // Asks with the opposite of the expected answer, so the result can only come from the
            // text. For "true" the default is false and the answer must be true.
            EXPECT_EQ(node->OptBool(c.optBool == 0), c.optBool == 1);
        }
        // Even when the text is a clean number such as "12", the nullable and strict forms refuse
        // a string node.
        EXPECT_FALSE(node->GetInt().has_value());
        EXPECT_THROW((void)node->AsInt(), JInvalidTypeException);
    }
}

TEST(JsonAccessors, OptStringGivesTheTextOfValues) {
    struct Case {
        JTokenPtr node;
        const char* text;
    };
    // Bools are written with a capital letter, and a double without a fraction loses its decimal
    // point, so 1.0 becomes "1".
    const Case cases[] = {
        {true, "True"}, {false, "False"}, {-12, "-12"}, {int64_t{1} << 40, "1099511627776"},
        {2.5f, "2.5"},  {1.0, "1"},       {"s", "s"},
    };
    for (const auto& c : cases) {
        // A value node ignores the default and gives the same text as ToString.
        EXPECT_EQ(c.node->OptString("def"), c.text);
        EXPECT_EQ(c.node->ToString(), c.text);
    }
    // An absent node has no text, so OptString gives its own default, the empty string, while
    // ToString still writes null.
    EXPECT_EQ(JObject::New()["a"]->OptString(), "");
    EXPECT_EQ(JObject::New()["a"]->ToString(), "null");
}

TEST(JsonAccessors, ConvenienceFormsGiveFreshCollections) {
    const JTokenPtr none = JObject::New()["a"];
    auto a1 = none->OptArray();
    auto a2 = none->OptArray();
    // Both pointers are dereferenced below, so the test must not go on if either is empty.
    ASSERT_TRUE(a1 && a2);
    // Two calls must not share one array, or adding to the first result would change the second.
    EXPECT_NE(a1.get(), a2.get());
    EXPECT_EQ(a1->Count(), 0);
    EXPECT_TRUE(none->OptObject()->IsObject());
    // With nothing to go by, the collection form settles on an array.
    EXPECT_TRUE(none->OptCollection()->IsArray());
    // The value form has no natural empty value, so it gives a null pointer, which callers have to
    // check.
    EXPECT_EQ(none->OptValue(), nullptr);
    auto obj = JObject::New();
    // A node that already is an object hands back itself and not a copy, so changes through the
    // result reach the original.
    EXPECT_EQ(obj->OptObject().get(), obj.get());
    EXPECT_EQ(obj->OptCollection().get(), obj.get());
}

// Green is neither the first value nor the one stored below, so when it comes back in the test it
// can only be the default.
enum class Color { Red = 0, Green = 1, Blue = 2 };

TEST(JsonAccessors, EnumsAreTheirIntegers) {
    auto obj = JObject::New();
    // The enum is stored through a cast to int, and reading it back relies on the numbers staying
    // the same.
    obj->Add("c", static_cast<int>(Color::Blue)).Add("s", "x");
    EXPECT_EQ(obj["c"]->AsEnum<Color>(), Color::Blue);
    EXPECT_EQ(obj["c"]->OptEnum(Color::Red), Color::Blue);
    // The text "x" is not a number, so the default is returned here and the strict form below
    // throws.
    EXPECT_EQ(obj["s"]->OptEnum(Color::Green), Color::Green);
    EXPECT_THROW((void)obj["s"]->AsEnum<Color>(), JInvalidTypeException);
}

TEST(JsonAccessors, ChainedLookupsNeverFail) {
    auto save = JObject::Parse(R"({"ModLevel":{"Level":4},"Bad":3})");
    ASSERT_TRUE(save);
    EXPECT_EQ(save["ModLevel"]->OptObject()["Level"]->OptInt(1), 4);
    // The missing key gives a None node, OptObject turns that into an empty object, and the next
    // lookup gives None again, whose OptInt returns 1. No step needs a check of its own.
    EXPECT_EQ(save["Missing"]->OptObject()["Level"]->OptInt(1), 1);
    // A node of the wrong kind takes the same route: OptObject on the number 3 gives an empty
    // object.
    EXPECT_EQ(save["Bad"]->OptObject()["Level"]->OptInt(1), 1);
    JObjectPtr nothing = JObject::Parse("");
    // Empty text parses to a null pointer instead of throwing. Indexing through that null
    // JObjectPtr is still allowed and gives a None node that carries the key as its name, so a
    // failed parse can be read like an empty document.
    EXPECT_EQ(nothing, nullptr);
    EXPECT_TRUE(nothing["a"]->IsNone());
    EXPECT_EQ(nothing["a"]->Name(), "a");
}

// ---- implicit construction ----

TEST(JsonConstruction, PlainValuesBecomeTheMatchingNodes) {
    auto obj = JObject::New();
    // Both long and long long must become JLong, whatever their size on the platform. Null text,
    // an empty optional and an empty JTokenPtr all become JNull, so a key added this way still
    // exists in the object.
    obj->Add("a", 5)
        .Add("b", 5.0)
        .Add("c", 2.5f)
        .Add("d", int64_t{1} << 40)
        .Add("e", "x")
        .Add("f", true)
        .Add("g", std::string("y"))
        .Add("h", 3LL)
        .Add("i", 9L)
        .Add("j", std::string_view("z"))
        .Add("k", static_cast<const char*>(nullptr))
        .Add("l", std::optional<int>())
        .Add("m", std::optional<int>(4))
        .Add("n", JTokenPtr());
    // The type is held by reference because type_info cannot be copied; the objects that typeid
    // refers to last for the whole run.
    struct Case {
        const char* key;
        const std::type_info& type;
    };
    const Case cases[] = {
        {"a", typeid(JInt)},    {"b", typeid(JDouble)}, {"c", typeid(JFloat)},
        {"d", typeid(JLong)},   {"e", typeid(JString)}, {"f", typeid(JBool)},
        {"g", typeid(JString)}, {"h", typeid(JLong)},   {"i", typeid(JLong)},
        {"j", typeid(JString)}, {"k", typeid(JNull)},   {"l", typeid(JNull)},
        {"m", typeid(JInt)},    {"n", typeid(JNull)},
    };
    for (const auto& c : cases) {
        const JTokenPtr node = obj[c.key];
        // The node has to be dereferenced inside typeid, which then gives the actual class;
        // applied to the pointer it would give the pointer's own type for each row.
        EXPECT_EQ(typeid(*node), c.type) << c.key;
        // Adding a value to an object also gives the node its key as a name.
        EXPECT_EQ(node->Name(), c.key);
    }
    EXPECT_EQ(obj["d"]->AsLong(), int64_t{1} << 40);
    EXPECT_EQ(obj["g"]->AsString(), "y");
}

// ---- equality ----

TEST(JsonEquality, ValuesByClassAndValueCollectionsByIdentity) {
    auto obj = JObject::New();
    auto arr = JArray::New();
    // Both sides are pointers and may be empty, which some rows use on purpose.
    struct Case {
        JTokenPtr a, b;
        bool equal;
    };
    // Class counts as well as value, so 1.5f and 1.5 differ although they are numerically the
    // same. NaN equals NaN here, unlike in plain floating point, so that a value node always
    // equals itself. Two empty objects are different, as collections compare by address.
    const Case cases[] = {
        {3, 3, true},
        {3, 4, false},
        {3, int64_t{3}, false},  // JInt and JLong never equal
        {1.5, 1.5, true},
        {1.5f, 1.5, false},
        {std::nan(""), std::nan(""), true},
        {"a", "a", true},
        {"a", "b", false},
        {true, true, true},
        {true, 1, false},
        {JObject::New()["x"], JObject::New()["y"], true},  // any two JNone
        {Null(), Null(), true},                            // any two JNull
        {JObject::New()["x"], Null(), false},
        {obj, obj, true},
        {obj, JObject::New(), false},
        {arr, arr, true},
        {arr, JArray::New(), false},
        {obj, JTokenPtr(), false},
        {JObject::New()["x"], JTokenPtr(), false},  // an absent node is not a null pointer
    };
    for (const auto& c : cases) {
        // Empty pointers are spelled out by hand, because asking them for their text would
        // dereference null.
        SCOPED_TRACE((c.a ? c.a->ToJsonText() : "nullptr") + " vs " +
                     (c.b ? c.b->ToJsonText() : "nullptr"));
        EXPECT_EQ(c.a == c.b, c.equal);
        // Checked both ways round, so the result cannot depend on which side is asked.
        EXPECT_EQ(c.b == c.a, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
        // The node comparison needs two real nodes, so rows with an empty pointer stop at the
        // pointer comparison.
        if (c.a && c.b) {
            EXPECT_EQ(*c.a == *c.b, c.equal);
            // Only equal nodes must share a hash. Different nodes may collide, so nothing is asked
            // of them.
            if (c.equal) {
                EXPECT_EQ(c.a->HashCode(), c.b->HashCode());
            }
        }
    }
    // Pointers of different static types to the same node must compare equal as well.
    JObjectPtr typed = obj;
    JTokenPtr untyped = obj;
    EXPECT_TRUE(typed == untyped);
}

// ---- objects ----

TEST(JsonObject, ReplacingAKeyKeepsItsPlace) {
    auto obj = JObject::New({{"a", 1}, {"b", 2}, {"c", 3}});
    // Set and Add both overwrite an existing key, and neither moves it to the end, so the order of
    // first insertion stays visible in the output.
    obj->Set("b", "two");
    obj->Add("a", 10);
    EXPECT_EQ(obj->Keys(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(obj->ToString(), R"({"a":10,"b":"two","c":3})");
    std::vector<std::string> seen;
    // Iteration must follow the same order as Keys and the text.
    for (const auto& [name, node] : *obj) seen.push_back(name + "=" + node->ToString());
    EXPECT_EQ(seen, (std::vector<std::string>{"a=10", "b=two", "c=3"}));
}

TEST(JsonObject, LargeObjectsFindEveryKeyAfterAddsAndRemoves) {
    auto obj = JObject::New();
    // Large enough to put any lookup index under real use, with keys leaving and returning in
    // between.
    const int n = 300;
    for (int i = 0; i < n; ++i) obj->Add("k" + std::to_string(i), i);
    // Removes the 100 keys divisible by three from all over the object, so entries after each gap
    // change their position and must still be found.
    for (int i = 0; i < n; i += 3) EXPECT_TRUE(obj->Remove("k" + std::to_string(i)));
    for (int i = 0; i < n; i += 3) obj->Add("k" + std::to_string(i), -i);  // back, at the end
    // k1 was never removed, so this replaces its value in place and does not move it behind the
    // returned keys.
    obj->Add("k1", 1000);
    ASSERT_EQ(obj->Count(), n);
    for (int i = 0; i < n; ++i) {
        // k1 gives 1000, k6 came back as -6 and k7 still holds 7.
        const int expected = i == 1 ? 1000 : (i % 3 == 0 ? -i : i);
        // No key holds 12345, so seeing it means that the lookup failed to find the key.
        EXPECT_EQ(obj["k" + std::to_string(i)]->OptInt(12345), expected) << i;
    }
    EXPECT_FALSE(obj->ContainsKey("k300"));
    EXPECT_FALSE(obj->Remove("k300"));
    const auto keys = obj->Keys();
    // With k0 taken out and put back at the end, k1 is first, and k297, the last multiple of
    // three, is last.
    EXPECT_EQ(keys.front(), "k1");
    EXPECT_EQ(keys.back(), "k297");
    obj->Clear();
    EXPECT_EQ(obj->Count(), 0);
    // After Clear a lookup must not reach an old entry through anything left over.
    EXPECT_TRUE(obj["k1"]->IsNone());
}

// Writing through an index read would only change a temporary, so it must not compile.
static_assert(!std::is_assignable_v<decltype(std::declval<JObjectPtr>()["a"]), JTokenPtr>);
// The same holds for a number index on a plain token reference.
static_assert(!std::is_assignable_v<decltype(std::declval<JToken&>()[0]), JTokenPtr>);

TEST(JsonObject, IndexingRules) {
    auto obj = JObject::New();
    // An object takes a number as the text of a key, so 3 and "3" name the same entry.
    obj->Set(3, "three");
    EXPECT_EQ(obj["3"]->AsString(), "three");
    EXPECT_EQ(obj[3]->AsString(), "three");
    EXPECT_TRUE(obj[4]->IsNone());
    obj->Set("n", nullptr);
    // The key is present and holds null, which is different from a missing key, where IsNone would
    // be true.
    EXPECT_TRUE(obj["n"]->IsNull());

    auto arr = JArray::New({"a", "b"});
    // An array reads text as an index where it can; text that is no number gives a None node and
    // does not throw.
    EXPECT_EQ(arr["1"]->AsString(), "b");
    EXPECT_TRUE(arr["x"]->IsNone());
    arr->Set("0", "z");
    EXPECT_EQ(arr[0]->AsString(), "z");

    const JTokenPtr value = 5;
    // The name is set because it appears in each message that comes from this node.
    value->SetName("v");
    struct Case {
        std::function<void()> action;
        const char* message;
    };
    // A None node refuses to be indexed, so plain chained brackets throw at the second missing
    // step. The message names the key that was missing, not the one asked of it.
    const Case cases[] = {
        {[&] { (void)value["a"]; }, "Try to do Get[string]() on Number token! (name=\"v\")"},
        {[&] { (void)value[0]; }, "Try to do Get[int]() on Number token! (name=\"v\")"},
        {[&] { value->Set("a", 1); }, "Try to do Set[string]() on Number token! (name=\"v\")"},
        {[&] { (void)obj["missing"]["deeper"]; },
         "Try to do Get[string]() on None token! (name=\"missing\")"},
    };
    for (const auto& c : cases) {
        try {
            c.action();
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const JInvalidTypeException& e) {
            // The whole text is compared, so changing the wording of the exception means changing
            // this table.
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(JsonObject, GetFollowsSlashSeparatedPaths) {
    auto doc = JObject::Parse(R"({"a":{"b":[10,{"c":"deep"}]},"x":1})");
    ASSERT_TRUE(doc);
    // The name is checked too, since it shows which step a None node stands for.
    struct Case {
        const char* path;
        const char* text;  // ToString of the result
        const char* name;
    };
    // Array elements have no name, so "a/b/0" gives an empty one. Paths that fail, be it at an
    // index out of range, at a missing key or inside a plain value, do not throw but give None
    // named after the last step, as with "c" for "a/zz/c".
    const Case cases[] = {
        {"a/b/0", "10", ""},    {"a/b/1/c", "deep", "c"}, {"x", "1", "x"},
        {"a/b/2", "null", "2"}, {"a/b/-1", "null", "-1"}, {"a/zz/c", "null", "c"},
        {"x/y", "null", "y"},   {"a/b/q", "null", "q"},
    };
    for (const auto& c : cases) {
        const JTokenPtr node = doc->Get(c.path);
        ASSERT_TRUE(node) << c.path;
        EXPECT_EQ(node->ToString(), c.text) << c.path;
        EXPECT_EQ(node->Name(), c.name) << c.path;
    }
    // An empty path has no steps, so the result is the starting node itself.
    EXPECT_EQ(doc->Get("").get(), doc.get());
    // The text "null" would fit both a JNull and a missing node, so the kind is checked
    // separately.
    EXPECT_TRUE(doc->Get("a/b/2")->IsNone());
}

TEST(JsonObject, LookupsMarkWhatTheyHandOutAndIteratingDoesNot) {
    auto doc = JObject::Parse(R"({"a":{"b":1,"c":2},"list":[{"d":3},{"e":4}],"walked":{"w":5}})");
    ASSERT_TRUE(doc);
    (void)doc["a"]["b"]->OptInt(0);
    (void)doc->Get("list/1/e");
    (void)doc["missing"];
    // The lookup marks "walked" itself, but going over its children must leave "w" without a mark.
    for (const auto& [name, node] : *doc["walked"]->AsObject()) (void)node;

    // The mark of the node at `path`, reached by iterating only (which marks nothing).
    auto marked = [&](std::string_view path) {
        // Walks down one step per round and avoids the brackets and Get, because either would set
        // the very marks that are being read.
        JTokenPtr node = doc;
        while (!path.empty()) {
            const size_t slash = path.find('/');
            // On the last step there is no slash, and substr with npos as its length takes all
            // that is left.
            const std::string step(path.substr(0, slash));
            path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
            JTokenPtr next;
            if (node->IsObject()) {
                for (const auto& [name, child] : *node->AsObject())
                    if (name == step) next = child;
            } else {
                // Reads the underlying vector directly, which leaves the marks alone; at() throws
                // if a path in the table is wrong.
                next = node->AsArray()->Nodes().at(static_cast<size_t>(std::stoi(step)));
            }
            node = next;
        }
        return node->LookedUp();
    };
    struct Case {
        const char* path;
        bool lookedUp;
    };
    // Every step on the way is marked, not only the last: "list/1/e" marks the list, its second
    // element and "e", while the first element stays unmarked.
    const Case cases[] = {{"a", true},        {"a/b", true},      {"a/c", false},
                          {"list", true},     {"list/0", false},  {"list/0/d", false},
                          {"list/1", true},   {"list/1/e", true}, {"walked", true},
                          {"walked/w", false}};
    for (const auto& c : cases) EXPECT_EQ(marked(c.path), c.lookedUp) << c.path;
    // The first node is "a", which is marked in the original, so the copy has to drop the mark.
    EXPECT_FALSE(doc->Copy()->Nodes()[0]->LookedUp()) << "a copy starts afresh";
}

// ---- arrays ----

TEST(JsonArray, ListOperations) {
    auto arr = JArray::New();
    arr->SetName("list");
    arr->Add(1).Add("two").Add(nullptr);
    arr->Insert(0, 0);
    // The array holds four elements here, so inserting at 4 is allowed and appends.
    arr->Insert(4, 4.5);
    arr->AddRange({5, 6});
    arr->AddRange(std::vector<int>{7, 8});
    EXPECT_EQ(arr->ToString(), R"([0,1,"two",null,4.5,5,6,7,8])");
    // The search uses node equality, so class matters as well as value.
    EXPECT_EQ(arr->IndexOf("two"), 2);
    EXPECT_EQ(arr->IndexOf(int64_t{1}), -1);  // a JLong 1 is not the JInt 1
    EXPECT_TRUE(arr->Contains(6));
    EXPECT_TRUE(arr->Remove(6));
    // There was only one 6, so a second removal finds nothing and says so without throwing.
    EXPECT_FALSE(arr->Remove(6));
    // Takes out the leading 0 and leaves seven elements, the count that the messages below expect.
    arr->RemoveAt(0);
    EXPECT_EQ(arr->First()->AsInt(), 1);
    EXPECT_EQ(arr->Last()->AsInt(), 8);
    EXPECT_FALSE(arr->IsReadOnly());
    std::vector<std::string> seen;
    for (const auto& node : *arr) seen.push_back(node->ToString());
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "two", "null", "4.5", "5", "7", "8"}));

    struct Case {
        std::function<void()> action;
        const char* message;
    };
    // Insert accepts the count itself as a position, so its first bad index is 8, while reading,
    // setting and removing already fail at 7. Text that is a number follows the same range rule
    // and throws, unlike text that is no number.
    const Case cases[] = {
        {[&] { (void)arr[7]; }, "Index 7 out of array range! (count=7,name=\"list\")"},
        {[&] { (void)arr[-1]; }, "Index -1 out of array range! (count=7,name=\"list\")"},
        {[&] { (void)arr["9"]; }, "Index 9 out of array range! (count=7,name=\"list\")"},
        {[&] { arr->Set(7, 1); }, "Index 7 out of array range! (count=7,name=\"list\")"},
        {[&] { arr->Insert(8, 1); }, "Index 8 out of array range! (count=7,name=\"list\")"},
        {[&] { arr->RemoveAt(7); }, "Index 7 out of array range! (count=7,name=\"list\")"},
        {[&] { (void)JArray::New()->First(); }, "Index 0 out of array range! (count=0,name=\"\")"},
    };
    for (const auto& c : cases) {
        try {
            c.action();
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const JIndexOutOfRangeException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // None of the failed calls may have changed the array.
    EXPECT_EQ(arr->Count(), 7);
    arr->Clear();
    EXPECT_EQ(arr->Count(), 0);
}

TEST(JsonException, AllShareOneBase) {
    // One example each of the wrong kind, a bad index and text that does not parse, so a caller
    // can catch them all with a single handler.
    EXPECT_THROW((void)JTokenPtr(1)->AsString(), JException);
    EXPECT_THROW((void)JArray::New()[0], JException);
    EXPECT_THROW((void)JToken::Parse("{"), JException);
    // The base also fits the standard hierarchy, so code that knows nothing of this library can
    // catch it.
    EXPECT_THROW((void)JToken::Parse("{"), std::runtime_error);
}

// ---- merge and copy ----

TEST(JsonMerge, ObjectsAndArraysFollowTheMergeRules) {
    struct Case {
        const char* base;
        const char* incoming;
        const char* merged;
    };
    // Objects merge key by key and arrays index by index, both all the way down; wherever the
    // kinds differ or either side is a plain value, the incoming side wins. A shorter incoming
    // array leaves the rest of the base alone, so [1,2,3] with [9] becomes [9,2,3].
    const Case cases[] = {
        {R"({"a":1,"b":2})", R"({"b":3,"c":4})", R"({"a":1,"b":3,"c":4})"},
        {R"({"o":{"x":1,"y":2}})", R"({"o":{"y":5,"z":6}})", R"({"o":{"x":1,"y":5,"z":6}})"},
        {R"({"o":{"x":1}})", R"({"o":7})", R"({"o":7})"},
        {R"({"o":7})", R"({"o":{"x":1}})", R"({"o":{"x":1}})"},
        {R"({"l":[1,2,3]})", R"({"l":[9]})", R"({"l":[9,2,3]})"},
        {R"({"l":[1]})", R"({"l":[7,8,9]})", R"({"l":[7,8,9]})"},
        {R"({"l":[{"a":1},[1,2],3]})", R"({"l":[{"b":2},[5],{"c":3}]})",
         R"({"l":[{"a":1,"b":2},[5,2],{"c":3}]})"},
        {R"({"l":[1]})", R"({"l":{"a":1}})", R"({"l":{"a":1}})"},
        {R"({})", R"({})", R"({})"},
    };
    for (const auto& c : cases) {
        auto base = JObject::Parse(c.base);
        auto incoming = JObject::Parse(c.incoming);
        // Kept as text, because a second pointer to the same document would show any change on
        // both sides.
        const std::string before = incoming->ToString();
        // Merge changes the base in place and returns it, so calls can be chained.
        EXPECT_EQ(base->Merge(incoming).get(), base.get());
        EXPECT_EQ(base->ToString(), c.merged) << c.base << " + " << c.incoming;
        EXPECT_EQ(incoming->ToString(), before);
    }
}

TEST(JsonMerge, StoresCopiesNotTheIncomingNodes) {
    auto base = JObject::New();
    auto incoming = JObject::Parse(R"({"o":{"x":1},"l":[1]})");
    auto arrBase = JArray::New();
    base->Merge(incoming);
    // Covers an array as the base too, as it could store the incoming nodes by a different route.
    arrBase->Merge(incoming["l"]->AsArray());
    // Changing the source after the merge would show through in the bases if they held the same
    // nodes.
    incoming["o"]->Set("x", 2);
    incoming["l"]->Set(0, 2);
    EXPECT_EQ(base->ToString(), R"({"o":{"x":1},"l":[1]})");
    EXPECT_EQ(arrBase->ToString(), "[1]");
    // Here the source is also the container being written to, so the merge must cope with reading
    // and changing the same nodes.
    base->Merge(base);  // into itself: nothing changes
    EXPECT_EQ(base->ToString(), R"({"o":{"x":1},"l":[1]})");
}

TEST(JsonCopy, DeepCopiesAreIndependent) {
    auto doc = JObject::Parse(R"({"a":{"b":[1,{"c":"x"}]},"n":null,"f":1.5})");
    ASSERT_TRUE(doc);
    auto copy = doc->Copy();
    EXPECT_EQ(copy->ToString(), doc->ToString());
    // Collections are equal only to themselves, so a true copy must differ from its source, while
    // the plain value "f" below still compares equal.
    EXPECT_FALSE(copy == doc);
    EXPECT_TRUE(copy["f"] == doc["f"]);
    // Changes one node deep inside and one array in the middle, so a copy that shared nodes at
    // either depth would alter the original.
    copy["a"]["b"][1]->Set("c", "changed");
    copy["a"]["b"]->AsArray()->Add(3);
    EXPECT_EQ(doc->ToString(), R"({"a":{"b":[1,{"c":"x"}]},"n":null,"f":1.5})");
    // Names are part of the nodes and have to be copied with them.
    EXPECT_EQ(copy["a"]->Name(), "a");
}

TEST(JsonSharing, ANodeInTwoDocumentsIsOneNode) {
    auto shared = JObject::New({{"v", 1}});
    // Storing a node keeps a pointer to it and makes no copy, unlike Merge. Code that wants its
    // own version has to call Copy first.
    auto first = JObject::New({{"s", shared}});
    auto second = JArray::New({shared});
    // One change through the original pointer must be visible in both documents.
    shared->Add("v", 2);
    EXPECT_EQ(first->ToString(), R"({"s":{"v":2}})");
    EXPECT_EQ(second->ToString(), R"([{"v":2}])");
}

TEST(JsonSharing, ADocumentHoldingItselfFailsInsteadOfOverflowing) {
    auto loop = JObject::New();
    // The object now owns a pointer to itself, so a plain recursive walk over it would never end.
    loop->Add("self", loop);
    // Writing and copying both walk the whole tree, so each needs its own guard that throws before
    // the stack runs out.
    EXPECT_THROW((void)loop->ToString(), JException);
    EXPECT_THROW((void)loop->Copy(), JException);
    loop->Remove("self");  // breaks the cycle so the test does not leak
}

}  // namespace
