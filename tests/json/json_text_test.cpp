// Reading and writing JSON text.
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <typeinfo>

#include "json/json.h"

namespace {

using namespace CorePlugin::Data::Json;

// Pins down how JSON text becomes tokens and how tokens become text again, with tables of inputs
// and exact expected results. The parsing tests check the concrete token type, the value, null for
// blank text and the position carried by JParseException; the writing tests compare whole strings.
// Several tests then close the loop by reading back what was written. ParseOne serves the tests
// that expect a token: it records a failure on null but still returns it, so callers assert the
// result before dereferencing it.
JTokenPtr ParseOne(const std::string& text) {
    JTokenPtr node = JToken::Parse(text);
    if (!node) ADD_FAILURE() << "null for " << text;
    return node;
}

// ---- number rules ----

TEST(JsonParse, NumbersBecomeTheRightKind) {
    struct Case {
        const char* text;
        // A reference is enough, because the object that typeid yields lives until the program
        // ends.
        const std::type_info& type;
        double value;
    };
    // The kind follows from spelling and range. Whole numbers take the narrowest integer that
    // holds them, so 2147483648, one past the 32-bit maximum, becomes JLong. A point or exponent
    // gives JFloat while float can hold the magnitude: 1e39 is above its maximum and 1e-46 would
    // round to zero, so both become JDouble. Expected JFloat values carry the f suffix where
    // rounding matters, since 0.1f widened to double is about 0.1000000015 and not equal to 0.1.
    const Case cases[] = {
        {"3", typeid(JInt), 3},
        {"-0", typeid(JInt), 0},
        {"-2147483648", typeid(JInt), -2147483648.0},
        {"2147483647", typeid(JInt), 2147483647.0},
        {"2147483648", typeid(JLong), 2147483648.0},
        {"-9223372036854775808", typeid(JLong), -9223372036854775808.0},
        {"9223372036854775808", typeid(JFloat), 9223372036854775808.0f},  // beyond 64 bits
        {"1.5", typeid(JFloat), 1.5},
        {"0.1", typeid(JFloat), 0.1f},
        {"1e3", typeid(JFloat), 1000},
        {"1E3", typeid(JFloat), 1000},
        {"2.0", typeid(JFloat), 2},
        {"-0.0", typeid(JFloat), -0.0},
        {"3.4028235e38", typeid(JFloat), 3.4028235e38f},  // the largest float
        {"1e-40", typeid(JFloat), 1e-40f},                // a float subnormal
        {"1e39", typeid(JDouble), 1e39},
        {"-1e39", typeid(JDouble), -1e39},
        {"1e-46", typeid(JDouble), 1e-46},
        {"1.7976931348623157e308", typeid(JDouble), 1.7976931348623157e308},
        {"1e-400", typeid(JDouble), 0},  // below any double: zero
    };
    for (const auto& c : cases) {
        const JTokenPtr node = ParseOne(c.text);
        ASSERT_TRUE(node);
        EXPECT_EQ(typeid(*node), c.type) << c.text;
        EXPECT_EQ(node->AsDouble(), c.value) << c.text;
        // Zero and negative zero compare equal, so the sign bit needs its own check. It separates
        // "-0", an integer without a signed zero, from "-0.0", which keeps its sign.
        EXPECT_EQ(std::signbit(node->AsDouble()), std::signbit(c.value)) << c.text;
    }
}

// Overflow is an error while underflow is not. 123456789e301 is about 1.23e309, above the double
// maximum near 1.8e308, although its written exponent looks small enough. The twenty-digit
// exponent would not even fit a 64-bit integer.
TEST(JsonParse, NumbersBeyondEveryDoubleAreErrors) {
    for (const char* text : {"1e400", "-1e309", "[1,123456789e301]", "1e99999999999999999999"}) {
        EXPECT_THROW((void)JToken::Parse(text), JParseException) << text;
    }
    // The exponent is beyond 32 bits on the negative side, yet the result is plain zero and
    // nothing is thrown.
    EXPECT_EQ(JToken::Parse("0.000001e-99999999999")->AsDouble(), 0.0);
}

// ---- writing numbers ----

TEST(JsonWrite, NumberText) {
    struct Case {
        // Each row converts a plain C++ value to a token, so the literal's type selects the number
        // kind: 1.0f and 1.0 take different paths to the same text.
        JTokenPtr node;
        const char* json;
    };
    // Whole floating values keep ".0", so that they don't read back as integers. Exponents carry a
    // sign and at least two digits, as in 2.5E-07. NaN and the infinities have no JSON spelling
    // and become null. The lowest 64-bit value is built by subtraction because its digits without
    // the minus sign don't fit int64_t.
    const Case cases[] = {
        {1.0, "1.0"},
        {3, "3"},
        {-7, "-7"},
        {int64_t{-9223372036854775807} - 1, "-9223372036854775808"},
        {1.0f, "1.0"},
        {100.0, "100.0"},
        {0.1, "0.1"},
        {0.1f, "0.1"},
        {-0.0, "-0.0"},
        {1e20, "1E+20"},
        {2.5e-7, "2.5E-07"},
        {1.5e300, "1.5E+300"},
        {123456.789, "123456.789"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<float>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.node->ToJsonText(), c.json);
        EXPECT_EQ(JArray::New({c.node})->ToString(), std::string("[") + c.json + "]");
    }
}

TEST(JsonWrite, FloatsUseTheShortestTextThatReadsBack) {
    // The list covers a subnormal, the maximum, and 2^53 + 1, which is not representable and is
    // already rounded to 9007199254740992 before it is written.
    const double doubles[] = {0.1,
                              1.0 / 3,
                              2.0 / 3 * 1e-200,
                              6.02214076e23,
                              1e-320,
                              std::numeric_limits<double>::max(),
                              9007199254740993.0};
    for (double d : doubles) {
        const std::string text = JTokenPtr(d)->ToJsonText();
        double back = 0;
        // from_chars ignores the locale and rounds correctly, which makes it an independent judge
        // of the written text.
        ASSERT_EQ(std::from_chars(text.data(), text.data() + text.size(), back).ec, std::errc{});
        EXPECT_EQ(back, d) << text;
        // No shorter text: dropping the last significant digit no longer reads back.
        const auto mark = text.find_first_of("E");
        // Only the part before the exponent is shortened. Without an "E", mark is npos and substr
        // takes the whole text.
        const std::string digits = text.substr(0, mark);
        // Skips texts where dropping a character proves nothing: "0.1" would become "0.", a final
        // ".0" carries no value, and without a point the cut would change the magnitude.
        if (digits.size() > 3 && digits.find('.') != std::string::npos && !digits.ends_with(".0")) {
            // For 1.0 / 3 this turns 0.3333333333333333 into 0.333333333333333. With an exponent
            // the tail is put back, so 6.02214076E+23 becomes 6.0221407E+23.
            const std::string shorter = digits.substr(0, digits.size() - 1) +
                                        (mark == std::string::npos ? "" : text.substr(mark));
            double s = 0;
            std::from_chars(shorter.data(), shorter.data() + shorter.size(), s);
            EXPECT_NE(s, d) << shorter;
        }
    }
    const float floats[] = {0.1f, 1.0f / 3, 16777217.0f, 3.4028235e38f, 1.17549435e-38f};
    for (float f : floats) {
        const std::string text = JTokenPtr(f)->ToJsonText();
        const JTokenPtr back = ParseOne(text);
        ASSERT_TRUE(back);
        // The text must also lead back to the same kind. 16777217.0f is stored as 16777216, and
        // those digits alone, without a point or exponent, would parse as JInt.
        EXPECT_EQ(typeid(*back), typeid(JFloat)) << text;
        EXPECT_EQ(back->AsFloat(), f) << text;
    }
}

// Decimal comma and digit grouping, for stream-based formatting to trip over.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The string holds the byte 3, not the character '3', and means groups of three digits: a
    // stream using it prints 1234567 as 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

TEST(JsonWrite, NumbersIgnoreTheLocale) {
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR"};
    const char* cLocale = nullptr;
    for (const char* name : names) {
        // setlocale returns null and changes nothing when a name is not installed, so the loop
        // stops at the first one that took effect.
        if (std::setlocale(LC_ALL, name)) {
            cLocale = name;
            break;
        }
    }
    // The C++ global locale gets a decimal comma either way; the C one only where installed.
    std::locale previous = std::locale::global(
        cLocale ? std::locale(cLocale) : std::locale(std::locale::classic(), new CommaPunct));
    // Results are gathered while the comma locale is active and compared after it is restored.
    // 1234567 would reveal digit grouping, the fractions a decimal comma.
    const std::string written = JArray::New({1.5, 2.25f, 1e20, 1234567})->ToString();
    const JTokenPtr read = JToken::Parse("[1.5,-0.25]");
    // The token holds a string, so this covers number conversion outside the parser. A
    // locale-dependent strtod would stop at the point and yield 3.
    const double opt = JTokenPtr("3.5")->OptDouble(0);
    // Global locales are process-wide, so both the C++ and the C one are put back before the
    // checks; otherwise later tests would run under the comma locale.
    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(written, "[1.5,2.25,1E+20,1234567]");
    EXPECT_EQ(read[1]->AsDouble(), -0.25);
    EXPECT_EQ(opt, 3.5);
    RecordProperty("c_locale", cLocale ? cLocale : "none installed");
}

// ---- strings ----

TEST(JsonWrite, StringEscapes) {
    struct Case {
        // A std::string with an explicit length is needed for the row with an embedded NUL, where
        // a C string would end after "a".
        std::string text;
        const char* json;
    };
    // Output is pure ASCII. U+1F600 minus 0x10000 is 0xF600; its upper ten bits, 0x3D, give d83d
    // and its lower ten, 0x200, give de00. For broken input the count depends on how far the bytes
    // could still form a character: E2 82 is a proper start and yields one replacement, while C0
    // can't start anything, so C0 and AF yield one each.
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"q\"b\\s/", R"("q\"b\\s/")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
        {std::string("a\0b", 3), R"("a\u0000b")"},
        {"\xC3\xA9", R"("\u00e9")"},                        // é
        {"\xE4\xB8\xAD\xE6\x96\x87", R"("\u4e2d\u6587")"},  // 中文
        {"\xF0\x9F\x98\x80", R"("\ud83d\ude00")"},          // U+1F600, a surrogate pair
        {"\xEF\xBF\xBF", R"("\uffff")"},
        // Invalid UTF-8: one U+FFFD per broken sequence.
        {"a\xFF"
         "b",
         R"("a\ufffdb")"},
        {"\xE2\x82", R"("\ufffd")"},                            // truncated
        {"\xC0\xAF", R"("\ufffd\ufffd")"},                      // overlong
        {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},            // an encoded surrogate
        {"\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},  // above U+10FFFF
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JTokenPtr(c.text)->ToJsonText(), c.json);
        // Keys must be escaped by the same rules as values, so the same expected text is reused as
        // a key.
        auto obj = JObject::New();
        obj->Add(c.text, 1);
        EXPECT_EQ(obj->ToString(), std::string("{") + c.json + ":1}");
    }
}

TEST(JsonParse, StringsReadBackToUtf8) {
    struct Case {
        const char* json;
        std::string text;
    };
    const Case cases[] = {
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("\u0041\u00e9\u00E9")", "A\xC3\xA9\xC3\xA9"},
        {R"("\u0000")", std::string("\0", 1)},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("\ud83d")", "\xEF\xBF\xBD"},    // a lone high surrogate
        {R"("\ude00x")", "\xEF\xBF\xBDx"},  // a lone low surrogate
        {R"("\ud83d\u0041")",
         "\xEF\xBF\xBD"
         "A"},                                 // high surrogate, then not a low one
        {"\"\xE4\xB8\xAD\"", "\xE4\xB8\xAD"},  // raw UTF-8 stays
        {"\"a\xFF\"", "a\xEF\xBF\xBD"},        // raw invalid bytes become U+FFFD
    };
    for (const auto& c : cases) {
        const JTokenPtr node = ParseOne(c.json);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->AsString(), c.text) << c.json;
    }
}

TEST(JsonText, NonAsciiRoundTrips) {
    // The last text holds U+0080 and U+07FF, the lowest and highest code points that take two
    // bytes in UTF-8.
    const std::string texts[] = {"\xC3\xA9t\xC3\xA9", "\xE4\xB8\x89\xE6\xB6\x88",
                                 "\xF0\x9F\x8E\xAE game \xF0\x90\x8D\x88", "\xC2\x80\xDF\xBF"};
    for (const auto& text : texts) {
        auto obj = JObject::New();
        obj->Add(text, text);
        const std::string json = obj->ToString();
        // The loop variable is unsigned because a signed char would turn bytes from 0x80 up into
        // negative numbers, which pass the comparison.
        for (unsigned char c : json) EXPECT_LT(c, 0x80) << json;
        const auto back = JObject::Parse(json);
        ASSERT_TRUE(back);
        EXPECT_EQ(back[text]->AsString(), text);
        // The two tokens belong to separately built documents, so equality here has to come from
        // content, not identity.
        EXPECT_TRUE(back[text] == obj[text]);
    }
}

// ---- documents ----

TEST(JsonText, CompactAndFormattedText) {
    const char* text = R"({"a":[1,2.5,"x",true,false,null,{},[]],"b":{"c":{"d":-1}}})";
    const auto doc = JObject::Parse(text);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->ToString(), text);
    const std::string formatted = doc->ToFormatString();
    // Indentation is two spaces per level, and empty containers stay on one line as {} and [].
    EXPECT_EQ(formatted,
              "{\n"
              "  \"a\": [\n"
              "    1,\n"
              "    2.5,\n"
              "    \"x\",\n"
              "    true,\n"
              "    false,\n"
              "    null,\n"
              "    {},\n"
              "    []\n"
              "  ],\n"
              "  \"b\": {\n"
              "    \"c\": {\n"
              "      \"d\": -1\n"
              "    }\n"
              "  }\n"
              "}");
    EXPECT_EQ(JObject::Parse(formatted)->ToString(), text);
    // Looking up an absent key gives a pointer that can still be asked for its text, which is
    // null.
    EXPECT_EQ(JObject::New()["none"]->ToJsonText(), "null");
    // A string token formats as its bare text, without the quotes that ToJsonText adds.
    EXPECT_EQ(JTokenPtr("s")->ToFormatString(), "s");
}

TEST(JsonParse, BlankAndNonObjectText) {
    EXPECT_EQ(JToken::Parse(""), nullptr);
    EXPECT_EQ(JToken::Parse(" \t\r\n"), nullptr);
    EXPECT_EQ(JToken::Parse("\xEF\xBB\xBF"), nullptr);
    EXPECT_EQ(JToken::Parse("\xEF\xBB\xBF[1]")->Count(), 1);
    EXPECT_EQ(JObject::Parse(""), nullptr);
    // Well-formed text that isn't an object gives null, whereas malformed text throws, as the "{"
    // below shows.
    EXPECT_EQ(JObject::Parse("[1]"), nullptr);
    EXPECT_EQ(JObject::Parse("  {\"a\":1}  ")["a"]->AsInt(), 1);
    EXPECT_THROW((void)JObject::Parse("{"), JParseException);

    const auto def = JObject::New({{"d", 1}});
    const auto jdef = JTokenPtr("fallback");
    struct Case {
        const char* text;
        bool parses;  // to an object
    };
    const Case cases[] = {{"", false},  {"[1]", false},      {"{", false},    {"7", false},
                          {"{}", true}, {"{\"a\":2}", true}, {"{} x", false}, {"nul", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto empty = JObject::OptParse(c.text);
        // Without a default, a failed OptParse gives an empty object rather than null, so callers
        // can use the result directly.
        ASSERT_TRUE(empty);
        const auto withDef = JObject::OptParse(c.text, def);
        if (c.parses) {
            EXPECT_EQ(empty->ToString(), JObject::Parse(c.text)->ToString());
            EXPECT_NE(withDef.get(), def.get());
        } else {
            EXPECT_EQ(empty->Count(), 0);
            // The default is handed back as the same object, not a copy, so changing the result
            // would change the default as well.
            EXPECT_EQ(withDef.get(), def.get());
        }
    }
    EXPECT_EQ(JToken::OptParse("{", jdef).get(), jdef.get());
    EXPECT_EQ(JToken::OptParse("[1", jdef).get(), jdef.get());
    // This differs from JObject::OptParse, which returns its default for blank text too.
    EXPECT_EQ(JToken::OptParse("", jdef), nullptr);  // blank is not a failure
    EXPECT_EQ(JToken::OptParse("5", jdef)->AsInt(), 5);
    EXPECT_EQ(JToken::Parse("\"s\"")->AsString(), "s");
}

TEST(JsonParse, DuplicateKeysKeepTheFirstPlaceAndTheLastValue) {
    const auto doc = JObject::Parse(R"({"a":1,"b":2,"a":3})");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->ToString(), R"({"a":3,"b":2})");
    // The replacing value must still carry the key as its name.
    EXPECT_EQ(doc["a"]->Name(), "a");
}

TEST(JsonParse, ErrorsSayWhereAndWhat) {
    struct Case {
        std::string text;
        int line;
        int column;
        std::size_t offset;
        const char* expected;
    };
    // Lines and columns count from 1, offsets from 0, and all count bytes: the byte order mark
    // takes three columns, which puts the ']' after it and '{' at column 5. An unclosed string is
    // reported at its opening quote, a bad literal at its first letter, and a bad hex digit at the
    // digit itself. In "01" the 0 is already a complete value, so the 1 counts as trailing text.
    const Case cases[] = {
        {"{", 1, 2, 1, "expected a string key, found end of text"},
        {"[1,]", 1, 4, 3, "expected a value, found ']'"},
        {"{\"a\" 1}", 1, 6, 5, "expected ':', found '1'"},
        {"[1 2]", 1, 4, 3, "expected ',' or ']', found '2'"},
        {"{\"a\":1,}", 1, 8, 7, "expected a string key, found '}'"},
        {"{\"a\":1 \"b\":2}", 1, 8, 7, "expected ',' or '}', found '\"'"},
        {"[\n  1,\n  tru\n]", 3, 3, 9, "expected a value, found 't'"},
        {"01", 1, 2, 1, "expected the end of the text after the value, found '1'"},
        {"1 2", 1, 3, 2, "expected the end of the text after the value"},
        {"\"abc", 1, 1, 0, "a closing '\"' for the string that opens here, found end of text"},
        {"\"a\tb\"", 1, 3, 2, "before a control character"},
        {"\"\\x\"", 1, 3, 2, "after '\\'"},
        {"\"\\u12G4\"", 1, 6, 5, "expected a hex digit, found 'G'"},
        {"-", 1, 2, 1, "expected a digit, found end of text"},
        {"1.", 1, 3, 2, "expected a digit after '.'"},
        {".5", 1, 1, 0, "expected a value, found '.'"},
        {"1e+", 1, 4, 3, "expected a digit in the exponent"},
        {"+1", 1, 1, 0, "expected a value, found '+'"},
        {"NaN", 1, 1, 0, "expected a value, found 'N'"},
        {"[\x01]", 1, 2, 1, "found byte 0x01"},
        {"\xEF\xBB\xBF{]", 1, 5, 4, "expected a string key, found ']'"},
    };
    for (const auto& c : cases) {
        try {
            (void)JToken::Parse(c.text);
            // Reached only when Parse returns instead of throwing.
            ADD_FAILURE() << "parsed: " << c.text;
        } catch (const JParseException& e) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(e.Line(), c.line);
            EXPECT_EQ(e.Column(), c.column);
            EXPECT_EQ(e.Offset(), c.offset);
            const std::string where = "line " + std::to_string(c.line) + ", column " +
                                      std::to_string(c.column) + " (offset " +
                                      std::to_string(c.offset) + ")";
            EXPECT_NE(std::string(e.what()).find(where), std::string::npos) << e.what();
            // Searched as a substring, so a row may give just the part of the message that
            // matters.
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

TEST(JsonParse, NestingIsLimited) {
    auto nested = [](int depth, char open, char close) {
        return std::string(static_cast<std::size_t>(depth), open) +
               std::string(static_cast<std::size_t>(depth), close);
    };
    // The limit is inclusive: kMaxDepth levels parse and one more throws. Count is 1 because the
    // outer array holds a single nested array.
    EXPECT_EQ(JToken::Parse(nested(kMaxDepth, '[', ']'))->Count(), 1);
    EXPECT_THROW((void)JToken::Parse(nested(kMaxDepth + 1, '[', ']')), JParseException);
    std::string objects;
    // The <= opens kMaxDepth + 1 objects, matching the closing braces added below, so the text is
    // well formed and depth is the sole reason to fail.
    for (int i = 0; i <= kMaxDepth; ++i) objects += "{\"a\":";
    objects += "1" + std::string(kMaxDepth + 1, '}');
    EXPECT_THROW((void)JToken::Parse(objects), JParseException);
    // Hostile depth far beyond the limit fails cleanly too.
    EXPECT_THROW((void)JToken::Parse(std::string(1'000'000, '[')), JParseException);
    // The deepest readable document writes and copies.
    const auto deep = JToken::Parse(nested(kMaxDepth, '[', ']'));
    // Comparing with the input shows that copying and writing also manage the full permitted
    // depth.
    EXPECT_EQ(deep->Copy()->ToString(), nested(kMaxDepth, '[', ']'));
}

}  // namespace
