#pragma once
// Alpha group: its alpha multiplies every graphic below; it can make the subtree
// non-interactable (selectables ignore input) or transparent to pointer raycasts.
#include "engine/object.h"

namespace Engine {

class CanvasGroup final : public Component {
public:
    [[nodiscard]] float alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = a; }
    [[nodiscard]] bool interactable() const { return interactable_; }
    void SetInteractable(bool v) { interactable_ = v; }
    [[nodiscard]] bool blocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool v) { blocksRaycasts_ = v; }
    // A group stops the groups above from applying.
    [[nodiscard]] bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void SetIgnoreParentGroups(bool v) { ignoreParentGroups_ = v; }

    // Whether every enabled group at or above `object` allows interaction.
    [[nodiscard]] static bool AllowsInteraction(const GameObject* object);

private:
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

}  // namespace Engine
