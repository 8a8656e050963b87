/*
 * Spawn takes an idle instance of the resource or instantiates one, records it, and activates it
 * before its callbacks run; Despawn removes the records first and then notifies and deactivates
 * the object. resources_ owns one list per resource, and _insToList leads from an instance in use
 * back to its list through a raw pointer. Lists are freed only in Clean, which empties _insToList
 * as well, so those pointers stay valid in between.
 */
#include "ui/ui_pool.h"

#include <algorithm>

#include "engine/log.h"
#include "ui/ui_behaviour.h"

namespace CoreUI {

namespace {

template <class I>
std::vector<I*> InterfacesOf(Engine::GameObject* object) {
    std::vector<I*> out;
    object->GetComponentsInChildren(out, true);
    return out;
}

}  // namespace

Engine::GameObject* UIPool::Spawn(const ScreenResource* res) {
    if (!res) return nullptr;
    auto& slot = resources_[res];
    if (!slot) slot = std::make_unique<UIPoolObjList>(res);
    UIPoolObjList* list = slot.get();

    Engine::GameObject* instance = nullptr;
    // The oldest idle instance goes first. An entry that was destroyed from outside is logged and
    // dropped and the search goes on, so a list holding only such entries ends in a new instance.
    while (!list->_despawned.empty() && !instance) {
        Engine::Ref<Engine::GameObject> entry = list->_despawned.front();
        list->_despawned.erase(list->_despawned.begin());
        if (entry && !entry->IsDestroying())
            instance = entry.Get();
        else
            Engine::Log::Error(
                "生成物体:{}时出错，回收池中的一个实例为空，你是否手动的销毁了该物体", res->Name());
    }
    if (!instance) instance = ScreenRegistry::Instantiate(*res, gameObject());

    list->_spawned.emplace_back(instance);
    _insToList.emplace_back(instance, list);
    instance->SetActive(true);
    for (auto* b : InterfacesOf<IUIPoolBehaviour>(instance)) b->OnUISpawned();
    return instance;
}

UIPoolObjList* UIPool::ListOf(const ScreenResource* res) const {
    auto it = resources_.find(res);
    return it != resources_.end() ? it->second.get() : nullptr;
}

UIPoolObjList* UIPool::ListOfInstance(const Engine::GameObject* instance) const {
    if (!instance) return nullptr;
    for (auto& [ins, list] : _insToList)
        if (ins.Get() == instance) return list;
    return nullptr;
}

void UIPool::Despawn(Engine::GameObject* instance, bool destroy) {
    if (!instance || instance->IsDestroying()) return;
    auto it = std::find_if(_insToList.begin(), _insToList.end(),
                           [&](auto& e) { return e.first.Get() == instance; });
    // An instance already returned has no entry left, so a second Despawn of it stops here instead
    // of listing it twice for reuse.
    if (it == _insToList.end()) return;
    UIPoolObjList* list = it->second;
    _insToList.erase(it);
    std::erase_if(_insToList, [](auto& e) { return !e.first; });  // forget instances gone by now
    std::erase_if(list->_spawned, [&](auto& r) { return r.Get() == instance || !r; });
    if (!destroy) list->_despawned.emplace_back(instance);

    for (auto* b : InterfacesOf<IUIPoolBehaviour>(instance)) b->OnUIDespawn();
    // Deactivated in both cases: destruction waits for the end of the frame, and a closed
    // screen must not be drawn or clicked until then.
    instance->SetActive(false);
    if (destroy)
        Engine::GameObject::Destroy(instance);
    else
        instance->SetParent(gameObject(), false);
}

// Instances in use stay on _spawned and in _insToList, so they can still be returned later.
void UIPool::DropIdle() {
    for (auto& [res, list] : resources_) {
        for (auto& r : list->_despawned)
            if (r) Engine::GameObject::Destroy(r.Get());
        list->_despawned.clear();
    }
}

void UIPool::Clean(bool destroy) {
    for (auto& [res, list] : resources_) {
        // Without destroy the objects stay in the scene but are forgotten: a later Despawn of one
        // finds no entry and does nothing.
        if (destroy) {
            for (auto& r : list->_spawned)
                if (r) Engine::GameObject::Destroy(r.Get());
            for (auto& r : list->_despawned)
                if (r) Engine::GameObject::Destroy(r.Get());
        }
        list->_spawned.clear();
        list->_despawned.clear();
    }
    resources_.clear();
    _insToList.clear();
}

}  // namespace CoreUI
