/*
 * Drives the audio system through real SDL_mixer playback and checks the result both on the
 * sources and in the mixer's own state. A test builds an App, adds the AudioSystem, loads clips by
 * resource path, and plays them through AudioSource components. Short clips show up as mixer
 * channels, which PlayingVolumes reads, while long ones go to the single music stream, which
 * Mix_VolumeMusic and Mix_PlayingMusic read. The system has to be added before a clip is loaded,
 * as loading yields null without it. The driver variable, asset folder and log sink are
 * process-wide, so tests that change them put them back.
 */
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/audio.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "support/tone_file.h"

using namespace Engine;
namespace fs = std::filesystem;
using TestSupport::WriteToneWav;

namespace {

// The mixer volume of every channel that is playing.
std::vector<int> PlayingVolumes() {
    std::vector<int> out;
    // A volume of -1 asks for the current value and changes nothing. The music stream is no
    // channel, so a streamed clip never appears in this list.
    for (int ch = 0; ch < AudioSystem::kChannels; ++ch)
        if (Mix_Playing(ch)) out.push_back(Mix_Volume(ch, -1));
    return out;
}

// Gives a test its own asset folder holding a 2 s tone and a 0.5 s blip. The process id in the
// folder name keeps test processes running side by side from deleting each other's files.
struct AudioTest : ::testing::Test {
    fs::path root = fs::temp_directory_path() / ("tt_audio_" + std::to_string(::getpid()));
    std::string oldAssets, oldData;

    void SetUp() override {
        // The final 0 keeps a driver that the environment already names; the dummy one is only the
        // default, so no sound hardware is needed.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        fs::create_directories(root / "Audio");
        WriteToneWav(root / "Audio" / "tone.wav", 2.0f);
        WriteToneWav(root / "Audio" / "blip.wav", 0.5f);
        oldAssets = Paths::AssetsDir();
        oldData = Paths::DataDir();
        Paths::Configure(root.string(), oldData);
    }
    void TearDown() override {
        // The App is a local of the test body and is gone by now, so no system still uses the
        // folder when it is removed.
        Paths::Configure(oldAssets, oldData);
        fs::remove_all(root);
    }
};

}  // namespace

TEST_F(AudioTest, MissingClipsPlayNothingAndNeverFail) {
    {
        App app;
        EXPECT_EQ(AudioClip::Load("Audio/tone"), nullptr) << "no audio system, no clips";
    }
    App app;
    app.AddSystem<AudioSystem>();
    auto* source = app.Scenes().Active().CreateObject("sfx")->AddComponent<AudioSource>();
    // An unknown name, an empty one, a path that climbs out of the assets and an absolute path
    // must all give null, and a source must accept that null clip in every call.
    for (const char* path : {"Audio/missing", "", "../Audio/tone", "/etc/passwd"}) {
        auto clip = AudioClip::Load(path);
        EXPECT_EQ(clip, nullptr) << path;
        source->SetClip(clip);
        source->Play();
        source->PlayOneShot(clip);
        EXPECT_FALSE(source->isPlaying()) << path;
    }
    EXPECT_TRUE(PlayingVolumes().empty());
}

TEST_F(AudioTest, ClipsLoadOnceByResourcePath) {
    App app;
    auto* audio = app.AddSystem<AudioSystem>();
    ASSERT_TRUE(audio->deviceOpen()) << "the dummy driver opens as a device";
    auto a = AudioClip::Load("Audio/tone");
    auto b = AudioClip::Load("Audio/tone.wav");
    ASSERT_NE(a, nullptr);
    // The first handle is still held here, so equal pointers mean the second load shared the clip.
    // The spelling with the extension only has to load; whether it is the same object is left
    // open.
    EXPECT_EQ(a, AudioClip::Load("Audio/tone"));
    EXPECT_NE(b, nullptr);
    EXPECT_TRUE(a->playable());
    EXPECT_NEAR(a->length(), 2.0f, 0.01f);
}

TEST_F(AudioTest, LoopingSourceKeepsPlayingAtEveryVolume) {
    App app;
    ASSERT_TRUE(app.AddSystem<AudioSystem>()->deviceOpen());
    auto* music = app.Scenes().Active().CreateObject("music")->AddComponent<AudioSource>();
    music->SetLoop(true);
    music->SetClip(AudioClip::Load("Audio/tone"));
    music->Play();
    ASSERT_TRUE(music->isPlaying());
    const struct {
        float set, kept;
    } cases[] = {{0.5f, 0.5f}, {0, 0}, {1, 1}, {2, 1}, {-1, 0}, {0.25f, 0.25f}};
    // Volumes are clamped to 0..1, so 2 is kept as 1 and -1 as 0. The mixer then holds the kept
    // value times 128: 0.25 gives 32. Comparing the whole list also proves that just one channel
    // plays, even at volume 0.
    for (const auto& c : cases) {
        music->SetVolume(c.set);
        EXPECT_EQ(music->volume(), c.kept);
        EXPECT_TRUE(music->isPlaying()) << "a source plays on at volume " << c.set;
        EXPECT_EQ(PlayingVolumes(), std::vector<int>{int(std::lround(c.kept * MIX_MAX_VOLUME))});
    }
    music->Play();  // from the start, on one channel still
    EXPECT_EQ(PlayingVolumes().size(), 1u);
    music->Stop();
    EXPECT_FALSE(music->isPlaying());
    EXPECT_TRUE(PlayingVolumes().empty());
}

TEST_F(AudioTest, OneShotsOverlapAtTheSourceVolume) {
    App app;
    ASSERT_TRUE(app.AddSystem<AudioSystem>()->deviceOpen());
    GameObject* o = app.Scenes().Active().CreateObject("sfx");
    auto* sfx = o->AddComponent<AudioSource>();
    auto blip = AudioClip::Load("Audio/blip");
    sfx->SetVolume(0.5f);
    sfx->PlayOneShot(blip);
    sfx->PlayOneShot(blip, 0.5f);
    EXPECT_FALSE(sfx->isPlaying()) << "one-shots are not the source's clip";
    // The source volume and the shot's own scale multiply: 0.5 * 128 = 64 and 0.5 * 0.5 * 128 =
    // 32. Sorting keeps the check free of which channel each shot was given.
    auto volumes = PlayingVolumes();
    std::sort(volumes.begin(), volumes.end());
    EXPECT_EQ(volumes, (std::vector<int>{32, 64}));
    // A change of volume reaches shots already under way, and at 0 they still hold their channels.
    sfx->SetVolume(0);
    EXPECT_EQ(PlayingVolumes(), (std::vector<int>{0, 0}));
    o->SetActive(false);  // a disabled source falls silent
    EXPECT_TRUE(PlayingVolumes().empty());
    EXPECT_EQ(sfx->volume(), 0) << "the volume stays on the source";
}

// Stands outside the fixture because it needs a driver that cannot open, whatever the environment
// says.
TEST(AudioSilent, WithoutADeviceEverythingRunsQuietly) {
    struct Seen {
        std::vector<std::string> info, problems;
    } seen;
    Log::SetSink(
        [](LogLevel level, std::string_view text, void* user) {
            auto* s = static_cast<Seen*>(user);
            (level >= LogLevel::Warning ? s->problems : s->info).emplace_back(text);
        },
        &seen);
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied because the setenv below may invalidate the pointer getenv returned.
    std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    {
        // The inner scope ends the App while the bad driver and the sink are still in place, so
        // messages logged during its shutdown are counted too.
        App app;
        auto* audio = app.AddSystem<AudioSystem>();
        EXPECT_FALSE(audio->deviceOpen());
        auto* source = app.Scenes().Active().CreateObject("music")->AddComponent<AudioSource>();
        source->SetLoop(true);
        source->SetClip(AudioClip::Load("Audio/missing"));
        source->Play();
        source->SetVolume(0.3f);
        EXPECT_FALSE(source->isPlaying());
        EXPECT_EQ(source->volume(), 0.3f);
        app.Step(3);
    }
    if (old)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    // The sink holds a pointer to a local of this test, so it must be detached before the test
    // returns.
    Log::SetSink(nullptr, nullptr);
    EXPECT_EQ(seen.info.size(), 1u) << "the missing device is told once";
    // The missing clip is a warning of its own; nothing else complains.
    ASSERT_EQ(seen.problems.size(), 1u);
    EXPECT_NE(seen.problems[0].find("Audio/missing"), std::string::npos);
}

// Covers clips long enough to be streamed: they share one music stream, where the latest to play
// wins, while effects keep using channels.
TEST_F(AudioTest, LongClipsStreamOneAtATimeBesideTheEffects) {
    WriteToneWav(root / "Audio" / "song.wav", 7.0f);  // past the streaming size
    WriteToneWav(root / "Audio" / "song2.wav", 7.0f);
    App app;
    ASSERT_TRUE(app.AddSystem<AudioSystem>()->deviceOpen());
    auto song = AudioClip::Load("Audio/song");
    ASSERT_TRUE(song && song->playable());
    EXPECT_TRUE(song->streamed());
    EXPECT_FALSE(AudioClip::Load("Audio/blip")->streamed());
    EXPECT_NEAR(song->length(), 7.0f, 0.05f);

    auto source = [&](const char* name) {
        return app.Scenes().Active().CreateObject(name)->AddComponent<AudioSource>();
    };
    AudioSource* music = source("music");
    music->SetLoop(true);
    music->SetClip(song);
    music->Play();
    music->SetVolume(0.5f);
    source("sfx")->PlayOneShot(AudioClip::Load("Audio/blip"));
    EXPECT_TRUE(music->isPlaying());
    // The source's volume reaches the stream too: 0.5 of 128 is 64.
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
    EXPECT_EQ(PlayingVolumes().size(), 1u) << "the effect plays on a channel of its own";

    AudioSource* other = source("other");
    other->SetClip(AudioClip::Load("Audio/song2"));
    other->Play();
    EXPECT_TRUE(other->isPlaying());
    EXPECT_FALSE(music->isPlaying()) << "the newer stream took over";
    music->Stop();  // a stale voice stops nothing
    EXPECT_TRUE(other->isPlaying());
    other->Stop();
    EXPECT_FALSE(Mix_PlayingMusic());
}

TEST_F(AudioTest, AWindowlessRunOpensNoDevice) {
    App app;
    auto* audio = app.AddSystem<AudioSystem>(false);
    EXPECT_FALSE(audio->deviceOpen());
    // SDL's audio state is shared by the process, so this also relies on the Apps of earlier tests
    // having closed it.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    auto clip = AudioClip::Load("Audio/tone");
    // Unlike a run with no audio system, where loading gives null, the clip object exists here and
    // merely cannot be played.
    ASSERT_NE(clip, nullptr) << "clips that exist still load";
    EXPECT_FALSE(clip->playable());
}
