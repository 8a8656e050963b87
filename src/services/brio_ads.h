#pragma once
// House adverts for TV builds: an advert fetched from the maker's advert server, its picture
// (cached under "ADImages/"), a QR code of its link, a reward claim and the hiding window.
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base_module.h"
#include "engine/texture.h"

namespace GameClient {

enum class BrioAdType : int { Install = 1, View = 2 };

// The hiding window from AdHideTime: [[StartDay, EndDay], [StartHour, EndHour]].
class AdShowTime {
public:
    int StartDay = 0, EndDay = 0, StartHour = 0, EndHour = 0;
    static inline const int allWeekDays[7] = {1, 2, 3, 4, 5, 6, 0};
    std::vector<int> weekDays;
    bool valid = false;

    explicit AdShowTime(const JArrayPtr& adHideTime);
    // House ads are hidden now (local time).
    [[nodiscard]] bool IsHidden(const std::tm& local) const;
};

class BrioAdInfo : public std::enable_shared_from_this<BrioAdInfo> {
public:
    int ID = 0;
    BrioAdType ADType = BrioAdType::Install;
    std::string ADUrl;
    std::string ImageUrl;
    bool IsRewarded = false;

    // The decoded picture, and the QR code of ADUrl (engine/qr_generator.h).
    Engine::TexturePtr ADTexture;
    Engine::TexturePtr QRCodeTexture;
    std::string texturePath;  // "ADImages/<id>" below the data folder

    explicit BrioAdInfo(const JObjectPtr& json);
    [[nodiscard]] JObjectPtr ToJson() const;
    // The cache file of the picture: a folder per advert, named by a stable hash of the address.
    [[nodiscard]] std::string CacheFileName() const;
    [[nodiscard]] static uint32_t StableHash(const std::string& text);

    // Pictures come over https only (plain http only from 127.0.0.1); their size is read from
    // the PNG or JPEG header before decoding, and a larger one than this on either side is
    // refused, and deleted from the cache.
    static constexpr uint32_t kMaxPictureSide = 4096;
    [[nodiscard]] static bool IsPictureAddress(const std::string& url);

    void LoadADTextureAysnc(std::function<void()> onDone);
    void LoadADTexture();
    void GetReward(std::function<void(bool)> onDone);

private:
    void OnPicture(bool ok, const std::string& bytes, const std::string& error, bool fromCache);
};

class BrioAds : public std::enable_shared_from_this<BrioAds> {
public:
    using Done = std::function<void(bool ok, const JTokenPtr& data, const std::string& error)>;

    std::shared_ptr<BrioAdInfo> AdInfo;

    // Whether house ads may be shown now.
    [[nodiscard]] bool IsShow() const;
    void GetAd(std::function<void(bool, std::shared_ptr<BrioAdInfo>, const std::string&)> onDone);

    // Form POST to the advert server; (ok, payload, error text).
    static void RequestAPI(const std::vector<std::pair<std::string, std::string>>& form,
                           const std::string& path, Done onDone);
    // The advert server's base address; "" = no requests at all.
    [[nodiscard]] static std::string ServerURL();
};

// The house-ad screen's logic; the screen itself draws `info`.
class BrioAdDialog {
public:
    std::shared_ptr<BrioAdInfo> info;
    std::function<void(bool)> onReward;
    bool backShown = false;
    bool installShown = false;
    bool viewShown = false;
    bool closed = false;

    // Opens the screen when an advert is held. The screens set opener (UI::BrioAdDialog); until
    // then the dialog lives as `current`.
    static bool Show(std::function<void(bool)> onReward);
    static inline std::function<void(std::function<void(bool)>)> opener;
    static inline std::unique_ptr<BrioAdDialog> current;
    // Closes the screen that shows this dialog (a claim answered with the reward).
    std::function<void()> closeScreen;

    void OnUIShow(std::function<void(bool)> reward);
    // Three seconds after showing, the back button appears.
    void ShowBack() { backShown = true; }
    // Claims the reward; `answered` runs first when the claim answers (never for an advert
    // already rewarded, which only shows the tip).
    void OnRewardClick(std::function<void()> answered = {});
    void OnBackClick();
    void OnUIClose();

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace GameClient
