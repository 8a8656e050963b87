/*
 * Answers whether input may reach an object by walking up its parents until an enabled group
 * decides.
 */
#include "engine/canvas_group.h"

namespace Engine {

bool CanvasGroup::AllowsInteraction(const GameObject* object) {
    for (const GameObject* o = object; o; o = o->Parent()) {
        std::vector<CanvasGroup*> groups;
        o->GetComponents(groups);
        for (CanvasGroup* g : groups) {
            if (!g->enabled()) continue;
            // Tested before ignoreParentGroups, so a group that ignores its parents can still
            // block.
            if (!g->interactable()) return false;
            if (g->ignoreParentGroups()) return true;
        }
    }
    return true;
}

}  // namespace Engine
