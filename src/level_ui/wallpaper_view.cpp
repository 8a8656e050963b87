/*
 * Builds the background picture on first use, loads its textures and crops them to the shape of
 * the window. Get makes a canvas with a stretched raw image under it and hands that image to the
 * component. Show loads and fits a picture at once through the two free functions, and LateUpdate
 * fits it again whenever the rectangle's size differs from the one kept in fitted_. Cropping
 * changes only the texture coordinates, so the rectangle keeps filling the window.
 */
#include "level_ui/wallpaper_view.h"

#include <algorithm>

#include "engine/app.h"
#include "engine/canvas.h"
#include "engine/log.h"
#include "engine/rect_transform.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "ui/screen_fit.h"

namespace UI {

namespace {
// Under the screen stack (ModMenu draws at 0), over the screen fit's game area.
constexpr int kSortingOrder = -50;
}  // namespace

Wallpaper& Wallpaper::Get() {
    if (Wallpaper* w = Ins()) return *w;
    Engine::GameObject* root = Engine::App::Ins().Scenes().Active().CreateObject("Wallpaper");
    Engine::RectTransform::Of(root)->Stretch();
    root->AddComponent<Engine::Canvas>()->SetSortingOrder(kSortingOrder);
    Engine::GameObject* picture = root->AddChild("rawWallPaper");
    Engine::RectTransform::Of(picture)->Stretch();
    auto* raw = picture->AddComponent<Engine::RawImage>();
    raw->SetRaycastTarget(false);
    // Across the whole window, as the board's background: no bars beside a wide screen.
    auto* full = picture->AddComponent<CoreUI::FullScreen>();
    full->ExtendToLeft = full->ExtendToRight = full->ExtendToTop = full->ExtendToBottom = true;
    picture->SetActive(false);
    auto* w = root->AddComponent<Wallpaper>();
    w->rawWallPaper = raw;
    return *w;
}

bool Wallpaper::Show(const std::string& bigTexture) {
    // Forgets the last fitted size, so the next LateUpdate crops afresh for the new picture.
    fitted_ = {};
    return rawWallPaper && ShowWallpaperPicture(*rawWallPaper, bigTexture);
}

void Wallpaper::LateUpdate() {
    Engine::RawImage* raw = rawWallPaper.Get();
    if (!raw || !raw->gameObject()->activeInHierarchy()) return;
    if (auto* rt = raw->gameObject()->GetComponent<Engine::RectTransform>();
        rt && rt->size() != fitted_)
        fitted_ = FitWallpaperPicture(*raw);
}

bool ShowWallpaperPicture(Engine::RawImage& raw, const std::string& bigTexture) {
    Engine::TexturePtr tex = Engine::LoadTexture("Wallpapers/" + bigTexture);
    // A picture still on its way (a web page streams them) has its size and shows its colour.
    const bool ok = tex && (tex->Valid() || tex->Pending());
    if (!ok)
        Engine::Log::Warning("[WallPaper] the picture Wallpapers/{} can't be loaded", bigTexture);
    // A failed load also takes the old texture off, so the earlier picture can't stay on screen
    // under a false result.
    raw.SetTexture(ok ? tex : nullptr);
    if (ok) FitWallpaperPicture(raw);
    raw.gameObject()->SetActive(ok);
    return ok;
}

Engine::Vec2 FitWallpaperPicture(Engine::RawImage& raw) {
    const Engine::TexturePtr& tex = raw.texture();
    auto* rt = raw.gameObject()->GetComponent<Engine::RectTransform>();
    if (!tex || !(tex->Valid() || tex->Pending()) || !rt) return {};
    const Engine::Vec2 area = rt->size();
    const float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
    // Written as negated tests so that NaN is turned away along with zero, before either can reach
    // the divisions below.
    if (!(area.x > 0) || !(area.y > 0) || !(tw > 0) || !(th > 0)) return area;
    // The larger ratio makes the picture cover both sides. A 1000x1000 picture in a 2000x1000 area
    // gets scale 2, so uw is 1 and uh is 0.5, and the middle half of its height shows.
    const float scale = std::max(area.x / tw, area.y / th);
    const float uw = std::min(1.0f, area.x / (tw * scale));
    const float uh = std::min(1.0f, area.y / (th * scale));
    raw.SetUvRect({(1 - uw) / 2, (1 - uh) / 2, uw, uh});
    return area;
}

}  // namespace UI
