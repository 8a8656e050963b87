/*
 * Keeps groups of nodes shown or hidden in step with a toggle. Start hooks each widget to the
 * toggle on its own node and applies the state that toggle begins in; later changes arrive through
 * the listener. Tabs find one another as children of the same parent and switch each other off
 * directly. The registered factories fill in the node fields while a screen file is being built,
 * before Start needs them.
 */
#include "ui/menu_widgets.h"

#include "engine/toggle.h"
#include "ui/screen_file.h"

namespace UI {

namespace {

Engine::Toggle* ToggleOf(Engine::Component& c) {
    return c.gameObject()->GetComponent<Engine::Toggle>();
}

void SetShown(const Engine::Ref<Engine::GameObject>& node, bool shown) {
    if (node) node->SetActive(shown);
}

// The node at `path` below `node`, or a load error naming the field.
Engine::GameObject* Below(Engine::GameObject& node, const CoreUI::ScreenTree& tree,
                          const std::string& nodePath, const std::string& field,
                          const std::string& path) {
    // An empty path means the file left the field out; the null that results is skipped later by
    // SetShown.
    if (path.empty()) return nullptr;
    Engine::GameObject* found = node.Find(path);
    if (!found) tree.Fail(nodePath, field, "no node \"" + path + "\" below it");
    return found;
}

}  // namespace

// The listener keeps a Ref and tests it on each call, so it does nothing once the Ref yields null.
void SettingToggle::Start() {
    Engine::Toggle* toggle = ToggleOf(*this);
    if (!toggle) return;
    Engine::Ref<SettingToggle> self(this);
    toggle->onValueChanged().AddListener([self](bool on) {
        if (SettingToggle* s = self.Get()) s->Show(on);
    });
    // The listener reports only later changes, so the starting state is applied by hand.
    Show(toggle->isOn());
}

void SettingToggle::Show(bool on) {
    SetShown(onNode, on);
    SetShown(offNode, !on);
}

void TabBtn::Start() {
    started_ = true;
    Engine::Toggle* toggle = ToggleOf(*this);
    if (toggle) {
        Engine::Ref<TabBtn> self(this);
        toggle->onValueChanged().AddListener([self](bool on) {
            if (TabBtn* t = self.Get()) t->SetTabActive(on);
        });
    }
    // The nodes follow the state the file starts in.
    const bool on = toggle ? toggle->isOn() : active_;
    // started_ is already true, so SetTabActive would return early for an unchanged state. Setting
    // active_ to the opposite first forces one full pass over the nodes, contents and callback.
    active_ = !on;
    SetTabActive(on);
}

void TabBtn::SetTabActive(bool active) {
    // Ends the round trip when the toggle reports a state the tab already has. Before Start even
    // an equal state is applied.
    if (active == active_ && started_) return;
    active_ = active;
    if (active) {
        // With tab A active and B pressed, A is switched off completely, its callback included,
        // before B shows its own nodes. A content node listed by both therefore ends up shown. The
        // toggles change without notifying, or their listeners would call back into this method.
        if (Engine::GameObject* parent = gameObject()->Parent())
            for (auto& sibling : parent->Children())
                if (auto* other = sibling->GetComponent<TabBtn>();
                    other && other != this && other->IsActive()) {
                    if (Engine::Toggle* t = ToggleOf(*other)) t->SetIsOnWithoutNotify(false);
                    other->SetTabActive(false);
                }
    }
    if (Engine::Toggle* t = ToggleOf(*this); t && t->isOn() != active)
        t->SetIsOnWithoutNotify(active);
    SetShown(activeNode, active);
    SetShown(disactiveNode, !active);
    for (auto& c : contents) SetShown(c, active);
    if (onActiveChange) onActiveChange(customArg, active);
}

void RegisterMenuWidgets() {
    namespace ScreenFiles = CoreUI::ScreenFiles;
    ScreenFiles::RegisterComponent("SettingToggle", [](Engine::GameObject& node, const auto& props,
                                                       const auto& tree, const std::string& path) {
        auto* s = node.AddComponent<SettingToggle>();
        s->onNode = Below(node, tree, path, "onNode", props["onNode"]->OptString());
        s->offNode = Below(node, tree, path, "offNode", props["offNode"]->OptString());
    });
    ScreenFiles::RegisterComponent("TabBtn", [](Engine::GameObject& node, const auto& props,
                                                const auto& tree, const std::string& path) {
        auto* t = node.AddComponent<TabBtn>();
        t->activeNode = Below(node, tree, path, "activeNode", props["activeNode"]->OptString());
        t->disactiveNode =
            Below(node, tree, path, "disactiveNode", props["disactiveNode"]->OptString());
        t->customArg = props["customArg"]->OptString();
        // One looks only among the nodes built so far, so a page listed after the tab would count
        // as missing; a name used twice is an error too.
        for (const auto& name : *props["contents"]->OptArray())
            t->contents.emplace_back(tree.One(name->OptString(), "contents").object);
    });
}

}  // namespace UI
