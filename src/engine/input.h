#pragma once
// Pointer and key input: SDL mouse, touch and key events mapped to reference pixels and
// delivered to the top-most raycast target in drawing order (see canvas.h, pointer_events.h).
//
// Clicks: an up over the object that took the down, unless the pointer travelled more than
// kDragThreshold since the down. Drags go to the nearest drag handler at the down; when a drag
// begins, the press is released (a scroll list takes over from the button under the finger).
// Escape and the mouse's back button (X1) report the phone's back key on release.
//
// Events from SDL are handled at the start of a frame. Injected pointer events, keys and text
// are delivered at once; an injected back key is reported during the next frame.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app.h"
#include "engine/canvas.h"
#include "engine/object.h"
#include "engine/pointer_events.h"

union SDL_Event;

namespace Engine {

class Component;

class Input final : public AppSystem {
public:
    static constexpr int kMouse = -1;
    static constexpr float kDragThreshold = 20;  // reference pixels

    Input();
    ~Input() override;

    // The app's input system, added on first use.
    [[nodiscard]] static Input& Get();

    // --- injection (tests, automation): reference pixels ---------------------------------
    static void InjectPointerDown(Vec2 ref, int pointerId = kMouse);
    static void InjectPointerUp(Vec2 ref, int pointerId = kMouse);
    static void InjectPointerMove(Vec2 ref, int pointerId = kMouse);
    // Down then up at one point.
    static void InjectClick(Vec2 ref, int pointerId = kMouse);
    static void InjectScroll(Vec2 ref, Vec2 wheel);
    static void InjectText(std::string_view utf8);
    static void InjectKey(int sdlKey, int mods = 0);
    static void InjectBackKey();

    // --- queries ---------------------------------------------------------------------------
    // True during the frame in which the back key was released.
    [[nodiscard]] static bool BackKeyReleased();
    // Listeners called when the back key is released; returns an id for RemoveBackKeyListener.
    static int AddBackKeyListener(std::function<void()> listener);
    static void RemoveBackKeyListener(int id);
    // For a listener that answers the back key itself (a modal layer over the game): the rest
    // of the frame sees no back key, so nothing under that layer acts on it too.
    static void TakeBackKey();
    [[nodiscard]] static Vec2 mousePosition();
    // The object of the top-most raycast target under a point, or null.
    [[nodiscard]] static GameObject* Raycast(Vec2 ref);
    // Clipboard text (SDL's, or the one an injected paste set).
    [[nodiscard]] static std::string ClipboardText();
    static void SetClipboardText(const std::string& text);

    // --- keyboard focus ------------------------------------------------------------------
    // The component taking typed text (an input field), or null.
    void Select(Component* target);
    [[nodiscard]] Component* selected() const { return selected_.Get(); }

    void BeginFrame() override;
    // Handles one SDL event (the window system forwards what it does not handle itself).
    void HandleEvent(const SDL_Event& e);

private:
    bool background_ = false;  // the window lost the focus or was minimised
    struct Pointer {
        int id = kMouse;
        bool down = false;
        Vec2 position;
        PointerEventData data;
        Ref<GameObject> enter;  // hovered object
        std::vector<Ref<GameObject>>
            hovered;  // objects that got an enter (hit object and ancestors)
        Ref<GameObject> press, rawPress, drag, clickHandler;
    };
    Pointer& PointerFor(int id);
    void Move(Pointer& p, Vec2 pos);
    void Down(Pointer& p, Vec2 pos, PointerButton button);
    void Up(Pointer& p, Vec2 pos);
    void Scroll(Pointer& p, Vec2 wheel);
    void UpdateHover(Pointer& p, GameObject* target);
    void ReleasePointer(int id);
    void KeyDown(int key, int mods);
    void KeyUp(int key);
    void Text(const char* utf8);
    void BackKey();

    std::vector<Pointer> pointers_;
    Ref<Component> selected_;
    struct Listener {
        int id;
        std::function<void()> fn;
    };
    std::vector<Listener> backListeners_;
    int nextListener_ = 1;
    bool backReleased_ = false;
    int queuedBack_ = 0;
    DrawList rays_;  // the drawing order at each pointer event
    std::string clipboard_;
};

// Sends an event to the handler components of `target`, or of its nearest ancestor that has
// any. Returns the object that handled it, or null.
template <class Handler, class Fn>
GameObject* ExecuteHierarchy(GameObject* target, Fn&& call);
// The nearest object at or above `target` with an enabled component implementing Handler.
template <class Handler>
GameObject* FindHandler(GameObject* target);

namespace detail {
// Collects the enabled components of `object` that implement a handler.
template <class Handler>
void HandlersOf(GameObject* object, std::vector<Handler*>& out) {
    for (auto& c : object->Components()) {
        if (!c->isActiveAndEnabled()) continue;
        if (auto* h = dynamic_cast<Handler*>(c.get())) out.push_back(h);
    }
}
}  // namespace detail

template <class Handler>
GameObject* FindHandler(GameObject* target) {
    std::vector<Handler*> found;
    for (GameObject* o = target; o; o = o->Parent()) {
        if (!o->activeInHierarchy()) continue;
        detail::HandlersOf<Handler>(o, found);
        if (!found.empty()) return o;
    }
    return nullptr;
}

template <class Handler, class Fn>
GameObject* ExecuteHierarchy(GameObject* target, Fn&& call) {
    GameObject* at = FindHandler<Handler>(target);
    if (!at) return nullptr;
    std::vector<Handler*> handlers;
    detail::HandlersOf<Handler>(at, handlers);
    Ref<GameObject> alive(at);
    for (Handler* h : handlers) {
        if (!alive) break;
        auto* c = dynamic_cast<Component*>(h);
        if (c && c->isActiveAndEnabled()) call(*h);
    }
    return at;
}

}  // namespace Engine
