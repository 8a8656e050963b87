#pragma once
// The app's sound: three channels (music, effects, voice), each an AudioPlayer whose volume is
// kept per saveKey in the plain settings store, and the components that play on them.
//
//   AudioManager::Ins()->SfxPlayer->Play(AudioManager::Ins()->Block_Fly);
//   AudioManager::Ins()->MusicPlayer->SetVol(0);   // the switch in the menu
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/image.h"
#include "engine/object.h"
#include "engine/pointer_events.h"
#include "engine/scene.h"
#include "engine/singleton.h"

class AudioPlayer : public Engine::Component {
public:
    std::string saveKey = "Vol";
    float defalutVol = 1;

    // Takes the object's source and applies the stored volume.
    void Awake() override;

    [[nodiscard]] float Vol() const { return _vol; }
    // Applies at once and stores it; a store that refuses the write throws its error.
    void SetVol(float value);
    [[nodiscard]] Engine::AudioSource* Source() const { return _source.Get(); }

    // Nothing when the clip is missing or the volume is 0. A looping source (music) switches to
    // the clip; other sources play it once over whatever they play.
    void Play(const std::shared_ptr<Engine::AudioClip>& clip);
    void Play(const std::string& clipPath);

private:
    float _vol = 1;
    Engine::Ref<Engine::AudioSource> _source;
};

class AudioManager : public Engine::Singleton<AudioManager> {
public:
    Engine::Ref<AudioPlayer> MusicPlayer;
    Engine::Ref<AudioPlayer> SfxPlayer;
    Engine::Ref<AudioPlayer> VoicePlayer;
    std::vector<std::string> MusicList{"Audio/music_1"};

    std::string Block_FlyPath = "Audio/block_fly";
    std::string Block_DestroyPath = "Audio/block_destroy";
    std::string Game_WinPath = "Audio/game_win";
    std::string GetCoinPath = "Audio/get_coin";
    std::shared_ptr<Engine::AudioClip> Block_Fly;
    std::shared_ptr<Engine::AudioClip> Block_Destroy;
    std::shared_ptr<Engine::AudioClip> Game_Win;
    std::shared_ptr<Engine::AudioClip> GetCoin;
    bool musicIsOn = false;

    void Awake() override;

    void PlayRandomMusic();
    void VideoPlayStart();
    void VideoPlayCancel();

    // The scene object: "AudioManager" with the channels "Music" (looping "Audio/music_1",
    // playing from the start), "Sfx" and "Voice", kept under the save keys "MusicVol", "SfxVol"
    // and "VoiceVol".
    static AudioManager* Create(Engine::Scene& scene);
};

// Plays a sound on the effects channel when clicked.
class AutoAudioBtn : public Engine::Component, public Engine::IPointerClickHandler {
public:
    std::string AudioClipPath = "Audio/click";
    void OnPointerClick(const Engine::PointerEventData&) override;
};

// Plays a sound on the effects channel each time its object becomes active.
class PlaySfxOnEnable : public Engine::Component {
public:
    std::string clip;
    void OnEnable() override;
};

// Copies the changing sprite of another image (an animated one) into its own image every `time`
// seconds.
class UIImageFX : public Engine::Component {
public:
    Engine::Ref<Engine::Image> img;
    Engine::Ref<Engine::Image> targetImg;
    float time = 0.1f;
    float count = 0;

    void Awake() override;
    void Update() override;
};
