#pragma once
// Callbacks with an identity, so a callback built afresh for removal matches the registered one:
//     evt.Register(Listener::Of(this, &GameBoard::OnRefreshInfo));
//     evt.Remove(Listener::Of(this, &GameBoard::OnRefreshInfo));   // same object, same method
// Lambdas and other callables take an explicit identity key (any address the owner controls):
//     Action::Of(this, [this] { Tick(); });
#include <cstring>
#include <functional>
#include <typeinfo>
#include <utility>

namespace GameClient {

template <class... Args>
class Delegate {
public:
    using Fn = std::function<void(Args...)>;

    Delegate() = default;

    template <class C, class R>
    static Delegate Of(C* object, R (C::*method)(Args...)) {
        return MakeMember(object, method);
    }
    template <class C, class R>
    static Delegate Of(const C* object, R (C::*method)(Args...) const) {
        return MakeMember(object, method);
    }
    // A free function is its own identity.
    static Delegate Of(void (*function)(Args...)) {
        Delegate d;
        d.fn_ = function;
        d.object_ = reinterpret_cast<const void*>(function);
        d.kind_ = &typeid(void (*)(Args...));
        return d;
    }
    // Any callable under an explicit identity key; two delegates with the same key are the same.
    template <class F>
    requires std::is_invocable_v<F&, Args...>
    static Delegate Of(const void* key, F&& callable) {
        Delegate d;
        d.fn_ = Fn(std::forward<F>(callable));
        d.object_ = key;
        d.kind_ = &typeid(void);
        return d;
    }

    void operator()(Args... args) const {
        if (fn_) fn_(std::forward<Args>(args)...);
    }
    explicit operator bool() const { return static_cast<bool>(fn_); }

    bool operator==(const Delegate& o) const {
        if (object_ != o.object_ || kind_ != o.kind_) return false;
        if (kind_ == nullptr) return true;
        return same_ ? same_(method_, o.method_) : true;
    }

private:
    template <class C, class M>
    static Delegate MakeMember(C* object, M method) {
        static_assert(sizeof(M) <= sizeof(method_), "member pointer too large");
        Delegate d;
        d.fn_ = [object, method](Args... args) { (object->*method)(std::forward<Args>(args)...); };
        d.object_ = object;
        d.kind_ = &typeid(M);
        std::memcpy(d.method_, &method, sizeof(M));
        d.same_ = [](const unsigned char* a, const unsigned char* b) {
            M ma, mb;
            std::memcpy(&ma, a, sizeof(M));
            std::memcpy(&mb, b, sizeof(M));
            return ma == mb;
        };
        return d;
    }

    Fn fn_;
    const void* object_ = nullptr;
    const std::type_info* kind_ = nullptr;  // the member pointer's type, or a marker
    alignas(void*) unsigned char method_[2 * sizeof(void*)] = {};
    bool (*same_)(const unsigned char*, const unsigned char*) = nullptr;
};

// A plain action (timers, delays).
using Action = Delegate<>;

}  // namespace GameClient
