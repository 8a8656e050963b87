#pragma once
// A scene-wide single component reachable through a static Ins(). Ins() is set when the
// component is created (the newest one wins) and cleared when it is freed, only if it is still
// that one. Nothing to call from derived Awake/OnDestroy.
#include "engine/object.h"

namespace Engine {

template <class T>
class Singleton : public Component {
public:
    // The cast happens here, once the derived object exists (not while it is being built or
    // torn down).
    [[nodiscard]] static T* Ins() { return static_cast<T*>(ins_); }

    Singleton() { ins_ = this; }
    ~Singleton() override {
        if (ins_ == this) ins_ = nullptr;
    }

private:
    static inline Singleton* ins_ = nullptr;
};

}  // namespace Engine

// The game names it without the engine's namespace.
template <class T>
using Singleton = Engine::Singleton<T>;
