#pragma once
// Small dialogs around the platform services: the redeem code, the QR code of a link (TV
// builds, where no web page can open), the star rating and the terms-and-privacy dialog; and the
// house advert of TV builds with its QR code.
#include <array>
#include <functional>
#include <string>

#include "engine/button.h"
#include "engine/input_field.h"
#include "engine/object.h"
#include "engine/raw_image.h"
#include "json/json.h"
#include "services/brio_ads.h"
#include "ui/dialog.h"
#include "ui/screens.h"

namespace UI {

using GORef = Engine::Ref<Engine::GameObject>;

// A code for coins from the game service ("Client.UseRedeemCode").
class RedeemCodeDialog final : public CoreUI::Dialog<RedeemCodeDialog> {
public:
    static constexpr CoreUI::ScreenKey<> kKey{"UI/Menu/RedeemCodeDialog"};
    // Coins one reward may give; a reply past it is not believed.
    static constexpr int kMaxCoins = 100000;
    RedeemCodeDialog() { dialog.holdsLevelClock = true; }
    static void Show() { CoreUI::Show(kKey); }
    static void Bind(CoreUI::Bindings<RedeemCodeDialog>& b);

    Engine::Ref<Engine::InputField> inputField;
    Engine::Ref<Engine::Button> btnOK;

    void OnUIShow(const CoreUI::UIShowArgs& args) override;
    void BtnOK();
    void GetRedeemReward(const std::string& code);
    // The reply's rewards: coins only, each a whole number in 1..kMaxCoins; gives the coins.
    [[nodiscard]] static int CoinsOf(const CorePlugin::Data::Json::JTokenPtr& rewards);
};

// The QR code of a link, black on white, over the backdrop "UI/AlphaBg".
class QRCodeDialog final : public CoreUI::Dialog<QRCodeDialog> {
public:
    static constexpr const char* ITEM_NAME = "UI/QRCodeDialog";
    static constexpr CoreUI::ScreenKey<std::string> kKey{ITEM_NAME, CoreUI::ShowMode::Overlay,
                                                         "UI/AlphaBg"};
    QRCodeDialog() {
        dialog.holdsLevelClock = true;
        BindShowArgs(&QRCodeDialog::OnUIShowArgs);
    }
    static void Show(const std::string& url) { CoreUI::Show(kKey, url); }
    static void Bind(CoreUI::Bindings<QRCodeDialog>& b);

    Engine::Ref<Engine::RawImage> imgQRCode;

    void OnUIShowArgs(std::string url) { SetData(url); }
    void SetData(const std::string& url);

private:
    std::string shown_;
};

// Stars for the game; four or five lead to the store's review.
class PraiseDialog final : public CoreUI::Dialog<PraiseDialog> {
public:
    static constexpr CoreUI::ScreenKey<> kKey{"UI/Menu/PraiseDialog"};
    PraiseDialog() { dialog.holdsLevelClock = true; }
    static void Show() { CoreUI::Show(kKey); }
    static void Bind(CoreUI::Bindings<PraiseDialog>& b);

    std::array<Engine::Ref<Engine::Button>, 5> stars;  // star1 ... star5
    Engine::Ref<Engine::Button> OKBtn, OKBtn2;
    GORef panel1, panel2;
    int star_get = 0;

    void OnUIShow(const CoreUI::UIShowArgs& args) override;
    void OnStarBtnClick(int n);
    void BtnPraise();
    void BtnPraiseForGooglePlay();
    void OnExitBtnClick() { Close(); }

private:
    void Star1() { OnStarBtnClick(1); }
    void Star2() { OnStarBtnClick(2); }
    void Star3() { OnStarBtnClick(3); }
    void Star4() { OnStarBtnClick(4); }
    void Star5() { OnStarBtnClick(5); }
};

// The account service's terms and privacy pages.
class FeedbackDialog final : public CoreUI::Dialog<FeedbackDialog> {
public:
    static constexpr CoreUI::ScreenKey<> kKey{"UI/Menu/FeedbackDialog"};
    FeedbackDialog() { dialog.holdsLevelClock = true; }
    static void Show() { CoreUI::Show(kKey); }
    static void Bind(CoreUI::Bindings<FeedbackDialog>& b);
    void OnPrivacy();
    void OnTerms();
};

// The house advert of TV builds: its picture, the QR code of its link, the reward and, after
// three seconds, the back button. The logic is GameClient::BrioAdDialog's.
class BrioAdDialog final : public CoreUI::Dialog<BrioAdDialog> {
public:
    using Reward = std::function<void(bool)>;
    static constexpr CoreUI::ScreenKey<Reward> kKey{"UI/BrioAdDialog", CoreUI::ShowMode::Overlay,
                                                    "UI/AlphaBGBlock"};
    static constexpr float kBackDelay = 3.0f;
    BrioAdDialog() {
        dialog.holdsLevelClock = true;
        BindShowArgs(&BrioAdDialog::OnUIShowArgs);
    }
    static void Bind(CoreUI::Bindings<BrioAdDialog>& b);

    Engine::Ref<Engine::RawImage> img, QRCode;
    GORef btnBack, goInstall, goView;
    GameClient::BrioAdDialog logic;

    void OnUIShowArgs(Reward onReward);
    void OnUIClose() override;
    void BtnReward();
    void BtnBack() { Close(); }
    // The back key closes it only once the back button shows.
    void BackKey();

private:
    Engine::Routine ShowBackLater();
    void ShowPictures();
    bool answered_ = false;  // the claim answered
};

// Registers the dialogs above and connects the native side's QR code and the house advert.
void RegisterSmallDialogs();

}  // namespace UI
