#pragma once
// The pool of screen instances: a closed screen is destroyed, or kept inactive under the pool's
// object and handed out again by the next Spawn of the same resource.
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/object.h"
#include "ui/screen_registry.h"

namespace CoreUI {

class UIPoolObjList {
public:
    explicit UIPoolObjList(const ScreenResource* res) : resource(res) {}
    const ScreenResource* resource;
    std::vector<Engine::Ref<Engine::GameObject>> _spawned;
    std::vector<Engine::Ref<Engine::GameObject>> _despawned;
};

class UIPool : public Engine::Component {
public:
    // A live, active instance of the resource: a pooled one when there is one, else a new one
    // under the pool's object. OnUISpawned goes to its pool components.
    Engine::GameObject* Spawn(const ScreenResource* res);
    // Returns an instance: OnUIDespawn, then destroyed or kept inactive for reuse. Unknown or
    // missing instances are ignored.
    void Despawn(Engine::GameObject* instance, bool destroy);
    void Clean(bool destroy);
    // Destroys the inactive instances kept for reuse (their resource changed).
    void DropIdle();

    [[nodiscard]] UIPoolObjList* ListOf(const ScreenResource* res) const;
    // The list that spawned a live instance, or null.
    [[nodiscard]] UIPoolObjList* ListOfInstance(const Engine::GameObject* instance) const;

private:
    std::map<const ScreenResource*, std::unique_ptr<UIPoolObjList>> resources_;
    std::vector<std::pair<Engine::Ref<Engine::GameObject>, UIPoolObjList*>> _insToList;
};

}  // namespace CoreUI
