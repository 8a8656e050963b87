#pragma once
// Two toggle widgets of the menus, placed on a kit toggle (or tab) from a screen file:
//
//   {"use": "UI/Kit/Toggle", "name": "MusicToggle",
//    "components": [{"type": "SettingToggle", "onNode": "MusicOn", "offNode": "MusicOff"}]}
//   {"use": "UI/Kit/Tab", "name": "TabCoins", "toggle": {"on": true, "group": ".."},
//    "components": [{"type": "TabBtn", "contents": ["CoinsPage"], "customArg": "coins"}]}
//
// SettingToggle shows onNode exactly while its toggle is on and offNode while it is off. TabBtn
// is a tab: made active it shows its activeNode and its contents, hides its disactiveNode, makes
// every other active tab among its siblings inactive, and raises onActiveChange(customArg, true);
// made inactive the nodes and contents turn the other way (onActiveChange with false).
// Node names: onNode, offNode, activeNode and disactiveNode are paths below the widget's node;
// contents are names of nodes that come before the tab in the screen file.
#include <functional>
#include <string>
#include <vector>

#include "engine/object.h"

namespace UI {

class SettingToggle final : public Engine::Component {
public:
    Engine::Ref<Engine::GameObject> onNode, offNode;
    void Start() override;
    void Show(bool on);
};

class TabBtn final : public Engine::Component {
public:
    Engine::Ref<Engine::GameObject> activeNode, disactiveNode;
    std::vector<Engine::Ref<Engine::GameObject>> contents;
    std::string customArg;
    std::function<void(const std::string& customArg, bool active)> onActiveChange;

    [[nodiscard]] bool IsActive() const { return active_; }
    void SetTabActive(bool active);
    void Start() override;

private:
    bool active_ = false;
    bool started_ = false;
};

// Registers both as components screen files may name.
void RegisterMenuWidgets();

}  // namespace UI
