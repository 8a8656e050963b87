/*
 * Tracks what an open dialog is waiting for and closes it through the menu. Hold and Await raise a
 * pending count that blocks presses until the answer comes, and the opening number advanced by
 * Opened lets answers from an earlier opening be dropped. Time stops and level-clock holds are
 * counted in the shared DialogHooks, so overlapping dialogs can ask for them independently.
 */
#include "ui/dialog.h"

#include "engine/log.h"
#include "engine/time.h"
#include "ui/ui_helpers.h"
#include "ui/ui_mod.h"

namespace CoreUI {

DialogHooks& DialogHooks::Get() {
    auto& app = Engine::App::Ins();
    auto* sys = app.GetSystem<DialogHooks>();
    return sys ? *sys : *app.AddSystem<DialogHooks>();
}

// The first stop saves the scale and the last release restores it. With scale 1 and two dialogs
// stopping time the count is 2; closing one leaves 1 and time at 0, closing the other brings back
// 1. A release without a stop is ignored.
void DialogHooks::StopGameTime(bool stop) {
    if (stop) {
        if (timeStops_++ == 0) {
            savedScale_ = Engine::Time::timeScale();
            Engine::Time::SetTimeScale(0);
        }
    } else if (timeStops_ > 0 && --timeStops_ == 0) {
        Engine::Time::SetTimeScale(savedScale_);
    }
}

void DialogHooks::HoldLevelClock(bool hold) {
    if (hold) {
        if (clockHolds_++ == 0 && holdLevelClock) holdLevelClock(true);
    } else if (clockHolds_ > 0 && --clockHolds_ == 0 && holdLevelClock) {
        holdLevelClock(false);
    }
}

// ---- the guard
// -----------------------------------------------------------------------------------

DialogGuard* DialogGuard::Of(const Engine::GameObject* node) {
    for (const Engine::GameObject* o = node; o; o = o->Parent())
        if (auto* guard = o->GetComponent<DialogGuard>()) return guard;
    return nullptr;
}

void DialogGuard::Close() {
    if (closing_) return;
    Engine::Component* owner = GuardOwner();
    // closing_ is set here only when the close went through, so a dialog covered by another can
    // still be closed later.
    if (owner && CloseIfTop(owner->gameObject())) closing_ = true;
}

std::function<void()> DialogGuard::Hold() {
    ++pending_;
    Engine::Ref<Engine::Component> owner(GuardOwner());
    // Shared by all copies of the returned function, so calling two copies still lowers pending_
    // by one.
    auto once = std::make_shared<bool>(false);
    const unsigned opening = opening_;
    DialogGuard* self = this;
    return [owner, once, opening, self] {
        if (*once) return;
        *once = true;
        // The owner is tested first, because self goes with it and must not be touched afterwards.
        // A release from an earlier opening must not lower the current count.
        if (owner && self->SameOpening(opening) && self->pending_ > 0) --self->pending_;
    };
}

void DialogGuard::WatchVideo(std::function<void()> watched) {
    std::function<void(std::function<void(bool)>)> show = DialogHooks::Get().showVideo;
    if (!show) {
        Engine::Log::Warning("[Dialog] no rewarded video can be shown here");
        return;
    }
    Await<bool>(show, [watched = std::move(watched)](bool ok) {
        if (ok && watched) watched();
    });
}

void DialogGuard::Opened() {
    closing_ = false;
    pending_ = 0;
    ++opening_;
    listening_.clear();
}

void DialogGuard::Closed() {
    closing_ = true;
    listening_.clear();
}

bool PressBlocked(const Engine::GameObject* node) {
    const DialogGuard* guard = DialogGuard::Of(node);
    return guard && guard->Busy();
}

void WatchVideo(Engine::Component* owner, std::function<void()> watched) {
    if (!owner) return;
    if (DialogGuard* guard = DialogGuard::Of(owner->gameObject())) {
        guard->WatchVideo(std::move(watched));
        return;
    }
    std::function<void(std::function<void(bool)>)> show = DialogHooks::Get().showVideo;
    if (!show) {
        Engine::Log::Warning("[Dialog] no rewarded video can be shown here");
        return;
    }
    show([self = Engine::Ref<Engine::Component>(owner), watched = std::move(watched)](bool ok) {
        if (ok && self && watched) watched();
    });
}

// ---- opening and closing -----------------------------------------------------------------------

bool CloseIfTop(Engine::GameObject* instance) {
    auto* menu = UI::ModMenu::Ins();
    UIGroup* top = menu ? menu->TopGroup() : nullptr;
    if (!top || !instance) return false;
    for (auto& item : top->items)
        if (item->Instance.Get() == instance) {
            // Back may change the group being walked, so the loop is left at once.
            menu->Back(true);
            return true;
        }
    return false;
}

void PopIn(Engine::GameObject* root) {
    if (Engine::GameObject* content = root ? root->Find("Content") : nullptr)
        UI_DialogAnimation_1(content);
}

}  // namespace CoreUI
