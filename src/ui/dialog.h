#pragma once
// The dialog base: what every dialog does alike, so a dialog's own code reads as the meanings of
// its buttons.
//
//   class BuyPropDialog : public CoreUI::Dialog<BuyPropDialog> {
//       void ADs() { WatchVideo([this] { Give(); Close(); }); }   // busy until it answers
//       void OnUIShow(const CoreUI::UIShowArgs&) override {
//           Listen(GameModule::EventOnRefreshCoinDiamond, [this] { RefreshInfo(); });
//       }
//   };
//
// - It closes once (Close), with Back(true) while it is the top group, never closing what lies
//   above it. The kit's close button calls its "Close" handler.
// - It is busy while one of its own operations runs (a rewarded video, a request, a purchase:
//   WatchVideo, Await, Hold) and once it is closing: then every press its file's handlers get
//   (and those of the parts placed in it) and the back key are ignored.
// - The back key while it is on top: nothing while busy; else T::BackKey() when T declares one,
//   else Close().
// - Listen(event, handler): a subscription that ends by itself when the dialog closes or goes.
// - The pop-in of its child "Content" when shown, and two options set in the constructor:
//   dialog.stopsGameTime (game time stands still while open) and dialog.holdsLevelClock (the
//   level clock does not run while open).
// The framework includes no game module: the game lends it the rewarded video and the level
// clock through DialogHooks.
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/app.h"
#include "engine/object.h"
#include "ui/screen_file.h"
#include "ui/ui_behaviour.h"

namespace CoreUI {

// What the game lends the dialogs.
class DialogHooks : public Engine::AppSystem {
public:
    static DialogHooks& Get();
    // Called with true when the first dialog that holds the level clock opens, and with false
    // when the last one closes.
    std::function<void(bool held)> holdLevelClock;
    // Plays a rewarded video; done(watched) comes later on the main loop.
    std::function<void(std::function<void(bool watched)> done)> showVideo;

    void StopGameTime(bool stop);
    void HoldLevelClock(bool hold);

private:
    int timeStops_ = 0;
    int clockHolds_ = 0;
    float savedScale_ = 1;
};

// The guards of one dialog, reachable from the parts placed in it (DialogGuard::Of).
class DialogGuard {
public:
    virtual ~DialogGuard() = default;

    // The dialog an object lies in: its own or its nearest ancestor's guard, or null.
    [[nodiscard]] static DialogGuard* Of(const Engine::GameObject* node);

    // Closes the dialog once, while it is the top group.
    void Close();
    [[nodiscard]] bool Busy() const { return closing_ || pending_ > 0; }
    [[nodiscard]] bool Closing() const { return closing_; }

    // Busy until the returned call is made (the first call counts; later ones, or one after the
    // dialog closed or went, do nothing).
    [[nodiscard]] std::function<void()> Hold();
    // Starts an operation that answers later: busy until it answers; `then` runs only while
    // the dialog is still open (the same opening). Does nothing while busy.
    template <class... A>
    void Await(const std::type_identity_t<std::function<void(std::function<void(A...)>)>>& start,
               std::type_identity_t<std::function<void(A...)>> then);
    // A rewarded video; `watched` runs only for a video seen to the end while the dialog is
    // still open.
    void WatchVideo(std::function<void()> watched);

    // Subscribes to `event` (anything with Subscribe(handler) returning a subscription that
    // ends when destroyed) until the dialog closes or goes.
    template <class E, class F>
    void Listen(const E& event, F&& handler) {
        using S = decltype(event.Subscribe(std::forward<F>(handler)));
        listening_.push_back(std::make_shared<S>(event.Subscribe(std::forward<F>(handler))));
    }

protected:
    // The dialog's own component (its liveness guards the late answers).
    [[nodiscard]] virtual Engine::Component* GuardOwner() = 0;
    void Opened();
    void Closed();

private:
    // True while the answer of an operation started in opening `opening` may still act.
    [[nodiscard]] bool SameOpening(unsigned opening) const { return opening == opening_; }
    bool closing_ = false;
    int pending_ = 0;
    unsigned opening_ = 0;
    std::vector<std::shared_ptr<void>> listening_;
};

// Derive a dialog from Dialog<T> (a SingleUiBehaviour<T>).
template <class T>
class Dialog : public SingleUiBehaviour<T>, public DialogGuard {
public:
    struct Options {
        bool stopsGameTime = false;
        bool holdsLevelClock = false;
        bool popIn = true;
    } dialog;

    bool OnBackKey() final {
        if (Busy()) return true;
        if constexpr (requires(T & t) { t.BackKey(); })
            static_cast<T*>(this)->BackKey();
        else
            Close();
        return true;
    }
    void BeforeUIShow() final {
        SingleUiBehaviour<T>::BeforeUIShow();
        Opened();
    }
    void AfterUIShow() final;
    void BeforeUIClose() final;
    // Destroyed without closing (the scene torn down for a restart): what it held is given back.
    void OnDestroy() override { BeforeUIClose(); }

    static void BindDialog(Bindings<T>& b) { b.On("Close", &Dialog::CloseHandler); }

protected:
    Engine::Component* GuardOwner() final { return this; }

private:
    void CloseHandler() { Close(); }
    bool holding_ = false, stopping_ = false;
};

// Closes the top group when `instance` belongs to it; true when it did.
bool CloseIfTop(Engine::GameObject* instance);
// The pop-in of a dialog's content.
void PopIn(Engine::GameObject* root);

// Plays a rewarded video for `owner`: through the dialog it lies in when there is one (busy
// meanwhile, and `watched` only while it is open), else directly (`watched` only while the
// owner exists).
void WatchVideo(Engine::Component* owner, std::function<void()> watched);

// ---- template bodies ---------------------------------------------------------------------------

template <class... A>
void DialogGuard::Await(
    const std::type_identity_t<std::function<void(std::function<void(A...)>)>>& start,
    std::type_identity_t<std::function<void(A...)>> then) {
    if (Busy() || !start) return;
    std::function<void()> done = Hold();
    Engine::Ref<Engine::Component> owner(GuardOwner());
    const unsigned opening = opening_;
    DialogGuard* self = this;
    start([done, owner, opening, self, then = std::move(then)](A... args) {
        done();
        if (!owner || !self->SameOpening(opening) || self->Closing()) return;
        if (then) then(std::forward<A>(args)...);
    });
}

template <class T>
void Dialog<T>::AfterUIShow() {
    if (dialog.popIn) PopIn(this->gameObject());
    if (dialog.stopsGameTime && !stopping_) DialogHooks::Get().StopGameTime(stopping_ = true);
    if (dialog.holdsLevelClock && !holding_) DialogHooks::Get().HoldLevelClock(holding_ = true);
}

template <class T>
void Dialog<T>::BeforeUIClose() {
    Closed();
    if (stopping_) DialogHooks::Get().StopGameTime(stopping_ = false);
    if (holding_) DialogHooks::Get().HoldLevelClock(holding_ = false);
}

}  // namespace CoreUI
