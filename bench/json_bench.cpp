// Parse and write speed on a save-file-like document of about 1 MB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "json/json.h"

namespace {

using namespace CorePlugin::Data::Json;

// Rows of levels with nested floors, prices, names with non-ASCII text and a few long numbers.
std::string MakeDocument(std::size_t targetBytes) {
    // The names cover UTF-8 sequences of one to four bytes. The space after an escaped character
    // matters: a hex digit in its place would be read as part of the \x escape.
    const char* names[] = {"Forest", "\xE6\xA3\xAE\xE6\x9E\x97 Garden", "Caf\xC3\xA9 Corner",
                           "Night \xF0\x9F\x8C\x99 Sky", "Desert"};
    // The seed is fixed, so each run measures the same document and results can be compared.
    uint32_t seed = 12345;
    auto next = [&seed] {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The shift drops
        // the low bits, the least random ones in this kind of generator, and leaves values from 0
        // to 16777215.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto doc = JObject::New();
    auto levels = JArray::New();
    // The levels array is attached while still empty. The rows added to it later count in
    // doc->ToString(), and the size test of the loop below depends on that.
    doc->Add("Version", 3).Add("Levels", levels);
    // Measuring the size writes out the whole document, so it is done once per 200 rows, and the
    // result can exceed the target by up to a batch. Both loops advance id: the first batch has
    // ids 1 to 200, the second 202 to 401.
    for (int id = 1; doc->ToString().size() < targetBytes; ++id) {
        for (int batch = 0; batch < 200; ++batch, ++id) {
            auto level = JObject::New();
            // The row mixes number kinds: Time runs from 100.0 to 199.9 in tenths, Scale from 0 to
            // 12.375 in eighths, which a float holds exactly, and Stamp needs more than 32 bits.
            level->Add("Id", id)
                .Add("Name", std::string(names[next() % 5]) + " " + std::to_string(id))
                .Add("Time", 100.0 + (next() % 1000) / 10.0)
                .Add("Scale", static_cast<float>(next() % 100) / 8.0f)
                .Add("Stamp", int64_t{1700000000000} + next())
                .Add("Locked", next() % 2 == 0);
            auto floors = JArray::New();
            for (int f = 0; f < 3; ++f) {
                auto floor = JObject::New();
                auto cells = JArray::New();
                for (int c = 0; c < 8; ++c) cells->Add(static_cast<int>(next() % 28) + 1);
                floor->Add("Layer", f).Add("Offset", 0.5 * f).Add("Cells", cells);
                floors->Add(floor);
            }
            // The quotes, tab and newline make the writer escape and the parser unescape in every
            // row.
            level->Add("Floors", floors).Add("Note", "tap \"three\"\tto clear\n");
            levels->Add(level);
        }
    }
    return doc->ToString();
}

const std::string& Document() {
    // Built on the first call and then shared. The benchmarks call this before their timed loops,
    // so making the text, at least 1048576 bytes, is never measured.
    static const std::string text = MakeDocument(1 << 20);
    return text;
}

// Freeing the document happens outside the timed part: this is the reading speed.
void BM_JsonParse(benchmark::State& state) {
    const std::string& text = Document();
    for (auto _ : state) {
        JTokenPtr node = JToken::Parse(text);
        benchmark::DoNotOptimize(node);
        state.PauseTiming();
        node.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["doc_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_JsonParse)->Unit(benchmark::kMillisecond);

// Reading and dropping a document, as loading and discarding a message does.
void BM_JsonParseAndFree(benchmark::State& state) {
    const std::string& text = Document();
    for (auto _ : state) {
        // The node goes out of scope inside the timed pass, so the gap between this figure and
        // BM_JsonParse is the cost of freeing the tree.
        JTokenPtr node = JToken::Parse(text);
        benchmark::DoNotOptimize(node);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonParseAndFree)->Unit(benchmark::kMillisecond);

void BM_JsonWrite(benchmark::State& state) {
    const JTokenPtr node = JToken::Parse(Document());
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = node->ToString();
        // The tree does not change between passes, so the size of the last text stands for all of
        // them in the throughput.
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_JsonWrite)->Unit(benchmark::kMillisecond);

void BM_JsonLookup(benchmark::State& state) {
    const JObjectPtr doc = JObject::Parse(Document());
    const JArrayPtr levels = doc["Levels"]->OptArray();
    int64_t sum = 0;
    for (auto _ : state) {
        for (const auto& level : *levels) {
            // Three key lookups per level. The first floor's Layer is 0 in the generated rows, so
            // each level adds just its Id to the sum.
            sum +=
                level["Id"]->OptInt(0) + level["Floors"]->OptArray()->First()["Layer"]->OptInt(0);
        }
        benchmark::DoNotOptimize(sum);
    }
    // An item is one level with its three lookups, not a single lookup.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * levels->Count());
}
BENCHMARK(BM_JsonLookup)->Unit(benchmark::kMillisecond);

}  // namespace
