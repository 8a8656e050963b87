/*
 * Loads the filter words from a text asset, one per line. Init uses neither tables nor JSON and
 * calls back at once; Ready does the loading and keeps the current list if the asset is missing.
 */
#include "core/word_filter_module.h"

#include "engine/log.h"
#include "engine/resources.h"

namespace GameClient {

void WordFilterModule::Init(JsonLiteDB&, const JObjectPtr&, std::function<void()> cb) {
    cb();
}

void WordFilterModule::Ready() {
    if (auto text = Engine::Resources::LoadText("WordFilter"))
        filterWords = Split(*text);
    else
        Engine::Log::Warning("The WordFilter asset is missing");
}

std::vector<std::string> WordFilterModule::Split(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        std::string word = text.substr(start, end == std::string::npos ? end : end - start);
        if (!word.empty() && word.back() == '\r') word.pop_back();
        // Empty pieces are kept: "a\r\nb\n" gives "a", "b" and "".
        words.push_back(std::move(word));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return words;
}

}  // namespace GameClient
