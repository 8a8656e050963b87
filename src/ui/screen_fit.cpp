/*
 * Fits the game's layout to the shape of the screen. Update waits until the references it needs
 * are set and a safe area is reported, calls Resize once, then calls it again when the screen size
 * differs from the last one used. Resize scales the screen into area units, limits the game area
 * to the Wide and Tall shapes, fills the rest with edge bars and places the safe area inside.
 * FullScreen::Fit relies on that result: it reads GameArea and AreaSize to stretch its own
 * rectangle beyond the game area on chosen sides.
 */
#include "ui/screen_fit.h"

#include <algorithm>

#include "engine/graphic.h"
#include "engine/log.h"
#include "engine/renderer.h"

namespace CoreUI {

namespace {
constexpr float kRefW = Engine::Renderer::kReferenceWidth;
constexpr float kRefH = Engine::Renderer::kReferenceHeight;

// Height over width, so a larger value means a taller shape. A width of zero or less gives 0
// instead of a division by zero.
float Ratio(Engine::Vec2 shape) {
    return shape.x > 0 ? shape.y / shape.x : 0;
}

void Show(const Engine::Ref<Engine::GameObject>& edge, bool show) {
    if (edge) edge->SetActive(show);
}

// Centres a rectangle of the given size at `center` (parent-centre coordinates).
void Place(Engine::RectTransform* rect, Engine::Vec2 center, Engine::Vec2 size) {
    // With both anchors on one point the size delta is the size itself, whatever the parent's
    // size.
    rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rect->SetPivot({0.5f, 0.5f});
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(center);
}
}  // namespace

Engine::Vec2 ScreenFit::ScreenSize() const {
    if (screenOverride.x > 0 && screenOverride.y > 0) return screenOverride;
    if (auto* r = Engine::Renderer::Ins()) return r->ScreenSize();
    return {kRefW, kRefH};
}

Engine::Rect ScreenFit::PlatformSafeArea() const {
    if (safeAreaOverride.width > 0 && safeAreaOverride.height > 0) return safeAreaOverride;
    // The renderer's safe area describes the real screen, so an overridden screen width skips it
    // and the whole of ScreenSize() counts as safe.
    if (auto* r = Engine::Renderer::Ins(); r && !(screenOverride.x > 0)) return r->SafeArea();
    Engine::Vec2 s = ScreenSize();
    return {0, 0, s.x, s.y};
}

void ScreenFit::Update() {
    if (!fited) {
        if (!Canvas || !GameArea || !LeftEdge || !RightEdge || !TopEdge || !BottomEdge) return;
        // The shapes are in the wrong order: nothing is fitted while this lasts, and the flag
        // keeps repeated calls from logging again.
        if (Ratio(Wide) > Ratio(Tall)) {
            if (!ratioErrorLogged_) Engine::Log::Error("ScreenFit: Tall rate < Wide rate!");
            ratioErrorLogged_ = true;
            return;
        }
        if (!(PlatformSafeArea().width > 0)) return;
        fited = true;
        Resize();
        return;
    }
    if (ScreenSize() != lastSize) Resize();
}

void ScreenFit::Resize() {
    // The renderer stretches the layout frame as far as these shapes and letterboxes beyond.
    if (auto* renderer = Engine::Renderer::Ins(); renderer && !(screenOverride.x > 0))
        renderer->SetFrameLimits(Tall, Wide);
    Engine::Vec2 screen = ScreenSize();
    // Stored before the early return below, so an empty screen size does not make Update call
    // Resize again until it changes.
    lastSize = screen;
    Engine::Log::Info("ScreenFit: {} x {}", screen.x, screen.y);
    // Hidden first, so that bars from the previous shape don't stay; the branches below show just
    // the pair they need.
    for (auto* e : {&LeftEdge, &RightEdge, &TopEdge, &BottomEdge}) Show(*e, false);
    if (!(screen.x > 0) || !(screen.y > 0) || !GameArea) return;

    float r = screen.y / screen.x;
    float scale;
    Engine::Vec2 game;
    // The layout height fills the screen and the width follows. With a 1000x2000 layout, Wide 1:1
    // and a 3000x2000 screen, the scale is 1, the game is 2000 wide and each side bar is 500.
    if (r <= kRefH / kRefW) {  // wider than the layout
        scale = kRefH / screen.y;
        areaSize_ = screen * scale;
        game = areaSize_;
        if (Ratio(Wide) > r) {
            game.x = areaSize_.y / Ratio(Wide);
            float bar = (areaSize_.x - game.x) / 2;
            for (auto* e : {&LeftEdge, &RightEdge}) {
                Show(*e, true);
                if (*e) Engine::RectTransform::Of(e->Get())->SetSizeWithCurrentAnchors(0, bar);
            }
        }
    } else {  // taller than the layout
        scale = kRefW / screen.x;
        areaSize_ = screen * scale;
        game = areaSize_;
        // At exactly the Tall ratio the bars are shown too, with zero height.
        if (!(r < Ratio(Tall))) {
            game.y = Ratio(Tall) * areaSize_.x;
            float bar = (areaSize_.y - game.y) / 2;
            for (auto* e : {&TopEdge, &BottomEdge}) {
                Show(*e, true);
                if (*e) Engine::RectTransform::Of(e->Get())->SetSizeWithCurrentAnchors(1, bar);
            }
        }
    }
    Place(GameArea.Get(), {0, 0}, game);

    if (!SafeArea) return;
    Engine::Rect safe = PlatformSafeArea();
    // Without a bottom margin the area grows down to the screen's edge while its top stays: y 100
    // and height 1800 become 0 and 1900.
    if (!BottomMargin && safe.y > 0) {
        safe.height += safe.y;
        safe.y = 0;
    }
    Engine::Log::Info("SafeArea: (x:{:.2f}, y:{:.2f}, width:{:.2f}, height:{:.2f})", safe.x, safe.y,
                      safe.width, safe.height);
    // Into area units around the screen's centre, then clipped to the game area.
    Engine::Vec2 center = (safe.Center() - screen * 0.5f) * scale;
    Engine::Vec2 size{safe.width * scale, safe.height * scale};
    float left = std::max(center.x - size.x / 2, -game.x / 2);
    float right = std::min(center.x + size.x / 2, game.x / 2);
    float bottom = std::max(center.y - size.y / 2, -game.y / 2);
    float top = std::min(center.y + size.y / 2, game.y / 2);
    // If the safe area misses the game area, the differences are negative; the size becomes zero
    // and the centre falls back to the origin.
    Engine::Vec2 clipped{std::max(0.f, right - left), std::max(0.f, top - bottom)};
    Engine::Vec2 clippedCenter = clipped.x > 0 && clipped.y > 0
                                     ? Engine::Vec2{(left + right) / 2, (bottom + top) / 2}
                                     : Engine::Vec2{};
    float s = 1;
    // Less room than the layout needs shrinks the content instead of cutting it. For a 1000x2000
    // layout and a clipped area of 1000x1800, s is 0.9 and the rectangle about 1111x2000, which
    // covers 1000x1800 once scaled. An s of 0 takes the unscaled branch, avoiding 1 / s.
    if (clipped.x < kRefW || clipped.y < kRefH) s = std::min(clipped.x / kRefW, clipped.y / kRefH);
    Engine::GameObject* safeObj = SafeArea->gameObject();
    if (s > 0 && s < 1) {
        safeObj->SetLocalScale({s, s, 1});
        Place(SafeArea.Get(), clippedCenter, clipped * (1 / s));
    } else {
        safeObj->SetLocalScale({1, 1, 1});
        Place(SafeArea.Get(), clippedCenter, clipped);
    }
}

void FullScreen::Fit() {
    ScreenFit* fit = ScreenFit::Ins();
    Engine::GameObject* parent = gameObject()->Parent();
    if (!fit || !parent || !fit->GameArea) return;
    auto* parentRect = parent->GetComponent<Engine::RectTransform>();
    if (!parentRect) return;
    Engine::Rect game = fit->GameArea->WorldRect();
    Engine::Vec2 area = fit->AreaSize();
    Engine::Vec2 mid = game.Center();
    // The whole screen, centred like the game area.
    Engine::Rect screen{mid.x - area.x / 2, mid.y - area.y / 2, area.x, area.y};
    // Past the shapes the frame can take the renderer letterboxes it: the window is larger still,
    // and the sides that extend reach its edges.
    const bool extends = ExtendToLeft || ExtendToRight || ExtendToBottom || ExtendToTop;
    if (auto* renderer = Engine::Renderer::Ins(); renderer && extends) {
        const Engine::Vec2 out = renderer->OutputSize();
        // Output y runs downwards, so the lower left corner is at y = out.y and the upper right at
        // y = 0.
        const Engine::Vec2 lo = renderer->OutputToReference({0, out.y});
        const Engine::Vec2 hi = renderer->OutputToReference({out.x, 0});
        if (hi.x > lo.x && hi.y > lo.y) screen = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    }
    // Set in both cases, so the flag is also cleared when no side extends.
    if (auto* graphic = gameObject()->GetComponent<Engine::Graphic>())
        graphic->SetDrawsPastFrame(extends);
    float l = ExtendToLeft ? screen.x : game.x;
    float r = ExtendToRight ? screen.x + screen.width : game.x + game.width;
    float b = ExtendToBottom ? screen.y : game.y;
    float t = ExtendToTop ? screen.y + screen.height : game.y + game.height;
    // Converting both corners into the parent's space also cancels the parent's scale, such as the
    // one Resize may put on the safe area.
    Engine::Vec2 lo = parentRect->WorldToLocal({l, b});
    Engine::Vec2 hi = parentRect->WorldToLocal({r, t});
    auto* rect = Engine::RectTransform::Of(gameObject());
    Engine::Vec2 size{hi.x - lo.x, hi.y - lo.y};
    Engine::Vec2 center{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
    if (rect->size() == size && gameObject()->localPosition().XY() == center) return;
    rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rect->SetPivot({0.5f, 0.5f});
    rect->SetSizeDelta(size);
    // The centre is in the parent's local space, so it is set as a local position, not an anchored
    // one; z is kept.
    gameObject()->SetLocalPosition({center.x, center.y, gameObject()->localPosition().z});
}

}  // namespace CoreUI
