// Parses arbitrary bytes; whatever parses must write text that reads back to the same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json/json.h"

using namespace CorePlugin::Data::Json;

namespace {

// Aborting is what makes the fuzzer count the input as a finding and keep it; a plain return would
// pass unnoticed.
[[noreturn]] void Fail(const char* what, const std::string& a, const std::string& b) {
    std::fprintf(stderr, "%s\n--- first:\n%s\n--- second:\n%s\n", what, a.c_str(), b.c_str());
    std::abort();
}

// Touches the forgiving accessors on every node; none of them may throw.
void Walk(const JTokenPtr& node, int depth) {
    (void)node->OptInt(1);
    (void)node->OptLong(2);
    (void)node->OptDouble(3);
    (void)node->OptFloat(4);
    (void)node->OptBool(true);
    (void)node->OptString("d");
    (void)node->ToString();
    // The accessors above have already run, so a node at depth 65 is still probed and only its
    // children are skipped, which bounds the recursion.
    if (depth > 64) return;
    if (auto obj = node->GetObject()) {
        for (const auto& [name, child] : *obj) {
            if (!(obj[name] == child) && !child->IsNone())
                Fail("lookup", name, child->ToJsonText());
            Walk(child, depth + 1);
        }
    } else if (auto arr = node->GetArray()) {
        for (const auto& child : *arr) Walk(child, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    JTokenPtr node;
    // Only JParseException means rejected input. Anything else thrown leaves this function
    // uncaught and ends the run as a crash.
    try {
        node = JToken::Parse(text);
    } catch (const JParseException&) {
        return 0;
    }
    if (!node) return 0;
    const std::string once = node->ToJsonText();
    // This parse stands outside the try on purpose: text the writer produced must be accepted
    // again. The two written texts are compared with each other, not with the input, whose spacing
    // may differ.
    const std::string twice = JToken::Parse(once)->ToJsonText();
    if (once != twice) Fail("write(parse(write(x))) != write(x)", once, twice);
    const std::string formatted = JToken::Parse(node->ToJsonText(true))->ToJsonText();
    if (formatted != once) Fail("formatted text reads back differently", once, formatted);
    if (node->Copy()->ToJsonText() != once) Fail("copy writes differently", once, "");
    Walk(node, 0);
    return 0;
}
