#pragma once
// What the modules show or play, through hooks the screens fill (the level screens' registration
// does): the short tip, the waiting indicator and the coin sound. A module never shows anything
// itself; with no screens (tests of a module alone, the tools) nothing is shown.
#include <functional>
#include <string>

namespace GameClient {

struct ServiceUI {
    static inline std::function<void(const std::string& text)> tip;
    static inline std::function<void(bool shown)> wait;
    static inline std::function<void()> coinSound;

    static void ShowTip(const std::string& text) {
        if (tip) tip(text);
    }
    static void ShowWait(bool shown) {
        if (wait) wait(shown);
    }
    static void PlayCoinSound() {
        if (coinSound) coinSound();
    }
};

}  // namespace GameClient
