/*
 * Plays clips through SDL_mixer: small files are decoded whole and played on mixer channels, large
 * ones are streamed as the single music track. AudioSystem owns the device and a cache of clips by
 * path, and AudioSource starts, stops and scales sounds through it. Each started sound gets a
 * voice, a channel paired with a fresh serial, so a handle whose channel has since been reused
 * does nothing. A clip whose file is still on its way is handed out silent and decoded later, when
 * a source finds that it has arrived.
 */
#include "engine/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <filesystem>

#include "engine/log.h"
#include "engine/resources.h"

namespace Engine {
namespace {
// Adding 0.5 rounds to the nearest step of SDL_mixer's 0 to 128 scale: 0.7 gives 89.6, which
// becomes 90. Values outside 0 to 1 are clamped first.
int MixVolume(float v) {
    return static_cast<int>(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME + 0.5f);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// AudioClip

AudioClip::AudioClip(std::string path, Mix_Chunk* chunk, Mix_Music* music)
    : path_(std::move(path)), chunk_(chunk), music_(music) {}

AudioClip::~AudioClip() {
    if (chunk_) Mix_FreeChunk(chunk_);
    if (music_) Mix_FreeMusic(music_);
}

// True means the wait is over, not that there is sound: a clip given up on, or one that failed to
// decode, also returns true and stays silent.
bool AudioClip::Arrive() {
    if (!pending_) return true;
    int arrivals = Resources::Arrivals();
    // Sources poll this while they wait, so the disk is looked at again only after the arrival
    // count has changed.
    if (arrivals == pendingArrivals_) return false;
    pendingArrivals_ = arrivals;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file_, error)) {
        // Given up on by the page: the clip stays silent.
        if (!Resources::ArrivingFile(file_, Resources::Need::Soon)) pending_ = false;
        return !pending_;
    }
    // Cleared before decoding and whatever its result, so a broken file is tried once.
    pending_ = false;
    if (AudioSystem* audio = AudioSystem::Current()) audio->Decode(file_, *this);
    return true;
}

std::shared_ptr<AudioClip> AudioClip::Load(std::string_view path) {
    AudioSystem* audio = AudioSystem::Current();
    return audio ? audio->Load(path) : nullptr;
}

float AudioClip::length() const {
    // Mix_MusicDuration returns a negative number when it can't tell, which becomes 0.
    if (music_) return static_cast<float>(std::max(0.0, Mix_MusicDuration(music_)));
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (!chunk_ || !Mix_QuerySpec(&freq, &format, &channels) || freq <= 0 || channels <= 0)
        return 0;
    int bytes = SDL_AUDIO_BITSIZE(format) / 8;
    // Loading converts a chunk to the device's format, so the device's figures apply: at 44100 Hz,
    // 2 channels and 2 bytes a sample, 352800 bytes last 2 seconds.
    return static_cast<float>(chunk_->alen) / static_cast<float>(freq * channels * bytes);
}

// ---------------------------------------------------------------------------------------------
// AudioSystem

AudioSystem::AudioSystem(bool openDevice) : serials_(kChannels + 1, 0) {
    if (!openDevice) {
        Log::Debug("Audio: no device for a windowless run; sound is off");
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Info("Audio: no sound device ({}); sound is off", SDL_GetError());
        return;
    }
    // Kept apart from open_ because SDL's audio can be up while the mixer's device failed to open;
    // the destructor undoes each on its own.
    sdlAudio_ = true;
    Mix_Init(MIX_INIT_OGG);
#ifdef __EMSCRIPTEN__
    // A page mixes in script callbacks on its one thread, and a still page's largest cost is
    // that mixing: the game's sounds are all mono and its music 32 kHz, so the page mixes them
    // as such (the browser spreads them to the speakers in its audio thread), 2048 samples a
    // call (a sound starts up to 64 ms later).
    constexpr int kRate = 32000, kChannelsOut = 1, kChunkSamples = 2048;
#else
    constexpr int kRate = 44100, kChannelsOut = 2, kChunkSamples = 1024;
#endif
    if (Mix_OpenAudio(kRate, MIX_DEFAULT_FORMAT, kChannelsOut, kChunkSamples) != 0) {
        Log::Info("Audio: no sound device ({}); sound is off", Mix_GetError());
        return;
    }
    open_ = true;
    Mix_AllocateChannels(kChannels);
}

AudioSystem::~AudioSystem() {
    // Order matters: playback halts, then the cache drops its clips while the mixer is still open,
    // as freeing them calls into it, and only then does the device close.
    if (open_) Mix_HaltChannel(-1), Mix_HaltMusic();
    cache_.clear();
    if (open_) Mix_CloseAudio();
    if (sdlAudio_) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

AudioSystem* AudioSystem::Current() {
    App* app = App::TryIns();
    return app ? app->GetSystem<AudioSystem>() : nullptr;
}

std::shared_ptr<AudioClip> AudioSystem::Load(std::string_view path) {
    std::string key(path);
    // The key is the path as the caller wrote it, so two spellings of one file make two clips. The
    // cache shares ownership, which keeps a clip loaded until the system goes.
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    std::string file = Resources::Resolve(path, {".wav", ".ogg"});
    if (file.empty()) {
        Log::Warning("Audio: no clip \"{}\"", key);
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>(key, nullptr, nullptr);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error) &&
        Resources::ArrivingFile(file, Resources::Need::Soon)) {
        // Silent until the file is there (sound waits for the page's background stream).
        clip->file_ = file;
        // A waiting clip is cached like a loaded one, so everyone who asked for the path shares it
        // once it arrives. A clip that failed to decode is not cached, and the next Load tries
        // again.
        clip->pending_ = true;
        clip->pendingArrivals_ = Resources::Arrivals();
    } else if (!Decode(file, *clip)) {
        return nullptr;
    }
    cache_.emplace(std::move(key), clip);
    return clip;
}

bool AudioSystem::Decode(const std::string& file, AudioClip& clip) const {
    // Without a device this counts as success with nothing loaded, so callers still get a clip,
    // just a silent one.
    if (!open_) return true;
    std::error_code error;
    auto bytes = std::filesystem::file_size(file, error);
    // On an error file_size returns the largest value, which would pick streaming, so the error is
    // checked first.
    if (!error && bytes >= static_cast<uintmax_t>(kStreamFromBytes))
        clip.music_ = Mix_LoadMUS(file.c_str());
    else
        clip.chunk_ = Mix_LoadWAV(file.c_str());
    if (!clip.chunk_ && !clip.music_) {
        Log::Warning("Audio: cannot read \"{}\": {}", file, Mix_GetError());
        return false;
    }
    return true;
}

// If a voice holds channel 3 with serial 7 and a later sound takes channel 3 with serial 12, the
// old voice no longer matches. A sound that simply ended still matches until its channel is
// reused.
bool AudioSystem::Current(Voice v) const {
    return open_ && v.channel >= 0 && v.channel <= kMusicChannel &&
           serials_[size_t(v.channel)] == v.serial;
}

AudioSystem::Voice AudioSystem::Play(const AudioClip& clip, bool loop, float volume) {
    if (!open_ || !clip.playable()) return {};
    if (clip.streamed()) {
        // One stream at a time: a new one replaces the one playing.
        if (Mix_PlayMusic(clip.music(), loop ? -1 : 1) != 0) {
            Log::Debug("Audio: cannot play \"{}\": {}", clip.path(), Mix_GetError());
            return {};
        }
        Mix_VolumeMusic(MixVolume(volume));
        Voice v{kMusicChannel, nextSerial_++};
        // The new serial also makes the replaced stream's voice stale, so its owner can't stop or
        // fade this one.
        serials_[kMusicChannel] = v.serial;
        return v;
    }
    // The loop argument counts repeats here, so 0 plays once, while Mix_PlayMusic above counts
    // plays and needs 1. In both, -1 loops forever.
    int channel = Mix_PlayChannel(-1, clip.chunk(), loop ? -1 : 0);
    if (channel < 0 || channel >= kChannels) {
        Log::Debug("Audio: no free channel for \"{}\"", clip.path());
        return {};
    }
    // Set only now because the mixer picks the channel, which still has the volume of its last
    // sound.
    Mix_Volume(channel, MixVolume(volume));
    Voice v{channel, nextSerial_++};
    serials_[channel] = v.serial;
    return v;
}

// The mixer reports paused sounds as playing, so voices stay alive while the app is in the
// background.
bool AudioSystem::IsPlaying(Voice v) const {
    if (!Current(v)) return false;
    return v.channel == kMusicChannel ? Mix_PlayingMusic() != 0 : Mix_Playing(v.channel) != 0;
}

void AudioSystem::SetVolume(Voice v, float volume) {
    if (!Current(v)) return;
    if (v.channel == kMusicChannel)
        Mix_VolumeMusic(MixVolume(volume));
    else
        Mix_Volume(v.channel, MixVolume(volume));
}

void AudioSystem::Stop(Voice v) {
    if (!Current(v)) return;
    if (v.channel == kMusicChannel)
        Mix_HaltMusic();
    else
        Mix_HaltChannel(v.channel);
    // Makes the voice stale at once, before another sound takes the channel.
    serials_[size_t(v.channel)] = 0;
}

void AudioSystem::OnApplicationPause(bool paused) {
    if (!open_) return;
    if (paused) {
        Mix_Pause(-1);
        Mix_PauseMusic();
    } else {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }
}

// ---------------------------------------------------------------------------------------------
// AudioSource

void AudioSource::SetVolume(float volume) {
    // Stored even when there is no audio system, so a later Play uses it.
    volume_ = std::clamp(volume, 0.f, 1.f);
    AudioSystem* audio = AudioSystem::Current();
    if (!audio) return;
    audio->SetVolume(voice_, volume_);
    // Each shot keeps its own scale: volume 0.5 with scale 1.5 plays at 0.75.
    for (const Shot& s : shots_) audio->SetVolume(s.voice, volume_ * s.scale);
}

void AudioSource::Play() {
    AudioSystem* audio = AudioSystem::Current();
    if (!audio || !clip_) return;
    audio->Stop(voice_);
    // If the file isn't there yet, Update calls Play again once it arrives. Arrive then returns
    // true, which clears the flag, so this happens once.
    waiting_ = !clip_->Arrive();
    voice_ = audio->Play(*clip_, loop_, volume_);
}

void AudioSource::Update() {
    if (waiting_ && clip_ && clip_->Arrive()) Play();
}

void AudioSource::Stop() {
    AudioSystem* audio = AudioSystem::Current();
    if (audio) {
        audio->Stop(voice_);
        for (const Shot& s : shots_) audio->Stop(s.voice);
    }
    voice_ = {};
    // Without this, a clip that arrives after Stop would start by itself.
    waiting_ = false;
    shots_.clear();
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
    AudioSystem* audio = AudioSystem::Current();
    // A shot whose clip hasn't arrived is dropped, not played late.
    if (!audio || !clip || !clip->Arrive()) return;
    // Ended shots go before a new one is added, which keeps the list from growing with every shot.
    std::erase_if(shots_, [audio](const Shot& s) { return !audio->IsPlaying(s.voice); });
    float scale = std::max(0.f, volumeScale);
    if (auto v = audio->Play(*clip, false, volume_ * scale)) shots_.push_back({v, scale});
}

// Covers the main voice only: running one-shots, or a clip still awaited, give false.
bool AudioSource::isPlaying() const {
    AudioSystem* audio = AudioSystem::Current();
    return audio && audio->IsPlaying(voice_);
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

}  // namespace Engine
