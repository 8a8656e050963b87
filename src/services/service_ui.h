#pragma once
// The few screen calls the services make (short tip, waiting indicator). The screen stack
// points these at CommonTip and WaitTip once they exist; until then they go to the log.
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
