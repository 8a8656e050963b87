#pragma once
// Textures: pixels loaded lazily from a packaged image (or made by code) and uploaded to the
// renderer on first draw. The cache keeps one Texture per resource path for the app's life.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;

namespace Engine {

class Texture {
public:
    // A packaged image file; nothing is read until the texture is first used.
    explicit Texture(std::string file);
    // Pixels made by code; the texture takes the surface. `keepPixels`: false when nothing
    // will ask for them after the upload (a label's picture): they go at once.
    explicit Texture(SDL_Surface* owned, std::string name = "generated", bool keepPixels = true);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    [[nodiscard]] const std::string& name() const { return name_; }
    // Unique for the process's life: a new texture never reads as an old one's pixels.
    [[nodiscard]] uint64_t serial() const { return serial_; }
    // False when the file is missing or unreadable (logged once), or still arriving.
    [[nodiscard]] bool Valid();
    // The file is on its way (see Resources): width() and height() give its announced size,
    // Get() gives null, and what draws it shows placeholderRgb() meanwhile.
    [[nodiscard]] bool Pending();
    [[nodiscard]] uint32_t placeholderRgb() const { return placeholderRgb_; }
    [[nodiscard]] int width();
    [[nodiscard]] int height();
    // The uploaded texture for `renderer`, made on first call; null when invalid.
    SDL_Texture* Get(SDL_Renderer* renderer);
    // Whether it has been uploaded: something drew it (a page nothing draws holds no memory).
    [[nodiscard]] bool uploaded() const { return texture_ != nullptr; }
    // A desaturated twin of the whole image, made once: the grey look of a sprite whose atlas has
    // no grey version of it (see sprite.h).
    Texture& Grey();
    // The CPU pixels (loaded on demand). A texture read from a file lets them go once uploaded
    // and reads the file again if they are asked for later; pixels made by code go after the
    // frame of the upload (a grey twin may be made from them then).
    SDL_Surface* Surface();

    // Whether a rectangle of texels is one colour along each row (kFlatRows: stretching it
    // sideways shows the same whatever texels are sampled) and down each column (kFlatColumns).
    // Asked for before the pixels are let go (a sliced sprite's stretched parts, when its atlas
    // is read) and answered from the upload on; until then, and when the pixels were already
    // gone, the answer is 0.
    static constexpr unsigned kFlatRows = 1, kFlatColumns = 2;
    int WatchFlatness(int x, int y, int w, int h);
    [[nodiscard]] unsigned Flatness(int slot) const {
        return slot >= 0 && size_t(slot) < flat_.size() ? flat_[size_t(slot)].bits : 0;
    }

private:
    bool Load();
    void MeasureFlatness();
    struct Flat {
        int x, y, w, h;
        unsigned bits = 0;
    };
    std::vector<Flat> flat_;
    bool flatMeasured_ = false;
    std::string name_;
    std::string file_;
    uint64_t serial_;
    SDL_Surface* surface_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_Renderer* owner_ = nullptr;
    bool tried_ = false;
    bool keepPixels_ = true;
    bool pending_ = false;
    int pendingArrivals_ = -1;  // Resources::Arrivals() when last found missing
    uint32_t placeholderRgb_ = 0x808080;
    long uploadFrame_ = -1;  // the frame of the upload; -1: not uploaded or no app
    int width_ = 0, height_ = 0;
    std::unique_ptr<Texture> grey_;
};

using TexturePtr = std::shared_ptr<Texture>;

struct Color;
// What stands in for a pending texture drawn in `tint`: its average colour, tinted.
Color PlaceholderColor(const Texture& texture, const Color& tint);

class TextureCache {
public:
    // "UI/Wallpaper/Bg_1" (with or without ".png") below the assets folder; null when missing.
    TexturePtr Load(std::string_view path);
    void Clear() { cache_.clear(); }

private:
    std::map<std::string, TexturePtr, std::less<>> cache_;
};

}  // namespace Engine
