#pragma once
// Sound: the audio device, clips loaded by resource path, and the component that plays them.
//
//   auto clip = AudioClip::Load("Audio/click");         // Audio/click.wav or .ogg, cached
//   source->SetLoop(true); source->SetClip(music); source->Play();   // music: one looping clip
//   sfx->PlayOneShot(clip);                              // effects overlap on free channels
//   sfx->SetVolume(0);                                   // at once; what plays goes on, silent
//
// Without a sound device (no card, or a CI machine) everything runs silently: clips that exist
// load as unplayable clips, nothing plays, nothing fails.
//
// Long clips (music) are streamed from their file as they play instead of being decoded whole;
// one streamed clip plays at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/app.h"
#include "engine/object.h"

struct Mix_Chunk;
struct _Mix_Music;

namespace Engine {

class AudioClip {
public:
    AudioClip(std::string path, Mix_Chunk* chunk, _Mix_Music* music = nullptr);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // The clip at a resource path, from the app's audio system; null when there is no such file
    // or no audio system.
    [[nodiscard]] static std::shared_ptr<AudioClip> Load(std::string_view path);

    [[nodiscard]] const std::string& path() const { return path_; }
    // Decoded and ready for the device (false when running silent).
    [[nodiscard]] bool playable() const { return chunk_ || music_; }
    // Its file is on its way (see Resources): silent until Arrive() finds it there.
    [[nodiscard]] bool pending() const { return pending_; }
    // Decodes a pending clip once its file is there; true when it is no longer pending.
    bool Arrive();
    // Played from its file as it goes (a long clip).
    [[nodiscard]] bool streamed() const { return music_ != nullptr; }
    [[nodiscard]] float length() const;  // seconds; 0 when not playable
    [[nodiscard]] Mix_Chunk* chunk() const { return chunk_; }
    [[nodiscard]] _Mix_Music* music() const { return music_; }

private:
    friend class AudioSystem;
    std::string path_;
    Mix_Chunk* chunk_ = nullptr;
    _Mix_Music* music_ = nullptr;
    std::string file_;  // of a pending clip
    bool pending_ = false;
    int pendingArrivals_ = -1;
};

// Opens the device at 44.1 kHz stereo with 16 mixing channels.
class AudioSystem final : public AppSystem {
public:
    static constexpr int kChannels = 16;
    // Files from this size on are streamed.
    static constexpr long kStreamFromBytes = 128 * 1024;

    // Without `openDevice` (a windowless run) nothing is opened and everything stays silent.
    explicit AudioSystem(bool openDevice = true);
    ~AudioSystem() override;

    // The app's audio system, or null.
    [[nodiscard]] static AudioSystem* Current();

    [[nodiscard]] bool deviceOpen() const { return open_; }
    [[nodiscard]] std::shared_ptr<AudioClip> Load(std::string_view path);

    // A play on a channel; a later play on the same channel makes an older voice stale.
    struct Voice {
        int channel = -1;
        uint64_t serial = 0;
        explicit operator bool() const { return channel >= 0; }
    };
    Voice Play(const AudioClip& clip, bool loop, float volume);
    [[nodiscard]] bool IsPlaying(Voice v) const;
    void SetVolume(Voice v, float volume);
    void Stop(Voice v);

    void OnApplicationPause(bool paused) override;

private:
    friend class AudioClip;
    [[nodiscard]] bool Current(Voice v) const;
    // Reads a clip file into `clip`; false (logged) when it can't be read.
    bool Decode(const std::string& file, AudioClip& clip) const;
    static constexpr int kMusicChannel = kChannels;  // the voice slot of the streamed clip

    bool open_ = false;
    bool sdlAudio_ = false;
    std::unordered_map<std::string, std::shared_ptr<AudioClip>> cache_;
    std::vector<uint64_t> serials_;
    uint64_t nextSerial_ = 1;
};

class AudioSource : public Component {
public:
    // Starts the clip when the object becomes active.
    bool playOnAwake = false;

    [[nodiscard]] float volume() const { return volume_; }
    // 0..1; applies at once to what this source is playing.
    void SetVolume(float volume);
    [[nodiscard]] bool loop() const { return loop_; }
    // Taken by the next Play.
    void SetLoop(bool loop) { loop_ = loop; }
    [[nodiscard]] const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    void SetClip(std::shared_ptr<AudioClip> clip) {
        clip_ = std::move(clip);
        waiting_ = false;
    }

    // Plays the clip from the start, replacing what the source's own clip was playing.
    void Play();
    // Stops the clip and the one-shots.
    void Stop();
    // Plays a clip once over whatever plays, at volumeScale times the source's volume.
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1);
    // The source's clip is playing (always false without a sound device).
    [[nodiscard]] bool isPlaying() const;

    void OnEnable() override;
    // Starts a clip that was asked to play while its file was still on its way.
    void Update() override;
    void OnDisable() override { Stop(); }
    void OnDestroy() override { Stop(); }

private:
    struct Shot {
        AudioSystem::Voice voice;
        float scale = 1;
    };
    float volume_ = 1;
    bool loop_ = false;
    std::shared_ptr<AudioClip> clip_;
    bool waiting_ = false;  // Play() came while clip_ was pending
    AudioSystem::Voice voice_;
    std::vector<Shot> shots_;
};

}  // namespace Engine
