#include "engine/renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/canvas.h"
#include "engine/fonts.h"
#include "engine/graphic.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/rect_transform.h"
#include "engine/resources.h"
#include "engine/scene.h"
#include "engine/shapes.h"

namespace Engine {
namespace {
// The renderer that LayoutFrame answers for. A newer renderer takes the place over, so the
// destructor clears it only when it still points to the one being destroyed.
Renderer* g_renderer = nullptr;

// Whether the machine has a graphics device: without one, GL is a software rasteriser that costs
// more (and starts slower) than SDL's own software renderer.
bool HasGraphicsDevice() {
#ifdef __EMSCRIPTEN__
    return true;  // the browser's WebGL
#endif
    std::error_code error;
    // With an error code, a missing directory gives an empty range instead of an exception, and
    // the checks below decide.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
        if (entry.path().filename().string().starts_with("renderD")) return true;
    // A vendor driver without render nodes, or a system that names its devices otherwise.
    return std::filesystem::exists("/dev/nvidia0", error) ||
           !std::filesystem::exists("/dev", error);
}

// Whether SDL's software scaling of `src` texels onto `dst` pixels, cut anywhere, samples as the
// whole copy does: at the same size, or `src` a power-of-two multiple of `dst` (its fixed-point
// step is then exact and every pixel starts on a whole texel).
bool ExactCut(int src, int dst) {
    if (src == dst) return true;
    if (dst <= 0 || src % dst != 0) return false;
    const int n = src / dst;
    return n <= 65536 && (n & (n - 1)) == 0;
}

}  // namespace

// The clip a clip command puts in force in a repaint of `damage` (none: the whole output).
SDL_Rect Renderer::ClipIn(const Command& clip, const SDL_Rect* damage) {
    SDL_Rect r{clip.dst[0], clip.dst[1], clip.dst[2], clip.dst[3]}, cut{};
    if (!damage) return r;
    if (!SDL_IntersectRect(&r, damage, &cut)) cut = {-2, -2, 1, 1};
    return cut;
}

namespace {
// Tells one state of what records depend on from every other, across renderers too.
long NextEpoch() {
    static long next = 0;
    return ++next;
}

Uint8 ToByte(float v) {
    // Adding 0.5 before the cut rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
}

// Two records of padding-free items hold the same bytes.
template <class V>
bool SameBytes(const V& a, const V& b) {
    // The sizes are compared first, and empty vectors skip memcmp because their data pointer may
    // be null.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
}

// The whole output pixels that rectangles and points cover, with one more on each side for
// the filtering at the edges.
struct PixelBounds {
    // The bounds start inside out, so the first Add sets both ends, and bounds that nothing was
    // added to count as empty.
    int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    void Add(float ax, float ay, float bx, float by) {
        // Rounds outwards: a span from 10.25 to 12.5 covers pixels 10 to 13, and Rect() widens it
        // to start at 9 with a width of 5.
        x0 = std::min(x0, int(std::floor(ax))), y0 = std::min(y0, int(std::floor(ay)));
        x1 = std::max(x1, int(std::ceil(bx))), y1 = std::max(y1, int(std::ceil(by)));
    }
    void Add(const int dst[4]) {
        Add(float(dst[0]), float(dst[1]), float(dst[0] + dst[2]), float(dst[1] + dst[3]));
    }
    [[nodiscard]] bool Empty() const { return x0 >= x1 || y0 >= y1; }
    [[nodiscard]] SDL_Rect Rect() const { return {x0 - 1, y0 - 1, x1 - x0 + 2, y1 - y0 + 2}; }
};
}  // namespace

Renderer::Renderer(RendererOptions options)
    : options_(std::move(options)), holding_(options_.holdFrames) {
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
    drawList_->renderers = true;
    if (sdl_) {
        targets_ = SDL_RenderTargetSupported(sdl_);
        keepsPixels_ = BackendName() == "software" && targets_;
    }
    epoch_ = NextEpoch();
    const char* check = std::getenv("TILETRIO_CHECK_FRAMES");
    checkFrames_ = check && *check && std::string_view(check) != "0";
    if (checkFrames_)
        Log::Info("renderer: every presented frame is checked against a whole repaint");
    // Set first, so objects made before the window lay out again when its frame differs.
    g_renderer = this;
    UpdateViewport();
    // The window needs its events polled; the input system does that.
    if (app && !app->GetSystem<Input>()) app->AddSystem<Input>();
}

Renderer::~Renderer() {
    if (g_renderer == this) g_renderer = nullptr;
    Log::Debug("renderer: {} of {} frames drawn and presented", framesPresented_, framesRendered_);
    // Textures go before the SDL renderer that made them.
    sprites_.Clear();
    textures_.Clear();
    if (screen_) SDL_DestroyTexture(screen_);
    if (layer_) SDL_DestroyTexture(layer_);
    if (checkTarget_) SDL_DestroyTexture(checkTarget_);
    DropScaled();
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

// Creates either a surface with a software renderer on it (headless) or a window with its
// renderer. On false, whatever was already made stays in the members, and the caller has to run
// Close.
bool Renderer::Open() {
    IMG_Init(IMG_INIT_PNG);
    // Keeps SDL from reporting one touch as a mouse event too, or a mouse click as a touch.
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
    // A window can't exist without the video subsystem, while the headless branch above works
    // without it.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    int w = options_.width > 0 ? options_.width : 540;
    int h = options_.height > 0 ? options_.height : 960;
    // Drawn by the CPU, the picture goes to the window's own framebuffer: a GL one would only
    // add a software GL's copy (and its start-up) on top.
    const bool software = options_.software || !HasGraphicsDevice();
    if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // The window stays hidden until Render has its first picture for it.
    if (options_.holdFrames) flags |= SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) return false;
    if (!software)
        sdl_ = SDL_CreateRenderer(
            window_, -1,
            SDL_RENDERER_ACCELERATED | (options_.vsync ? Uint32(SDL_RENDERER_PRESENTVSYNC) : 0u));
    // Reached by choice when drawing is done by the CPU, and as the fallback when no accelerated
    // renderer could be created.
    if (!sdl_) sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (sdl_) Log::Info("renderer: {}", BackendName());
    return sdl_ != nullptr;
}

void Renderer::Close() {
    // The renderer goes before the surface or window it draws to. The handles are then nulled, so
    // a second Close does nothing, and the video subsystem is shut down only if this object
    // started it.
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
    // Without a renderer the size stays 0 x 0, which UpdateViewport replaces with the reference
    // size.
    if (sdl_) SDL_GetRendererOutputSize(sdl_, &w, &h);
    return {float(w), float(h)};
}

Vec2 Renderer::LayoutFrame() {
    if (g_renderer) return g_renderer->frame_;
    return {kReferenceWidth, kReferenceHeight};
}

Vec2 Renderer::FrameFor(Vec2 out, Vec2 tallest, Vec2 widest) {
    Vec2 frame{kReferenceWidth, kReferenceHeight};
    // Written as "not greater than zero", so a NaN also falls back to the reference frame.
    if (!(out.x > 0) || !(out.y > 0)) return frame;
    const float r = out.y / out.x, reference = kReferenceHeight / kReferenceWidth;
    // Shapes that do not reach past the reference leave that direction fixed.
    const float tall = tallest.x > 0 ? std::max(tallest.y / tallest.x, reference) : reference;
    const float wide = widest.x > 0 ? std::min(widest.y / widest.x, reference) : reference;
    // One side of the frame stays at the reference and the other grows, up to the limit. With a
    // tallest shape of 1080 x 2340, an output of 1080 x 2400 gets a frame 2340 high; with a widest
    // shape of 1536 x 2048, an output of 1600 x 2560 has ratio 1.6 and gets a frame 1920 / 1.6 =
    // 1200 wide.
    if (r > reference)
        frame.y = kReferenceWidth * std::min(r, tall);
    else if (r < reference)
        frame.x = kReferenceHeight / std::max(r, wide);
    return frame;
}

void Renderer::SetFrameLimits(Vec2 tallest, Vec2 widest) {
    if (tallest == options_.tallest && widest == options_.widest) return;
    options_.tallest = tallest;
    options_.widest = widest;
    UpdateViewport();
}

void Renderer::UpdateViewport() {
    Vec2 out = OutputSize();
    if (out.x <= 0 || out.y <= 0) out = {kReferenceWidth, kReferenceHeight};
    Vec2 frame = FrameFor(out, options_.tallest, options_.widest);
    if (frame != frame_) {
        std::vector<GameObject*> roots;
        if (App* app = App::TryIns(); app && g_renderer == this)
            for (Scene* scene : app->Scenes().Loaded())
                for (const auto& root : scene->Roots()) roots.push_back(root.get());
        RectTransform::KeepAnchored(roots, [&] { frame_ = frame; });
        Log::Info("renderer: layout frame {:.0f} x {:.0f} for {:.0f} x {:.0f} pixels", frame.x,
                  frame.y, out.x, out.y);
    }
    scale_ = std::min(out.x / frame_.x, out.y / frame_.y);
    float w = frame_.x * scale_, h = frame_.y * scale_;
    viewport_ = {std::floor((out.x - w) / 2), std::floor((out.y - h) / 2), w, h};
    // Records are in output pixels: new pixels, every graphic draws again, all of it repainted.
    const float key[8] = {out.x, out.y, viewport_.x, viewport_.y, w, h, frame_.x, frame_.y};
    if (std::memcmp(key, viewKey_, sizeof key) != 0) {
        std::memcpy(viewKey_, key, sizeof key);
        epoch_ = NextEpoch();
        invalid_ = true;
    }
}

Vec2 Renderer::OutputToReference(Vec2 p) const {
    // Subtracting from the frame's height turns y round: with scale 0.5 and a top margin of 120,
    // output y 120 is reference y 1920, the top edge.
    return {(p.x - viewport_.x) / scale_, frame_.y - (p.y - viewport_.y) / scale_};
}

Vec2 Renderer::ReferenceToOutput(Vec2 r) const {
    return {viewport_.x + r.x * scale_, viewport_.y + (frame_.y - r.y) * scale_};
}

void Renderer::ToggleFullscreen() {
    if (!window_) return;
    bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Renderer::Frame::Clear() {
    // -1 marks a frame without a subtree to keep. Clearing the vectors leaves their capacity, so
    // the two records can be refilled each frame with few allocations.
    cacheBegin = cacheEnd = -1;
    commands.clear();
    textures.clear();
    vertices.clear();
    indices.clear();
}

bool Renderer::Frame::operator==(const Frame& o) const {
    // Comparing raw bytes is right only while the records have no padding, whose content would be
    // undefined. The textures array is left out, since each drawing command carries its texture's
    // serial.
    static_assert(sizeof(Command) == 64 && sizeof(Vertex) == 20, "no padding in the records");
    return std::memcmp(header, o.header, sizeof header) == 0 && SameBytes(commands, o.commands) &&
           SameBytes(vertices, o.vertices) && SameBytes(indices, o.indices);
}

// True when `next` differs from `shown` only by a few rectangles that moved or grew by a pixel
// or two (a bar that shrinks with a clock), not by a whole list that scrolls.
namespace {
// Copies and fills: commands that paint their destination rectangle.
bool IsRect(const auto& c) {
    // Kind 0 is a textured copy, 1 a run of triangles, 2 a clip and 3 an opaque fill; only 0 and 3
    // draw what their dst rectangle says.
    return c.kind == 0 || c.kind == 3;
}
}  // namespace

bool Renderer::Creeps(const Frame& next, const Frame& shown) {
    if (next.commands.size() != shown.commands.size() ||
        std::memcmp(next.header, shown.header, sizeof next.header) != 0 ||
        next.vertices.size() != shown.vertices.size() ||
        (!next.vertices.empty() && std::memcmp(next.vertices.data(), shown.vertices.data(),
                                               next.vertices.size() * sizeof(Vertex)) != 0))
        return false;
    int moved = 0;
    for (size_t i = 0; i < next.commands.size(); ++i) {
        const Command &a = next.commands[i], &b = shown.commands[i];
        if (std::memcmp(&a, &b, sizeof a) == 0) continue;
        // A creeping command may change its position and source only. Another kind, texture or
        // colour is a real change, and so are more than kMaxCreeping moved commands.
        if (a.kind != b.kind || !IsRect(a) || a.texture != b.texture || a.color != b.color ||
            ++moved > kMaxCreeping)
            return false;
        // Within two output pixels, and a filled bar's source within as many texels.
        for (int k = 0; k < 4; ++k) {
            // The tolerance in texels follows the picture's scale: 200 texels drawn over 100
            // pixels give 2 * 2 + 2 = 6. Odd k are the vertical values, even k the horizontal
            // ones, and the max avoids a division by zero.
            int texels =
                2 * (k % 2 ? a.src[3] / std::max(1, a.dst[3]) : a.src[2] / std::max(1, a.dst[2])) +
                2;
            if (std::abs(a.dst[k] - b.dst[k]) > 2 || std::abs(a.src[k] - b.src[k]) > texels)
                return false;
        }
    }
    return true;
}

void Renderer::Render() {
    if (holding_) return;
    ++framesRendered_;
    if (!sdl_) return;
    UpdateViewport();
    Frame& next = frames_[1 - current_];
    UpdateRecords();
    if (recordsChanged_ || (invalid_ && !pending_)) {
        Flatten(next);
        recordsChanged_ = false;
        pending_ = true;
    }
    if (!pending_) {  // nothing was marked: the screen already shows this picture
        lastChanged_ = false;
        return;
    }
    const Frame& shown = frames_[current_];
    lastChanged_ = invalid_ || !(next == shown);
    if (!lastChanged_) {
        pending_ = false;
        return;
    }
    // Slow motion (the level clock's bar) is shown a few times a second, not at every pixel:
    // the picture waits (pending) until then.
    App* app = App::TryIns();
    double now = app ? app->clock().unscaledTime : 0;
    if (!invalid_ && app && now - lastPresentTime_ < kCreepInterval && !app->BusyBesides(this) &&
        Creeps(next, shown)) {
        lastChanged_ = false;
        return;
    }
    lastPresentTime_ = now;
    SDL_Rect damage{};
    const bool partial = !invalid_ && Damage(next, shown, damage);
    invalid_ = false;
    pending_ = false;
    current_ = 1 - current_;
    // A held window appears with its first picture (shown, it is exposed and painted again).
    if (window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN)) SDL_ShowWindow(window_);
    Paint(next, partial ? &damage : nullptr);
    ++framesPresented_;
    if (!presentedOnce_) {
        presentedOnce_ = true;
        if (app)
            Log::Info("First frame presented {:.0f} ms after the program started",
                      app->MsSinceStart());
    }
}

void Renderer::Paint(const Frame& frame, SDL_Rect* damage) {
    const int w = frame.header[0], h = frame.header[1];
    // Past half the screen a whole repaint costs about the same.
    auto small = [&](const SDL_Rect& r) { return double(r.w) * r.h < 0.5 * double(w) * h; };
    if (keepsPixels_) {
        // The software renderer's target keeps its pixels between presents.
        SDL_SetRenderTarget(sdl_, nullptr);
        layerUsed_ = PrepareLayer(frame);
        if (damage) {
            CoverCutCopies(frame, *damage, layerUsed_, SIZE_MAX);
            if (!small(*damage)) damage = nullptr;
        }
        Replay(frame, damage, layerUsed_);
        if (checkFrames_) CheckFrame(frame, damage);
        if (window_) {
            // Only the repainted rectangle goes to the screen.
            SDL_RenderFlush(sdl_);
            const SDL_Rect all{0, 0, w, h};
            SDL_UpdateWindowSurfaceRects(window_, damage ? damage : &all, 1);
        } else {
            SDL_RenderFlush(sdl_);
        }
        return;
    }
    // An accelerated back end's back buffer is not kept between presents: a small change is
    // painted into the kept picture (screen_), which is then copied to the window; a frame
    // that changes most of the screen is painted straight into the window, and the kept
    // picture is made whole again at the next small change.
    const bool screen = EnsureScreen();
    if (screen && damage) {
        SDL_SetRenderTarget(sdl_, screen_);
        layerUsed_ = PrepareLayer(frame);
        Replay(frame, screenValid_ ? damage : nullptr, layerUsed_);
        if (checkFrames_) CheckFrame(frame, screenValid_ ? damage : nullptr);
        screenValid_ = true;
        SDL_SetRenderTarget(sdl_, nullptr);
        SDL_RenderSetClipRect(sdl_, nullptr);
        SDL_RenderCopy(sdl_, screen_, nullptr, nullptr);
    } else {
        SDL_SetRenderTarget(sdl_, nullptr);
        layerUsed_ = screen && PrepareLayer(frame);
        Replay(frame, nullptr, layerUsed_);
        if (checkFrames_) CheckFrame(frame, nullptr);
        screenValid_ = false;
    }
    SDL_RenderPresent(sdl_);
}

void Renderer::DrawFrame() {
    if (!sdl_) return;
    UpdateViewport();
    UpdateRecords();
    // Put together in the spare record: the last presented one stays the reference.
    Frame& next = frames_[1 - current_];
    Flatten(next);
    recordsChanged_ = false;
    pending_ = true;
    SDL_SetRenderTarget(sdl_, nullptr);
    Replay(next);
    // Drawn over the presented picture, which now shows this frame: painted whole next time
    // unless that is what was presented.
    if (keepsPixels_ && !(next == frames_[current_])) invalid_ = true;
}

const DrawList& Renderer::CurrentDrawList() {
    App* app = App::TryIns();
    if (!gatheredOnce_ || (app && app->TakeDrawOrderChanged())) {
        drawList_->Collect();
        gathered_ = gatheredOnce_ = true;
    } else {
        drawList_->UpdateClips();
    }
    return *drawList_;
}

void Renderer::RecordGraphic(Graphic& graphic, float alpha, DrawRecord& record) {
    record.Clear();
    recording_ = &record;
    DrawContext ctx{*this, alpha};
    graphic.Draw(ctx);
    recording_ = nullptr;
    record.alpha = alpha;
    record.epoch = epoch_;
}

bool Renderer::UpdateRecords() {
    if (!sdl_) return false;
    // A file that arrived after the start (a page streams its later files): faces whose full
    // file came open anew, and every record is made again, so texts lay themselves out with the
    // face and pictures drawn in their placeholder colour show their pixels.
    if (const int arrivals = Resources::Arrivals(); arrivals != seenArrivals_) {
        seenArrivals_ = arrivals;
        fonts_->Refresh();
        epoch_ = NextEpoch();
    }

    App* app = App::TryIns();
    bool marked = false;
    if (!gatheredOnce_ || (app && app->TakeDrawOrderChanged())) {
        drawList_->Collect();
        gathered_ = gatheredOnce_ = true;
    } else {
        marked = drawList_->TakeMarks();
    }
    if (!gathered_ && !marked && recordsEpoch_ == epoch_) return false;
    recordsEpoch_ = epoch_;
    bool changed = gathered_;
    gathered_ = false;
    // The clips follow their masks, which may have moved.
    drawList_->UpdateClips();
    ClipsOf(*drawList_, clipScratch_);
    if (clipScratch_ != clipPixels_) {
        std::swap(clipScratch_, clipPixels_);
        changed = true;
    }
    if (!scratchRecord_) scratchRecord_ = std::make_unique<DrawRecord>();
    for (const DrawItem& item : drawList_->items) {
        Graphic& g = *item.graphic;
        if (item.alpha <= 0) continue;  // drawn again once it shows
        if (!g.record_) g.record_ = std::make_unique<DrawRecord>();
        DrawRecord& kept = *g.record_;
        if (!g.redraw_ && kept.epoch == epoch_ && kept.alpha == item.alpha) continue;
        g.redraw_ = false;
        ++recordsMade_;
        RecordGraphic(g, item.alpha, *scratchRecord_);
        // A change that leaves the drawing as it was (a move below a pixel) changes nothing.
        if (kept.epoch == epoch_ && scratchRecord_->SameAs(kept)) {
            kept.alpha = item.alpha;
            continue;
        }
        std::swap(kept, *scratchRecord_);
        changed = true;
    }
    if (changed) recordsChanged_ = true;
    return changed;
}

Renderer::ClipPixels Renderer::ClipFor(const Rect* ref) const {
    float x0 = viewport_.x, y0 = viewport_.y;
    float x1 = x0 + viewport_.width, y1 = y0 + viewport_.height;
    if (ref) {
        Vec2 tl = ReferenceToOutput({ref->x, ref->y + ref->height});
        Vec2 br = ReferenceToOutput({ref->x + ref->width, ref->y});
        x0 = std::max(x0, tl.x), y0 = std::max(y0, tl.y);
        x1 = std::min(x1, br.x), y1 = std::min(y1, br.y);
    }
    ClipPixels c{{int(std::lround(x0)), int(std::lround(y0)), 0, 0}};
    c.r[2] = std::max(0, int(std::lround(x1)) - c.r[0]);
    c.r[3] = std::max(0, int(std::lround(y1)) - c.r[1]);
    // SDL reads an empty rect as "no clipping": clip to a single pixel outside instead.
    if (c.r[2] == 0 || c.r[3] == 0) c = {{-2, -2, 1, 1}};
    return c;
}

void Renderer::ClipsOf(const DrawList& list, std::vector<ClipPixels>& out) const {
    out.clear();
    for (const Rect& r : list.clips) out.push_back(ClipFor(&r));
}

void Renderer::Flatten(Frame& frame) const {
    Flatten(
        *drawList_, clipPixels_,
        [&](size_t i) { return drawList_->items[i].graphic->record_.get(); }, frame);
}

void Renderer::Flatten(const DrawList& list, const std::vector<ClipPixels>& clips,
                       const std::function<const DrawRecord*(size_t)>& recordOf,
                       Frame& frame) const {
    frame.Clear();
    Vec2 out = OutputSize();
    const Color& c = options_.clearColor;
    int header[8] = {int(out.x),
                     int(out.y),
                     int(viewport_.x),
                     int(viewport_.y),
                     int(std::lround(viewport_.width)),
                     int(std::lround(viewport_.height)),
                     int(ToByte(c.r)) << 16 | int(ToByte(c.g)) << 8 | int(ToByte(c.b)),
                     0};
    std::memcpy(frame.header, header, sizeof header);
    auto addClip = [&](const ClipPixels& p) {
        Command cmd;
        cmd.kind = 2;
        std::memcpy(cmd.dst, p.r, sizeof cmd.dst);
        frame.commands.push_back(cmd);
        frame.textures.push_back(nullptr);
    };
    const ClipPixels whole = ClipFor(nullptr);
    addClip(whole);
    int clip = -1;
    const int cacheBegin = list.cacheBegin, cacheEnd = list.cacheEnd;
    for (size_t index = 0; index < list.items.size(); ++index) {
        const DrawItem& item = list.items[index];
        if (int(index) == cacheBegin) frame.cacheBegin = int(frame.commands.size());
        if (int(index) == cacheEnd) frame.cacheEnd = int(frame.commands.size());
        // -2: the whole window, for a graphic that draws past the frame.
        const int want = item.clip < 0 && item.graphic->drawsPastFrame() ? -2 : item.clip;
        if (want != clip) {
            clip = want;
            if (clip == -2)
                addClip({{0, 0, frame.header[0], frame.header[1]}});
            else
                addClip(clip < 0 || size_t(clip) >= clips.size() ? whole : clips[size_t(clip)]);
        }
        const DrawRecord* record = recordOf(index);
        if (item.alpha <= 0 || !record) continue;
        const int vertexBase = int(frame.vertices.size()), indexBase = int(frame.indices.size());
        frame.vertices.insert(frame.vertices.end(), record->vertices.begin(),
                              record->vertices.end());
        for (int k : record->indices) frame.indices.push_back(vertexBase + k);
        for (size_t k = 0; k < record->commands.size(); ++k) {
            Command cmd = record->commands[k];
            if (cmd.kind == 1) {
                cmd.firstIndex += indexBase;
                // Turned quads of one texture go as one call, whoever drew them.
                Command& last = frame.commands.back();
                if (last.kind == 1 && last.texture == cmd.texture &&
                    last.firstIndex + last.indexCount == cmd.firstIndex) {
                    last.indexCount += cmd.indexCount;
                    continue;
                }
            }
            frame.commands.push_back(cmd);
            frame.textures.push_back(record->textures[k]);
        }
    }
    if (cacheEnd == int(list.items.size())) frame.cacheEnd = int(frame.commands.size());
    if (frame.cacheBegin < 0 || frame.cacheEnd <= frame.cacheBegin)
        frame.cacheBegin = frame.cacheEnd = -1;
}

void DrawRecord::Clear() {
    commands.clear();
    textures.clear();
    vertices.clear();
    indices.clear();
}

bool DrawRecord::SameAs(const DrawRecord& o) const {
    return SameBytes(commands, o.commands) && SameBytes(vertices, o.vertices) &&
           SameBytes(indices, o.indices);
}

bool Renderer::EnsureScreen() {
    if (!targets_) return false;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_, &w, &h);
    if (screen_) {
        int tw = 0, th = 0;
        SDL_QueryTexture(screen_, nullptr, nullptr, &tw, &th);
        if (tw == w && th == h) return true;
        SDL_DestroyTexture(screen_);
        screen_ = nullptr;
    }
    screenValid_ = false;
    if (w <= 0 || h <= 0) return false;
    screen_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!screen_) return false;
    SDL_SetTextureBlendMode(screen_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
    return true;
}

void Renderer::CoverCutCopies(const Frame& frame, SDL_Rect& damage, bool useLayer,
                              size_t end) const {
    if (!keepsPixels_) return;  // a GPU samples a clipped copy as it samples the whole one
    const size_t count = std::min(end, frame.commands.size());
    const bool layer = useLayer && layerValid_ && frame.cacheBegin >= 0;
    const size_t cacheBegin = layer ? size_t(frame.cacheBegin) : SIZE_MAX;
    const size_t cacheEnd = layer ? size_t(frame.cacheEnd) : SIZE_MAX;
    const SDL_Rect kept{layerKey_.rect[0], layerKey_.rect[1], layerKey_.rect[2], layerKey_.rect[3]};
    // Each pass may uncover more cut copies; the rectangle only grows, so this ends.
    for (bool grown = true; grown;) {
        grown = false;
        SDL_Rect clip{0, 0, frame.header[0], frame.header[1]};
        for (size_t i = 0; i < count; ++i) {
            const Command& c = frame.commands[i];
            if (c.kind == 2) {
                clip = {c.dst[0], c.dst[1], c.dst[2], c.dst[3]};
                continue;
            }
            // Fills and triangles are cut exactly; so is a copy along an axis it is not scaled
            // on, or scaled down by a power of two (the cut then starts on a whole texel with
            // the same step and phase), or one colour along (Replay cuts it by hand).
            if (c.kind != 0 || DrawsScaled(c)) continue;
            if (i >= cacheBegin && i < cacheEnd) continue;  // from the kept picture
            SDL_Rect d{c.dst[0], c.dst[1], c.dst[2], c.dst[3]}, shown{}, cut{}, under{};
            if (!SDL_IntersectRect(&d, &clip, &shown) || !SDL_IntersectRect(&shown, &damage, &cut))
                continue;
            const bool cutX = cut.x > shown.x || cut.x + cut.w < shown.x + shown.w;
            const bool cutY = cut.y > shown.y || cut.y + cut.h < shown.y + shown.h;
            if ((!cutX || (c.flat & Texture::kFlatRows) || ExactCut(c.src[2], c.dst[2])) &&
                (!cutY || (c.flat & Texture::kFlatColumns) || ExactCut(c.src[3], c.dst[3])))
                continue;
            if (layer && i < cacheBegin && SDL_IntersectRect(&d, &kept, &under) &&
                SDL_RectEquals(&under, &d))
                continue;  // under the kept picture: not drawn
            SDL_Rect both{};
            SDL_UnionRect(&damage, &shown, &both);
            if (!SDL_RectEquals(&both, &damage)) {
                damage = both;
                grown = true;
            }
        }
    }
}

bool Renderer::Damage(const Frame& next, const Frame& shown, SDL_Rect& out) const {
    if (next.commands.size() != shown.commands.size() ||
        next.vertices.size() != shown.vertices.size() ||
        std::memcmp(next.header, shown.header, sizeof next.header) != 0)
        return false;
    PixelBounds changed;
    for (size_t i = 0; i < next.commands.size(); ++i) {
        const Command &a = next.commands[i], &b = shown.commands[i];
        if (std::memcmp(&a, &b, sizeof a) == 0) continue;
        // Clips or triangles moved: all of it.
        if (!IsRect(a) || !IsRect(b)) return false;
        for (const Command* c : {&a, &b}) changed.Add(c->dst);
    }
    // Turned quads: four vertices each.
    for (size_t q = 0; q + 4 <= next.vertices.size(); q += 4) {
        if (std::memcmp(&next.vertices[q], &shown.vertices[q], 4 * sizeof(Vertex)) == 0) continue;
        for (const Frame* f : {&next, &shown})
            for (size_t k = q; k < q + 4; ++k)
                changed.Add(f->vertices[k].x, f->vertices[k].y, f->vertices[k].x, f->vertices[k].y);
    }
    if (changed.Empty()) return false;
    out = changed.Rect();
    const SDL_Rect all{0, 0, next.header[0], next.header[1]};
    if (!SDL_IntersectRect(&out, &all, &out)) return false;
    // Past half the screen a whole repaint costs about the same.
    return double(out.w) * out.h < 0.5 * double(next.header[0]) * next.header[1];
}

void Renderer::Replay(const Frame& frame, const SDL_Rect* damage, bool useLayer, size_t end) {
    drawCalls_ = 0;
    if (!sdl_) return;
    const size_t count = std::min(end, frame.commands.size());
    ++replays_;
    // With the kept picture: what lies under the subtree is drawn where it shows past the
    // picture's rectangle, the picture is copied over it, and the subtree itself is skipped.
    const bool layer = useLayer && layerValid_ && layer_ && frame.cacheBegin >= 0 &&
                       size_t(frame.cacheEnd) <= count;
    const size_t cacheBegin = layer ? size_t(frame.cacheBegin) : SIZE_MAX;
    const size_t cacheEnd = layer ? size_t(frame.cacheEnd) : SIZE_MAX;
    const SDL_Rect kept{layerKey_.rect[0], layerKey_.rect[1], layerKey_.rect[2], layerKey_.rect[3]};
    auto underKept = [&](size_t i) {
        const Command& c = frame.commands[i];
        if (!layer || i >= cacheBegin || c.kind == 1 || c.kind == 2) return false;
        SDL_Rect r{c.dst[0], c.dst[1], c.dst[2], c.dst[3]}, cut{};
        return SDL_IntersectRect(&r, &kept, &cut) && SDL_RectEquals(&cut, &r);
    };
    const SDL_Rect all{0, 0, frame.header[0], frame.header[1]};
    // Scaled copies that the clip in force cuts are drawn from their scaled pictures; a whole
    // one is stretched by SDL as it is drawn, which paints the same pixels.
    fromPicture_.assign(count, 0);
    {
        SDL_Rect active = damage ? *damage : all;
        for (size_t i = 0; i < count; ++i) {
            const Command& c = frame.commands[i];
            if (c.kind == 2) {
                // The target's edge cuts as a clip does.
                const SDL_Rect clip = ClipIn(c, damage);
                if (!SDL_IntersectRect(&clip, &all, &active)) active = {};
                continue;
            }
            if (!DrawsScaled(c) || (i >= cacheBegin && i < cacheEnd) || underKept(i)) continue;
            const SDL_Rect dst{c.dst[0], c.dst[1], c.dst[2], c.dst[3]};
            SDL_Rect shown{};
            if (!SDL_IntersectRect(&dst, &active, &shown)) continue;
            fromPicture_[i] = !SDL_RectEquals(&shown, &dst);
        }
    }
    PrepareScaled(frame);
    // The clip in force, to cut copies that are one colour along an axis by hand.
    SDL_Rect active = damage ? *damage : all;
    auto setClip = [&](const SDL_Rect* r) {
        SDL_RenderSetClipRect(sdl_, r);
        active = r ? *r : all;
    };
    auto applyClip = [&](const Command& cmd) {
        const SDL_Rect r = ClipIn(cmd, damage);
        setClip(&r);
    };
    const Command* lastClip = nullptr;
    auto copyKept = [&] {
        setClip(damage);
        SDL_SetTextureBlendMode(layer_, SDL_BLENDMODE_NONE);
        const SDL_Rect from{kept.x - layerArea_[0], kept.y - layerArea_[1], kept.w, kept.h};
        SDL_RenderCopy(sdl_, layer_, &from, &kept);
        ++drawCalls_;
        if (lastClip)
            applyClip(*lastClip);
        else
            setClip(damage);
    };
    int rgb = frame.header[6];
    Uint32 clear = 0xFF000000u | Uint32(rgb);
    // A plain background that covers all there is to paint is the clear colour itself: the
    // pixels are painted once, not cleared and then filled again.
    size_t background = SIZE_MAX;
    {
        int w = frame.header[0], h = frame.header[1];
        SDL_Rect area = damage ? *damage : SDL_Rect{0, 0, w, h}, clip{0, 0, w, h}, cut{};
        size_t i = 0;
        for (; i < count && frame.commands[i].kind == 2; ++i) {
            const Command& c = frame.commands[i];
            clip = {c.dst[0], c.dst[1], c.dst[2], c.dst[3]};
        }
        if (i < count && frame.commands[i].kind == 3) {
            const Command& c = frame.commands[i];
            SDL_Rect fill{c.dst[0], c.dst[1], c.dst[2], c.dst[3]};
            auto covers = [&](const SDL_Rect& r) {
                return SDL_IntersectRect(&r, &area, &cut) && SDL_RectEquals(&cut, &area);
            };
            if (covers(fill) && covers(clip)) {
                clear = c.color >> 8 | 0xFF000000u;
                background = i;
            }
        }
    }
    SDL_SetRenderDrawColor(sdl_, Uint8(clear >> 16), Uint8(clear >> 8), Uint8(clear), 255);
    setClip(damage);
    if (damage) {
        SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
        SDL_RenderFillRect(sdl_, damage);
    } else {
        SDL_RenderClear(sdl_);
    }
    static_assert(sizeof(Vertex) == sizeof(SDL_Vertex));
    const auto* vertices = reinterpret_cast<const SDL_Vertex*>(frame.vertices.data());
    const SDL_Texture* lastDrawn = nullptr;
    for (size_t i = 0; i < count; ++i) {
        if (i == cacheEnd) copyKept();
        const Command& cmd = frame.commands[i];
        SDL_Texture* tex = frame.textures[i];
        if (cmd.kind == 2) {
            applyClip(cmd);
            lastClip = &cmd;
            continue;
        }
        if (i == background || (i >= cacheBegin && i < cacheEnd) || underKept(i)) continue;
        Uint8 r = Uint8(cmd.color >> 24), g = Uint8(cmd.color >> 16), b = Uint8(cmd.color >> 8),
              a = Uint8(cmd.color);
        if (cmd.kind == 3) {
            SDL_Rect dst{cmd.dst[0], cmd.dst[1], cmd.dst[2], cmd.dst[3]};
            if (damage && !SDL_HasIntersection(&dst, damage)) continue;
            SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(sdl_, r, g, b, a);
            SDL_RenderFillRect(sdl_, &dst);
        } else if (cmd.kind == 0 && DrawsScaled(cmd)) {
            SDL_Rect dst{cmd.dst[0], cmd.dst[1], cmd.dst[2], cmd.dst[3]};
            if (damage && !SDL_HasIntersection(&dst, damage)) continue;
            if (fromPicture_[i]) {
                auto it = scaled_.find({cmd.texture,
                                        {cmd.src[0], cmd.src[1], cmd.src[2], cmd.src[3]},
                                        cmd.dst[2],
                                        cmd.dst[3]});
                if (it == scaled_.end()) continue;  // could not be made (logged by SDL)
                SDL_SetTextureColorMod(it->second.texture, r, g, b);
                SDL_SetTextureAlphaMod(it->second.texture, a);
                SDL_RenderCopy(sdl_, it->second.texture, nullptr, &dst);
            } else {
                const SDL_Rect src{cmd.src[0], cmd.src[1], cmd.src[2], cmd.src[3]};
                SDL_SetTextureColorMod(tex, r, g, b);
                SDL_SetTextureAlphaMod(tex, a);
                SDL_RenderCopy(sdl_, tex, &src, &dst);
            }
            // Counted as a GPU back end draws: copies of one texture in a row are one call.
            if (tex != lastDrawn) ++drawCalls_;
            lastDrawn = tex;
            continue;
        } else if (cmd.kind == 0) {
            // Consecutive copies from one texture go as one call.
            int tw = 1, th = 1;
            SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
            batchVertices_.clear();
            batchIndices_.clear();
            // A batch stops where the kept picture comes in.
            const size_t stop = i < cacheBegin ? std::min(count, cacheBegin) : count;
            size_t j = i;
            for (; j < stop && frame.commands[j].kind == 0 && frame.textures[j] == tex &&
                   (j == i || !DrawsScaled(frame.commands[j]));
                 ++j) {
                const Command& c = frame.commands[j];
                SDL_Rect dst{c.dst[0], c.dst[1], c.dst[2], c.dst[3]};
                if (damage && !SDL_HasIntersection(&dst, damage)) continue;
                if (underKept(j)) continue;
                SDL_Color col{Uint8(c.color >> 24), Uint8(c.color >> 16), Uint8(c.color >> 8),
                              Uint8(c.color)};
                float x0 = float(c.dst[0]), y0 = float(c.dst[1]);
                float x1 = float(c.dst[0] + c.dst[2]), y1 = float(c.dst[1] + c.dst[3]);
                if (keepsPixels_ && c.flat) {
                    // SDL's software renderer cuts a copy at the clip by rounding its source
                    // to whole texels: a strongly stretched one can lose its last texel and
                    // vanish. One colour along an axis, it is cut there exactly here instead.
                    SDL_Rect in{};
                    if (!SDL_IntersectRect(&dst, &active, &in)) continue;
                    if (c.flat & Texture::kFlatRows) x0 = float(in.x), x1 = float(in.x + in.w);
                    if (c.flat & Texture::kFlatColumns) y0 = float(in.y), y1 = float(in.y + in.h);
                }
                float u0 = float(c.src[0]) / float(tw), v0 = float(c.src[1]) / float(th);
                float u1 = float(c.src[0] + c.src[2]) / float(tw);
                float v1 = float(c.src[1] + c.src[3]) / float(th);
                int base = int(batchVertices_.size());
                batchVertices_.push_back({{x0, y0}, col, {u0, v0}});
                batchVertices_.push_back({{x1, y0}, col, {u1, v0}});
                batchVertices_.push_back({{x1, y1}, col, {u1, v1}});
                batchVertices_.push_back({{x0, y1}, col, {u0, v1}});
                for (int k : {0, 1, 2, 0, 2, 3}) batchIndices_.push_back(base + k);
            }
            i = j - 1;
            if (batchVertices_.empty()) continue;
            SDL_SetTextureColorMod(tex, 255, 255, 255);
            SDL_SetTextureAlphaMod(tex, 255);
            SDL_RenderGeometry(sdl_, tex, batchVertices_.data(), int(batchVertices_.size()),
                               batchIndices_.data(), int(batchIndices_.size()));
        } else {
            SDL_SetTextureColorMod(tex, 255, 255, 255);
            SDL_SetTextureAlphaMod(tex, 255);
            // The triangles index the frame's whole vertex array.
            SDL_RenderGeometry(sdl_, tex, vertices, int(frame.vertices.size()),
                               frame.indices.data() + cmd.firstIndex, cmd.indexCount);
        }
        lastDrawn = cmd.kind == 3 ? nullptr : tex;
        ++drawCalls_;
    }
    if (cacheEnd == count) copyKept();
}

size_t Renderer::ScaledHash::operator()(const ScaledKey& k) const {
    size_t h = std::hash<uint64_t>()(k.texture);
    for (int v : {k.src[0], k.src[1], k.src[2], k.src[3], k.w, k.h})
        h = h * 1000003u ^ std::hash<int>()(v);
    return h;
}

bool Renderer::DrawsScaled(const Command& c) const {
    constexpr unsigned kFlat = Texture::kFlatRows | Texture::kFlatColumns;
    // One colour all over, a copy is cut by hand instead; a picture bigger than the whole
    // budget is drawn directly (and the repainted rectangle grows over it).
    return keepsPixels_ && c.kind == 0 && (c.src[2] != c.dst[2] || c.src[3] != c.dst[3]) &&
           (c.flat & kFlat) != kFlat && c.dst[2] > 0 && c.dst[3] > 0 &&
           size_t(c.dst[2]) * size_t(c.dst[3]) * 4 <= ScaledBudget();
}

size_t Renderer::ScaledBudget() const {
    // Two screens' worth of pixels: the board's tiles, panels' corners and labels fit many
    // times over, a stretched wallpaper too.
    return size_t(2) * size_t(std::max(1.f, viewport_.width)) *
           size_t(std::max(1.f, viewport_.height)) * 4;
}

void Renderer::PrepareScaled(const Frame& frame) {
    if (!keepsPixels_) return;
    // Pictures no recent repaint drew go: what the board's motion cut a while ago is not kept
    // for the rest of the level.
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        if (replays_ - it->second.used > kScaledKeptReplays) {
            SDL_DestroyTexture(it->second.texture);
            scaledBytes_ -= it->second.bytes;
            it = scaled_.erase(it);
        } else {
            ++it;
        }
    }
    SDL_Texture* target = nullptr;
    SDL_Rect viewport{};
    bool switched = false;
    for (size_t i = 0; i < fromPicture_.size(); ++i) {
        if (!fromPicture_[i]) continue;
        const Command& c = frame.commands[i];
        const ScaledKey key{
            c.texture, {c.src[0], c.src[1], c.src[2], c.src[3]}, c.dst[2], c.dst[3]};
        if (auto it = scaled_.find(key); it != scaled_.end()) {
            it->second.used = replays_;
            continue;
        }
        SDL_Texture* source = frame.textures[i];
        SDL_Texture* made = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888,
                                              SDL_TEXTUREACCESS_TARGET, c.dst[2], c.dst[3]);
        if (!source || !made) {
            if (made) SDL_DestroyTexture(made);
            continue;
        }
        if (!switched) {
            target = SDL_GetRenderTarget(sdl_);
            SDL_RenderGetViewport(sdl_, &viewport);
            switched = true;
        }
        // Stretched as SDL stretches a copy before blending it: no blending, no tint.
        SDL_SetRenderTarget(sdl_, made);
        SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
        SDL_GetTextureBlendMode(source, &mode);
        SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(source, 255, 255, 255);
        SDL_SetTextureAlphaMod(source, 255);
        const SDL_Rect src{c.src[0], c.src[1], c.src[2], c.src[3]};
        SDL_RenderCopy(sdl_, source, &src, nullptr);
        SDL_SetTextureBlendMode(source, mode);
        SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
        const size_t bytes = size_t(c.dst[2]) * size_t(c.dst[3]) * 4;
        // Room is made from the pictures used longest ago, never from this frame's.
        while (scaledBytes_ + bytes > ScaledBudget()) {
            auto oldest = scaled_.end();
            for (auto it = scaled_.begin(); it != scaled_.end(); ++it)
                if (it->second.used != replays_ &&
                    (oldest == scaled_.end() || it->second.used < oldest->second.used))
                    oldest = it;
            if (oldest == scaled_.end()) break;
            SDL_DestroyTexture(oldest->second.texture);
            scaledBytes_ -= oldest->second.bytes;
            scaled_.erase(oldest);
        }
        scaled_[key] = {made, bytes, replays_};
        scaledBytes_ += bytes;
    }
    if (switched) {
        SDL_SetRenderTarget(sdl_, target);
        SDL_RenderSetViewport(sdl_, &viewport);  // the kept picture draws through a moved one
    }
}

void Renderer::DropScaled() {
    for (auto& [key, s] : scaled_) SDL_DestroyTexture(s.texture);
    scaled_.clear();
    scaledBytes_ = 0;
}

bool Renderer::LayerKey::operator==(const LayerKey& o) const {
    return std::memcmp(rect, o.rect, sizeof rect) == 0 && SameBytes(commands, o.commands) &&
           SameBytes(vertices, o.vertices);
}

// Builds the description by which PrepareLayer tells whether a kept picture still holds: the
// rectangle the subtree covers, and the commands up to its end that can affect that rectangle.
// False means there is nothing to keep.
bool Renderer::MakeLayerKey(const Frame& frame, LayerKey& key) const {
    key.commands.clear();
    key.vertices.clear();
    if (frame.cacheBegin < 0) return false;
    const size_t begin = size_t(frame.cacheBegin), end = size_t(frame.cacheEnd);
    // The rectangle of the subtree's pictures.
    PixelBounds bounds;
    for (size_t i = begin; i < end; ++i) {
        const Command& c = frame.commands[i];
        if (c.kind == 0 || c.kind == 3)
            bounds.Add(c.dst);
        else if (c.kind == 1)
            for (int k = c.firstIndex; k < c.firstIndex + c.indexCount; ++k) {
                const Vertex& v = frame.vertices[size_t(frame.indices[size_t(k)])];
                bounds.Add(v.x, v.y, v.x, v.y);
            }
    }
    SDL_Rect r = bounds.Rect();
    const SDL_Rect out{0, 0, frame.header[0], frame.header[1]};
    if (bounds.Empty() || !SDL_IntersectRect(&r, &out, &r)) return false;
    key.rect[0] = r.x, key.rect[1] = r.y, key.rect[2] = r.w, key.rect[3] = r.h;
    // What the kept picture shows: every clip, and all that touches its rectangle up to the
    // subtree's end, with the triangles' corners.
    for (size_t i = 0; i < end; ++i) {
        const Command& c = frame.commands[i];
        SDL_Rect d{c.dst[0], c.dst[1], c.dst[2], c.dst[3]};
        if (c.kind == 0 || c.kind == 3) {
            // What does not touch the rectangle cannot alter the kept picture, so it may move
            // without making the layer stale.
            if (!SDL_HasIntersection(&d, &r)) continue;
        } else if (c.kind == 1) {
            for (int k = c.firstIndex; k < c.firstIndex + c.indexCount; ++k)
                key.vertices.push_back(frame.vertices[size_t(frame.indices[size_t(k)])]);
        }
        key.commands.push_back(c);
    }
    return true;
}

bool Renderer::PrepareLayer(const Frame& frame) {
    if (!options_.cacheLayers || !sdl_ || !targets_ || !MakeLayerKey(frame, layerScratch_)) {
        layerValid_ = false;
        layerCandidate_.commands.clear();
        return false;
    }
    if (layerValid_ && layerScratch_ == layerKey_) return true;
    // Made only for a subtree that stood still since the last frame: not during its own motion.
    if (!(layerScratch_ == layerCandidate_)) {
        std::swap(layerCandidate_, layerScratch_);
        layerValid_ = false;
        return false;
    }
    std::swap(layerKey_, layerScratch_);
    SDL_Rect r{layerKey_.rect[0], layerKey_.rect[1], layerKey_.rect[2], layerKey_.rect[3]};
    // Only r is kept, but whatever r cuts is drawn as a whole frame would draw it.
    CoverCutCopies(frame, r, false, size_t(frame.cacheEnd));
    // The software renderer's picture covers r alone, drawn into through a viewport moved by
    // r's corner (the board is about two thirds of the screen). A GPU back end keeps one of
    // the output's size.
    const SDL_Rect area = keepsPixels_ ? r : SDL_Rect{0, 0, frame.header[0], frame.header[1]};
    layerArea_[0] = area.x, layerArea_[1] = area.y, layerArea_[2] = area.w, layerArea_[3] = area.h;
    int tw = 0, th = 0;
    if (layer_) SDL_QueryTexture(layer_, nullptr, nullptr, &tw, &th);
    if (layer_ && (tw != area.w || th != area.h)) {
        SDL_DestroyTexture(layer_);
        layer_ = nullptr;
    }
    if (!layer_)
        layer_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, area.w,
                                   area.h);
    if (!layer_) return layerValid_ = false;
    SDL_SetTextureScaleMode(layer_, SDL_ScaleModeNearest);
    SDL_Texture* target = SDL_GetRenderTarget(sdl_);
    SDL_SetRenderTarget(sdl_, layer_);
    const SDL_Rect moved{-area.x, -area.y, area.x + area.w, area.y + area.h};
    if (keepsPixels_) SDL_RenderSetViewport(sdl_, &moved);
    Replay(frame, &r, false, size_t(frame.cacheEnd));
    SDL_SetRenderTarget(sdl_, target);
    ++layerBuilds_;
    layerValid_ = true;
    return true;
}

void Renderer::Finish() {
    if (!sdl_) return;
    // Reading a pixel back waits for everything before it.
    Uint32 pixel = 0;
    SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(sdl_, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
}

std::vector<Renderer::BareCopy> Renderer::LastFrameCopies() const {
    std::vector<BareCopy> out;
    // The current record is the one last presented, so these are the commands on screen, not those
    // of a frame that was held back.
    const Frame& f = frames_[current_];
    for (size_t i = 0; i < f.commands.size(); ++i) {
        const Command& c = f.commands[i];
        if (c.kind == 1) continue;  // turned quads: none on a still board
        BareCopy b;
        b.texture = f.textures[i];
        b.clip = c.kind == 2;
        b.fill = c.kind == 3;
        std::memcpy(b.src, c.src, sizeof b.src);
        std::memcpy(b.dst, c.dst, sizeof b.dst);
        // Takes the bytes from the top down, as the colour is packed: red, green, blue, alpha.
        for (int k = 0; k < 4; ++k) b.rgba[k] = static_cast<unsigned char>(c.color >> (24 - 8 * k));
        out.push_back(b);
    }
    return out;
}

namespace {
// "Root/Child/Leaf": where a graphic sits, for messages.
std::string PathOf(const GameObject* o) {
    std::string path;
    for (; o; o = o->Parent()) path = path.empty() ? o->name() : o->name() + "/" + path;
    return path;
}

// The pixels of the renderer's current target, row by row.
bool ReadTarget(SDL_Renderer* sdl, int w, int h, std::vector<Uint32>& out) {
    out.assign(size_t(w) * size_t(h), 0);
    return SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), w * 4) == 0;
}
}  // namespace

void Renderer::RecordAfresh(Frame& frame, std::string* stale) {
    if (!checkList_) checkList_ = std::make_unique<DrawList>();
    DrawList& list = *checkList_;
    list.Collect();
    checkRecords_.resize(list.items.size());
    int named = 0;
    for (size_t i = 0; i < list.items.size(); ++i) {
        const DrawItem& item = list.items[i];
        DrawRecord& fresh = checkRecords_[i];
        fresh.Clear();
        if (item.alpha <= 0) continue;
        RecordGraphic(*item.graphic, item.alpha, fresh);
        const DrawRecord* kept = item.graphic->record_.get();
        if (stale && (!kept || !kept->SameAs(fresh)) && named++ < 8)
            *stale += (stale->empty() ? "" : ", ") + PathOf(item.graphic->gameObject());
    }
    std::vector<ClipPixels> clips;
    ClipsOf(list, clips);
    Flatten(
        list, clips, [&](size_t i) { return &checkRecords_[i]; }, frame);
}

bool Renderer::RecordsAreCurrent(std::string* stale) {
    if (!sdl_) return true;
    UpdateViewport();
    UpdateRecords();
    Frame kept;
    Flatten(kept);
    std::string names;
    RecordAfresh(checkFrame_, &names);
    if (stale) *stale = names;
    return names.empty() && kept == checkFrame_;
}

void Renderer::CheckFrame(const Frame& frame, const SDL_Rect* damage) {
    const int drawCalls = drawCalls_;
    const int w = frame.header[0], h = frame.header[1];
    std::string stale;
    RecordAfresh(checkFrame_, &stale);
    const bool sameRecords = checkFrame_ == frame;
    // What is about to be presented, against the fresh record painted whole.
    SDL_Texture* target = SDL_GetRenderTarget(sdl_);
    std::vector<Uint32> shown, whole;
    bool read = ReadTarget(sdl_, w, h, shown);
    if (read && !checkTarget_)
        checkTarget_ =
            SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (read && checkTarget_) {
        int tw = 0, th = 0;
        SDL_QueryTexture(checkTarget_, nullptr, nullptr, &tw, &th);
        if (tw != w || th != h) {
            SDL_DestroyTexture(checkTarget_);
            checkTarget_ =
                SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        }
    }
    int differ = 0;
    PixelBounds bounds;
    if (read && checkTarget_) {
        SDL_SetRenderTarget(sdl_, checkTarget_);
        Replay(checkFrame_);
        read = ReadTarget(sdl_, w, h, whole);
        SDL_SetRenderTarget(sdl_, target);
        for (int y = 0; read && y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((shown[size_t(y * w + x)] ^ whole[size_t(y * w + x)]) & 0xFFFFFFu) {
                    ++differ;
                    bounds.Add(float(x), float(y), float(x + 1), float(y + 1));
                }
    }
    drawCalls_ = drawCalls;
    if (sameRecords && differ == 0) {
        ++framesChecked_;
        return;
    }
    App* app = App::TryIns();
    std::string message = fmt::format(
        "renderer: frame check failed at presented frame {} (app frame {}): ", framesPresented_ + 1,
        app ? app->clock().frameCount : 0);
    if (differ > 0) {
        message += fmt::format("{} pixels differ from a whole repaint in x {}..{}, y {}..{}",
                               differ, bounds.x0, bounds.x1 - 1, bounds.y0, bounds.y1 - 1);
    } else {
        message += "the pixels match, but the kept records differ from a fresh recording";
    }
    message += damage ? fmt::format(" (repainted x {}..{}, y {}..{}", damage->x,
                                    damage->x + damage->w - 1, damage->y, damage->y + damage->h - 1)
                      : std::string(" (painted whole");
    message += layerUsed_ ? ", kept picture used)" : ")";
    if (!stale.empty()) message += "; drawn from stale records: " + stale;
    // Both pictures, to look at (TILETRIO_CHECK_FRAMES_DIR).
    if (const char* dir = std::getenv("TILETRIO_CHECK_FRAMES_DIR"); dir && *dir && differ > 0) {
        for (auto& [name, px] : {std::pair{"presented", &shown}, std::pair{"whole", &whole}}) {
            SDL_Surface* png = SDL_CreateRGBSurfaceWithFormatFrom(px->data(), w, h, 32, w * 4,
                                                                  SDL_PIXELFORMAT_ARGB8888);
            const std::string path = std::string(dir) + "/frame" +
                                     std::to_string(framesPresented_ + 1) + "_" + name + ".png";
            if (png && IMG_SavePNG(png, path.c_str()) == 0) message += "; wrote " + path;
            SDL_FreeSurface(png);
        }
    }
    if (checkFailed_) {
        checkFailed_(message);
        return;
    }
    Log::Error("{}", message);
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

bool Renderer::WriteScreenshot(const std::string& path) {
    if (!sdl_) return false;
    // Draws the frame anew, so the picture shows the present state even when Render has skipped or
    // held back its last changes.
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
    // The back buffer no longer shows the last presented frame.
    invalid_ = true;
    return ok;
}

void Renderer::AddQuad(Texture& texture, const Affine& toWorld, Rect local, Rect uv, Color color,
                       unsigned flat) {
    if (!sdl_ || !recording_ || local.width == 0 || local.height == 0) return;
    SDL_Texture* tex = texture.Get(sdl_);
    if (!tex) return;
    Uint8 r = ToByte(color.r), g = ToByte(color.g), b = ToByte(color.b), a = ToByte(color.a);
    if (a == 0) return;
    DrawRecord& f = *recording_;
    Command cmd;
    cmd.texture = texture.serial();
    cmd.color = uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | a;
    if (toWorld.b == 0 && toWorld.c == 0 && toWorld.a > 0 && toWorld.d > 0) {
        // Upright quads go as plain copies onto whole output pixels: neighbouring quads (the
        // slices of a 9-sliced picture) share their edges exactly, so no seam shows between
        // them, and motion below a pixel does not count as a change.
        Vec2 tl = ReferenceToOutput(toWorld.Apply({local.x, local.y + local.height}));
        Vec2 br = ReferenceToOutput(toWorld.Apply({local.x + local.width, local.y}));
        float tw = float(texture.width()), th = float(texture.height());
        cmd.src[0] = int(std::lround(uv.x * tw));
        cmd.src[1] = int(std::lround(uv.y * th));
        cmd.src[2] = int(std::lround((uv.x + uv.width) * tw)) - cmd.src[0];
        cmd.src[3] = int(std::lround((uv.y + uv.height) * th)) - cmd.src[1];
        cmd.dst[0] = int(std::lround(tl.x));
        cmd.dst[1] = int(std::lround(tl.y));
        cmd.dst[2] = int(std::lround(br.x)) - cmd.dst[0];
        cmd.dst[3] = int(std::lround(br.y)) - cmd.dst[1];
        if (cmd.src[2] <= 0 || cmd.src[3] <= 0 || cmd.dst[2] <= 0 || cmd.dst[3] <= 0) return;
        cmd.flat = &texture == white_.get() ? Texture::kFlatRows | Texture::kFlatColumns : flat;
        if (&texture == white_.get() && a == 255) {
            // An opaque flat colour (the plain background): a fill, no texture to sample.
            cmd.kind = 3;
            std::fill(std::begin(cmd.src), std::end(cmd.src), 0);
            cmd.flat = 0;
        }
        f.commands.push_back(cmd);
        f.textures.push_back(tex);
        return;
    }
    // Turned or mirrored quads go as triangles; consecutive ones of a texture share a command.
    // Indices count from the record's own vertices (a frame moves them along).
    if (f.commands.empty() || f.commands.back().kind != 1 ||
        f.commands.back().texture != cmd.texture) {
        cmd.kind = 1;
        cmd.color = 0;
        cmd.firstIndex = int(f.indices.size());
        f.commands.push_back(cmd);
        f.textures.push_back(tex);
    }
    int base = int(f.vertices.size());
    const Vec2 corners[4] = {{local.x, local.y},
                             {local.x + local.width, local.y},
                             {local.x + local.width, local.y + local.height},
                             {local.x, local.y + local.height}};
    const float us[4] = {uv.x, uv.x + uv.width, uv.x + uv.width, uv.x};
    const float vs[4] = {uv.y + uv.height, uv.y + uv.height, uv.y, uv.y};
    for (int i = 0; i < 4; ++i) {
        Vec2 p = ReferenceToOutput(toWorld.Apply(corners[i]));
        // An eighth of a pixel: finer than anyone sees, coarse enough to tell a still frame.
        p.x = std::round(p.x * 8) / 8, p.y = std::round(p.y * 8) / 8;
        f.vertices.push_back({p.x, p.y, r, g, b, a, us[i], vs[i]});
    }
    for (int i : {0, 1, 2, 0, 2, 3}) f.indices.push_back(base + i);
    f.commands.back().indexCount += 6;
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
    // Which of the stretched parts are one colour along the way they stretch (rows from the
    // local bottom, columns from the left).
    const Texture& page = sprite.texture ? *sprite.texture : tex;
    const int slots[3][3] = {{-1, sprite.flatBottom, -1},
                             {sprite.flatLeft, sprite.flatCentre, sprite.flatRight},
                             {-1, sprite.flatTop, -1}};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            Rect cell{xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
            if (cell.width <= 0 || cell.height <= 0) continue;
            Rect uv{su[col] / tw, sv[row + 1] / th, (su[col + 1] - su[col]) / tw,
                    (sv[row] - sv[row + 1]) / th};
            AddQuad(tex, toWorld, cell, uv, color, page.Flatness(slots[row][col]));
        }
    }
}

}  // namespace Engine
