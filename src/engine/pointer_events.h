#pragma once
// Pointer events and the handler interfaces components implement to receive them.
// An event goes to every handler component on the hit object; when the hit object has none,
// it bubbles up to the nearest ancestor that has one.
#include "engine/math.h"

namespace Engine {

class GameObject;

enum class PointerButton { Left = 0, Right = 1, Middle = 2 };

struct PointerEventData {
    int pointerId = -1;  // -1: the mouse; fingers count from 0
    PointerButton button = PointerButton::Left;
    Vec2 position;  // reference pixels
    Vec2 delta;     // since the previous event of this pointer
    Vec2 pressPosition;
    Vec2 scrollDelta;                       // wheel clicks (x right, y up)
    GameObject* pointerEnter = nullptr;     // the object under the pointer
    GameObject* pointerPress = nullptr;     // the object that took the down
    GameObject* rawPointerPress = nullptr;  // the object hit at the down
    GameObject* pointerDrag = nullptr;      // the object receiving drags
    bool dragging = false;
    bool eligibleForClick = false;
    int clickCount = 0;
};

struct IPointerEnterHandler {
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(const PointerEventData& e) = 0;
};
struct IPointerExitHandler {
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(const PointerEventData& e) = 0;
};
struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& e) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& e) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& e) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(const PointerEventData& e) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(const PointerEventData& e) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(const PointerEventData& e) = 0;
};
struct IScrollHandler {
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(const PointerEventData& e) = 0;
};

// Keyboard focus: the selected component (an input field) gets typed text and keys.
struct ITextInputHandler {
    virtual ~ITextInputHandler() = default;
    virtual void OnTextInput(const char* utf8) = 0;
    // SDL key code and modifier mask.
    virtual void OnKeyDown(int key, int mods) = 0;
    virtual void OnDeselect() = 0;
};

}  // namespace Engine
