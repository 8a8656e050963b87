#pragma once
// The list of words the game filters from player text, from the text asset "WordFilter".
#include <string>
#include <vector>

#include "core/base_module.h"

namespace GameClient {

class WordFilterModule : public BaseModule {
public:
    std::vector<std::string> filterWords;

    void Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) override;
    // Loads the list from the asset (read at once; the engine has no asynchronous loader).
    void Ready() override;
    void Destroy() override {}
    std::string ToJsonKey() override { return {}; }
    JObjectPtr ToJsonValue() override { return nullptr; }

    // Splits at every "\n" (a "\r" before it is dropped too).
    static std::vector<std::string> Split(const std::string& text);
};

}  // namespace GameClient
