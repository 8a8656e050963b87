/*
 * Plays clips through one AudioPlayer per channel and saves each channel's volume as it changes.
 * Create builds the manager object inactive, sets keys and sources, then activates it, so the
 * Awake methods find everything in place. The click and enable components reach the effects
 * channel through the singleton and stay silent when it is absent. A volume of 0 blocks playback
 * altogether, so the volume has to be raised before a clip is started.
 */
#include "ui/audio_manager.h"

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/time.h"

void AudioPlayer::Awake() {
    _source = GetComponent<Engine::AudioSource>();
    // saveKey must be set before this runs; otherwise the volume is read from the default key.
    _vol = Engine::Prefs::GetFloat(saveKey, defalutVol);
    if (_source) _source->SetVolume(_vol);
}

void AudioPlayer::SetVol(float value) {
    _vol = value;
    if (_source) _source->SetVolume(value);
    Engine::Prefs::SetFloat(saveKey, value);
}

void AudioPlayer::Play(const std::shared_ptr<Engine::AudioClip>& clip) {
    // Written as !(_vol > 0) so that a NaN volume is refused as well as 0 and below.
    if (!clip || !(_vol > 0) || !_source) return;
    if (_source->loop()) {
        _source->Stop();
        _source->SetClip(clip);
        _source->Play();
    } else {
        _source->PlayOneShot(clip, 1);
    }
}

void AudioPlayer::Play(const std::string& clipPath) {
    if (!(_vol > 0)) return;  // no need to load what would not play
    Play(Engine::AudioClip::Load(clipPath));
}

void AudioManager::Awake() {
    Block_Fly = Engine::AudioClip::Load(Block_FlyPath);
    Block_Destroy = Engine::AudioClip::Load(Block_DestroyPath);
    Game_Win = Engine::AudioClip::Load(Game_WinPath);
    GetCoin = Engine::AudioClip::Load(GetCoinPath);
}

void AudioManager::PlayRandomMusic() {
    if (MusicList.empty() || !MusicPlayer) return;
    int index = Engine::Random::Range(0, static_cast<int>(MusicList.size()));
    MusicPlayer->Play(Engine::AudioClip::Load(MusicList[index]));
}

void AudioManager::VideoPlayStart() {
    if (!MusicPlayer) return;
    // Only full volume counts as on, which is why VideoPlayCancel can restore 1 without
    // remembering a value.
    if (MusicPlayer->Vol() < 1) {
        musicIsOn = false;
        return;
    }
    musicIsOn = true;
    MusicPlayer->SetVol(0);
}

void AudioManager::VideoPlayCancel() {
    if (!musicIsOn || !MusicPlayer) return;
    // Must come before PlayRandomMusic, because Play returns early while the volume is 0.
    MusicPlayer->SetVol(1);
    PlayRandomMusic();
}

AudioManager* AudioManager::Create(Engine::Scene& scene) {
    if (!Engine::AudioSystem::Current()) Engine::App::Ins().AddSystem<Engine::AudioSystem>();
    Engine::GameObject* root = scene.CreateObject("AudioManager");
    root->SetActive(false);  // Awake once everything is wired
    auto* manager = root->AddComponent<AudioManager>();
    auto channel = [&](const char* name, const char* key, bool loop) {
        Engine::GameObject* obj = root->AddChild(name);
        auto* source = obj->AddComponent<Engine::AudioSource>();
        source->SetLoop(loop);
        auto* player = obj->AddComponent<AudioPlayer>();
        player->saveKey = key;
        return player;
    };
    manager->MusicPlayer = channel("Music", "MusicVol", true);
    manager->SfxPlayer = channel("Sfx", "SfxVol", false);
    manager->VoicePlayer = channel("Voice", "VoiceVol", false);
    if (auto* music = manager->MusicPlayer->GetComponent<Engine::AudioSource>()) {
        // front() needs a non-empty MusicList. The clip is set before activation, so playOnAwake
        // has something to start.
        music->SetClip(Engine::AudioClip::Load(manager->MusicList.front()));
        music->playOnAwake = true;
    }
    root->SetActive(true);
    return manager;
}

void AutoAudioBtn::OnPointerClick(const Engine::PointerEventData&) {
    if (auto* am = AudioManager::Ins(); am && am->SfxPlayer) am->SfxPlayer->Play(AudioClipPath);
}

void PlaySfxOnEnable::OnEnable() {
    if (auto* am = AudioManager::Ins(); am && am->SfxPlayer && !clip.empty())
        am->SfxPlayer->Play(clip);
}

void UIImageFX::Awake() {
    img = GetComponent<Engine::Image>();
    if (!img) Engine::Log::Error("无法检索到物体Image组件");
}

void UIImageFX::Update() {
    count += Engine::Time::deltaTime();
    if (count >= time) {
        if (img && targetImg) img->SetSprite(targetImg->sprite());
        // The surplus is dropped, not carried over: with time 0.1 and frames of 0.04 s, the copy
        // happens every third frame, at 0.12 s.
        count = 0;
    }
}
