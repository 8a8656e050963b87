#pragma once
// Rewarded videos and the main menu's two ad slots (served by the native side), and the house
// adverts of TV builds.
#include <functional>
#include <memory>
#include <string>

#include "core/base_module.h"
#include "engine/object.h"
#include "services/brio_ads.h"
#include "services/native_module.h"

namespace Engine {
class RectTransform;
}

namespace GameClient {

class AdsModule : public BaseModule {
public:
    std::shared_ptr<GameClient::BrioAds> BrioAds;  // TV builds only

    void Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) override;
    void Ready() override;
    void Destroy() override {}
    std::string ToJsonKey() override { return ""; }
    JObjectPtr ToJsonValue() override { return nullptr; }

    bool IsVideoReady(const std::string& placement);
    void ShowVideo(const std::string& placement, NativeHandler start, NativeHandler finish);
    void ShowBox(const Engine::RectTransform* rect, const std::string& placement);
    void HideBox();
    void ShowFloat(const Engine::RectTransform* rect, const std::string& placement);
    void HideFloat();

    [[nodiscard]] bool IsBrioAdReady() const;
    [[nodiscard]] std::shared_ptr<GameClient::BrioAdInfo> BrioAdInfo() const;
    void ShowBrioAd(std::function<void(bool)> onReward);
    // A house advert is held, not yet rewarded, and may show now (TV builds): the rewarded
    // videos' place is its.
    [[nodiscard]] bool OffersBrioAd() const;
    void CloseBrioAd();

    // "left|top|width|height" as fractions of the screen, the top measured from the top.
    // The game has one reference frame, so the rectangle's world corners are its screen points.
    [[nodiscard]] static std::string GetCornerInfo(const Engine::RectTransform* rect);

private:
    [[nodiscard]] static bool TVMode();
};

// The rewarded-video shortcuts screens use.
struct AdsUtility {
    // finishCb runs only for a video watched to the end.
    static void Ads_ShowVideo(std::function<void()> finishCb, const std::string& placement = "",
                              std::function<void()> startCb = {});
    // As Ads_ShowVideo, and `done` always hears the outcome: true for a video watched to the end,
    // false for none ready or one closed early (after the same tips). Screens use it to know
    // when a video button may be pressed again.
    static void Ads_ShowVideoThen(std::function<void(bool watched)> done,
                                  const std::string& placement = "",
                                  std::function<void()> startCb = {});
    [[nodiscard]] static bool IsAdsReady();
    static void Ads_HideBanner();
};

// The main menu's ad areas: shown while their object is active.
class BoxAdsItem final : public Engine::Component {
public:
    void OnEnable() override;
    void OnDisable() override;
};

class FloatAdsItem final : public Engine::Component {
public:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace GameClient
