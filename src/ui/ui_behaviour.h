#pragma once
// What a screen's components hear from the screen stack.
//
//   IUIPoolBehaviour     OnUISpawned / OnUIDespawn: taken from or returned to the pool
//   IUIStackBehaviour    OnUIShow / OnUIClose / OnUIPause / OnUIResume
//   UIBehaviour          base of every screen component (empty bodies), typed show arguments
//   SingleUiBehaviour<T> a screen of which at most one is open, reachable through Ins()
//
// Typed show arguments: a screen that takes arguments declares a typed handler and binds it
// once, in its constructor:
//
//   class BuyPropDialog : public CoreUI::SingleUiBehaviour<BuyPropDialog> {
//   public:
//       BuyPropDialog() { BindShowArgs(&BuyPropDialog::OnUIShowArgs); }
//       void OnUIShowArgs(GameClient::ItemType type);
//   };
//   ModMenu::Ins()->Overlay({"UI/Menu/AlphaBlock", "UI/Menu/BuyPropDialog"},
//                           CoreUI::ShowArgs(GameClient::ItemType::PropMagic));
//
// The stack calls the handler right after OnUIShow with the arguments spread over its
// parameters, in order. Types must match exactly (a text literal may feed a std::string
// parameter, and a std::any parameter takes anything); a mismatch in count or type fails the
// opening with a ShowArgsError naming both lists.
#include <any>
#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/object.h"

namespace CoreUI {

using UIShowArgs = std::vector<std::any>;

// Show arguments from values: ShowArgs(true, false), ShowArgs(ItemType::Gold).
template <class... A>
[[nodiscard]] UIShowArgs ShowArgs(A&&... args) {
    UIShowArgs out;
    out.reserve(sizeof...(A));
    (out.emplace_back(std::decay_t<A>(std::forward<A>(args))), ...);
    return out;
}

// A readable name of a C++ type ("int", "GameClient::ItemType").
[[nodiscard]] std::string TypeName(const std::type_info& type);
// "(int, bool)" for the types held by the arguments.
[[nodiscard]] std::string DescribeArgs(const UIShowArgs& args);

class ShowArgsError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A bound OnUIShowArgs: checks and calls.
struct ShowArgsBinding {
    std::function<bool(const UIShowArgs&)> accepts;
    std::function<void(const UIShowArgs&)> call;
    std::string signature;  // "(int, bool)"
    explicit operator bool() const { return static_cast<bool>(call); }
};

namespace detail {

template <class P>
bool AcceptsArg(const std::any& a) {
    using D = std::decay_t<P>;
    if constexpr (std::is_same_v<D, std::any>) {
        return true;
    } else if constexpr (std::is_same_v<D, std::string>) {
        return a.type() == typeid(std::string) || a.type() == typeid(const char*) ||
               a.type() == typeid(char*);
    } else {
        return a.type() == typeid(D);
    }
}

template <class P>
std::decay_t<P> GetArg(const std::any& a) {
    using D = std::decay_t<P>;
    if constexpr (std::is_same_v<D, std::any>) {
        return a;
    } else if constexpr (std::is_same_v<D, std::string>) {
        if (auto* s = std::any_cast<std::string>(&a)) return *s;
        if (auto* c = std::any_cast<const char*>(&a)) return *c ? std::string(*c) : std::string();
        return std::string(*std::any_cast<char*>(&a));
    } else {
        return *std::any_cast<D>(&a);
    }
}

template <class... P, size_t... I>
bool AcceptsAll(const UIShowArgs& args, std::index_sequence<I...>) {
    return args.size() == sizeof...(P) && (AcceptsArg<P>(args[I]) && ...);
}

template <class Self, class... P, size_t... I>
void CallWith(Self* self, void (Self::*fn)(P...), const UIShowArgs& args,
              std::index_sequence<I...>) {
    (self->*fn)(GetArg<P>(args[I])...);
}

}  // namespace detail

struct IUIPoolBehaviour {
    virtual ~IUIPoolBehaviour() = default;
    virtual void OnUISpawned() = 0;
    virtual void OnUIDespawn() = 0;
};

struct IUIStackBehaviour {
    virtual ~IUIStackBehaviour() = default;
    virtual void OnUIShow(const UIShowArgs& args) = 0;
    virtual void OnUIClose() = 0;
    // cover: a whole new page covered this one; false: a dialog was laid over this group.
    virtual void OnUIPause(bool cover) = 0;
    // fromCover: the covering page was closed; false: the dialog over this group was closed.
    virtual void OnUIResume(bool fromCover) = 0;
    // The typed OnUIShowArgs of the component, or null when it declares none.
    virtual const ShowArgsBinding* ShowArgsHandler() const { return nullptr; }
    // Framework hooks around OnUIShow and OnUIClose, so that screens overriding those never
    // have to call a base.
    virtual void BeforeUIShow() {}
    virtual void AfterUIClose() {}
    // Framework hooks after OnUIShow (and the typed arguments) and before OnUIClose (dialogs).
    virtual void AfterUIShow() {}
    virtual void BeforeUIClose() {}
    // The back key (Escape, the mouse's back button, the phone's back key), sent by the stack
    // to the top group only; true when the screen used it.
    virtual bool OnBackKey() { return false; }
};

class UIBehaviour : public Engine::Component, public IUIPoolBehaviour, public IUIStackBehaviour {
public:
    void OnUISpawned() override {}
    void OnUIDespawn() override {}
    void OnUIShow(const UIShowArgs& /*args*/) override {}
    void OnUIClose() override {}
    void OnUIPause(bool /*cover*/) override {}
    void OnUIResume(bool /*fromCover*/) override {}

    const ShowArgsBinding* ShowArgsHandler() const override {
        return showArgs_ ? &showArgs_ : nullptr;
    }

protected:
    template <class Self, class... P>
    void BindShowArgs(void (Self::*fn)(P...)) {
        Self* self = static_cast<Self*>(this);
        showArgs_.accepts = [](const UIShowArgs& args) {
            return detail::AcceptsAll<P...>(args, std::index_sequence_for<P...>{});
        };
        showArgs_.call = [self, fn](const UIShowArgs& args) {
            detail::CallWith(self, fn, args, std::index_sequence_for<P...>{});
        };
        std::string sig = "(";
        ((sig += (sig.size() > 1 ? ", " : "") + TypeName(typeid(std::decay_t<P>))), ...);
        showArgs_.signature = sig + ")";
    }

private:
    ShowArgsBinding showArgs_;
};

// At most one open instance; Ins() is the open one, or null. Ins() is set just before the
// screen's OnUIShow and cleared just after its OnUIClose (only if it still is this one).
template <class T>
class SingleUiBehaviour : public UIBehaviour {
public:
    [[nodiscard]] static T* Ins() { return ins_.Get(); }

    void BeforeUIShow() override { ins_ = static_cast<T*>(this); }
    void AfterUIClose() final {
        if (ins_.Get() == static_cast<T*>(this)) ins_.Reset();
    }

private:
    // A reference, so a screen destroyed without closing (a scene reload) never dangles.
    static inline Engine::Ref<T> ins_;
};

}  // namespace CoreUI
