#pragma once
// A clickable control. onClick listeners run in the order they were added.
#include <functional>
#include <vector>

#include "engine/selectable.h"

namespace Engine {

// A list of callbacks; a listener added during Invoke waits for the next one.
template <class... Args>
class UIEvent {
public:
    int AddListener(std::function<void(Args...)> fn) {
        listeners_.push_back({next_, std::move(fn)});
        return next_++;
    }
    void RemoveListener(int id) {
        std::erase_if(listeners_, [id](auto& l) { return l.id == id; });
    }
    void RemoveAllListeners() { listeners_.clear(); }
    [[nodiscard]] int Count() const { return static_cast<int>(listeners_.size()); }
    void Invoke(Args... args) {
        auto snapshot = listeners_;
        for (auto& l : snapshot) l.fn(args...);
    }

private:
    struct Listener {
        int id;
        std::function<void(Args...)> fn;
    };
    std::vector<Listener> listeners_;
    int next_ = 1;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    UIEvent<>& onClick() { return onClick_; }
    void OnPointerClick(const PointerEventData& e) override;

private:
    UIEvent<> onClick_;
};

}  // namespace Engine
