/*
 * Opens and closes groups of screens and tells the screens beneath when they lose or regain the
 * top. Opening pauses what is on top, builds a group from pooled instances, adds it to a page,
 * orders the canvases and then shows it; closing takes the group off its page, notifies and
 * despawns it, then resumes what lies beneath. Both paths work on pages_, where the last group of
 * the last page is the top. Screen callbacks may open or close groups themselves, so several steps
 * hold a shared_ptr to a group or check again that it is still open.
 */
#include "ui/ui_stack.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/rect_transform.h"

namespace CoreUI {

UIItem::UIItem(const ScreenResource* res, Engine::GameObject* instance, Engine::Canvas* canvas)
    : Resource(res), Instance(instance), InstanceCanvas(canvas) {
    std::vector<IUIStackBehaviour*> found;
    instance->GetComponentsInChildren(found, true);
    // The interface pointer cannot tell when its object is gone. The Component reference can, so
    // it is kept beside the pointer and ForEachBehaviour tests it before each call; a behaviour
    // that is not a Component is left out.
    for (auto* b : found)
        if (auto* c = dynamic_cast<Engine::Component*>(b)) UiStackBehaviours.push_back({c, b});
}

void UIStack::Awake() {
    if (!ThisCanvas) ThisCanvas = GetComponent<Engine::Canvas>();
}

UIGroup* UIStack::TopGroup() const {
    UIPage* page = TopPage();
    return page && !page->groups.empty() ? page->groups.back().get() : nullptr;
}

bool UIStack::Contains(const UIGroup* group) const {
    for (auto& page : pages_)
        for (auto& g : page->groups)
            if (g.get() == group) return true;
    return false;
}

std::shared_ptr<UIGroup> UIStack::BuildGroup(const std::vector<const ScreenResource*>& resources) {
    auto group = std::make_shared<UIGroup>();
    group->Stack = this;
    if (GroupContainer) {
        Engine::GameObject* container = gameObject()->AddChild("Group");
        auto* rect = Engine::RectTransform::Of(container);
        rect->Stretch();
        rect->SetPivot({0.5f, 0.5f});
        group->gameObject = container;
    }
    for (const ScreenResource* res : resources) {
        Engine::GameObject* instance = Spawn(res);
        // A null resource yields no instance and is skipped, so a group can hold fewer items than
        // the resources asked for, or none.
        if (!instance) continue;
        if (group->gameObject) instance->SetParent(group->gameObject.Get(), false);
        Engine::Canvas* canvas = nullptr;
        if (CreateCanvasPerObject) {
            // A reused instance still carries the canvas and raycaster from an earlier opening, so
            // both are looked up before being added.
            canvas = instance->GetComponent<Engine::Canvas>();
            if (!canvas) canvas = instance->AddComponent<Engine::Canvas>();
            if (!instance->GetComponent<Engine::GraphicRaycaster>())
                instance->AddComponent<Engine::GraphicRaycaster>();
        }
        group->items.push_back(std::make_unique<UIItem>(res, instance, canvas));
    }
    OnUIGroupCreated(*group);
    return group;
}

UIGroup* UIStack::Cover(const std::vector<const ScreenResource*>& resources, bool /*destroyBefore*/,
                        const UIShowArgs& args) {
    if (UIPage* below = TopPage()) {
        SendBeenCover(*below);
        for (auto& g : below->groups)
            for (auto& item : g->items)
                if (item->Instance) item->Instance->SetActive(false);
    }
    pages_.push_back(std::make_unique<UIPage>());
    auto group = BuildGroup(resources);
    group->cover = true;
    group->args = args;
    pages_.back()->groups.push_back(group);
    UpdateDrawingOrder();
    SendEnterStack(*group, args);
    return group.get();
}

UIGroup* UIStack::Overlay(const std::vector<const ScreenResource*>& resources,
                          const UIShowArgs& args) {
    if (pages_.empty()) pages_.push_back(std::make_unique<UIPage>());
    // Paused before the new group joins the page, since TopGroup() would then return the new one.
    if (UIGroup* below = TopGroup()) SendBeenOverlay(*below);
    auto group = BuildGroup(resources);
    group->args = args;
    TopPage()->groups.push_back(group);
    UpdateDrawingOrder();
    SendEnterStack(*group, args);
    return group.get();
}

void UIStack::SendEnterStack(UIGroup& group, const UIShowArgs& args) {
    // Held so that a screen closing itself while being shown leaves nothing dangling.
    [[maybe_unused]] auto keep = TopGroup() == &group ? TopPage()->groups.back() : nullptr;
    // Every typed handler is checked before any screen of the group is shown.
    for (auto& item : group.items) {
        if (!item->Instance) continue;
        for (auto& b : item->UiStackBehaviours) {
            const ShowArgsBinding* h = b.component ? b.stack->ShowArgsHandler() : nullptr;
            if (!h || h->accepts(args)) continue;
            std::string message =
                fmt::format("OnUIShowArgs of {} takes {} but was given {}", item->Resource->path,
                            h->signature, DescribeArgs(args));
            Engine::Log::Error("{}", message);
            // If still on top, the group is closed without its close callbacks, because none of
            // its screens was shown. Whatever lies below is resumed before the throw.
            if (TopGroup() == &group) BackImpl(true, false);
            throw ShowArgsError(message);
        }
    }
    for (auto& item : group.items) {
        // Handlers of an earlier item may have closed the group; the remaining items are then not
        // shown.
        if (!Contains(&group)) break;
        if (!item->Instance) continue;
        item->ForEachBehaviour([&](IUIStackBehaviour& b) {
            b.BeforeUIShow();
            b.OnUIShow(args);
            if (const ShowArgsBinding* h = b.ShowArgsHandler()) h->call(args);
            b.AfterUIShow();
        });
    }
}

bool UIStack::RouteBackKey() {
    UIGroup* top = TopGroup();
    if (!top) return false;
    std::shared_ptr<UIGroup> hold;  // the group may close itself while it handles the key
    for (auto& g : TopPage()->groups)
        if (g.get() == top) hold = g;
    for (auto it = top->items.rbegin(); it != top->items.rend(); ++it) {
        bool used = false;
        (*it)->ForEachBehaviour([&](IUIStackBehaviour& b) {
            // ForEachBehaviour has no early exit, so the flag keeps a key that was used from
            // reaching later components.
            if (!used) used = b.OnBackKey();
        });
        if (used) return true;
    }
    return false;
}

void UIStack::Back(bool destroy) {
    BackImpl(destroy, true);
}

void UIStack::BackImpl(bool destroy, bool notify) {
    if (pages_.empty()) {
        Engine::Log::Error("没有任何界面可以回退");
        return;
    }
    // True means the page went with its last group, so the whole page below is shown again and
    // resumed. Otherwise the page still has a group, and only its new top one is resumed.
    if (RemoveTopGroup(destroy, notify)) {
        pages_.pop_back();
        if (pages_.empty()) return;
        ReactivatePage(*TopPage());
        SendDeCover(*TopPage());
    } else if (UIGroup* below = TopGroup()) {
        SendDeOverlay(*below);
    }
    UpdateDrawingOrder();
}

bool UIStack::RemoveTopGroup(bool destroy, bool notify) {
    UIPage* page = TopPage();
    if (!page->groups.empty()) {
        // The group leaves the page before its callbacks run, so TopGroup() already gives the
        // group beneath, while this shared_ptr keeps the closing one alive.
        std::shared_ptr<UIGroup> group = page->groups.back();
        page->groups.pop_back();
        if (notify) SendLeaveStack(*group);
        // Instances leave before the container is destroyed: one kept for reuse is moved under the
        // pool's object and no longer belongs to the container.
        for (auto& item : group->items)
            if (item->Instance) Despawn(item->Instance.Get(), destroy);
        if (group->gameObject) Engine::GameObject::Destroy(group->gameObject.Get());
    }
    return page->groups.empty();
}

void UIStack::BackTo(UIGroup* group, bool destroy) {
    if (pages_.empty()) {
        Engine::Log::Error("fail");
        return;
    }
    bool popped = false;
    bool removed = false;
    bool leftNonEmpty = false;
    // With groups A and B on one page and C on the page above, BackTo(A) removes C with its page,
    // then B. A then gets OnUIResume(true) for the lifted cover and OnUIResume(false) for the
    // lifted overlay.
    while (TopGroup() != group) {
        if (pages_.empty()) return;
        removed = true;
        if (RemoveTopGroup(destroy)) {
            pages_.pop_back();
            popped = true;
            // Only overlays closed on the page that ends on top matter for the last notice, so
            // popping a page forgets those closed on it.
            leftNonEmpty = false;
            if (pages_.empty()) return;
        } else {
            leftNonEmpty = true;
        }
    }
    if (popped) {
        // The whole page comes back, as with Back: its lower groups were hidden by the cover too.
        ReactivatePage(*TopPage());
        SendDeCover(*TopPage());
    }
    if (removed && leftNonEmpty) SendDeOverlay(*group);
    UpdateDrawingOrder();
}

void UIStack::ReactivatePage(UIPage& page) {
    for (auto& g : page.groups)
        for (auto& item : g->items)
            if (item->Instance) item->Instance->SetActive(true);
}

void UIStack::UpdateDrawingOrder() {
    if (!CreateCanvasPerObject) return;
    UIPage* page = TopPage();
    if (!page) return;
    int baseOrder = ThisCanvas ? ThisCanvas->sortingOrder() : 0;
    int layer = ThisCanvas ? ThisCanvas->sortingLayerID() : 0;
    int counter = 0;
    // With a stack order of 100 and an offset of 20, three active instances get 100, 120 and 140;
    // inactive ones take no number.
    for (auto& g : page->groups) {
        for (auto& item : g->items) {
            if (!item->Instance || !item->Instance->activeSelf()) continue;
            if (Engine::Canvas* canvas = item->InstanceCanvas.Get()) {
                canvas->SetOverrideSorting(true);
                canvas->SetSortingLayerID(layer);
                canvas->SetSortingOrder(baseOrder + CanvasSortOffset * counter);
            }
            ++counter;
        }
    }
}

void UIStack::SendBeenCover(UIPage& page) {
    // The copied shared_ptrs keep the groups alive and the loop steady if a handler opens or
    // closes screens.
    auto groups = page.groups;
    for (auto& g : groups)
        for (auto& item : g->items) item->ForEachBehaviour([](auto& b) { b.OnUIPause(true); });
}

void UIStack::SendDeCover(UIPage& page) {
    auto groups = page.groups;
    for (auto& g : groups)
        for (auto& item : g->items) item->ForEachBehaviour([](auto& b) { b.OnUIResume(true); });
}

void UIStack::SendBeenOverlay(UIGroup& group) {
    for (auto& item : group.items)
        if (item->Instance) item->ForEachBehaviour([](auto& b) { b.OnUIPause(false); });
}

void UIStack::SendDeOverlay(UIGroup& group) {
    for (auto& item : group.items)
        if (item->Instance) item->ForEachBehaviour([](auto& b) { b.OnUIResume(false); });
}

void UIStack::SendLeaveStack(UIGroup& group) {
    for (auto& item : group.items)
        if (item->Instance)
            item->ForEachBehaviour([](auto& b) {
                b.BeforeUIClose();
                b.OnUIClose();
                b.AfterUIClose();
            });
}

}  // namespace CoreUI
