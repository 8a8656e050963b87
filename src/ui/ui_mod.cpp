#include "ui/ui_mod.h"

#include "engine/rect_transform.h"
#include "engine/scene.h"
#include "ui/localization.h"

namespace CoreUI {

const ScreenResource* UIModBase::LoadResource(const std::string& path) {
    return CorePlugin::Localization::LResources::LoadScreen(path);
}

std::vector<const ScreenResource*> UIModBase::Resolve(const std::vector<std::string>& paths) {
    std::vector<const ScreenResource*> out;
    for (auto& p : paths) {
        const ScreenResource* res = LoadResource(p);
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

Engine::GameObject* UIModBase::Spawn(const std::string& path) {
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
    return root->AddComponent<T>();
}

template ModMenu* CreateRoot<ModMenu>(Engine::Scene&, const std::string&, int);
template ModTip* CreateRoot<ModTip>(Engine::Scene&, const std::string&, int);

}  // namespace UI
