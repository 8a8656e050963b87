#pragma once
// Fitting the layout to the screen's shape.
//
// ScreenFit sizes the game area between two reference shapes (Tall and Wide, as width x height),
// shows bars on the sides it cannot fill, and places the safe area (the platform's; the whole
// window on a desktop) inside the game area, scaled down when it is smaller than the layout.
// FullScreen stretches a rectangle over the game area, with the flagged sides reaching the
// screen's edges: the window's, past the letterbox of a window wider or taller than the frame
// (its picture is then drawn there too). Screen files name it as the component "FullScreen"
// (every side; "sides": ["left", "right", "top", "bottom"] for fewer).
#include "engine/canvas.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/rect_transform.h"

namespace CoreUI {

class ScreenFit : public Engine::Component {
public:
    [[nodiscard]] static ScreenFit* Ins() { return ins_; }
    ScreenFit() { ins_ = this; }
    ~ScreenFit() override {
        if (ins_ == this) ins_ = nullptr;
    }

    Engine::Ref<Engine::Canvas> Canvas;
    Engine::Vec2 Tall{1125, 2436};
    Engine::Vec2 Wide{3, 4};
    bool BottomMargin = true;
    Engine::Ref<Engine::RectTransform> GameArea;
    Engine::Ref<Engine::RectTransform> SafeArea;
    Engine::Ref<Engine::GameObject> LeftEdge, RightEdge, TopEdge, BottomEdge;
    Engine::Vec2 lastSize;
    bool fited = false;

    void Update() override;

    // What the platform reports; tests and other shells may replace them.
    [[nodiscard]] Engine::Vec2 ScreenSize() const;
    [[nodiscard]] Engine::Rect PlatformSafeArea() const;
    Engine::Vec2 screenOverride;      // non-zero: used instead of the renderer's screen size
    Engine::Rect safeAreaOverride{};  // non-empty: used instead of the renderer's safe area

    // The size of the whole screen in layout units, as of the last fit.
    [[nodiscard]] Engine::Vec2 AreaSize() const { return areaSize_; }
    void Resize();

private:
    static inline ScreenFit* ins_ = nullptr;
    Engine::Vec2 areaSize_;
    bool ratioErrorLogged_ = false;
};

class FullScreen : public Engine::Component {
public:
    bool ExtendToTop = false;
    bool ExtendToBottom = false;
    bool ExtendToLeft = false;
    bool ExtendToRight = false;

    void OnEnable() override { Fit(); }
    void LateUpdate() override { Fit(); }
    void Fit();
};

}  // namespace CoreUI
