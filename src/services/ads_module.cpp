/*
 * Passes advert requests from the game to the native side, and on TV builds puts a house advert in
 * the place of the rewarded video. The shortcuts look up the running client's module at each call
 * and choose the house advert first, then a native video, then a tip that none is ready. Slot
 * components show and hide their native areas as their objects are enabled and disabled. A missing
 * client or native module turns the calls into no-ops or "not ready".
 */
#include "services/ads_module.h"

#include <fmt/format.h>

#include "core/client.h"
#include "engine/log.h"
#include "engine/rect_transform.h"
#include "engine/renderer.h"
#include "services/service_ui.h"
#include "ui/localized_dict.h"

namespace GameClient {

namespace {
// Looked up anew at each call and null without a client, so callers test the result.
NativeModule* Native() {
    Client* c = Client::Ins();
    return c ? c->Native : nullptr;
}
AdsModule* Ads() {
    Client* c = Client::Ins();
    return c ? c->Ads : nullptr;
}
}  // namespace

bool AdsModule::TVMode() {
    Client* c = Client::Ins();
    return c && c->Config && c->Config->TVMode;
}

void AdsModule::Init(JsonLiteDB&, const JObjectPtr&, std::function<void()> cb) {
    // Runs before the native call and outside the try, so a failing advert start can't hold up
    // whoever waits for this module.
    if (cb) cb();
    try {
        if (NativeModule* n = Native()) n->InitAds();
    } catch (const std::exception& e) {
        Engine::Log::Error("[AdModule] {}", e.what());
    }
}

void AdsModule::Ready() {
    if (!TVMode()) return;
    BrioAds = std::make_shared<GameClient::BrioAds>();
    // Asks for an advert ahead of time, with no callback, so that one may be held when a screen
    // first wants it.
    BrioAds->GetAd({});
}

bool AdsModule::IsVideoReady(const std::string& placement) {
    NativeModule* n = Native();
    return n && n->IsVideoAdsReady(placement);
}

void AdsModule::ShowVideo(const std::string& placement, NativeHandler start, NativeHandler finish) {
    if (NativeModule* n = Native()) n->ShowVideoAds(placement, std::move(start), std::move(finish));
}

// `rect` must not be null; ShowBox and ShowFloat check it first.
std::string AdsModule::GetCornerInfo(const Engine::RectTransform* rect) {
    Engine::Vec2 corners[4];
    rect->WorldCorners(corners);  // lower-left, lower-right, upper-right, upper-left
    const Engine::Vec2 frame = Engine::Renderer::LayoutFrame();
    const float w = frame.x, h = frame.y;
    // Two opposite corners are enough. In a 1000 x 2000 frame, upper-left (100, 1800) and
    // lower-right (900, 1600) become (0.1, 0.9) and (0.9, 0.8). Heights count from the bottom, so
    // the top is 1 - 0.9, and the result is about "0.1|0.1|0.8|0.1".
    float x1 = corners[3].x / w, y1 = corners[3].y / h;
    float x3 = corners[1].x / w, y3 = corners[1].y / h;
    // Written the same way whatever the player's language: the native side parses it.
    return fmt::format("{}|{}|{}|{}", x1, 1 - y1, x3 - x1, y1 - y3);
}

void AdsModule::ShowBox(const Engine::RectTransform* rect, const std::string& placement) {
    if (!rect) {
        Engine::Log::Error("[AdModule]:ShowBox Rect is NULL");
        return;
    }
    if (NativeModule* n = Native()) n->ShowBoxAds(placement, GetCornerInfo(rect));
}

void AdsModule::HideBox() {
    if (NativeModule* n = Native()) n->HideBoxAds();
}

void AdsModule::ShowFloat(const Engine::RectTransform* rect, const std::string& placement) {
    if (!rect) {
        Engine::Log::Error("[AdModule]:ShowFloat Rect is NULL");
        return;
    }
    if (NativeModule* n = Native()) n->ShowFloatAds(placement, GetCornerInfo(rect));
}

void AdsModule::HideFloat() {
    if (NativeModule* n = Native()) n->HideFloatAds();
}

bool AdsModule::IsBrioAdReady() const {
    // True without house adverts, as there is then nothing to wait for. OffersBrioAd therefore
    // also asks for a held advert.
    return !BrioAds || BrioAds->IsShow();
}

std::shared_ptr<BrioAdInfo> AdsModule::BrioAdInfo() const {
    return BrioAds ? BrioAds->AdInfo : nullptr;
}

void AdsModule::ShowBrioAd(std::function<void(bool)> onReward) {
    // Returns without calling onReward, so a caller that needs an answer checks OffersBrioAd
    // first, as Ads_ShowVideoThen does.
    if (!TVMode() || !BrioAds) return;
    // A held advert not yet rewarded is shown at once; otherwise a new one is fetched behind the
    // wait screen.
    if (BrioAds->AdInfo && !BrioAds->AdInfo->IsRewarded) {
        BrioAdDialog::Show(std::move(onReward));
        return;
    }
    ServiceUI::ShowWait(true);
    BrioAds->GetAd([onReward = std::move(onReward)](
                       bool ok, std::shared_ptr<GameClient::BrioAdInfo>, const std::string& error) {
        // Taken down before the result is looked at, so success and failure both end the wait.
        ServiceUI::ShowWait(false);
        if (ok) {
            BrioAdDialog::Show(onReward);
            return;
        }
        ServiceUI::ShowTip(error);
        if (onReward) onReward(false);
    });
}

bool AdsModule::OffersBrioAd() const {
    auto info = BrioAdInfo();
    return TVMode() && info && !info->IsRewarded && IsBrioAdReady();
}

void AdsModule::CloseBrioAd() {
    // Requests an advert again, so the next offer doesn't depend on the one just closed.
    if (TVMode() && BrioAds) BrioAds->GetAd({});
}

// ---- shortcuts ------------------------------------------------------------------------------

void AdsUtility::Ads_ShowVideo(std::function<void()> finishCb, const std::string& placement,
                               std::function<void()> startCb) {
    // Drops the false outcome: finishCb stays silent when no video was ready or it was closed
    // early.
    Ads_ShowVideoThen(
        [finishCb = std::move(finishCb)](bool watched) {
            if (watched && finishCb) finishCb();
        },
        placement, std::move(startCb));
}

void AdsUtility::Ads_ShowVideoThen(std::function<void(bool)> done, const std::string& placement,
                                   std::function<void()> startCb) {
    AdsModule* ads = Ads();
    // Decided before the native check, so a TV build can give the reward even when no video is
    // ready.
    if (ads && ads->OffersBrioAd()) {
        // TV builds reward the house advert where one waits to be claimed.
        ads->ShowBrioAd(std::move(done));
        return;
    }
    if (!ads || !ads->IsVideoReady("")) {
        ServiceUI::ShowTip(LocalizedUtil::T("UTILITY_CHECKUPDATETIMER_1"));
        if (done) done(false);
        return;
    }
    NativeHandler start;
    // Wrapped when set; otherwise `start` stays empty, because a wrapper around an empty function
    // would throw when called.
    if (startCb) start = [startCb = std::move(startCb)](const JObjectPtr&) { startCb(); };
    ads->ShowVideo(placement, std::move(start), [done = std::move(done)](const JObjectPtr& reply) {
        // A missing reply or one without a true Status counts as not watched, so no reward is
        // given.
        const bool watched = reply && reply["Status"]->OptBool(false);
        if (!watched) ServiceUI::ShowTip(LocalizedUtil::T("UTILITY_CHECKUPDATETIMER"));
        if (done) done(watched);
    });
}

bool AdsUtility::IsAdsReady() {
    AdsModule* ads = Ads();
    // Asks the same two questions as Ads_ShowVideoThen; change them together, or a button may be
    // enabled for a video that can't be shown.
    return ads && (ads->OffersBrioAd() || ads->IsVideoReady(""));
}

void AdsUtility::Ads_HideBanner() {
    if (NativeModule* n = Native()) n->HideBannerAds();
}

// ---- slots ----------------------------------------------------------------------------------

void BoxAdsItem::OnEnable() {
    // An object without a RectTransform passes null, which ShowBox logs and ignores.
    if (AdsModule* ads = Ads())
        ads->ShowBox(gameObject()->GetComponent<Engine::RectTransform>(), "");
}
void BoxAdsItem::OnDisable() {
    if (AdsModule* ads = Ads()) ads->HideBox();
}
void FloatAdsItem::OnEnable() {
    if (AdsModule* ads = Ads())
        ads->ShowFloat(gameObject()->GetComponent<Engine::RectTransform>(), "");
}
void FloatAdsItem::OnDisable() {
    // The native area is separate from the game's own object, so it has to be hidden explicitly
    // when that object is disabled.
    if (AdsModule* ads = Ads()) ads->HideFloat();
}

}  // namespace GameClient
