#pragma once
// Alpha group: its alpha multiplies every graphic below; it can make the subtree
// non-interactable (selectables ignore input) or transparent to pointer raycasts.
#include "engine/app.h"
#include "engine/object.h"

namespace Engine {

class CanvasGroup final : public Component {
public:
    CanvasGroup() : Component(DrawRole::CanvasGroup) {}

    // The alpha and raycast blocking are gathered with the drawing order.
    [[nodiscard]] float alpha() const { return alpha_; }
    void SetAlpha(float a) { Gathered(alpha_, a); }
    [[nodiscard]] bool interactable() const { return interactable_; }
    void SetInteractable(bool v) { interactable_ = v; }
    [[nodiscard]] bool blocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool v) { Gathered(blocksRaycasts_, v); }
    // A group stops the groups above from applying.
    [[nodiscard]] bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void SetIgnoreParentGroups(bool v) { Gathered(ignoreParentGroups_, v); }

    // Whether every enabled group at or above `object` allows interaction.
    [[nodiscard]] static bool AllowsInteraction(const GameObject* object);

private:
    template <class T>
    static void Gathered(T& field, T v) {
        if (field == v) return;
        field = v;
        App::DrawOrderChanged();
    }
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

}  // namespace Engine
