#pragma once
// A native side for tests: every key resolves to its own name, answers are scripted per
// method, every call is recorded.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "services/native_bridge.h"
#include "services/native_module.h"

namespace ServicesTest {

using GameClient::NativeArgs;
using GameClient::NativeResult;

struct NativeCall {
    std::string method;
    NativeArgs args;
};

class ScriptedNative final : public GameClient::NativeBridge {
public:
    std::vector<NativeCall> calls;
    std::map<std::string, std::function<NativeResult(const NativeArgs&)>> answers;
    std::set<int> unknownIds;  // ids this side cannot name
    GameClient::NativeReceiver* receiver = nullptr;

    std::string GetFunc(int funcId) override {
        if (unknownIds.count(funcId)) return {};
        for (const auto& [key, id] : GameClient::NativeModule::funcIdMap)
            if (id == funcId) return key;
        return {};
    }

    NativeResult Call(const std::string& method, const NativeArgs& args) override {
        calls.push_back({method, args});
        if (method == "setCallback")
            receiver = GameClient::NativeArgAt<GameClient::NativeReceiver*>(args, 0, nullptr);
        if (auto it = answers.find(method); it != answers.end()) return it->second(args);
        return {};
    }

    [[nodiscard]] std::vector<const NativeCall*> CallsOf(const std::string& method) const {
        std::vector<const NativeCall*> out;
        for (const auto& c : calls)
            if (c.method == method) out.push_back(&c);
        return out;
    }
    // The callback id passed as argument `index` of the last call of `method`.
    [[nodiscard]] int LastId(const std::string& method, size_t index) const {
        auto list = CallsOf(method);
        return list.empty() ? -2 : GameClient::NativeArgAt<int32_t>(list.back()->args, index, -2);
    }
    void Answer(int id, const std::string& content) {
        if (receiver) receiver->onCallback(id, content);
    }
};

}  // namespace ServicesTest
