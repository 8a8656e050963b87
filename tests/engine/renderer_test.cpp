/*
 * Checks what the renderer really puts on the screen, by reading pixels back after drawing. The
 * fixture writes a small atlas into a temporary asset folder, points Paths at it and builds a
 * World. A drawing test adds images under the shared canvas and asks Pixel() for the colour at a
 * point in reference units; Pixel() draws a new frame itself, so added or altered images need no
 * Step() first. Destroyed objects do need one, because they are removed at the end of a frame. The
 * two tests about the layout frame drop the World and create an App with a screen size of their
 * own.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/canvas_group.h"
#include "engine/paths.h"
#include "engine/raw_image.h"
#include "engine/rect_mask.h"
#include "engine/shapes.h"
#include "engine/sprite.h"
#include "ui_test_util.h"

using namespace Engine;
using UiTest::At;
using UiTest::Box;

namespace {

// Channels run from 0 to 255. Alpha is left out, as Pixel() drops it too.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
// GoogleTest finds this operator and prints readable colours when a comparison of two Rgb values
// fails.
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// A tiny atlas written for the test: "Red" (32 x 32), "Blue" (32 x 32) and "Framed"
// (32 x 32, a 4 px green frame around red, with a 4 px 9-slice border).
class RendererTest : public ::testing::Test {
protected:
    // The order matters: the old asset folder is read before Configure() replaces it, and the
    // atlas is on disk before a test can load from it.
    void SetUp() override {
        namespace fs = std::filesystem;
        oldAssets = Paths::AssetsDir();
        // The process id gives test processes running side by side a folder each, so that one's
        // TearDown() does not delete the other's atlas.
        root = fs::temp_directory_path() / ("tt_gfx_" + std::to_string(::getpid()));
        fs::create_directories(root / "UI/Atlas");
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 96, 32, 32, SDL_PIXELFORMAT_ARGB8888);
        // The three pictures lie side by side on the 96 x 32 page. The inner square starts 4 px
        // inside the frame (64 + 4 = 68) and is 32 - 2 * 4 = 24 px wide, which leaves a 4 px rim
        // of green on each side.
        SDL_Rect red{0, 0, 32, 32}, blue{32, 0, 32, 32}, frame{64, 0, 32, 32}, inner{68, 4, 24, 24};
        SDL_FillRect(s, &red, 0xFFFF0000u);
        SDL_FillRect(s, &blue, 0xFF0000FFu);
        SDL_FillRect(s, &frame, 0xFF00FF00u);
        SDL_FillRect(s, &inner, 0xFFFF0000u);
        IMG_SavePNG(s, (root / "UI/Atlas/Test.png").c_str());
        SDL_FreeSurface(s);
        // The unnamed stream closes at the end of this statement, so the JSON is completely
        // written before anything loads it. Blue has no border or pivot, which shows that an entry
        // may omit them.
        std::ofstream(root / "UI/Atlas/Test.json")
            << R"({"Image": "Test.png", "Sprites": {)"
            << R"("Red": {"x":0,"y":0,"w":32,"h":32,"border":[0,0,0,0],"pivot":[0.5,0.5]},)"
            << R"("Blue": {"x":32,"y":0,"w":32,"h":32},)"
            << R"("Framed": {"x":64,"y":0,"w":32,"h":32,"border":[4,4,4,4],"pivot":[0.5,0.5]}}})";
        Paths::Configure(root.string(), "");
        w = std::make_unique<UiTest::World>();
        canvas = w->Canvas("Canvas");
    }
    // The World goes first, while its asset folder still exists; then the old folder is set again
    // for later tests. A test that has already reset w can pass through here, since resetting an
    // empty pointer does nothing.
    void TearDown() override {
        w.reset();
        Paths::Configure(oldAssets, "");
        std::filesystem::remove_all(root);
    }
    // Draws the whole tree, then reads a single pixel of the output. The point is given in
    // reference units and converted, so a test does not depend on the output size. The read asks
    // for ARGB8888, which puts red at bit 16, green at bit 8 and blue at bit 0; the pitch of 4 is
    // one such pixel.
    Rgb Pixel(Vec2 ref) {
        w->renderer->DrawFrame();
        Vec2 p = w->renderer->ReferenceToOutput(ref);
        SDL_Rect r{int(p.x), int(p.y), 1, 1};
        Uint32 px = 0;
        SDL_RenderReadPixels(w->renderer->sdl(), &r, SDL_PIXELFORMAT_ARGB8888, &px, 4);
        return {int((px >> 16) & 0xFF), int((px >> 8) & 0xFF), int(px & 0xFF)};
    }
    // The name serves both as the object's name and as the key in the test atlas. Each call
    // appends a child to the canvas, so the order of calls is the drawing order.
    Image* Sprite(const char* name, Vec2 centre, Vec2 size) {
        auto* img = Box(canvas, name, centre, size)->GetComponent<Image>();
        img->SetSprite(LoadSprite("UI/Atlas/Test", name));
        return img;
    }
    std::string oldAssets;
    std::filesystem::path root;
    std::unique_ptr<UiTest::World> w;
    // Lives inside w, so a test that resets w must not use it afterwards.
    GameObject* canvas = nullptr;
};

const Rgb kBlack{0, 0, 0}, kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0};

TEST_F(RendererTest, AtlasSpritesLoadByName) {
    SpritePtr red = LoadSprite("UI/Atlas/Test", "Red");
    ASSERT_TRUE(red);
    EXPECT_EQ(red->w, 32);
    EXPECT_EQ(LoadSprite("UI/Atlas/Test", "Framed")->border[2], 4);
    // Both pointers live until the end of the statement, so equal addresses mean one shared sprite
    // and not memory that was freed and used again.
    EXPECT_EQ(LoadSprite("UI/Atlas/Test", "Framed").get(),
              LoadSprite("UI/Atlas/Test", "Framed").get());
    // An unknown sprite and an unknown atlas both give a null pointer, not an exception.
    EXPECT_FALSE(LoadSprite("UI/Atlas/Test", "Missing"));
    EXPECT_FALSE(LoadSprite("UI/Atlas/Nope", "Red"));
    EXPECT_EQ(LoadTexture("UI/Atlas/Test")->width(), 96);
}

// An entry's own "image" takes precedence over the atlas-wide "Image". Red has none and stays on
// Paged.png, while Green comes from the 16 px wide second page.
TEST_F(RendererTest, SpritesOnAnotherPageDrawFromThatImage) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0xFF00FF00u);
    IMG_SavePNG(s, (root / "UI/Atlas/Paged_More.png").c_str());
    SDL_FreeSurface(s);
    std::filesystem::copy_file(root / "UI/Atlas/Test.png", root / "UI/Atlas/Paged.png");
    std::ofstream(root / "UI/Atlas/Paged.json")
        << R"({"Image": "Paged.png", "Sprites": {"Red": {"x":0,"y":0,"w":32,"h":32},)"
        << R"("Green": {"image": "Paged_More.png", "x":0,"y":0,"w":16,"h":16}}})";
    SpritePtr red = LoadSprite("UI/Atlas/Paged", "Red"),
              green = LoadSprite("UI/Atlas/Paged", "Green");
    ASSERT_TRUE(red && green);
    EXPECT_NE(red->texture, green->texture);
    EXPECT_EQ(green->texture->width(), 16);
    auto* img = Box(canvas, "G", {0, 0}, {100, 100})->GetComponent<Image>();
    img->SetSprite(green);
    EXPECT_EQ(Pixel(At(0, 0)), kGreen);
}

// "Blue#grey" is Blue's grey look on the same page (red here, to tell it from a computed grey):
// a grey image draws it, batched with the page's other sprites, and a sprite without one (Red)
// still gets the computed grey. A "#grey" of another size is not taken for a grey look.
TEST_F(RendererTest, AGreyVersionOnThePageIsDrawnInsteadOfAGreyCopy) {
    std::filesystem::copy_file(root / "UI/Atlas/Test.png", root / "UI/Atlas/Greys.png");
    std::ofstream(root / "UI/Atlas/Greys.json")
        << R"({"Image": "Greys.png", "Sprites": {"Red": {"x":0,"y":0,"w":32,"h":32},)"
        << R"("Blue": {"x":32,"y":0,"w":32,"h":32}, "Blue#grey": {"x":0,"y":0,"w":32,"h":32},)"
        << R"("Framed": {"x":64,"y":0,"w":32,"h":32}, "Framed#grey": {"x":0,"y":0,"w":16,"h":16}}})";
    // The loader links the two entries by name, so the grey look is reached through the coloured
    // sprite and never has to be requested. Framed gets no link because its grey entry is 16 x 16
    // against 32 x 32.
    SpritePtr blue = LoadSprite("UI/Atlas/Greys", "Blue");
    ASSERT_TRUE(blue && blue->grey);
    EXPECT_EQ(blue->grey->texture, blue->texture);
    EXPECT_FALSE(LoadSprite("UI/Atlas/Greys", "Framed")->grey);
    auto image = [&](const char* name, Vec2 at, bool grey) {
        auto* img = Box(canvas, name, at, {100, 100})->GetComponent<Image>();
        img->SetSprite(LoadSprite("UI/Atlas/Greys", name));
        img->SetGrey(grey);
    };
    image("Blue", {-150, 0}, false);
    image("Blue", {0, 0}, true);
    image("Red", {150, 0}, false);
    // Pixel() must come before drawCalls(), because the count belongs to the frame it has just
    // drawn.
    EXPECT_EQ(Pixel(At(-150, 0)), kBlue);
    EXPECT_EQ(Pixel(At(0, 0)), kRed);
    EXPECT_EQ(w->renderer->drawCalls(), 1);
    image("Red", {300, 0}, true);
    // Full red turns into about 0.3 * 255 = 77 in all three channels. Blue's stored grey look is
    // pure red instead, so the two ways of greying cannot be mistaken for each other.
    const Rgb grey = Pixel(At(300, 0));
    EXPECT_NEAR(grey.r, 77, 2);
    EXPECT_TRUE(grey.g == grey.r && grey.b == grey.r);
    EXPECT_EQ(w->renderer->drawCalls(), 2);  // the computed grey is a texture of its own
}

TEST_F(RendererTest, ImagesDrawTheirSpriteInTreeOrder) {
    // Red spans x from -100 to 100 and Blue from 0 to 200. At 50 they overlap and Blue wins; at
    // -50 there is just Red.
    Sprite("Red", {0, 0}, {200, 200});
    Sprite("Blue", {100, 0}, {200, 200});  // later sibling: on top
    struct Case {
        Vec2 at;
        Rgb expect;
    };
    for (Case c : {Case{At(-50, 0), kRed}, Case{At(50, 0), kBlue}, Case{At(150, 0), kBlue},
                   Case{At(0, 300), kBlack}})
        EXPECT_EQ(Pixel(c.at), c.expect) << c.at.x << "," << c.at.y;
}

TEST_F(RendererTest, ImageTypesAndLooks) {
    struct Case {
        const char* what;
        std::function<void(Image*)> setup;
        Vec2 at;  // offset from the image centre; the image is 200 x 200
        Rgb expect;
    };
    // The image reaches from -100 to 100, so the probe at -90 is 10 px inside the left edge:
    // within the 25 px rim of the scaled frame, but past the 4 px rim of the sliced one. A fill of
    // 0.5 keeps x from -100 to 0. Tint and group alpha both give 255 * 0.5, rounded to 128, the
    // latter because the image is blended over black.
    std::vector<Case> cases = {
        {"simple frame scales", [](Image*) {}, {-90, 0}, kGreen},  // 4 px of 32 -> 25 px of 200
        {"sliced frame keeps 4 px",
         [](Image* i) { i->SetType(Image::Type::Sliced); },
         {-90, 0},
         kRed},
        {"sliced corner", [](Image* i) { i->SetType(Image::Type::Sliced); }, {-98, 98}, kGreen},
        {"filled left half",
         [](Image* i) { i->SetType(Image::Type::Filled), i->SetFillAmount(0.5f); },
         {40, 0},
         kBlack},
        {"filled keeps the left",
         [](Image* i) { i->SetType(Image::Type::Filled), i->SetFillAmount(0.5f); },
         {-40, 0},
         kRed},
        {"grey", [](Image* i) { i->SetGrey(true); }, {0, 0}, {77, 77, 77}},
        {"tint",
         [](Image* i) {
             i->SetColor(Color{0.5f, 1, 1, 1});
         },
         {0, 0},
         {128, 0, 0}},
        {"group alpha",
         [](Image* i) { i->gameObject()->AddComponent<CanvasGroup>()->SetAlpha(0.5f); },
         {0, 0},
         {128, 0, 0}},
    };
    for (auto& c : cases) {
        Image* img = Sprite("Framed", {0, 0}, {200, 200});
        c.setup(img);
        Rgb got = Pixel(At(c.at.x, c.at.y));
        EXPECT_NEAR(got.r, c.expect.r, 2) << c.what;
        EXPECT_NEAR(got.g, c.expect.g, 2) << c.what;
        EXPECT_NEAR(got.b, c.expect.b, 2) << c.what;
        // Destroy() takes effect at the end of a frame, so the Step() is needed before the next
        // case. Without it the previous image would still show through where "filled left half"
        // expects black.
        GameObject::Destroy(img->gameObject());
        w->app.Step();
    }
}

// The mask reaches 100 from the centre and the image 300. The two black probes therefore lie on
// the image but outside the mask, so it must be the mask that removes them.
TEST_F(RendererTest, MasksClipDrawing) {
    GameObject* mask = Box(canvas, "Mask", {0, 0}, {200, 200}, false);
    mask->AddComponent<RectMask>();
    auto* img = Box(mask, "Red", {0, 0}, {600, 600})->GetComponent<Image>();
    img->SetSprite(LoadSprite("UI/Atlas/Test", "Red"));
    EXPECT_EQ(Pixel(At(90, 90)), kRed);
    EXPECT_EQ(Pixel(At(120, 0)), kBlack);
    EXPECT_EQ(Pixel(At(0, -150)), kBlack);
}

TEST_F(RendererTest, RoundedPanelsAreSmoothAndSliced) {
    auto* img = Box(canvas, "Panel", {0, 0}, {300, 200})->GetComponent<Image>();
    img->SetSprite(RoundedPanelSprite(40));
    img->SetType(Image::Type::Sliced);
    EXPECT_EQ(Pixel(At(0, 0)), (Rgb{255, 255, 255}));
    // The panel's left edge is at -150 and its top at 100, so both probes are 2 px inside the
    // rectangle. Half way up, that is solid; near the top, the rounding of 40 has cut it away.
    EXPECT_EQ(Pixel(At(-148, 0)), (Rgb{255, 255, 255}));  // straight edge
    EXPECT_EQ(Pixel(At(-148, 98)), kBlack);               // cut-off corner
    // The arc is anti-aliased: some texels are partly covered, the corner texel not at all.
    SDL_Surface* s = img->sprite()->texture->Surface();
    ASSERT_NE(s, nullptr);
    auto alpha = [&](int x, int y) {
        // The pitch counts bytes, so dividing by 4 gives the 32-bit texels of a row. Alpha is the
        // top byte.
        return int(static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] >> 24);
    };
    int partial = 0;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) partial += alpha(x, y) > 10 && alpha(x, y) < 245;
    EXPECT_GT(partial, 40);
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(s->w / 2, s->h / 2), 255);
    EXPECT_EQ(RoundedPanelSprite(40).get(), RoundedPanelSprite(40).get());  // made once
}

// The layout frame takes the screen's shape between the tallest (1125 x 2436) and widest (3 x 4)
// shapes and is letterboxed beyond them; points map both ways and the frame's top is the top
// row of the game area.
TEST_F(RendererTest, TheFrameTakesTheScreensShapeWithinItsLimits) {
    // Each case needs a screen of its own size, so the fixture's World is dropped before the first
    // App is made.
    w.reset();
    struct Case {
        int w, h;
        Vec2 frame;
        bool bars;  // letterboxed
    } cases[] = {
        {540, 960, {1080, 1920}, false},                  // the reference shape
        {390, 844, {1080, 1080 * 844.f / 390}, false},    // a tall phone fills its screen
        {300, 1000, {1080, 1080 * 2436.f / 1125}, true},  // taller than the tallest shape
        {900, 1400, {1920 * 900.f / 1400, 1920}, false},  // between 9:16 and 3:4
        {1000, 1000, {1440, 1920}, true},                 // wider than 3:4
    };
    // Up to the limits, a screen narrower than 9:16 keeps the width at 1080 and a wider one keeps
    // the height at 1920. For 1000 x 1000 the frame stops at 1440 x 1920, so the viewport is 750
    // px wide and 250 px are left for bars.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        App app;
        auto* r =
            app.AddSystem<Renderer>(RendererOptions{.width = c.w, .height = c.h, .headless = 1});
        EXPECT_NEAR(r->FrameSize().x, c.frame.x, 0.01f);
        EXPECT_NEAR(r->FrameSize().y, c.frame.y, 0.01f);
        EXPECT_EQ(Renderer::LayoutFrame(), r->FrameSize());
        Rect v = r->Viewport();
        EXPECT_NEAR(v.width / v.height, c.frame.x / c.frame.y, 0.001f);
        // An offset below one pixel counts as rounding, not as a bar.
        EXPECT_EQ(v.x >= 1 || v.y >= 1, c.bars);
        for (Vec2 p : {Vec2{0, 0}, c.frame, Vec2{540, 300}}) {
            Vec2 back = r->OutputToReference(r->ReferenceToOutput(p));
            EXPECT_NEAR(back.x, p.x, 0.01f);
            EXPECT_NEAR(back.y, p.y, 0.01f);
        }
        EXPECT_NEAR(r->ReferenceToOutput({0, r->FrameSize().y}).y, v.y, 0.01f);  // y up
    }
}

// Objects made before the frame changes keep their anchors: what is pinned to the top stays at
// the top, what is centred stays in the middle.
TEST_F(RendererTest, AFrameChangeLaysTheScreensOutAgain) {
    w.reset();
    App app;
    GameObject* root = app.Scenes().Active().CreateObject("Root");
    RectTransform::Of(root)->Stretch();
    root->AddComponent<Canvas>();
    GameObject* top = root->AddChild("Top");
    auto* topRect = RectTransform::Of(top);
    topRect->SetAnchors({0.5f, 1}, {0.5f, 1});
    topRect->SetAnchoredPosition({0, -100});
    GameObject* middle = root->AddChild("Middle");
    RectTransform::Of(middle)->SetAnchoredPosition({0, 50});

    // The renderer is added after the objects on purpose: its frame of 1080 x 2337.2 has to reach
    // rectangles that are already laid out. Top then lies at 2237.2 and Middle at 1168.6 + 50 =
    // 1218.6.
    auto* r = app.AddSystem<Renderer>(RendererOptions{.width = 390, .height = 844, .headless = 1});
    const Vec2 frame = r->FrameSize();
    // Guards the test itself: with a frame still 1920 high, the checks below would pass without
    // any new layout.
    ASSERT_GT(frame.y, 2000);
    EXPECT_NEAR(top->position().y, frame.y - 100, 0.01f);
    EXPECT_NEAR(middle->position().y, frame.y / 2 + 50, 0.01f);
    EXPECT_NEAR(RectTransform::Of(root)->WorldRect().height, frame.y, 0.01f);

    // Back to the reference shape through the limits: the same anchors, the old places.
    r->SetFrameLimits({1080, 1920}, {1080, 1920});
    // With both limits equal there is just one shape left, whatever the window. Top returns to
    // 1920 - 100 = 1820 and Middle to 960 + 50 = 1010.
    EXPECT_EQ(r->FrameSize(), Vec2(1080, 1920));
    EXPECT_NEAR(top->position().y, 1820, 0.01f);
    EXPECT_NEAR(middle->position().y, 1010, 0.01f);
}

TEST_F(RendererTest, ScreenshotWritesAPng) {
    Sprite("Red", {0, 0}, {200, 200});
    std::string file = (root / "shot.png").string();
    ASSERT_TRUE(w->renderer->WriteScreenshot(file));
    SDL_Surface* s = IMG_Load(file.c_str());
    ASSERT_NE(s, nullptr);
    // The picture has the size of the output in pixels, not the 1080 x 1920 of the reference
    // frame.
    EXPECT_EQ(s->w, 540);
    EXPECT_EQ(s->h, 960);
    SDL_FreeSurface(s);
}

}  // namespace
