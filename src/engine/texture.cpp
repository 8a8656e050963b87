/*
 * Moves an image from a file or a code-made surface into a renderer texture, holding CPU pixels
 * only as long as they are needed. Load fills surface_; Get measures the watched rectangles,
 * uploads, and then frees the surface at once or on a later frame. tried_ tells Load whether its
 * answer is final: it is cleared when a file's pixels are freed, so they can be read again, and
 * stays set for code-made ones. TextureCache shares textures by path.
 */
#include "engine/texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/resources.h"

namespace Engine {
namespace {
// Counts from 1, so 0 is never a texture's serial.
uint64_t NextSerial() {
    static uint64_t next = 0;
    return ++next;
}
}  // namespace

// name_ copies the string before file_ moves it; this relies on name_ being declared before file_
// in the class.
Texture::Texture(std::string file) : name_(file), file_(std::move(file)), serial_(NextSerial()) {}

// Takes ownership of the surface even if the conversion fails. tried_ starts true because there is
// no file to read, so a null surface simply gives an invalid texture.
Texture::Texture(SDL_Surface* owned, std::string name, bool keepPixels)
    : name_(std::move(name)), serial_(NextSerial()), tried_(true), keepPixels_(keepPixels) {
    if (owned) {
        surface_ = SDL_ConvertSurfaceFormat(owned, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(owned);
        if (surface_) width_ = surface_->w, height_ = surface_->h;
    }
}

Texture::~Texture() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (surface_) SDL_FreeSurface(surface_);
}

// True when CPU pixels are present. A failed read is final and logged once, while a file still
// arriving leaves tried_ false so that it is looked for again.
bool Texture::Load() {
    if (tried_) return surface_ != nullptr;
    // A file on its way is looked for again only once another file has arrived.
    if (pending_ && pendingArrivals_ == Resources::Arrivals()) return false;
    SDL_Surface* raw = IMG_Load(file_.c_str());
    if (!raw) {
        if (auto coming = Resources::ArrivingFile(file_)) {
            pending_ = true;
            pendingArrivals_ = Resources::Arrivals();
            // The announced size lets callers of width() and height() work before the pixels are
            // there.
            width_ = coming->width, height_ = coming->height;
            placeholderRgb_ = coming->rgb;
            return false;
        }
        tried_ = true;
        pending_ = false;
        Log::Error("texture {}: {}", file_, IMG_GetError());
        return false;
    }
    tried_ = true;
    pending_ = false;
    surface_ = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (surface_) width_ = surface_->w, height_ = surface_->h;
    return surface_ != nullptr;
}

bool Texture::Valid() {
    // Once uploaded, the texture is valid without its CPU pixels; asking Load would read the file
    // again for nothing.
    return texture_ || Load();
}
bool Texture::Pending() {
    if (!texture_ && !tried_) Load();
    return pending_;
}
int Texture::width() {
    // The size outlives the pixels, so an uploaded texture answers without loading.
    if (!texture_) Load();
    return width_;
}
int Texture::height() {
    if (!texture_) Load();
    return height_;
}
SDL_Surface* Texture::Surface() {
    Load();
    return surface_;
}

namespace {
// The frame being drawn, or -1 without an app.
long CurrentFrame() {
    App* app = App::TryIns();
    return app ? app->clock().frameCount : -1;
}
}  // namespace

SDL_Texture* Texture::Get(SDL_Renderer* renderer) {
    if (texture_ && owner_ == renderer) {
        // The pixels live on in the renderer. The CPU copy stays for the frame of the upload
        // (a grey twin is made from it then), and goes once the texture is drawn again.
        if (surface_ && uploadFrame_ >= 0 && uploadFrame_ != CurrentFrame()) {
            SDL_FreeSurface(surface_);
            surface_ = nullptr;
            tried_ = file_.empty();  // a file can be read again if ever needed; made pixels not
        }
        return texture_;
    }
    // Reached on the first upload or when the renderer differs from the last one. The second case
    // needs the pixels again, which a file can supply but released code-made ones cannot.
    if (!Load() || !renderer) {
        if (!surface_ && tried_ && file_.empty() && texture_)
            Log::Error("texture {}: its pixels were let go and cannot be uploaded again", name_);
        return nullptr;
    }
    if (texture_) SDL_DestroyTexture(texture_);
    MeasureFlatness();  // while the pixels are here
    texture_ = SDL_CreateTextureFromSurface(renderer, surface_);
    owner_ = renderer;
    if (!texture_) {
        Log::Error("texture {}: {}", name_, SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
    uploadFrame_ = CurrentFrame();
    // Code-made pixels with keepPixels_ set are the ones that stay here; the branch at the top of
    // a later Get frees them.
    if (!file_.empty() || !keepPixels_) {
        // The renderer holds the pixels now; a file is read again if they are ever asked for.
        SDL_FreeSurface(surface_);
        surface_ = nullptr;
        tried_ = file_.empty();
    }
    return texture_;
}

// Slots are indices into flat_, which only grows, so a slot stays valid for the texture's life.
int Texture::WatchFlatness(int x, int y, int w, int h) {
    flat_.push_back({x, y, w, h});
    if (flatMeasured_) {
        // Already measured: answer now if the pixels are still here.
        flatMeasured_ = false;
        if (surface_) MeasureFlatness();
        flatMeasured_ = true;
    }
    return int(flat_.size()) - 1;
}

void Texture::MeasureFlatness() {
    // A failed lock leaves flatMeasured_ unset, so a later call can still measure.
    if (flatMeasured_ || !surface_ || SDL_LockSurface(surface_) != 0) return;
    flatMeasured_ = true;
    auto at = [&](int x, int y) {
        return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface_->pixels) +
                                               y * surface_->pitch)[x];
    };
    for (Flat& f : flat_) {
        f.bits = 0;
        // An empty rectangle, or one reaching outside the image, keeps 0 and so never counts as
        // flat.
        if (f.w <= 0 || f.h <= 0 || f.x < 0 || f.y < 0 || f.x + f.w > surface_->w ||
            f.y + f.h > surface_->h)
            continue;
        bool rows = true, columns = true;
        // Each texel is compared with its left and upper neighbours, and the scan stops after the
        // row where both answers have become false. A top-to-bottom gradient keeps rows and loses
        // columns, giving kFlatRows alone.
        for (int y = f.y; y < f.y + f.h && (rows || columns); ++y)
            for (int x = f.x; x < f.x + f.w; ++x) {
                if (x > f.x && at(x, y) != at(x - 1, y)) rows = false;
                if (y > f.y && at(x, y) != at(x, y - 1)) columns = false;
            }
        f.bits = (rows ? kFlatRows : 0) | (columns ? kFlatColumns : 0);
    }
    SDL_UnlockSurface(surface_);
}

// While the file is pending this returns the texture itself and stores nothing, so a later call
// can still make the twin. If the pixels cannot be had, the twin is made without any and stays
// invalid.
Texture& Texture::Grey() {
    if (grey_) return *grey_;
    // Made once the pixels are there; until then the texture draws its placeholder.
    if (Pending()) return *this;
    SDL_Surface* copy = nullptr;
    if (Surface()) {
        copy = SDL_ConvertSurfaceFormat(surface_, SDL_PIXELFORMAT_ARGB8888, 0);
        if (copy && SDL_LockSurface(copy) == 0) {
            for (int y = 0; y < copy->h; ++y) {
                auto* row =
                    reinterpret_cast<Uint32*>(static_cast<Uint8*>(copy->pixels) + y * copy->pitch);
                for (int x = 0; x < copy->w; ++x) {
                    Uint32 p = row[x];
                    Uint32 r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                    // The weights add up to 256, so white stays 255, while pure red gives 255 * 77
                    // >> 8 = 76. Alpha is kept as it was.
                    Uint32 l = (r * 77 + g * 150 + b * 29) >> 8;
                    row[x] = (p & 0xFF000000u) | (l << 16) | (l << 8) | l;
                }
            }
            SDL_UnlockSurface(copy);
        }
    }
    grey_ = std::make_unique<Texture>(copy, name_ + "#grey");
    return *grey_;
}

Color PlaceholderColor(const Texture& texture, const Color& tint) {
    // Opacity comes from the tint alone; the placeholder has only red, green and blue.
    Color c = Color::Hex(texture.placeholderRgb(), tint.a);
    return {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a};
}

// A path that was not found is cached as null too, so it is searched for and logged once until
// Clear(). Textures are shared, so one still in use elsewhere outlives the cache entry.
TexturePtr TextureCache::Load(std::string_view path) {
    if (auto it = cache_.find(path); it != cache_.end()) return it->second;
    std::string file = Resources::Resolve(path, {".png", ".jpg"});
    TexturePtr tex;
    if (file.empty())
        Log::Error("texture not found: {}", path);
    else
        tex = std::make_shared<Texture>(file);
    cache_.emplace(std::string(path), tex);
    return tex;
}

}  // namespace Engine
