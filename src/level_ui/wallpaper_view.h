#pragma once
// The shared background: one full-screen picture of the wallpaper in use, drawn under every
// screen. The main menu lets it show through; the board has a background of its own and puts a
// wallpaper on it and here alike (a try shows on both until the next result puts the player's
// own back).
#include <string>

#include "engine/raw_image.h"
#include "engine/singleton.h"

namespace UI {

class Wallpaper final : public Engine::Singleton<Wallpaper> {
public:
    Engine::Ref<Engine::RawImage> rawWallPaper;

    // The one background of the run, made (as a root drawn under the screen stack) when first
    // asked for.
    static Wallpaper& Get();
    // Shows "Wallpapers/" + bigTexture; false (and nothing shown) when it can't be loaded.
    bool Show(const std::string& bigTexture);
    // Fits the picture again when the screen's shape changed.
    void LateUpdate() override;

private:
    Engine::Vec2 fitted_;
};

// Puts "Wallpapers/" + bigTexture on `raw` over its whole rectangle with the picture's shape
// kept (the longer side is cropped, never squashed), and shows it; hides it when the picture
// can't be loaded. False then.
bool ShowWallpaperPicture(Engine::RawImage& raw, const std::string& bigTexture);
// Crops the picture `raw` shows to the shape of its rectangle; returns the size it fitted.
Engine::Vec2 FitWallpaperPicture(Engine::RawImage& raw);

}  // namespace UI
