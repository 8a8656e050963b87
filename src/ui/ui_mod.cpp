/*
 * Turns screen paths into resources and hands them to the stack, and builds the root objects the
 * stacks live on. Each frame Update routes a released back key and, where reloading is enabled,
 * rebuilds the top group if one of its files changed.
 */
#include "ui/ui_mod.h"

#include "engine/input.h"
#include "engine/log.h"
#include "engine/rect_transform.h"
#include "engine/scene.h"
#include "ui/localization.h"
#include "ui/screen_file.h"

namespace CoreUI {

const ScreenResource* UIModBase::LoadResource(const std::string& path) {
    return CorePlugin::Localization::LResources::LoadScreen(path);
}

std::vector<const ScreenResource*> UIModBase::Resolve(const std::vector<std::string>& paths) {
    std::vector<const ScreenResource*> out;
    for (auto& p : paths) {
        const ScreenResource* res = LoadResource(p);
        // Throws on the first path that fails. Callers resolve the full list before they touch the
        // stack, so a bad path leaves the open screens as they were.
        if (!res) throw std::runtime_error("no screen resource at \"" + p + "\"");
        out.push_back(res);
    }
    return out;
}

UIGroup* UIModBase::Cover(const std::vector<std::string>& paths, bool destroyBefore,
                          const UIShowArgs& args) {
    return UIStack::Cover(Resolve(paths), destroyBefore, args);
}

UIGroup* UIModBase::Overlay(const std::vector<std::string>& paths, const UIShowArgs& args) {
    return UIStack::Overlay(Resolve(paths), args);
}

void UIModBase::Update() {
    if (Engine::Input::BackKeyReleased()) RouteBackKey();
    if (ScreenFiles::ReloadEnabled()) ReloadChanged();
}

void UIModBase::ReloadChanged() {
    std::set<std::string> changed = ScreenFiles::ChangedSince(fileGeneration_);
    if (changed.empty()) return;
    // Closed instances of a changed file are not handed out again.
    DropIdle();
    UIGroup* top = TopGroup();
    if (!top) return;
    bool stale = false;
    std::vector<const ScreenResource*> resources;
    // The resources of all items are gathered, not just the changed ones, because the group is
    // closed and reopened as a whole.
    for (auto& item : top->items) {
        resources.push_back(item->Resource);
        if (const auto* files = ScreenFiles::FilesOf(item->Instance.Get()))
            for (auto& f : *files) stale = stale || changed.count(f);
    }
    if (!stale) return;
    // Copied out now, because Back closes the group and top may not be valid after it.
    bool cover = top->cover;
    UIShowArgs args = top->args;
    try {
        Back(true);
        if (cover)
            UIStack::Cover(resources, false, args);
        else
            UIStack::Overlay(resources, args);
    } catch (const std::exception& e) {
        // A file mid-edit may not load; the next save tries again.
        Engine::Log::Error("[Screens] reload failed: {}", e.what());
    }
}

Engine::GameObject* UIModBase::Spawn(const std::string& path) {
    // front() is valid here: one path gives one resource, or Resolve throws.
    return UIStack::Spawn(Resolve({path}).front());
}

}  // namespace CoreUI

namespace UI {

template <class T>
T* CreateRoot(Engine::Scene& scene, const std::string& name, int sortingOrder) {
    Engine::GameObject* root = scene.CreateObject(name);
    Engine::RectTransform::Of(root)->Stretch();
    auto* canvas = root->AddComponent<Engine::Canvas>();
    canvas->SetSortingOrder(sortingOrder);
    root->AddComponent<Engine::GraphicRaycaster>();
    // The component is added last, when the rectangle, canvas and raycaster are already in place
    // for it.
    return root->AddComponent<T>();
}

// The template's body is visible only in this source file, so a new kind of root needs its own
// instantiation here or callers elsewhere fail to link.
template ModMenu* CreateRoot<ModMenu>(Engine::Scene&, const std::string&, int);
template ModTip* CreateRoot<ModTip>(Engine::Scene&, const std::string&, int);

}  // namespace UI
