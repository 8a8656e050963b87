#include "engine/renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "engine/canvas.h"
#include "engine/fonts.h"
#include "engine/graphic.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/shapes.h"

namespace Engine {
namespace {
Renderer* g_renderer = nullptr;

Uint8 ToByte(float v) {
    return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
}
}  // namespace

Renderer::Renderer(RendererOptions options) : options_(std::move(options)) {
    App* app = App::TryIns();
    headless_ =
        options_.headless < 0 ? (app ? app->Options().headless : true) : options_.headless == 1;
    if (!Open()) {
        Log::Error("renderer: no window ({}), drawing off-screen", SDL_GetError());
        Close();
        headless_ = true;
        Open();
    }
    SDL_Surface* white = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    if (white) SDL_FillRect(white, nullptr, 0xFFFFFFFFu);
    white_ = std::make_unique<Texture>(white, "white");
    fonts_ = std::make_unique<Fonts>();
    shapes_ = std::make_unique<Shapes>();
    drawList_ = std::make_unique<DrawList>();
    vertices_.reserve(4096);
    indices_.reserve(6144);
    UpdateViewport();
    g_renderer = this;
    // The window needs its events polled; the input system does that.
    if (app && !app->GetSystem<Input>()) app->AddSystem<Input>();
}

Renderer::~Renderer() {
    if (g_renderer == this) g_renderer = nullptr;
    // Textures go before the SDL renderer that made them.
    sprites_.Clear();
    textures_.Clear();
    shapes_.reset();
    white_.reset();
    fonts_.reset();
    Close();
}

Renderer* Renderer::Ins() {
    return g_renderer;
}

std::string Renderer::LastError() {
    const char* e = SDL_GetError();
    return e && *e ? e : "unknown error";
}

bool Renderer::Open() {
    IMG_Init(IMG_INIT_PNG);
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Video gives us events and the clipboard; off-screen drawing works without it.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) ownsVideo_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (headless_) {
        int w = options_.width > 0 ? options_.width : int(kReferenceWidth);
        int h = options_.height > 0 ? options_.height : int(kReferenceHeight);
        target_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!target_) return false;
        sdl_ = SDL_CreateSoftwareRenderer(target_);
        return sdl_ != nullptr;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    int w = options_.width > 0 ? options_.width : 540;
    int h = options_.height > 0 ? options_.height : 960;
    window_ =
        SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                         h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return false;
    if (!options_.software)
        sdl_ =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!sdl_) sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (sdl_) Log::Info("renderer: {}", BackendName());
    return sdl_ != nullptr;
}

void Renderer::Close() {
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (target_) SDL_FreeSurface(target_);
    if (window_) SDL_DestroyWindow(window_);
    sdl_ = nullptr, target_ = nullptr, window_ = nullptr;
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ownsVideo_ = false;
}

std::string Renderer::BackendName() const {
    SDL_RendererInfo info{};
    if (!sdl_ || SDL_GetRendererInfo(sdl_, &info) != 0) return "none";
    return info.name ? info.name : "unknown";
}

Vec2 Renderer::OutputSize() const {
    int w = 0, h = 0;
    if (sdl_) SDL_GetRendererOutputSize(sdl_, &w, &h);
    return {float(w), float(h)};
}

void Renderer::UpdateViewport() {
    Vec2 out = OutputSize();
    if (out.x <= 0 || out.y <= 0) out = {kReferenceWidth, kReferenceHeight};
    scale_ = std::min(out.x / kReferenceWidth, out.y / kReferenceHeight);
    float w = kReferenceWidth * scale_, h = kReferenceHeight * scale_;
    viewport_ = {std::floor((out.x - w) / 2), std::floor((out.y - h) / 2), w, h};
}

Vec2 Renderer::OutputToReference(Vec2 p) const {
    return {(p.x - viewport_.x) / scale_, kReferenceHeight - (p.y - viewport_.y) / scale_};
}

Vec2 Renderer::ReferenceToOutput(Vec2 r) const {
    return {viewport_.x + r.x * scale_, viewport_.y + (kReferenceHeight - r.y) * scale_};
}

void Renderer::ToggleFullscreen() {
    if (!window_) return;
    bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

namespace {

// How long this process has run, from the kernel's record of its start; -1 when unknown.
double ProcessAgeMs() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');  // the command name may hold spaces
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    for (int i = 3; i < 22 && fields >> field;) ++i;  // field 22 is the start time in ticks
    double startTicks = 0;
    if (!(fields >> startTicks)) return -1;
    double uptime = 0;
    if (!(std::ifstream("/proc/uptime") >> uptime)) return -1;
    return (uptime - startTicks / static_cast<double>(sysconf(_SC_CLK_TCK))) * 1000.0;
}

}  // namespace

void Renderer::Render() {
    DrawFrame();
    if (sdl_) SDL_RenderPresent(sdl_);
    if (!presentedOnce_) {
        presentedOnce_ = true;
        Log::Info("First frame presented {:.0f} ms after the process started", ProcessAgeMs());
    }
}

void Renderer::DrawFrame() {
    drawCalls_ = 0;
    if (!sdl_) return;
    UpdateViewport();
    SDL_RenderSetClipRect(sdl_, nullptr);
    const Color& c = options_.clearColor;
    SDL_SetRenderDrawColor(sdl_, ToByte(c.r), ToByte(c.g), ToByte(c.b), 255);
    SDL_RenderClear(sdl_);
    drawList_->Collect();
    SetClip(nullptr);
    int clip = -1;
    DrawContext ctx{*this};
    for (const DrawItem& item : drawList_->items) {
        if (item.clip != clip) {
            clip = item.clip;
            SetClip(clip < 0 ? nullptr : &drawList_->clips[size_t(clip)]);
        }
        if (item.alpha <= 0) continue;
        ctx.alpha = item.alpha;
        item.graphic->Draw(ctx);
    }
    Flush();
}

bool Renderer::WriteScreenshot(const std::string& path) {
    if (!sdl_) return false;
    DrawFrame();
    Vec2 out = OutputSize();
    SDL_Surface* shot =
        SDL_CreateRGBSurfaceWithFormat(0, int(out.x), int(out.y), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!shot) return false;
    bool ok = SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels,
                                   shot->pitch) == 0 &&
              IMG_SavePNG(shot, path.c_str()) == 0;
    if (!ok) Log::Error("screenshot {}: {}", path, SDL_GetError());
    SDL_FreeSurface(shot);
    return ok;
}

void Renderer::SetClip(const Rect* ref) {
    Flush();
    if (!sdl_) return;
    float x0 = viewport_.x, y0 = viewport_.y;
    float x1 = x0 + viewport_.width, y1 = y0 + viewport_.height;
    if (ref) {
        Vec2 tl = ReferenceToOutput({ref->x, ref->y + ref->height});
        Vec2 br = ReferenceToOutput({ref->x + ref->width, ref->y});
        x0 = std::max(x0, tl.x), y0 = std::max(y0, tl.y);
        x1 = std::min(x1, br.x), y1 = std::min(y1, br.y);
    }
    SDL_Rect r{int(std::lround(x0)), int(std::lround(y0)), 0, 0};
    r.w = std::max(0, int(std::lround(x1)) - r.x);
    r.h = std::max(0, int(std::lround(y1)) - r.y);
    // SDL reads an empty rect as "no clipping": clip to a single pixel outside instead.
    if (r.w == 0 || r.h == 0) r = {-2, -2, 1, 1};
    SDL_RenderSetClipRect(sdl_, &r);
}

void Renderer::Flush() {
    if (indices_.empty()) return;
    static_assert(sizeof(Vertex) == sizeof(SDL_Vertex));
    if (batchTexture_)
        SDL_SetTextureColorMod(batchTexture_, 255, 255, 255),
            SDL_SetTextureAlphaMod(batchTexture_, 255);
    SDL_RenderGeometry(sdl_, batchTexture_, reinterpret_cast<const SDL_Vertex*>(vertices_.data()),
                       int(vertices_.size()), indices_.data(), int(indices_.size()));
    ++drawCalls_;
    vertices_.clear();
    indices_.clear();
}

void Renderer::AddQuad(Texture& texture, const Affine& toWorld, Rect local, Rect uv, Color color) {
    if (!sdl_ || local.width == 0 || local.height == 0) return;
    SDL_Texture* tex = texture.Get(sdl_);
    if (!tex) return;
    if (tex != batchTexture_) {
        Flush();
        batchTexture_ = tex;
    }
    Uint8 r = ToByte(color.r), g = ToByte(color.g), b = ToByte(color.b), a = ToByte(color.a);
    if (a == 0) return;
    if (toWorld.b == 0 && toWorld.c == 0 && toWorld.a > 0 && toWorld.d > 0) {
        // Upright quads go as plain copies: far faster than triangles for the software renderer,
        // and SDL batches them for the GPU ones.
        Flush();
        Vec2 tl = ReferenceToOutput(toWorld.Apply({local.x, local.y + local.height}));
        Vec2 br = ReferenceToOutput(toWorld.Apply({local.x + local.width, local.y}));
        float tw = float(texture.width()), th = float(texture.height());
        SDL_Rect src{int(std::lround(uv.x * tw)), int(std::lround(uv.y * th)), 0, 0};
        src.w = int(std::lround((uv.x + uv.width) * tw)) - src.x;
        src.h = int(std::lround((uv.y + uv.height) * th)) - src.y;
        if (src.w <= 0 || src.h <= 0) return;
        SDL_FRect dst{tl.x, tl.y, br.x - tl.x, br.y - tl.y};
        SDL_SetTextureColorMod(tex, r, g, b);
        SDL_SetTextureAlphaMod(tex, a);
        SDL_RenderCopyF(sdl_, tex, &src, &dst);
        ++drawCalls_;
        return;
    }
    int base = int(vertices_.size());
    const Vec2 corners[4] = {{local.x, local.y},
                             {local.x + local.width, local.y},
                             {local.x + local.width, local.y + local.height},
                             {local.x, local.y + local.height}};
    const float us[4] = {uv.x, uv.x + uv.width, uv.x + uv.width, uv.x};
    const float vs[4] = {uv.y + uv.height, uv.y + uv.height, uv.y, uv.y};
    for (int i = 0; i < 4; ++i) {
        Vec2 p = ReferenceToOutput(toWorld.Apply(corners[i]));
        vertices_.push_back({p.x, p.y, r, g, b, a, us[i], vs[i]});
    }
    for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
}

void Renderer::AddSliced(const Sprite& sprite, const Affine& toWorld, Rect local, Color color,
                         float borderScale, Texture* override) {
    Texture& tex = override ? *override : *sprite.texture;
    float tw = float(tex.width()), th = float(tex.height());
    if (tw <= 0 || th <= 0) return;
    float l = sprite.border[0] * borderScale, t = sprite.border[1] * borderScale;
    float r = sprite.border[2] * borderScale, b = sprite.border[3] * borderScale;
    // Borders that do not fit shrink together.
    if (l + r > local.width && l + r > 0) {
        float k = local.width / (l + r);
        l *= k, r *= k;
    }
    if (t + b > local.height && t + b > 0) {
        float k = local.height / (t + b);
        t *= k, b *= k;
    }
    const float xs[4] = {local.x, local.x + l, local.x + local.width - r, local.x + local.width};
    const float ys[4] = {local.y, local.y + b, local.y + local.height - t, local.y + local.height};
    const float su[4] = {float(sprite.x), float(sprite.x + sprite.border[0]),
                         float(sprite.x + sprite.w - sprite.border[2]), float(sprite.x + sprite.w)};
    // Texture rows run down: the local bottom is the sprite's last row.
    const float sv[4] = {float(sprite.y + sprite.h), float(sprite.y + sprite.h - sprite.border[3]),
                         float(sprite.y + sprite.border[1]), float(sprite.y)};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            Rect cell{xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
            if (cell.width <= 0 || cell.height <= 0) continue;
            Rect uv{su[col] / tw, sv[row + 1] / th, (su[col + 1] - su[col]) / tw,
                    (sv[row] - sv[row + 1]) / th};
            AddQuad(tex, toWorld, cell, uv, color);
        }
    }
}

}  // namespace Engine
