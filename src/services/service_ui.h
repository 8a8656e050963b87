#pragma once
// The few screen calls the services make: the short tip (CommonTip) and the waiting indicator
// (WaitTip). Tests catch them through the two hooks.
#include <functional>
#include <string>

namespace GameClient {

struct ServiceUI {
    static inline std::function<void(const std::string& text)> tip;
    static inline std::function<void(bool shown)> wait;

    static void ShowTip(const std::string& text);
    static void ShowWait(bool shown);
};

}  // namespace GameClient
