/*
 * Runs five small dialogs: redeeming a code, showing a link as a QR code, rating the game, opening
 * the terms and privacy pages, and a house advert with a reward. Answers from the service and
 * loaded pictures arrive later, when a dialog may already be closed, so the advert's callbacks
 * hold a Ref and test it. The advert dialog keeps its state in logic and turns the flags there
 * into visible parts. RegisterSmallDialogs makes the screens known and fills two function slots
 * through which the services open the QR code and the advert.
 */
#include "level_ui/small_dialogs.h"

#include <cmath>

#include "core/client.h"
#include "core/client_config.h"
#include "engine/http.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/qr_generator.h"
#include "engine/rect_transform.h"
#include "engine/sprite.h"
#include "level_ui/level_samples.h"
#include "meta/game_module.h"
#include "meta/player_module.h"
#include "services/ads_module.h"
#include "services/brpass_login.h"
#include "services/native_module.h"
#include "services/orbit_center.h"
#include "services/stat_event.h"
#include "ui/localization.h"
#include "ui/localized_dict.h"
#include "ui/ui_helpers.h"

namespace UI {

using CorePlugin::Data::Json::JObject;
using CorePlugin::Data::Json::JTokenPtr;
using CorePlugin::OrbitCenter::OrbitCenter;
using GameClient::Client;
using GameClient::StatEvent;

namespace {

void Tip(const std::string& text) {
    CoreUI::CommonTip::Show(text);
}

std::string Trimmed(std::string s) {
    // Blanks at the ends go and those inside stay: " AB 12" with a trailing line break becomes "AB
    // 12". A text of nothing but blanks is emptied by the first loop, so the second has nothing to
    // pass over and the result is empty.
    auto space = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.back())) s.pop_back();
    size_t start = 0;
    while (start < s.size() && space(s[start])) ++start;
    return s.substr(start);
}

// The service's refusal of a code, in the player's words: its number's own text when the
// tables have one ("UI_REDEEMCODEDIALOG_GETREDEEMREWARD_20" for an unknown code...).
std::string RefusalText(const std::string& err) {
    // Relies on T giving back the key itself when the tables lack it. A number without its own
    // text therefore falls to the general text, which takes the number as its argument.
    std::string key = "UI_REDEEMCODEDIALOG_GETREDEEMREWARD_" + err;
    std::string text = LocalizedUtil::T(key);
    return text != key ? text : LocalizedUtil::T("UI_REDEEMCODEDIALOG_GETREDEEMREWARD", err);
}

}  // namespace

// ---- redeem code ----------------------------------------------------------------------------

void RedeemCodeDialog::Bind(CoreUI::Bindings<RedeemCodeDialog>& b) {
    BindDialog(b);
    b.Field("inputField", &RedeemCodeDialog::inputField).Field("btnOK", &RedeemCodeDialog::btnOK);
    b.On("BtnOK", &RedeemCodeDialog::BtnOK);
}

void RedeemCodeDialog::OnUIShow(const CoreUI::UIShowArgs&) {
    // Clears the last code without raising the field's change notice.
    inputField->SetTextWithoutNotify("");
    // A request from an earlier opening may have left the button off.
    btnOK->SetInteractable(true);
}

void RedeemCodeDialog::BtnOK() {
    // A pasted code often brings blanks with it; they are cut before the empty check, so a field
    // of spaces gives the tip and sends no request.
    std::string code = Trimmed(inputField->text());
    if (code.empty()) {
        Tip(LocalizedUtil::T("UI_REDEEMCODEDIALOG_BTNOK"));
        return;
    }
    GetRedeemReward(code);
}

// Adds up the coin entries of a reward list and passes over the rest: [["coin", 50], ["coin", 30],
// ["other", 5]] gives 80. Anything but a list gives 0.
int RedeemCodeDialog::CoinsOf(const JTokenPtr& rewards) {
    if (!rewards || !rewards->IsArray()) return 0;
    // Summed in 64 bits, so that several entries near the limit cannot overflow before the total
    // is cut to kMaxCoins.
    int64_t coins = 0;
    for (const JTokenPtr& reward : *rewards->AsArray()) {
        // The shape is checked before the elements are read, so an entry that is no list, or has
        // fewer than two values, is skipped without touching reward[1].
        if (!reward->IsArray() || reward->AsArray()->Count() < 2 ||
            reward[0]->OptString() != "coin")
            continue;
        JTokenPtr amount = reward[1];
        // An amount sent as text, such as "50", is no number here and is skipped. The range test
        // that follows comes before the cast to an integer, which needs a value that fits.
        auto value = amount->IsNumber() ? amount->GetDouble() : std::nullopt;
        // Whole, positive and believable; anything else gives nothing.
        if (!value || *value != std::floor(*value) || *value < 1 || *value > kMaxCoins) continue;
        coins += static_cast<int64_t>(*value);
    }
    return static_cast<int>(std::min<int64_t>(coins, kMaxCoins));
}

void RedeemCodeDialog::GetRedeemReward(const std::string& code) {
    // The configuration may be missing; the request then goes out with empty app fields instead of
    // failing here.
    auto* config = OrbitCenter::AppConfig;
    auto params = JObject::New({{"appId", config ? config->AppID() : std::string()},
                                {"pkgType", config ? config->PkgType() : std::string()},
                                {"uid", OrbitCenter::CurUid},
                                {"code", code},
                                {"lang", CorePlugin::Localization::Localization::LanguageStr()}});
    // The service holds "once per player" per account when the player is logged in, else per
    // device: both are sent so it can.
    if (config && !config->UDID().empty()) params->Add("udid", config->UDID());
    if (!GameClient::BRPassLogin::Token.empty())
        params->Add("token", GameClient::BRPassLogin::Token);
    // Off until the answer comes, so a second press cannot send the same code again.
    btnOK->SetInteractable(false);
    using Answer = std::tuple<std::optional<std::string>, std::optional<std::string>, JTokenPtr>;
    Await<const Answer&>(
        [params,
         button = Engine::Ref<Engine::Button>(btnOK)](std::function<void(const Answer&)> done) {
            OrbitCenter::RequestAPI(
                "Client.UseRedeemCode", params,
                [done, button](const std::optional<std::string>& netErr,
                               const std::optional<std::string>& err, const JTokenPtr& ret) {
                    // Done before the answer is handed on, since that may close the dialog. The
                    // button has its own Ref because it may be gone by now.
                    if (auto* b = button.Get()) b->SetInteractable(true);
                    done(Answer{netErr, err, ret});
                });
        },
        [this](const Answer& answer) {
            const auto& [netErr, err, ret] = answer;
            // No result means a refusal or a failed connection. The service's own refusal is told
            // in preference to the network error, and the dialog stays open so that the player can
            // correct the code.
            if (!ret || ret->IsNull()) {
                if (err)
                    Tip(RefusalText(*err));
                else if (netErr)
                    Tip(LocalizedUtil::T("GAMECLIENT_BRPASSLOGIN_REQUESTCALLBACK_1"));
                return;
            }
            // An empty reward list grants nothing and leaves the dialog open.
            if (ret->IsArray() && ret->AsArray()->Count() == 0) return;
            const int coins = CoinsOf(ret);
            Client* c = Client::Ins();
            if (coins > 0 && c && c->Player) c->Player->AddCoin(coins, false);
            // After AddCoin, so that the saved state holds the new coins. A reward without valid
            // coins also comes this way: it is saved and the dialog closes.
            if (c) c->Save();
            Close();
        });
}

// ---- QR code --------------------------------------------------------------------------------

void QRCodeDialog::Bind(CoreUI::Bindings<QRCodeDialog>& b) {
    BindDialog(b);
    b.Field("imgQRCode", &QRCodeDialog::imgQRCode);
}

void QRCodeDialog::SetData(const std::string& url) {
    // Encoding is skipped only if the link is the same and its picture is still there; the same
    // link without a texture is encoded again.
    if (url == shown_ && imgQRCode->texture()) return;
    shown_ = url;
    imgQRCode->SetTexture(CorePlugin::QR::QRGenerator::EncodeString(url));
}

// ---- rating ---------------------------------------------------------------------------------

void PraiseDialog::Bind(CoreUI::Bindings<PraiseDialog>& b) {
    using D = PraiseDialog;
    BindDialog(b);
    b.Field("star", &D::stars)
        .Field("OKBtn", &D::OKBtn)
        .Field("OKBtn2", &D::OKBtn2)
        .Field("panel1", &D::panel1)
        .Field("panel2", &D::panel2);
    b.On("Star1", &D::Star1)
        .On("Star2", &D::Star2)
        .On("Star3", &D::Star3)
        .On("Star4", &D::Star4)
        .On("Star5", &D::Star5)
        .On("BtnPraise", &D::BtnPraise)
        .On("BtnPraiseForGooglePlay", &D::BtnPraiseForGooglePlay)
        .On("OnExitBtnClick", &D::OnExitBtnClick);
}

void PraiseDialog::OnUIShow(const CoreUI::UIShowArgs&) {
    Client* c = Client::Ins();
    // Without a configuration the layout counts as 0, which shows panel2, the one without the need
    // to choose stars.
    const int layout = c && c->Config ? c->Config->Rate_Star_UI : 0;
    panel1->SetActive(layout == 1);
    panel2->SetActive(layout == 0);
    star_get = 0;
    // There is no rating to send until a star is chosen, so OnStarBtnClick switches the button on.
    OKBtn->SetInteractable(false);
    for (auto& star : stars)
        if (auto* image = star->GetComponent<Engine::Image>())
            image->SetSprite(Engine::LoadSprite("UI/Atlas/Icon", "Icon_Star_Dark"));
}

void PraiseDialog::OnStarBtnClick(int n) {
    // A number outside 1 to 5 is logged and leaves the earlier choice and the button as they were.
    if (n < 1 || n > 5) {
        Engine::Log::Error("评分参数错误");
        return;
    }
    star_get = n;
    OKBtn->SetInteractable(true);
    // Goes through all five, so a lower second choice darkens stars again: with n = 3, indexes 0
    // to 2 are lit and 3 and 4 dark.
    for (int i = 0; i < 5; ++i)
        if (auto* image = stars[static_cast<size_t>(i)]->GetComponent<Engine::Image>())
            image->SetSprite(
                Engine::LoadSprite("UI/Atlas/Icon", i < n ? "Icon_Star_Light" : "Icon_Star_Dark"));
}

void PraiseDialog::BtnPraise() {
    // One to three stars are counted and the dialog just closes; four or five go on to the store's
    // review. That path closes the dialog itself, hence the return before the Close below.
    if (star_get < 4) {
        StatEvent::RateGameBad.Trigger("RateGameBad", 1);
    } else {
        StatEvent::RateGameGood.Trigger("RateGameGood", 1);
        BtnPraiseForGooglePlay();
        return;
    }
    Close();
}

void PraiseDialog::BtnPraiseForGooglePlay() {
    Client* c = Client::Ins();
    if (c && c->Native) c->Native->Review();
    if (c && c->Game) {
        // Noted once the review was asked for, whatever the player does there, and saved at once
        // so that it outlasts this run.
        c->Game->IsAlreadyPraise = true;
        c->Save();
    }
    Close();
}

// ---- terms and privacy ----------------------------------------------------------------------

void FeedbackDialog::Bind(CoreUI::Bindings<FeedbackDialog>& b) {
    BindDialog(b);
    b.On("OnPrivacy", &FeedbackDialog::OnPrivacy).On("OnTerms", &FeedbackDialog::OnTerms);
}

void FeedbackDialog::OnPrivacy() {
    // False from OpenPage means that the page did not open, and the player is told so.
    if (!GameClient::BRPassLogin::OpenPage(GameClient::BRPassLogin::Privacy()))
        Tip(LocalizedUtil::T("UI_BRPASSUI_NOSERVICE"));
}

void FeedbackDialog::OnTerms() {
    if (!GameClient::BRPassLogin::OpenPage(GameClient::BRPassLogin::UserAgreement()))
        Tip(LocalizedUtil::T("UI_BRPASSUI_NOSERVICE"));
}

// ---- house advert ---------------------------------------------------------------------------

void BrioAdDialog::Bind(CoreUI::Bindings<BrioAdDialog>& b) {
    using D = BrioAdDialog;
    b.Field("img", &D::img)
        .Field("QRCode", &D::QRCode)
        .Field("btnBack", &D::btnBack)
        .Field("goInstall", &D::goInstall)
        .Field("goView", &D::goView);
    b.On("BtnReward", &D::BtnReward).On("BtnBack", &D::BtnBack);
}

void BrioAdDialog::OnUIShowArgs(Reward onReward) {
    // The dialog may be opened again, so nothing of the last advert may remain. The reset also
    // wipes closeScreen, which is why that is set after it, and before the logic's OnUIShow, which
    // may need it.
    logic = {};
    answered_ = false;
    logic.closeScreen = [self = Engine::Ref<BrioAdDialog>(this)] {
        if (auto* d = self.Get()) d->Close();
    };
    logic.OnUIShow(std::move(onReward));
    // These flags are read after logic.OnUIShow, the step that settles which advert is shown and
    // how.
    goInstall->SetActive(logic.installShown);
    goView->SetActive(logic.viewShown);
    btnBack->SetActive(false);
    // Cleared so that the last advert's pictures do not stand there while the new ones load.
    img->SetTexture(nullptr);
    QRCode->SetTexture(nullptr);
    if (logic.info)
        logic.info->LoadADTextureAysnc([self = Engine::Ref<BrioAdDialog>(this)] {
            if (auto* d = self.Get()) d->ShowPictures();
        });
    StartCoroutine(ShowBackLater());
}

void BrioAdDialog::ShowPictures() {
    // Tested again, since this runs as a callback after loading and the advert may have been
    // dropped by then.
    if (!logic.info) return;
    img->SetTexture(logic.info->ADTexture);
    // The picture fills its frame, cut to the frame's shape rather than squeezed into it.
    if (const Engine::TexturePtr& t = logic.info->ADTexture;
        t && t->width() > 0 && t->height() > 0) {
        Engine::Rect frame = Engine::RectTransform::Of(img->gameObject())->rect();
        float picture = float(t->width()) / float(t->height());
        // A frame without height would divide by zero; it takes the picture's own shape, which
        // leaves the picture uncut.
        float shape = frame.height > 0 ? frame.width / frame.height : picture;
        Engine::Rect uv{0, 0, 1, 1};
        // A picture wider than the frame loses its sides, a taller one its top and bottom, equally
        // on both. At 800 by 400 in a square frame, 2.0 against 1.0, the width is 0.5 and x is
        // 0.25, so the middle half shows.
        if (picture > shape) {
            uv.width = shape / picture;
            uv.x = (1 - uv.width) / 2;
        } else {
            uv.height = picture / shape;
            uv.y = (1 - uv.height) / 2;
        }
        img->SetUvRect(uv);
    }
    // The code is kept on the advert, so showing the same advert again does not encode it anew.
    if (!logic.info->QRCodeTexture && !logic.info->ADUrl.empty())
        logic.info->QRCodeTexture = CorePlugin::QR::QRGenerator::EncodeString(logic.info->ADUrl);
    QRCode->SetTexture(logic.info->QRCodeTexture);
}

Engine::Routine BrioAdDialog::ShowBackLater() {
    // Real time: a dialog that stops the game clock still shows its way out.
    co_await Engine::WaitForSecondsRealtime(kBackDelay);
    // The logic is told along with the button, because BackKey asks logic.backShown; the key and
    // the button thus become usable together.
    logic.ShowBack();
    btnBack->SetActive(true);
}

void BrioAdDialog::BackKey() {
    // Until the delay has passed the back key does nothing.
    if (logic.backShown) Close();
}

void BrioAdDialog::BtnReward() {
    if (!logic.info || logic.info->IsRewarded) {
        logic.OnRewardClick();  // the tip, no request
        return;
    }
    // Hold is taken before the request starts and released when its answer comes, even if the
    // dialog is gone. answered_ is set before the release, so if that lets the dialog close,
    // OnUIClose already sees the answer.
    logic.OnRewardClick([self = Engine::Ref<BrioAdDialog>(this), release = Hold()] {
        if (auto* d = self.Get()) d->answered_ = true;
        release();
    });
}

void BrioAdDialog::OnUIClose() {
    // Closed without the reward's answer: whoever offered the advert hears that none came
    // (a dialog waiting for it would otherwise stay busy).
    if (auto cb = logic.onReward; cb && !answered_) {
        // Emptied before the call, so that neither logic.OnUIClose nor a close from within the
        // callback can report a second time.
        logic.onReward = nullptr;
        cb(false);
    }
    logic.OnUIClose();
}

// ---- registration ---------------------------------------------------------------------------

void RegisterSmallDialogs() {
    // No screen class goes with these two, hence void.
    CoreUI::RegisterScreenFile<void>("UI/AlphaBg");
    CoreUI::RegisterScreenFile<void>("UI/AlphaBGBlock");
    using LevelSamples::OverBoard;
    CoreUI::RegisterScreen<RedeemCodeDialog>(RedeemCodeDialog::kKey, {}, OverBoard);
    CoreUI::RegisterScreen<QRCodeDialog>(
        QRCodeDialog::kKey, {"https://tiletrio.example.org/ucenter/user/license.html"}, OverBoard);
    CoreUI::RegisterScreen<PraiseDialog>(PraiseDialog::kKey, {}, OverBoard);
    // Its other layout, the five stars, with three chosen.
    CoreUI::CatalogueOpen("UI/Menu/PraiseDialog_Stars", CoreUI::ShowMode::Overlay, [] {
        Client* c = Client::Ins();
        if (!c || !c->Config) return;
        OverBoard();
        const int layout = c->Config->Rate_Star_UI;
        // PraiseDialog reads the layout as it opens, so the setting is switched for the call to
        // Show and put back straight after; the sample leaves the configuration as it found it.
        c->Config->Rate_Star_UI = 1;
        PraiseDialog::Show();
        c->Config->Rate_Star_UI = layout;
        if (auto* d = PraiseDialog::Ins()) d->OnStarBtnClick(3);
    });
    CoreUI::RegisterScreen<FeedbackDialog>(FeedbackDialog::kKey, {}, OverBoard);
    CoreUI::RegisterScreen<BrioAdDialog>(
        BrioAdDialog::kKey, {nullptr},
        [] {
            OverBoard();
            // A sample advert as the service sends one (its picture a wallpaper of ours, so
            // nothing is fetched).
            Client* c = Client::Ins();
            // Both steps fill only what is missing, so an advert already present is kept. BrioAds
            // has to exist before its AdInfo is looked at.
            if (c && c->Ads && !c->Ads->BrioAds)
                c->Ads->BrioAds = std::make_shared<GameClient::BrioAds>();
            if (c && c->Ads && !c->Ads->BrioAds->AdInfo) {
                auto ad = std::make_shared<GameClient::BrioAdInfo>(JObject::New(
                    {{"id", 1}, {"type", 1}, {"url", "https://tiletrio.example.org/get"}}));
                ad->ADTexture = Engine::LoadTexture("Wallpapers/WallPaper_3");
                c->Ads->BrioAds->AdInfo = ad;
            }
        },
        3.5f);

    // The services open these dialogs through the slots filled here, so registration must come
    // before their first call.
    GameClient::NativeModule::QRCodeDialogShow = [](const std::string& url) {
        QRCodeDialog::Show(url);
    };
    // GameClient::BrioAdDialog is the logic's class, while the plain name inside this namespace is
    // the dialog above.
    GameClient::BrioAdDialog::opener = [](BrioAdDialog::Reward onReward) {
        CoreUI::Show(BrioAdDialog::kKey, std::move(onReward));
    };
}

}  // namespace UI
