#pragma once
// The stack of screens: pages of groups of items.
//
//   UIItem    one screen instance of a group, with its own canvas and stack components
//   UIGroup   what one Cover or Overlay opened (a dialog and its backdrop), in a "Group" object
//   UIPage    the groups of one full screen, in opening order
//   UIStack   the pages; Cover pushes a page, Overlay adds a group to the top page, Back closes
//             the top group (and its page when that empties)
//
// Notices, for a Cover of B over A: A's components get OnUIPause(true), A's objects are
// deactivated, B is spawned (OnUISpawned), the drawing order is updated, B's components get
// OnUIShow(args) and then their typed OnUIShowArgs. Closing B: OnUIClose, B despawned
// (OnUIDespawn), A reactivated, OnUIResume(true), drawing order. An Overlay pauses (and its Back
// resumes) only the group directly below it, with cover = false.
//
// Drawing order: the active instances of the top page, group by group, get sorting orders
// stack order + CanvasSortOffset * n (n = 0, 1, 2...) on their own overriding canvases.
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "ui/ui_behaviour.h"
#include "ui/ui_pool.h"

namespace CoreUI {

class UIStack;

class UIItem {
public:
    UIItem(const ScreenResource* res, Engine::GameObject* instance, Engine::Canvas* canvas);

    const ScreenResource* Resource;
    Engine::Ref<Engine::GameObject> Instance;
    Engine::Ref<Engine::Canvas> InstanceCanvas;
    struct Behaviour {
        Engine::Ref<Engine::Component> component;
        IUIStackBehaviour* stack;
    };
    // Every stack component of the instance (children included), collected once.
    std::vector<Behaviour> UiStackBehaviours;

    // Calls fn on each stack component that still exists.
    template <class Fn>
    void ForEachBehaviour(Fn&& fn) const {
        for (auto& b : UiStackBehaviours)
            if (b.component) fn(*b.stack);
    }
};

class UIGroup {
public:
    std::vector<std::unique_ptr<UIItem>> items;
    Engine::Ref<Engine::GameObject> gameObject;  // the "Group" container, or null
    UIStack* Stack = nullptr;
    bool cover = false;  // opened by Cover (else Overlay), with these arguments
    UIShowArgs args;
};

class UIPage {
public:
    std::vector<std::shared_ptr<UIGroup>> groups;
};

class UIStack : public UIPool {
public:
    // Each group gets its own full-screen "Group" object.
    bool GroupContainer = true;
    // Each instance gets its own canvas (and pointer input) so the stack can order them.
    bool CreateCanvasPerObject = true;
    int CanvasSortOffset = 20;
    Engine::Ref<Engine::Canvas> ThisCanvas;

    void Awake() override;

    // destroyBefore is accepted and has no effect.
    UIGroup* Cover(const std::vector<const ScreenResource*>& resources, bool destroyBefore = false,
                   const UIShowArgs& args = {});
    UIGroup* Overlay(const std::vector<const ScreenResource*>& resources,
                     const UIShowArgs& args = {});
    void Back(bool destroy = true);
    // Offers the back key to the top group's screens, last opened first; true when one used it.
    bool RouteBackKey();
    void BackTo(UIGroup* group, bool destroy = true);

    [[nodiscard]] const std::vector<std::unique_ptr<UIPage>>& Pages() const { return pages_; }
    [[nodiscard]] UIPage* TopPage() const { return pages_.empty() ? nullptr : pages_.back().get(); }
    [[nodiscard]] UIGroup* TopGroup() const;
    // Whether the group is still open on this stack.
    [[nodiscard]] bool Contains(const UIGroup* group) const;

protected:
    virtual void OnUIGroupCreated(UIGroup& /*group*/) {}

private:
    std::shared_ptr<UIGroup> BuildGroup(const std::vector<const ScreenResource*>& resources);
    // Back; `notify` false skips OnUIClose (a group that was never shown).
    void BackImpl(bool destroy, bool notify);
    void UpdateDrawingOrder();
    // Shows the group; a typed-argument mismatch closes it again and throws ShowArgsError.
    void SendEnterStack(UIGroup& group, const UIShowArgs& args);
    // Closes and despawns the top group of the top page; true when that page became empty.
    bool RemoveTopGroup(bool destroy, bool notify = true);
    void ReactivatePage(UIPage& page);

    static void SendBeenCover(UIPage& page);
    static void SendDeCover(UIPage& page);
    static void SendBeenOverlay(UIGroup& group);
    static void SendDeOverlay(UIGroup& group);
    static void SendLeaveStack(UIGroup& group);

    std::vector<std::unique_ptr<UIPage>> pages_;
};

}  // namespace CoreUI
