#include "services/brio_ads.h"

#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include "core/cache_file.h"
#include "core/client.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/qr_generator.h"
#include "engine/wall_clock.h"
#include "services/ads_module.h"
#include "services/native_module.h"
#include "services/service_ui.h"

namespace GameClient {

using CorePlugin::Data::CacheFile;

// ---- hiding window --------------------------------------------------------------------------

AdShowTime::AdShowTime(const JArrayPtr& adHideTime) {
    // Expects [[first day, last day], [first hour, last hour]]. Any other shape, or a day not in
    // the table, returns early with valid still false, and then nothing is hidden.
    if (!adHideTime || adHideTime->Count() < 2) return;
    JTokenPtr days = (*adHideTime)[0];
    JTokenPtr hours = (*adHideTime)[1];
    if (!days->IsArray() || !hours->IsArray()) return;
    StartDay = days[0]->OptInt(-1);
    EndDay = days[1]->OptInt(-1);
    StartHour = hours[0]->OptInt(0);
    EndHour = hours[1]->OptInt(0);
    // Finds a day's position in allWeekDays, or -1. Ranges run in the order of that table, not by
    // the day numbers themselves.
    auto pos = [](int day) {
        for (int i = 0; i < 7; ++i)
            if (allWeekDays[i] == day) return i;
        return -1;
    };
    int s = pos(StartDay), e = pos(EndDay);
    if (s < 0 || e < 0) return;
    // A range may wrap past the end of the table. Positions 2 to 4 give 2, 3, 4; positions 5 to 1
    // give 0, 1 and then 5, 6.
    if (e >= s) {
        for (int i = s; i <= e; ++i) weekDays.push_back(allWeekDays[i]);
    } else {
        for (int i = 0; i <= e; ++i) weekDays.push_back(allWeekDays[i]);
        for (int i = s; i < 7; ++i) weekDays.push_back(allWeekDays[i]);
    }
    valid = true;
}

// The last hour is excluded: hours 9 and 18 hide adverts from 9:00 to 17:59. The day is compared
// with tm_wday, so that field must be filled in.
bool AdShowTime::IsHidden(const std::tm& local) const {
    if (!valid) return false;
    bool today = std::find(weekDays.begin(), weekDays.end(), local.tm_wday) != weekDays.end();
    return today && StartHour <= local.tm_hour && local.tm_hour < EndHour;
}

// Adverts are shown unless a window says otherwise. The window is rebuilt on each call, so a
// changed configuration takes effect at once.
bool BrioAds::IsShow() const {
    Client* c = Client::Ins();
    if (!c || !c->Config || !c->Config->AdHideTime) return true;
    AdShowTime window(c->Config->AdHideTime);
    return !window.IsHidden(Engine::WallClock::ToLocal(Engine::WallClock::Now()));
}

// ---- advert server --------------------------------------------------------------------------

std::string BrioAds::ServerURL() {
    // Trailing slashes are cut because RequestAPI appends paths that begin with one.
    Client* c = Client::Ins();
    if (!c || !c->Config || !c->Config->NativeConfig) return {};
    std::string url = c->Config->NativeConfig["BrioAdURL"]->OptString();
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

void BrioAds::RequestAPI(const std::vector<std::pair<std::string, std::string>>& form,
                         const std::string& path, Done onDone) {
    std::string base = ServerURL();
    // With no server configured the address stays empty, rather than becoming a bare path without
    // a host.
    Engine::Http::Ins().PostForm(base.empty() ? std::string() : base + path, form,
                                 [onDone = std::move(onDone)](const Engine::HttpResponse& r) {
                                     if (!onDone) return;
                                     // Reading the reply may throw. The catch turns that into a
                                     // failed result, so the exception does not escape into the
                                     // HTTP code.
                                     try {
                                         if (!r.ok) {
                                             Engine::Log::Error("[BrioAds] request failed: {}",
                                                                r.error);
                                             onDone(false, nullptr, r.error);
                                             return;
                                         }
                                         // A body that does not parse gives null here and is
                                         // reported as an empty reply.
                                         JObjectPtr reply = JObject::OptParse(r.body, nullptr);
                                         if (!reply) {
                                             onDone(false, nullptr, "返回值为空");
                                             return;
                                         }
                                         // Success is code 1, with the payload in "data". Any
                                         // other code, or none, fails with the server's "msg" as
                                         // the error text.
                                         if (reply["code"]->OptInt(0) == 1)
                                             onDone(true, reply["data"], "");
                                         else
                                             onDone(false, nullptr, reply["msg"]->OptString());
                                     } catch (const std::exception& e) {
                                         Engine::Log::Error("[BrioAds] {}", e.what());
                                         onDone(false, nullptr, e.what());
                                     }
                                 });
}

void BrioAds::GetAd(
    std::function<void(bool, std::shared_ptr<BrioAdInfo>, const std::string&)> onDone) {
    Client* c = Client::Ins();
    std::string appId = c && c->Config ? c->Config->BrioAppID : std::string();
    std::string udid = c && c->Native ? c->Native->GetDeviceID() : std::string();
    RequestAPI({{"app_id", appId}, {"udid", udid}}, "/api/Adv/get_adv",
               [weak = weak_from_this(), onDone = std::move(onDone)](bool ok, const JTokenPtr& data,
                                                                     const std::string& error) {
                   // If BrioAds was destroyed while the request ran, the reply is dropped and
                   // onDone is not called.
                   auto self = weak.lock();
                   if (!self) return;
                   if (ok) {
                       // A reference to the member, so the assignment replaces the current advert.
                       // A dialog still showing the old one keeps it alive through its own shared
                       // pointer. A failed request leaves the member unchanged.
                       auto& AdInfo = self->AdInfo;
                       AdInfo =
                           std::make_shared<BrioAdInfo>(data ? data->OptObject() : JObject::New());
                       if (onDone) onDone(true, AdInfo, "");
                   } else if (onDone) {
                       onDone(false, nullptr, error);
                   }
               });
}

// ---- one advert -----------------------------------------------------------------------------

BrioAdInfo::BrioAdInfo(const JObjectPtr& json) {
    // Missing fields take these defaults, so an empty object is accepted. The type is cast without
    // a range check; for an unknown value the dialog shows neither its install nor its view part.
    ID = json["id"]->OptInt(0);
    ADType = static_cast<BrioAdType>(json["type"]->OptInt(1));
    ADUrl = json["url"]->OptString();
    ImageUrl = json["img"]->OptString();
    IsRewarded = json["rewarded"]->OptBool(false);
    texturePath = "ADImages/" + std::to_string(ID);
}

// Uses the same keys as the constructor, so the result can be read back. Textures are not
// included.
JObjectPtr BrioAdInfo::ToJson() const {
    return JObject::New({{"id", ID},
                         {"type", static_cast<int>(ADType)},
                         {"url", ADUrl},
                         {"img", ImageUrl},
                         {"rewarded", IsRewarded}});
}

// The result names files on disk, so it must be the same in every run, which std::hash does not
// promise. The multiplication wraps at 32 bits by design. The text "a" gives 3826002220.
uint32_t BrioAdInfo::StableHash(const std::string& text) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// The hash covers the picture's address, so an advert that keeps its id but gets a new picture
// uses a new file instead of the old copy.
std::string BrioAdInfo::CacheFileName() const {
    return texturePath + "/" + std::to_string(StableHash(ImageUrl));
}

namespace {

// The caller must make sure that at + bytes lies within the string, as nothing is checked here.
// The cast to unsigned char stops bytes above 0x7F from being sign-extended. The bytes 0x02 0x80
// give 2 * 256 + 128 = 640.
uint32_t BigEndian(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

// The size a PNG or JPEG says it has, read from its header before anything is decoded.
std::optional<std::pair<uint32_t, uint32_t>> HeaderSize(const std::string& b) {
    static const char kPng[] = "\x89PNG\r\n\x1a\n";
    // The signature takes 8 bytes and the first chunk's length 4, so "IHDR" sits at 12, the width
    // at 16 and the height at 20. That makes 24 the smallest usable length.
    if (b.size() >= 24 && b.compare(0, 8, kPng, 8) == 0 && b.compare(12, 4, "IHDR") == 0)
        return std::pair{BigEndian(b, 16, 4), BigEndian(b, 20, 4)};
    if (b.size() >= 4 && static_cast<unsigned char>(b[0]) == 0xFF &&
        static_cast<unsigned char>(b[1]) == 0xD8) {
        // Walk the segments to the first start-of-frame, which holds the size.
        size_t at = 2;
        // The furthest byte read below is at + 8, the end of the width, so nine bytes must remain.
        while (at + 9 <= b.size()) {
            if (static_cast<unsigned char>(b[at]) != 0xFF) return std::nullopt;
            unsigned marker = static_cast<unsigned char>(b[at + 1]);
            // Extra 0xFF bytes may pad the space before a marker; they are skipped one at a time.
            if (marker == 0xFF) {
                ++at;
                continue;
            }
            // Start-of-frame markers lie in 0xC0 to 0xCF, but 0xC4, 0xC8 and 0xCC in that range
            // have other meanings and hold no size.
            bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                         marker != 0xCC;
            // JPEG stores the height before the width, so the later offset is read first.
            if (frame) return std::pair{BigEndian(b, at + 7, 2), BigEndian(b, at + 5, 2)};
            // The stored length counts its own two bytes but not the marker's two. A segment at 2
            // with length 16 leads to 20. Even a length of 0 moves on by 2, so the loop ends.
            at += 2 + BigEndian(b, at + 2, 2);
        }
    }
    return std::nullopt;
}

// Returns null and sets error on failure. The size limit is applied to the header, so an oversized
// picture is refused before memory for its pixels is needed.
Engine::TexturePtr DecodePicture(const std::string& bytes, std::string& error) {
    auto size = HeaderSize(bytes);
    if (!size) {
        error = "not a PNG or JPEG picture";
        return nullptr;
    }
    auto [w, h] = *size;
    if (w == 0 || h == 0 || w > BrioAdInfo::kMaxPictureSide || h > BrioAdInfo::kMaxPictureSide) {
        error = fmt::format("picture of {} x {} pixels is too large (at most {} x {})", w, h,
                            BrioAdInfo::kMaxPictureSide, BrioAdInfo::kMaxPictureSide);
        return nullptr;
    }
    // SDL reads straight from the string without copying it, which works because decoding ends
    // within this function. The 1 makes IMG_Load_RW close the stream, even on failure.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* surface = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!surface) {
        error = IMG_GetError();
        return nullptr;
    }
    // The limit was tested against the header's numbers, so it holds only if the decoded surface
    // has the same size.
    if (surface->w != static_cast<int>(w) || surface->h != static_cast<int>(h)) {
        error = "picture size differs from its header";
        SDL_FreeSurface(surface);
        return nullptr;
    }
    // The surface is handed to the texture and not freed here, unlike on the mismatch path.
    return std::make_shared<Engine::Texture>(surface, "BrioAd");
}

}  // namespace

bool BrioAdInfo::IsPictureAddress(const std::string& url) {
    return Engine::Http::IsSecureUrl(url);
}

void BrioAdInfo::OnPicture(bool ok, const std::string& bytes, const std::string& error,
                           bool fromCache) {
    // Starts as the download's error and is replaced by DecodePicture's, so the log gives the
    // reason that applies.
    std::string why = error;
    Engine::TexturePtr texture = ok && !bytes.empty() ? DecodePicture(bytes, why) : nullptr;
    if (!texture) {
        Engine::Log::Error("Download Texture Fail! Error:{}", why);
        // A cached copy that does not decode would be refused again on every show.
        if (fromCache) CacheFile::DeleteFile(CacheFileName());
        return;
    }
    ADTexture = texture;
    // The QR code is made only once the picture is usable, and only for an advert with a link.
    if (!ADUrl.empty()) QRCodeTexture = CorePlugin::QR::QRGenerator::EncodeString(ADUrl);
    // Bytes are saved only after they have decoded, and not when they came from the cache. If
    // saving fails, the picture still shows from memory and is downloaded again in a later run.
    if (!fromCache && !CacheFile::IsFileExist(CacheFileName())) {
        try {
            CacheFile::Save(CacheFileName(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
        } catch (const std::exception& e) {
            Engine::Log::Warning("[BrioAds] picture not cached: {}", e.what());
        }
    }
}

// Looks only in the cache and never downloads. The address is checked here too, so a cached
// picture obeys the same rule as a download.
void BrioAdInfo::LoadADTexture() {
    if (ADTexture || ImageUrl.empty() || !IsPictureAddress(ImageUrl)) return;
    std::string bytes;
    if (CacheFile::Read(CacheFileName(), bytes)) OnPicture(true, bytes, "", true);
}

// onDone reports that loading has ended, not that it worked, so callers must look at ADTexture.
// When no download is needed it runs before this method returns.
void BrioAdInfo::LoadADTextureAysnc(std::function<void()> onDone) {
    if (ADTexture || ImageUrl.empty()) {
        if (onDone) onDone();
        return;
    }
    if (!IsPictureAddress(ImageUrl)) {
        Engine::Log::Error("Download Texture Fail! Error:the picture address is not https: {}",
                           ImageUrl);
        if (onDone) onDone();
        return;
    }
    std::string bytes;
    // A cached copy ends the call even if it does not decode. OnPicture then deletes the file, and
    // the next call downloads the picture again.
    if (CacheFile::Read(CacheFileName(), bytes)) {
        OnPicture(true, bytes, "", true);
        if (onDone) onDone();
        return;
    }
    // The advert keeps itself alive until its picture answers.
    Engine::Http::Ins().Get(ImageUrl, [self = shared_from_this(),
                                       onDone = std::move(onDone)](const Engine::HttpResponse& r) {
        self->OnPicture(r.ok, r.body, r.error, false);
        if (onDone) onDone();
    });
}

// The callback holds a shared pointer to this advert, which must therefore be owned by one. It
// stays valid even if GetAd replaces the current advert in the meantime.
void BrioAdInfo::GetReward(std::function<void(bool)> onDone) {
    Client* c = Client::Ins();
    std::string appId = c && c->Config ? c->Config->BrioAppID : std::string();
    std::string udid = c && c->Native ? c->Native->GetDeviceID() : std::string();
    BrioAds::RequestAPI({{"app_id", appId}, {"udid", udid}, {"adv_id", std::to_string(ID)}},
                        "/api/Adv/get_adv_reward",
                        [self = shared_from_this(), onDone = std::move(onDone)](
                            bool ok, const JTokenPtr& data, const std::string& error) {
                            if (!ok) {
                                ServiceUI::ShowTip(error);
                                if (onDone) onDone(false);
                                return;
                            }
                            // Set on every successful reply, even when "reward" is false, so the
                            // dialog does not claim the same advert twice.
                            self->IsRewarded = true;
                            if (onDone) onDone(data["reward"]->OptBool(false));
                        });
}

// ---- the dialog's logic ---------------------------------------------------------------------

bool BrioAdDialog::Show(std::function<void(bool)> reward) {
    Client* c = Client::Ins();
    if (!c || !c->Ads || !c->Ads->BrioAdInfo()) return false;
    if (opener) {
        opener(std::move(reward));
        return true;
    }
    current = std::make_unique<BrioAdDialog>();
    current->OnUIShow(std::move(reward));
    return current->info != nullptr;
}

void BrioAdDialog::OnUIShow(std::function<void(bool)> reward) {
    onReward = std::move(reward);
    Client* c = Client::Ins();
    info = c && c->Ads ? c->Ads->BrioAdInfo() : nullptr;
    if (!info) return;
    // No callback is passed: the picture may arrive later, and it shows up as the advert's
    // ADTexture.
    info->LoadADTextureAysnc({});
    installShown = info->ADType == BrioAdType::Install;
    viewShown = info->ADType == BrioAdType::View;
    backShown = false;
}

void BrioAdDialog::OnRewardClick(std::function<void()> answered) {
    if (!info) return;
    if (info->IsRewarded) {
        ServiceUI::ShowTip("奖励已经领取过啦");
        return;
    }
    info->GetReward(
        [this, alive = std::weak_ptr<bool>(alive_), answered = std::move(answered)](bool reward) {
            if (answered) answered();
            if (alive.expired()) return;
            auto cb = onReward;
            if (reward) {
                onReward = nullptr;  // heard once, here
                if (auto close = closeScreen) close();
                OnUIClose();
            }
            if (cb) cb(reward);
        });
}

// Closes without calling onReward.
void BrioAdDialog::OnBackClick() {
    OnUIClose();
}

void BrioAdDialog::OnUIClose() {
    // Each close requests another advert, so a repeated one, such as Back after a granted reward,
    // must do nothing.
    if (closed) return;
    closed = true;
    if (Client* c = Client::Ins(); c && c->Ads) c->Ads->CloseBrioAd();
}

}  // namespace GameClient
