/*
 * Turns SDL events and injected input into calls on the handlers of scene objects. Both sources
 * end in the same private steps: Down, Move, Up and Scroll for pointers, KeyDown, KeyUp and Text
 * for keys. Each pointer, the mouse or a finger, has its own record, which Down fills with the
 * objects it will deal with, Move uses for hover and drags, and Up clears. Keys and text go to the
 * one selected component. BeginFrame must run before the frame's readers of the back key, because
 * it resets that flag and then handles the waiting events.
 */
#include "engine/input.h"

#include <SDL.h>

#include <algorithm>

#include "engine/graphic.h"
#include "engine/renderer.h"

namespace Engine {
namespace {

// Calls the handlers on `object` itself (no bubbling).
template <class Handler, class Fn>
void Execute(GameObject* object, Fn&& call) {
    // Inactive objects get no calls. The handlers are gathered first, and each one is checked for
    // being enabled only at its turn, so one switched off by an earlier handler is skipped.
    if (!object || !object->activeInHierarchy()) return;
    std::vector<Handler*> handlers;
    detail::HandlersOf<Handler>(object, handlers);
    for (Handler* h : handlers) {
        auto* c = dynamic_cast<Component*>(h);
        if (c && c->isActiveAndEnabled()) call(*h);
    }
}

// A null o gives false: a pointer over nothing lies inside no object.
bool IsAncestorOrSelf(const GameObject* ancestor, const GameObject* o) {
    for (; o; o = o->Parent())
        if (o == ancestor) return true;
    return false;
}

}  // namespace

Input::Input() = default;
Input::~Input() = default;

Input& Input::Get() {
    App& app = App::Ins();
    if (auto* in = app.GetSystem<Input>()) return *in;
    return *app.AddSystem<Input>();
}

// --- injection --------------------------------------------------------------------------------

void Input::InjectPointerDown(Vec2 ref, int id) {
    Input& in = Get();
    in.Down(in.PointerFor(id), ref, PointerButton::Left);
}
void Input::InjectPointerUp(Vec2 ref, int id) {
    Input& in = Get();
    in.Up(in.PointerFor(id), ref);
    // A finger's record ends with the touch, as for a real SDL_FINGERUP; the mouse keeps its
    // record, and so its position and hover.
    if (id != kMouse) in.ReleasePointer(id);
}
void Input::InjectPointerMove(Vec2 ref, int id) {
    Input& in = Get();
    in.Move(in.PointerFor(id), ref);
}
void Input::InjectClick(Vec2 ref, int id) {
    InjectPointerDown(ref, id);
    InjectPointerUp(ref, id);
}
void Input::InjectScroll(Vec2 ref, Vec2 wheel) {
    Input& in = Get();
    Pointer& p = in.PointerFor(kMouse);
    // The move comes first because Scroll sends the wheel to the object the last hover update
    // found, without a raycast of its own.
    in.Move(p, ref);
    in.Scroll(p, wheel);
}
void Input::InjectText(std::string_view utf8) {
    Get().Text(std::string(utf8).c_str());
}
void Input::InjectKey(int key, int mods) {
    Input& in = Get();
    in.KeyDown(key, mods);
    // Calling BackKey here would set a flag that the next BeginFrame clears, so the press is
    // counted and BeginFrame reports it. The key-down above still reaches the selected text field
    // at once.
    if (key == SDLK_ESCAPE || key == SDLK_AC_BACK)
        in.queuedBack_++;  // reported during the next frame, as a real key would be
    else
        in.KeyUp(key);
}
void Input::InjectBackKey() {
    Get().queuedBack_++;
}

// --- queries ----------------------------------------------------------------------------------

bool Input::BackKeyReleased() {
    return Get().backReleased_;
}

int Input::AddBackKeyListener(std::function<void()> listener) {
    Input& in = Get();
    in.backListeners_.push_back({in.nextListener_, std::move(listener)});
    // The id just stored is returned and the counter moves on, so a removed listener's id isn't
    // handed out again.
    return in.nextListener_++;
}

void Input::RemoveBackKeyListener(int id) {
    std::erase_if(Get().backListeners_, [id](const Listener& l) { return l.id == id; });
}

// Clears the flag for whoever asks later in the frame. Listeners are not held back by this, since
// BackKey calls them as soon as the key is handled.
void Input::TakeBackKey() {
    Get().backReleased_ = false;
}

Vec2 Input::mousePosition() {
    // This is the last position an event or injection gave, not a fresh query; asking before there
    // was one creates the mouse's record.
    return Get().PointerFor(kMouse).position;
}

GameObject* Input::Raycast(Vec2 ref) {
    Input& in = Get();
    // The renderer's drawing order, gathered again only when it changed; without a renderer
    // (pointer tests), one of our own.
    const DrawList* list = nullptr;
    if (Renderer* r = Renderer::Ins(); r && r->valid()) {
        list = &r->CurrentDrawList();
    } else {
        in.rays_.Collect();
        list = &in.rays_;
    }
    Graphic* g = list->Raycast(ref);
    return g ? g->gameObject() : nullptr;
}

std::string Input::ClipboardText() {
    // The in-app copy below answers when SDL video isn't running, and also when the system
    // clipboard holds no text.
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_HasClipboardText()) {
        char* text = SDL_GetClipboardText();
        std::string out = text ? text : "";
        // SDL hands over a copy that the caller must free.
        SDL_free(text);
        return out;
    }
    return Get().clipboard_;
}

void Input::SetClipboardText(const std::string& text) {
    Get().clipboard_ = text;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetClipboardText(text.c_str());
}

void Input::Select(Component* target) {
    Component* old = selected_.Get();
    if (old == target) return;
    // Changed before OnDeselect runs, so a handler that calls Select(nullptr) from there isn't
    // told a second time. Both old and target may be null, for which the casts give null.
    selected_ = target;
    if (auto* h = dynamic_cast<ITextInputHandler*>(old)) h->OnDeselect();
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        // Text input, and with it a phone's on-screen keyboard, is on only while the selected
        // component takes text; selecting any other component or null stops it.
        if (dynamic_cast<ITextInputHandler*>(target))
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
}

// --- frame ------------------------------------------------------------------------------------

void Input::BeginFrame() {
    backReleased_ = false;
    // Injected presses are reported after the reset, so the flag they set lasts through this
    // frame. They need no SDL events, hence their place above the check.
    for (; queuedBack_ > 0; --queuedBack_) BackKey();
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
}

void Input::HandleEvent(const SDL_Event& e) {
    Renderer* r = Renderer::Ins();
    // Window coordinates to output pixels (they differ on high-DPI screens), then reference.
    auto fromWindow = [&](float x, float y) -> Vec2 {
        if (!r) return {x, y};
        float sx = 1, sy = 1;
        if (SDL_Window* w = r->window()) {
            int ww = 0, wh = 0;
            SDL_GetWindowSize(w, &ww, &wh);
            Vec2 out = r->OutputSize();
            // A 1280x720 window with a 2560x1440 output gives a scale of 2, so a click at (100,
            // 50) becomes output pixel (200, 100). A window size of 0 leaves the scale at 1 rather
            // than dividing by it.
            if (ww > 0 && wh > 0) sx = out.x / float(ww), sy = out.y / float(wh);
        }
        return r->OutputToReference({x * sx, y * sy});
    };
    // SDL gives finger positions as fractions of the window, so they are multiplied by the output
    // size: x = 0.5 on a 2560 wide output is pixel 1280.
    auto fromTouch = [&](float x, float y) -> Vec2 {
        if (!r) return {x, y};
        Vec2 out = r->OutputSize();
        return r->OutputToReference({x * out.x, y * out.y});
    };
    switch (e.type) {
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            // After these events the contents of render target textures are gone and have to be
            // drawn again.
            if (r) r->TargetsLost();
            break;
        case SDL_QUIT:
            if (App* app = App::TryIns()) app->Quit(0);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && r) r->UpdateViewport();
            // Exposed, resized, shown again: the window needs a fresh picture (a focus change or
            // the pointer crossing the border does not).
            if (r && (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                      e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                      e.window.event == SDL_WINDOWEVENT_SHOWN ||
                      e.window.event == SDL_WINDOWEVENT_RESTORED))
                r->Invalidate();
            // A window that loses the focus or is minimised counts as the app going to the
            // background (the game pauses); it comes back with the focus. Sent once per change.
            if (App* app = App::TryIns()) {
                const auto ev = e.window.event;
                const bool away =
                    ev == SDL_WINDOWEVENT_MINIMIZED || ev == SDL_WINDOWEVENT_FOCUS_LOST;
                const bool back =
                    ev == SDL_WINDOWEVENT_RESTORED || ev == SDL_WINDOWEVENT_FOCUS_GAINED;
                // Minimising can bring both a focus loss and a minimise event. The first sets
                // background_ and pauses, the second finds it set and does nothing; the return
                // works the same way, with the first of restored and focus gained resuming.
                if ((away && !background_) || (back && background_)) {
                    background_ = away;
                    app->SendApplicationPause(away);
                }
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            if (App* app = App::TryIns()) app->SendApplicationPause(true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            if (App* app = App::TryIns()) app->SendApplicationPause(false);
            break;
        case SDL_MOUSEMOTION:
            // SDL also reports touches as mouse events under this id. Fingers have their own cases
            // below, so taking these too would handle each touch twice.
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                Move(PointerFor(kMouse), fromWindow(float(e.motion.x), float(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            if (e.button.button == SDL_BUTTON_LEFT)
                Down(PointerFor(kMouse), fromWindow(float(e.button.x), float(e.button.y)),
                     PointerButton::Left);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            // The X1 side button acts as the back key, on release like Escape.
            if (e.button.button == SDL_BUTTON_LEFT)
                Up(PointerFor(kMouse), fromWindow(float(e.button.x), float(e.button.y)));
            else if (e.button.button == SDL_BUTTON_X1)
                BackKey();
            break;
        case SDL_MOUSEWHEEL:
            if (e.wheel.which != SDL_TOUCH_MOUSEID) {
                float dy = e.wheel.preciseY, dx = e.wheel.preciseX;
                // A flipped wheel reports its values with the opposite sign, so they are turned
                // back here.
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
                Scroll(PointerFor(kMouse), {dx, dy});
            }
            break;
        case SDL_FINGERDOWN:
            // The 64-bit finger id is cut to its low 31 bits to fit a non-negative int. The motion
            // and up cases must use the same mask, or they would not find the record made here.
            Down(PointerFor(int(e.tfinger.fingerId & 0x7FFFFFFF)),
                 fromTouch(e.tfinger.x, e.tfinger.y), PointerButton::Left);
            break;
        case SDL_FINGERMOTION:
            Move(PointerFor(int(e.tfinger.fingerId & 0x7FFFFFFF)),
                 fromTouch(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERUP: {
            int id = int(e.tfinger.fingerId & 0x7FFFFFFF);
            Up(PointerFor(id), fromTouch(e.tfinger.x, e.tfinger.y));
            // Released only after Up, which still needs the record for the click and the end of a
            // drag.
            ReleasePointer(id);
            break;
        }
        case SDL_KEYDOWN:
            // Auto-repeats of a held F11 don't switch the window back and forth.
            if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
                if (r) r->ToggleFullscreen();
            } else {
                KeyDown(e.key.keysym.sym, e.key.keysym.mod);
            }
            break;
        case SDL_KEYUP:
            KeyUp(e.key.keysym.sym);
            break;
        case SDL_TEXTINPUT:
            Text(e.text.text);
            break;
        default:
            break;
    }
}

// --- pointers ---------------------------------------------------------------------------------

Input::Pointer& Input::PointerFor(int id) {
    for (auto& p : pointers_)
        if (p.id == id) return p;
    pointers_.push_back({});
    pointers_.back().id = id;
    pointers_.back().data.pointerId = id;
    return pointers_.back();
}

void Input::ReleasePointer(int id) {
    for (auto it = pointers_.begin(); it != pointers_.end(); ++it) {
        if (it->id != id) continue;
        UpdateHover(*it, nullptr);  // a lifted finger leaves what it was over
        pointers_.erase(it);
        return;
    }
}

void Input::UpdateHover(Pointer& p, GameObject* target) {
    // An unchanged target needs no work. If both are null but hovered still has entries, the old
    // chain has yet to get its exits, so the update goes on.
    if (p.enter.Get() == target && (target || p.hovered.empty())) return;
    p.data.pointerEnter = target;
    // Exits for the old chain below the common ancestor, deepest first; then enters likewise.
    std::vector<Ref<GameObject>> old = std::move(p.hovered);
    p.hovered.clear();
    for (GameObject* o = target; o; o = o->Parent()) p.hovered.emplace_back(o);
    for (auto& ref : old) {
        GameObject* o = ref.Get();
        // Objects that also hold the new target are not left. Going from button A to button B in
        // one panel, A gets an exit and B an enter, while the panel gets neither.
        if (!o || IsAncestorOrSelf(o, target)) continue;
        Execute<IPointerExitHandler>(o, [&](IPointerExitHandler& h) { h.OnPointerExit(p.data); });
    }
    for (auto& ref : p.hovered) {
        GameObject* o = ref.Get();
        bool wasHovered =
            std::any_of(old.begin(), old.end(), [&](auto& r) { return r.Get() == o; });
        if (!o || wasHovered) continue;
        Execute<IPointerEnterHandler>(o,
                                      [&](IPointerEnterHandler& h) { h.OnPointerEnter(p.data); });
    }
    p.enter = target;
}

void Input::Move(Pointer& p, Vec2 pos) {
    // Worked out before the position is overwritten; handlers read it as the movement since this
    // pointer's last event.
    p.data.delta = pos - p.position;
    p.position = pos;
    p.data.position = pos;
    UpdateHover(p, Raycast(pos));
    if (!p.down) return;
    // The distance is taken from the press point, not the last position, so slow movement adds up.
    // Once it passes the threshold the click is lost for this press, even if nothing can be
    // dragged or the pointer comes back.
    if (!p.data.dragging && (pos - p.data.pressPosition).Length() > kDragThreshold) {
        p.data.eligibleForClick = false;
        if (GameObject* drag = p.drag.Get()) {
            p.data.dragging = true;
            // The drag takes over: the press (a button under a scroll list) is released.
            if (GameObject* press = p.press.Get(); press && press != drag) {
                Execute<IPointerUpHandler>(press,
                                           [&](IPointerUpHandler& h) { h.OnPointerUp(p.data); });
                // Forgotten here so that Up doesn't send it a second pointer-up. An object that is
                // both pressed and dragged skips this and gets its pointer-up at the real release.
                p.press.Reset();
                p.data.pointerPress = nullptr;
            }
            Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(p.data); });
        }
    }
    // Runs in the same move that began the drag, so OnBeginDrag is followed at once by a first
    // OnDrag.
    if (p.data.dragging)
        if (GameObject* drag = p.drag.Get())
            Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(p.data); });
}

void Input::Down(Pointer& p, Vec2 pos, PointerButton button) {
    p.data.delta = pos - p.position;
    p.position = pos;
    p.data.position = pos;
    GameObject* hit = Raycast(pos);
    // Hover comes first, so a finger, which had no position before, enters an object before
    // pressing it.
    UpdateHover(p, hit);
    // A press outside the selected object and its children, or on nothing, ends the selection.
    // This is done before the press handlers run, so a field that selects itself in OnPointerDown
    // stays selected.
    if (Component* sel = selected_.Get(); sel && !IsAncestorOrSelf(sel->gameObject(), hit))
        Select(nullptr);
    p.down = true;
    p.data.button = button;
    p.data.pressPosition = pos;
    // The jump to the press point was of use to the hover handlers only; the press itself starts
    // with no movement.
    p.data.delta = {};
    p.data.eligibleForClick = true;
    p.data.dragging = false;
    p.data.rawPointerPress = hit;
    p.rawPress = hit;
    // The drag, click and down handlers are looked up separately and may be different objects,
    // such as a button inside a scroll list. They are fixed here for the whole press, wherever the
    // pointer goes later.
    p.data.pointerDrag = FindHandler<IDragHandler>(hit);
    p.drag = p.data.pointerDrag;
    GameObject* click = FindHandler<IPointerClickHandler>(hit);
    p.clickHandler = click;
    GameObject* pressed = FindHandler<IPointerDownHandler>(hit);
    // Without a down handler the click object counts as pressed, so it can still be sent the
    // pointer-up; OnPointerDown goes only to a real down handler.
    p.data.pointerPress = pressed ? pressed : click;
    p.press = p.data.pointerPress;
    if (pressed)
        Execute<IPointerDownHandler>(pressed,
                                     [&](IPointerDownHandler& h) { h.OnPointerDown(p.data); });
}

void Input::Up(Pointer& p, Vec2 pos) {
    // A release without a press, for instance one that began before the app got events, does
    // nothing.
    if (!p.down) return;
    // Movement up to the release point is handled as a move first, so a long last step can still
    // begin a drag and cancel the click.
    if (!(pos == p.position)) Move(p, pos);
    GameObject* hit = Raycast(pos);
    if (GameObject* press = p.press.Get())
        Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(p.data); });
    GameObject* click = p.clickHandler.Get();
    // The release must lead to the same click object as the press. Pressing one button and letting
    // go over another clicks neither.
    if (p.data.eligibleForClick && click && FindHandler<IPointerClickHandler>(hit) == click) {
        p.data.clickCount++;
        Execute<IPointerClickHandler>(click,
                                      [&](IPointerClickHandler& h) { h.OnPointerClick(p.data); });
    }
    if (p.data.dragging)
        if (GameObject* drag = p.drag.Get())
            Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(p.data); });
    // Cleared only after the handlers have run, because they read the press and drag objects from
    // the event data.
    p.down = false;
    p.data.dragging = false;
    p.data.eligibleForClick = false;
    p.press.Reset(), p.rawPress.Reset(), p.drag.Reset(), p.clickHandler.Reset();
    p.data.pointerPress = p.data.rawPointerPress = p.data.pointerDrag = nullptr;
}

void Input::Scroll(Pointer& p, Vec2 wheel) {
    p.data.scrollDelta = wheel;
    GameObject* target = p.enter.Get();
    ExecuteHierarchy<IScrollHandler>(target, [&](IScrollHandler& h) { h.OnScroll(p.data); });
    // Reset so that later events of this pointer don't carry an old wheel step.
    p.data.scrollDelta = {};
}

// --- keys -------------------------------------------------------------------------------------

void Input::KeyDown(int key, int mods) {
    // With nothing selected, or a component that takes no text, the cast gives null and the key is
    // dropped.
    if (auto* h = dynamic_cast<ITextInputHandler*>(selected_.Get())) h->OnKeyDown(key, mods);
}

void Input::KeyUp(int key) {
    // Back is reported on release, so holding the key down, which repeats only the key-down,
    // counts once.
    if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) BackKey();
}

void Input::Text(const char* utf8) {
    if (auto* h = dynamic_cast<ITextInputHandler*>(selected_.Get())) h->OnTextInput(utf8);
}

void Input::BackKey() {
    backReleased_ = true;
    // Listeners may add or remove listeners while they run, so the loop goes over a copy. One
    // added now waits for the next press, and one removed now is still called this time.
    auto snapshot = backListeners_;
    for (auto& l : snapshot) l.fn();
}

}  // namespace Engine
