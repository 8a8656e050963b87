#pragma once
// The window (or an off-screen surface) and everything drawn into it.
//
// The game is laid out on a portrait reference frame of 1080 x 1920 pixels (y up, origin at
// the lower left). The frame takes the screen's shape: on a taller screen it grows in height
// (the width stays 1080), on a wider one in width (the height stays 1920), up to the tallest
// and widest shapes the layout allows; beyond them it is letterboxed with the clear colour.
// The frame is scaled uniformly into the window.
// Window mode: a resizable high-DPI window (F11 toggles fullscreen), the accelerated renderer
// on a machine with a graphics device, SDL's software renderer into the window's framebuffer
// otherwise (SDL_RENDER_DRIVER still picks one by name). Headless mode: the same drawing code
// renders into an off-screen surface with the software renderer.
//
// Render() draws every canvas (see canvas.h) in order; nothing blocks, so a host can drive the
// app one frame at a time. A frame is a list of draw commands (whole output pixels, byte
// colours) put together from what each graphic recorded when it last drew. A graphic draws
// again only when it was marked changed (its setters, the transforms and rectangles above it);
// the drawing order is gathered again only when objects were shown, hidden, added or moved in
// the tree. With no mark, a frame costs nothing: nothing is gathered, recorded or compared.
// When the list equals the last presented one, nothing is drawn or presented; when a little
// changed, only the rectangle it touched is painted again (the rest of the picture is kept:
// SDL's software renderer keeps its target's pixels, an accelerated one paints into a kept
// texture that is then copied to the window, and a frame that changes most of the screen is
// painted straight into the window).
//
// TILETRIO_CHECK_FRAMES=1 checks every presented frame: it is recorded afresh from every graphic
// and painted whole, and a single pixel that differs from what is presented ends the program
// with a message naming the frame, the rectangle and the graphics drawn from stale records.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/app.h"
#include "engine/math.h"
#include "engine/sprite.h"
#include "engine/texture.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Rect;
struct SDL_Vertex;

namespace Engine {

class Fonts;
class Shapes;
class Graphic;
struct DrawList;
struct DrawRecord;

struct RendererOptions {
    int width = 0, height = 0;  // window or surface size; 0: 540 x 960 window, 1080 x 1920 surface
    std::string title = "Tile Trio";
    int headless = -1;      // -1: as the app's options say; 0: window; 1: off-screen
    bool software = false;  // force the software renderer in window mode
    bool vsync = true;      // window mode: present in step with the display
    Color clearColor = Color::Black();
    // How far the layout frame may stretch, as width x height shapes: the tallest and the
    // widest screen it fills (the 9:16 reference in between always fits).
    Vec2 tallest{1125, 2436};
    Vec2 widest{3, 4};
    // Nothing is shown (the window stays hidden) until ShowFrames(): the first frame the
    // player sees is the first screen, not the start-up's blank ones.
    bool holdFrames = false;
    // A RenderCache subtree that stands still is copied from a kept picture (see canvas.h).
    bool cacheLayers = true;
};

class Renderer final : public AppSystem {
public:
    static constexpr float kReferenceWidth = 1080;
    static constexpr float kReferenceHeight = 1920;

    explicit Renderer(RendererOptions options = {});
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The renderer of the running app, or null.
    [[nodiscard]] static Renderer* Ins();

    [[nodiscard]] bool headless() const { return headless_; }
    [[nodiscard]] bool valid() const { return sdl_ != nullptr; }
    // SDL's description of the last failure (why a window did not open, say).
    [[nodiscard]] static std::string LastError();
    [[nodiscard]] SDL_Renderer* sdl() const { return sdl_; }
    [[nodiscard]] SDL_Window* window() const { return window_; }
    // "software", "opengl", ... as SDL names the back end.
    [[nodiscard]] std::string BackendName() const;

    // --- screen shape ------------------------------------------------------------------------
    // Output pixels of the window or surface.
    [[nodiscard]] Vec2 OutputSize() const;
    // The letterboxed game area in output pixels (x, y: top-left corner, y down).
    [[nodiscard]] Rect Viewport() const { return viewport_; }
    // The game area's size in pixels: what the game calls the screen size.
    [[nodiscard]] Vec2 ScreenSize() const { return {viewport_.width, viewport_.height}; }
    // Output pixels per reference pixel.
    [[nodiscard]] float Scale() const { return scale_; }
    // The layout frame in reference pixels: 1080 x 1920 stretched to the screen's shape.
    [[nodiscard]] Vec2 FrameSize() const { return frame_; }
    // The running renderer's layout frame, or the 1080 x 1920 reference without one: what the
    // root objects of every scene lay out against.
    [[nodiscard]] static Vec2 LayoutFrame();
    // The frame a screen of this many pixels gets, between the tallest and widest shapes.
    [[nodiscard]] static Vec2 FrameFor(Vec2 output, Vec2 tallest, Vec2 widest);
    // Changes how far the frame may stretch (the screen fit's shapes); applied at once.
    void SetFrameLimits(Vec2 tallest, Vec2 widest);
    // The safe area in screen pixels (x, y from the lower left); the whole screen on desktop.
    [[nodiscard]] Rect SafeArea() const { return {0, 0, viewport_.width, viewport_.height}; }
    [[nodiscard]] Vec2 OutputToReference(Vec2 pixel) const;
    [[nodiscard]] Vec2 ReferenceToOutput(Vec2 ref) const;
    // Recomputes the viewport after a resize (also done every frame). When the frame changes,
    // the roots of the loaded scenes are laid out again, keeping every anchored position; when
    // the output's pixels change, every graphic draws again.
    void UpdateViewport();
    void ToggleFullscreen();

    // --- frames ------------------------------------------------------------------------------
    void Render() override;
    // Draws the current scene whole into the back buffer without presenting it.
    void DrawFrame();
    // Ends holdFrames: the next Render() presents (and shows the window).
    void ShowFrames() { holding_ = false; }
    [[nodiscard]] bool holding() const { return holding_; }
    [[nodiscard]] bool StartingUp() const override { return holding_; }
    // The next Render() draws and presents even when nothing changed (the window was exposed).
    void Invalidate() { invalid_ = true; }
    // The back end dropped what its render targets held: the kept pictures are made again.
    void TargetsLost() {
        invalid_ = true;
        layerValid_ = false;
        screenValid_ = false;
        DropScaled();
    }
    // Whether the last Render() drew a new picture (false: the screen stood still).
    [[nodiscard]] bool lastFrameChanged() const { return lastChanged_; }
    // Frames drawn and presented so far by Render().
    [[nodiscard]] long framesPresented() const { return framesPresented_; }
    // A system is busy while the last frame changed: whatever moves will likely move again.
    [[nodiscard]] bool Busy() const override { return lastChanged_; }
    // Draws the current scene and writes it as a PNG; false (logged) on failure.
    bool WriteScreenshot(const std::string& path);
    // The drawing order of the last frame drawn.
    [[nodiscard]] const DrawList& LastDrawList() const { return *drawList_; }
    // The drawing order as it is now, for pointer input: gathered again when it changed since
    // the last frame (positions are read live; the clips are worked out again).
    [[nodiscard]] const DrawList& CurrentDrawList();
    // How often graphics were asked to draw again (their records made anew), for tests and the
    // benchmark: a still screen asks none.
    [[nodiscard]] long recordsMade() const { return recordsMade_; }
    // Whether what every graphic would record now is what the renderer keeps; false (with the
    // graphics named in `stale`) when a change was not marked. For tests.
    [[nodiscard]] bool RecordsAreCurrent(std::string* stale = nullptr);
    // Checks every presented frame against a fresh whole drawing (TILETRIO_CHECK_FRAMES=1).
    void SetCheckFrames(bool on) { checkFrames_ = on; }
    [[nodiscard]] bool checkFrames() const { return checkFrames_; }
    // What a failed check reports; by default the program ends (abort) after logging it.
    void SetCheckFailureHandler(std::function<void(const std::string&)> handler) {
        checkFailed_ = std::move(handler);
    }
    // Frames the check found equal to a fresh whole drawing.
    [[nodiscard]] long framesChecked() const { return framesChecked_; }

    // --- caches ------------------------------------------------------------------------------
    [[nodiscard]] TextureCache& textures() { return textures_; }
    [[nodiscard]] SpriteCache& sprites() { return sprites_; }
    [[nodiscard]] Fonts& fonts() { return *fonts_; }
    [[nodiscard]] Shapes& shapes() { return *shapes_; }
    // A 1 x 1 white texture for flat colour.
    [[nodiscard]] Texture& White() { return *white_; }

    // --- drawing (used by graphics; positions in reference pixels) ---------------------------
    // A textured quad: `local` (y up) placed by `toWorld`, showing `uv` (0..1, v down); `flat`:
    // the texels are one colour along their rows and/or columns (Texture::kFlat*).
    void AddQuad(Texture& texture, const Affine& toWorld, Rect local, Rect uv, Color color,
                 unsigned flat = 0);
    // A 9-sliced sprite over `local`; borders keep their size (scaled down when they overlap).
    void AddSliced(const Sprite& sprite, const Affine& toWorld, Rect local, Color color,
                   float borderScale = 1, Texture* override = nullptr);
    // Kept for callers that replace a texture mid-frame; recording makes it a no-op.
    void Flush() {}

    // Frame statistics, for the benchmark: the calls the last painting made as a GPU back end
    // makes them (copies from one texture in a row are one).
    [[nodiscard]] int drawCalls() const { return drawCalls_; }
    // How often the kept picture of a RenderCache subtree was drawn anew, and whether the last
    // presented frame copied it instead of drawing the subtree.
    [[nodiscard]] long layerBuilds() const { return layerBuilds_; }
    [[nodiscard]] bool layerUsed() const { return layerUsed_; }
    // Turns the kept pictures off (every graphic drawn at every repaint) or on again.
    void SetCacheLayers(bool on) {
        options_.cacheLayers = on;
        layerValid_ = false;
    }
    // Waits until the back end has finished what was sent (a GPU draws later), so a timing
    // covers the drawing itself.
    void Finish();
    // The plain SDL calls of the last presented frame, for a benchmark that replays them
    // without the engine: copies (clip: the clip rectangle changes to dst instead; fill: dst
    // is filled with the opaque colour).
    struct BareCopy {
        SDL_Texture* texture = nullptr;
        int src[4], dst[4];
        unsigned char rgba[4];
        bool clip = false;
        bool fill = false;
    };
    [[nodiscard]] std::vector<BareCopy> LastFrameCopies() const;

    // One recorded draw command and vertex (what graphics record; see DrawRecord). They hold no
    // padding, so records and frames compare bytewise.
    struct Vertex {
        float x, y;
        unsigned char r, g, b, a;
        float u, v;
    };
    struct Command {
        uint64_t texture = 0;  // Texture::serial(); 0 for a clip change
        uint32_t color = 0;    // r, g, b, a bytes
        int kind = 0;  // 0: copy src -> dst, 1: triangles, 2: clip to dst, 3: opaque fill of dst
        int src[4] = {0, 0, 0, 0};
        int dst[4] = {0, 0, 0, 0};
        int firstIndex = 0, indexCount = 0;
        unsigned flat = 0;  // Texture::kFlat* of the copy's texels (cut exactly along that axis)
        int pad = 0;
    };

private:
    bool Open();
    void Close();

    RendererOptions options_;
    bool headless_ = true;
    bool ownsVideo_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    SDL_Surface* target_ = nullptr;
    Rect viewport_{};
    float scale_ = 1;
    Vec2 frame_{kReferenceWidth, kReferenceHeight};
    TextureCache textures_;
    SpriteCache sprites_;
    std::unique_ptr<Fonts> fonts_;
    std::unique_ptr<Shapes> shapes_;
    std::unique_ptr<Texture> white_;
    std::unique_ptr<DrawList> drawList_;

    // One frame: every graphic's record in drawing order, with the clips between them.
    struct Frame {
        int header[8] = {};  // output size, viewport, clear colour
        std::vector<Command> commands;
        std::vector<SDL_Texture*> textures;  // per command, for replay only
        std::vector<Vertex> vertices;
        std::vector<int> indices;
        int cacheBegin = -1, cacheEnd = -1;  // commands of the RenderCache subtree; -1: none
        void Clear();
        [[nodiscard]] bool operator==(const Frame& other) const;
    };
    // Brings the graphics' records up to date with the marks (and the drawing order with the
    // changes to it); true when anything a frame is made of changed.
    bool UpdateRecords();
    // Draws one graphic into `record`.
    void RecordGraphic(Graphic& graphic, float alpha, DrawRecord& record);
    // The clip rectangles in output pixels, per clip of `list` (the game area: none given).
    struct ClipPixels {
        int r[4];
        bool operator==(const ClipPixels&) const = default;
    };
    [[nodiscard]] ClipPixels ClipFor(const Rect* ref) const;
    void ClipsOf(const DrawList& list, std::vector<ClipPixels>& out) const;
    // Puts a frame together from the records of `list`'s graphics.
    void Flatten(const DrawList& list, const std::vector<ClipPixels>& clips,
                 const std::function<const DrawRecord*(size_t)>& recordOf, Frame& frame) const;
    void Flatten(Frame& frame) const;
    // Paints `frame` (whole, or the `damage` rectangle) where it is presented from.
    void Paint(const Frame& frame, SDL_Rect* damage);
    // Frames a whole repaint of `frame` into a fresh target would give, compared with what is
    // about to be presented (TILETRIO_CHECK_FRAMES).
    void CheckFrame(const Frame& frame, const SDL_Rect* damage);
    // Records every graphic afresh into `frame` (nothing kept is changed); `stale` names the
    // graphics whose kept record differs.
    void RecordAfresh(Frame& frame, std::string* stale);
    // The software renderer samples a scaled copy cut by the clip differently from the same
    // copy drawn whole: `damage` grows until no such copy (one not drawn from the scaled
    // pictures below) is cut.
    void CoverCutCopies(const Frame& frame, SDL_Rect& damage, bool useLayer, size_t end) const;
    // Scaled pictures (software renderer): a scaled copy that the clip cuts is drawn from its
    // source stretched once to the copy's size, then copied at that size, exactly as SDL draws
    // it whole (it stretches into a temporary picture and copies that), so a cut anywhere
    // paints the same pixels. Kept within a budget while repaints keep cutting them; a copy
    // drawn whole needs none.
    struct ScaledKey {
        uint64_t texture;
        int src[4], w, h;
        bool operator==(const ScaledKey&) const = default;
    };
    struct ScaledHash {
        size_t operator()(const ScaledKey& k) const;
    };
    struct Scaled {
        SDL_Texture* texture = nullptr;
        size_t bytes = 0;
        long used = 0;  // the Replay that last used it
    };
    [[nodiscard]] bool DrawsScaled(const Command& c) const;
    [[nodiscard]] size_t ScaledBudget() const;
    // Makes the scaled pictures of the commands Replay draws from them (fromPicture_).
    void PrepareScaled(const Frame& frame);
    // The clip a clip command puts in force in a repaint of `damage` (null: a whole one).
    [[nodiscard]] static SDL_Rect ClipIn(const Command& clip, const SDL_Rect* damage);
    // Per command of the Replay under way: drawn from its scaled picture (it is cut).
    std::vector<unsigned char> fromPicture_;
    // Pictures that this many repaints in a row did not draw are let go.
    static constexpr long kScaledKeptReplays = 120;
    void DropScaled();
    std::unordered_map<ScaledKey, Scaled, ScaledHash> scaled_;
    size_t scaledBytes_ = 0;
    long replays_ = 0;
    [[nodiscard]] static bool Creeps(const Frame& next, const Frame& shown);
    static constexpr double kCreepInterval = 0.5;  // seconds between frames of slow motion
    static constexpr int kMaxCreeping = 9;  // rectangles that may creep at a time: one 9-slice
    double lastPresentTime_ = -1e9;
    // Draws `frame`'s commands before `end`; with `damage`, only that rectangle of output pixels
    // is repainted; with `useLayer`, the RenderCache subtree comes from the kept picture.
    void Replay(const Frame& frame, const SDL_Rect* damage = nullptr, bool useLayer = false,
                size_t end = SIZE_MAX);
    // Keeps the RenderCache subtree's picture up to date: true when `frame` may copy it. The
    // picture is made once the subtree and all under it have stood still for two frames.
    bool PrepareLayer(const Frame& frame);
    struct LayerKey {
        int rect[4] = {0, 0, 0, 0};     // x, y, w, h in output pixels
        std::vector<Command> commands;  // all clips, and what touches `rect`, up to the end
        std::vector<Vertex> vertices;
        bool operator==(const LayerKey& o) const;
    };
    [[nodiscard]] bool MakeLayerKey(const Frame& frame, LayerKey& key) const;
    // Covers layerArea_ of the output (software: the kept rectangle grown over what it cuts;
    // GPU: the whole output); only layerKey_.rect is copied from it.
    SDL_Texture* layer_ = nullptr;
    int layerArea_[4] = {0, 0, 0, 0};  // x, y, w, h
    LayerKey layerKey_, layerCandidate_, layerScratch_;
    bool layerValid_ = false;
    bool layerUsed_ = false;
    long layerBuilds_ = 0;
    // The rectangle where `next` differs from `shown`; false when it is most of the screen.
    bool Damage(const Frame& next, const Frame& shown, SDL_Rect& out) const;
    // The texture that keeps the presented picture for an accelerated back end (its window's
    // back buffer is not kept between presents); false when the renderer has no render targets.
    bool EnsureScreen();
    SDL_Texture* screen_ = nullptr;
    bool screenValid_ = false;  // screen_ holds the presented picture
    // The software renderer paints into pixels that stay as they are between presents (the
    // window's surface or the off-screen one): no kept texture is needed.
    bool keepsPixels_ = false;
    std::vector<SDL_Vertex> batchVertices_;  // reused by Replay
    std::vector<int> batchIndices_;

    Frame frames_[2];
    int current_ = 0;              // frames_[current_] is the last presented frame
    bool pending_ = false;         // frames_[1 - current_] holds a picture not yet presented
    bool recordsChanged_ = false;  // since frames_[1 - current_] was put together
    DrawRecord* recording_ = nullptr;
    std::unique_ptr<DrawRecord> scratchRecord_;
    std::vector<ClipPixels> clipPixels_, clipScratch_;  // per clip of drawList_
    bool gathered_ = false;  // drawList_ was gathered since the records were brought up to date
    bool gatheredOnce_ = false;
    bool targets_ = false;    // the back end has render targets
    long epoch_ = 0;          // what records depend on beyond their graphic (output, viewport)
    int seenArrivals_ = 0;    // Resources::Arrivals() when the records were last made afresh
    long recordsEpoch_ = -1;  // the epoch the records were last brought up to date in
    float viewKey_[8] = {};   // the output and viewport the epoch was taken for
    long recordsMade_ = 0;
    int drawCalls_ = 0;
    long framesPresented_ = 0;
    long framesRendered_ = 0;
    bool invalid_ = true;
    bool lastChanged_ = true;
    bool presentedOnce_ = false;
    bool holding_ = false;

    // TILETRIO_CHECK_FRAMES
    bool checkFrames_ = false;
    long framesChecked_ = 0;
    std::function<void(const std::string&)> checkFailed_;
    SDL_Texture* checkTarget_ = nullptr;
    std::unique_ptr<DrawList> checkList_;
    std::vector<DrawRecord> checkRecords_;
    Frame checkFrame_;
};

// What a graphic drew when it last drew: its commands, as the renderer put them on output
// pixels. Kept by the graphic, made and read by the renderer.
struct DrawRecord {
    std::vector<Renderer::Command> commands;  // copies, fills and triangles (no clips)
    std::vector<SDL_Texture*> textures;       // per command
    std::vector<Renderer::Vertex> vertices;   // of the triangles
    std::vector<int> indices;                 // into vertices; a triangle command's firstIndex
    float alpha = -1;                         // the group alpha it was drawn with
    long epoch = -1;                          // the renderer's epoch it was drawn in
    void Clear();
    // Draws the same (commands and vertices, byte for byte).
    [[nodiscard]] bool SameAs(const DrawRecord& other) const;
};

}  // namespace Engine
