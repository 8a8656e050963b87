/*
 * Declares the shared base for pointer-driven controls. Handlers update two flags, state()
 * combines them with interactability, and ApplyTint colours the graphic; a derived control that
 * overrides a handler must call the base version to keep the flags right.
 */
#pragma once
// Base of the controls: interactable flag, a target graphic tinted by state
// (normal / highlighted / pressed / disabled), and pointer tracking.
#include "engine/graphic.h"
#include "engine/object.h"
#include "engine/pointer_events.h"

namespace Engine {

struct ColorBlock {
    Color normalColor = Color::White();
    Color highlightedColor = Color::Hex(0xF5F5F5);
    Color pressedColor = Color::Hex(0xC8C8C8);
    Color disabledColor = Color::Hex(0xC8C8C8, 0.5f);
};

class Selectable : public Component,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler {
public:
    enum class State { Normal, Highlighted, Pressed, Disabled };

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    // Only the control's own flag; IsInteractable also asks the CanvasGroups.
    [[nodiscard]] bool interactable() const { return interactable_; }
    void SetInteractable(bool v);
    // Interactable and allowed by every CanvasGroup above.
    [[nodiscard]] bool IsInteractable() const;
    [[nodiscard]] Graphic* targetGraphic() const { return target_.Get(); }
    void SetTargetGraphic(Graphic* g);
    [[nodiscard]] const ColorBlock& colors() const { return colors_; }
    // Doesn't retint by itself; the next LateUpdate shows the new colours.
    void SetColors(const ColorBlock& c) { colors_ = c; }
    // Computed on each call, so it follows CanvasGroup changes at once.
    [[nodiscard]] State state() const;

    void OnPointerEnter(const PointerEventData& e) override;
    void OnPointerExit(const PointerEventData& e) override;
    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;

protected:
    void ApplyTint();

private:
    bool interactable_ = true;
    bool hovered_ = false;
    bool pressed_ = false;
    ColorBlock colors_;
    // May be empty, in which case ApplyTint does nothing.
    Ref<Graphic> target_;
};

}  // namespace Engine
