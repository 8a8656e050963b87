#pragma once
// Screen modules: a stack opened by resource paths.
//
//   UIModBase   Cover / Overlay / Spawn by path (paths are looked up through LResources)
//   UIMod<T>    the same with a static Ins() per root type
//   UI::ModMenu the root of every screen and dialog; UI::ModTip the root of transient overlays
//
//   UI::ModMenu::Ins()->Overlay({"UI/Menu/AlphaBlock", "UI/Menu/GamePauseDialog"});
//   UI::ModMenu::Ins()->Back(true);
//
// A path without a registered screen is a programming error: the opening throws
// std::runtime_error naming the path, and the stack is left as it was.
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/object.h"
#include "ui/ui_stack.h"

namespace CoreUI {

class UIModBase : public UIStack {
public:
    // The resource-based Cover and Overlay stay reachable as UIStack::Cover / UIStack::Overlay.
    using UIStack::Spawn;

    UIGroup* Cover(const std::vector<std::string>& paths, bool destroyBefore = false,
                   const UIShowArgs& args = {});
    UIGroup* Overlay(const std::vector<std::string>& paths, const UIShowArgs& args = {});
    // A live instance without stacking (tips, fly effects); return it with Despawn.
    Engine::GameObject* Spawn(const std::string& path);
    // The screen resource of a path in the current language, or null.
    [[nodiscard]] static const ScreenResource* LoadResource(const std::string& path);

    // Routes the back key to the top group; reopens the top group when its screen file changed
    // (builds with screen reloading).
    void Update() override;

private:
    void ReloadChanged();
    long fileGeneration_ = 0;
    static std::vector<const ScreenResource*> Resolve(const std::vector<std::string>& paths);
};

template <class T>
class UIMod : public UIModBase {
public:
    // Cast on the way out, once the derived root exists (not while it is being built).
    [[nodiscard]] static T* Ins() { return static_cast<T*>(ins_); }
    UIMod() { ins_ = this; }
    ~UIMod() override {
        if (ins_ == this) ins_ = nullptr;
    }

private:
    static inline UIMod* ins_ = nullptr;
};

}  // namespace CoreUI

namespace UI {

// The root screen stack (the launcher's object). Needs a Canvas and a RectTransform beside it;
// CreateRoot makes such an object.
class ModMenu : public CoreUI::UIMod<ModMenu> {};

// Transient overlays spawned without stacking (the tip text, fly effects), drawn above ModMenu.
class ModTip : public CoreUI::UIMod<ModTip> {};

// A full-screen root object with a canvas at `sortingOrder` and the module T on it.
template <class T>
T* CreateRoot(Engine::Scene& scene, const std::string& name, int sortingOrder);

}  // namespace UI
