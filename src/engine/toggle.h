#pragma once
// A check box / tab: a click flips isOn (a group keeps one on); the check graphic shows isOn.
#include <vector>

#include "engine/button.h"

namespace Engine {

class Toggle;

class ToggleGroup final : public Component {
public:
    [[nodiscard]] bool allowSwitchOff() const { return allowSwitchOff_; }
    void SetAllowSwitchOff(bool v) { allowSwitchOff_ = v; }
    [[nodiscard]] Toggle* ActiveToggle() const;
    [[nodiscard]] bool AnyTogglesOn() const { return ActiveToggle() != nullptr; }
    void SetAllTogglesOff();

private:
    friend class Toggle;
    [[nodiscard]] bool AnyOtherOn(const Toggle* t) const;
    void Register(Toggle* t);
    void Unregister(Toggle* t);
    void NotifyOn(Toggle* t);
    std::vector<Ref<Toggle>> toggles_;
    bool allowSwitchOff_ = false;
};

class Toggle final : public Selectable, public IPointerClickHandler {
public:
    void OnDestroy() override;

    [[nodiscard]] bool isOn() const { return isOn_; }
    // Changes isOn and calls onValueChanged when it changed.
    void SetIsOn(bool v);
    // Changes isOn without calling the listeners.
    void SetIsOnWithoutNotify(bool v);
    [[nodiscard]] ToggleGroup* group() const { return group_.Get(); }
    void SetGroup(ToggleGroup* g);
    // Shown when on, hidden when off.
    [[nodiscard]] Graphic* graphic() const { return graphic_.Get(); }
    void SetGraphic(Graphic* g);
    UIEvent<bool>& onValueChanged() { return onValueChanged_; }

    void OnPointerClick(const PointerEventData& e) override;

private:
    void Set(bool v, bool notify);
    bool isOn_ = false;
    Ref<ToggleGroup> group_;
    Ref<Graphic> graphic_;
    UIEvent<bool> onValueChanged_;
};

}  // namespace Engine
