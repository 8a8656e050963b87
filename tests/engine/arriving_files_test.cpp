// Files that come after the start (a web page streams them): pictures hold their place in their
// colour and size, sound stays silent, text draws from a font's first cut, and each takes the
// real file once it has arrived.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "engine/audio.h"
#include "engine/fonts.h"
#include "engine/paths.h"
#include "engine/raw_image.h"
#include "engine/resources.h"
#include "engine/sprite.h"
#include "support/tone_file.h"
#include "ui_test_util.h"

using namespace Engine;
namespace fs = std::filesystem;

namespace {

// The page's stream as a test plays it: files it will bring, and a count of arrivals.
struct Stream final : Resources::ArrivingSource {
    std::map<std::string, Resources::Arriving> coming;
    std::vector<std::pair<std::string, Resources::Need>> asked;
    int arrived = 0;
    std::optional<Resources::Arriving> Want(const std::string& file,
                                            Resources::Need need) override {
        auto it = coming.find(file);
        if (it == coming.end()) return std::nullopt;
        asked.emplace_back(file, need);
        return it->second;
    }
    int Arrivals() override { return arrived; }
    // The file is there now.
    void Arrive(const std::string& file) {
        coming.erase(file);
        ++arrived;
    }
};

void SavePng(const fs::path& file, int w, int h, Uint32 argb) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, argb);
    IMG_SavePNG(s, file.c_str());
    SDL_FreeSurface(s);
}

class ArrivingFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        oldAssets = Paths::AssetsDir();
        oldData = Paths::DataDir();
        fs::create_directories(root / "Wallpapers");
        fs::create_directories(root / "UI/Atlas");
        fs::create_directories(root / "Audio");
        Paths::Configure(root.string(), oldData);
        Resources::SetArrivingSource(&stream);
    }
    void TearDown() override {
        Resources::SetArrivingSource(nullptr);
        Paths::Configure(oldAssets, oldData);
        fs::remove_all(root);
    }
    std::string File(const std::string& rel) const { return (root / rel).string(); }

    fs::path root = fs::temp_directory_path() / ("tt_arriving_" + std::to_string(::getpid()));
    std::string oldAssets, oldData;
    Stream stream;
};

Uint32 PixelAt(UiTest::World& w, Vec2 ref) {
    w.renderer->DrawFrame();
    Vec2 p = w.renderer->ReferenceToOutput(ref);
    SDL_Rect r{int(p.x), int(p.y), 1, 1};
    Uint32 px = 0;
    SDL_RenderReadPixels(w.renderer->sdl(), &r, SDL_PIXELFORMAT_ARGB8888, &px, 4);
    return px & 0xFFFFFF;
}

}  // namespace

// A wallpaper and an atlas page on their way: each has its size at once and is drawn in its
// colour; once there, the pictures themselves are drawn (the wallpaper asked for at once, the
// page likewise when a sprite of it is drawn).
TEST_F(ArrivingFilesTest, PicturesHoldTheirPlaceUntilTheyArrive) {
    stream.coming[File("Wallpapers/Late.png")] = {64, 32, 0x336699};
    stream.coming[File("UI/Atlas/Page.png")] = {32, 32, 0x996633};
    std::ofstream(root / "UI/Atlas/Late.json")
        << R"({"Image": "Main.png", "Sprites": {"Far": {"x":0,"y":0,"w":32,"h":32,"image":"Page.png"}}})";
    SavePng(root / "UI/Atlas/Main.png", 8, 8, 0xFF000000u);
    UiTest::World w;
    GameObject* canvas = w.Canvas("Canvas");
    auto* paper =
        UiTest::Box(canvas, "Paper", {-200, 0}, {200, 200}, false)->AddComponent<RawImage>();
    TexturePtr late = LoadTexture("Wallpapers/Late");
    ASSERT_NE(late, nullptr);
    paper->SetTexture(late);
    auto* icon = UiTest::Box(canvas, "Icon", {200, 0}, {200, 200})->GetComponent<Image>();
    icon->SetSprite(LoadSprite("UI/Atlas/Late", "Far"));
    EXPECT_TRUE(late->Pending());
    EXPECT_FALSE(late->Valid());
    EXPECT_EQ(late->width(), 64);
    EXPECT_EQ(late->height(), 32);
    EXPECT_EQ(PixelAt(w, UiTest::At(-200, 0)), 0x336699u);
    EXPECT_EQ(PixelAt(w, UiTest::At(200, 0)), 0x996633u);
    bool askedNow = false;
    for (const auto& [file, need] : stream.asked)
        askedNow |= file == File("Wallpapers/Late.png") && need == Resources::Need::Now;
    EXPECT_TRUE(askedNow) << "a picture on the screen is fetched at once";

    SavePng(root / "Wallpapers/Late.png", 64, 32, 0xFFFF0000u);
    stream.Arrive(File("Wallpapers/Late.png"));
    EXPECT_EQ(PixelAt(w, UiTest::At(-200, 0)), 0xFF0000u);
    EXPECT_FALSE(late->Pending());
    EXPECT_EQ(PixelAt(w, UiTest::At(200, 0)), 0x996633u) << "the page is still on its way";
    SavePng(root / "UI/Atlas/Page.png", 32, 32, 0xFF00FF00u);
    stream.Arrive(File("UI/Atlas/Page.png"));
    EXPECT_EQ(PixelAt(w, UiTest::At(200, 0)), 0x00FF00u);

    // One the page gives up on is missing, as a file that never was.
    stream.coming[File("Wallpapers/Lost.png")] = {64, 32, 0x112233};
    TexturePtr lost = LoadTexture("Wallpapers/Lost");
    EXPECT_TRUE(lost->Pending());
    stream.Arrive(File("Wallpapers/Lost.png"));  // given up: no file
    EXPECT_FALSE(lost->Valid());
    EXPECT_FALSE(lost->Pending());
}

// Music asked to play while on its way starts once it is there; a one-shot then plays nothing.
TEST_F(ArrivingFilesTest, SoundWaitsSilentlyForItsFile) {
    App app;
    ASSERT_TRUE(app.AddSystem<AudioSystem>()->deviceOpen());
    stream.coming[File("Audio/music.wav")] = {};
    auto music = AudioClip::Load("Audio/music");
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->pending());
    EXPECT_FALSE(music->playable());
    ASSERT_FALSE(stream.asked.empty());
    EXPECT_EQ(stream.asked.back().second, Resources::Need::Soon) << "sound waits for the stream";
    auto* source = app.Scenes().Active().CreateObject("music")->AddComponent<AudioSource>();
    source->SetLoop(true);
    source->SetClip(music);
    source->Play();
    source->PlayOneShot(music);
    app.Step(2);
    EXPECT_FALSE(source->isPlaying());

    TestSupport::WriteToneWav(root / "Audio/music.wav", 1.0f);
    stream.Arrive(File("Audio/music.wav"));
    app.Step(2);
    EXPECT_TRUE(music->playable());
    EXPECT_TRUE(source->isPlaying()) << "the music asked for earlier starts";
}

// Text draws from a face's first cut until the full face arrives, and with no first cut waits
// for it; either way the fonts open anew (a new generation) once it is there.
TEST_F(ArrivingFilesTest, FontsUseTheirFirstCutUntilTheFullFaceArrives) {
    std::string system;
    {
        Fonts machine;
        system = machine.cjkFile();
    }
    if (system.empty()) GTEST_SKIP() << "Noto Sans CJK is not installed";
    Fonts::Faces faces;
    faces.cjk[0] = {File("fonts/sc-regular.otf"), 0, File("fonts/first/sc-regular.otf")};
    faces.cjk[1] = {File("fonts/tc-regular.otf"), 0, File("fonts/first/tc-regular.otf")};
    fs::create_directories(root / "fonts/first");
    fs::copy_file(system, root / "fonts/first/sc-regular.otf");
    stream.coming[faces.cjk[0].file] = {};
    stream.coming[faces.cjk[1].file] = {};
    Fonts fonts(faces);
    const int width = fonts.Measure({40}, "Tile Trio");
    EXPECT_GT(width, 0) << "drawn from the first cut";
    EXPECT_EQ(fonts.Measure({40, false, false, TextScript::Traditional}, "Tile Trio"), 0)
        << "no first cut: nothing until the face is there";
    fonts.Refresh();
    EXPECT_EQ(fonts.generation(), 0);

    fs::copy_file(system, faces.cjk[1].file);
    stream.Arrive(faces.cjk[1].file);
    fonts.Refresh();
    EXPECT_EQ(fonts.generation(), 1);
    EXPECT_EQ(fonts.Measure({40, false, false, TextScript::Traditional}, "Tile Trio"), width);
    EXPECT_EQ(fonts.Measure({40}, "Tile Trio"), width) << "still the first cut";
    fs::copy_file(system, faces.cjk[0].file);
    stream.Arrive(faces.cjk[0].file);
    fonts.Refresh();
    EXPECT_EQ(fonts.generation(), 2);
    EXPECT_EQ(fonts.Measure({40}, "Tile Trio"), width);
    fonts.Refresh();
    EXPECT_EQ(fonts.generation(), 2) << "nothing more on its way";
}
