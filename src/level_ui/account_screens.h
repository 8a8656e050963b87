#pragma once
// The account screens: "UI/BRPass" with its six views (user agreement, login, register,
// password reset, identity binding, about), and the restore-progress dialog that shows the
// account's copy of the progress beside this device's. What the buttons do with the account is
// GameClient::BRPassLogin's and GameClient::AccountSave's.
#include <string>

#include "engine/input_field.h"
#include "engine/object.h"
#include "engine/raw_image.h"
#include "engine/text.h"
#include "services/account_save.h"
#include "services/brpass_login.h"
#include "ui/dialog.h"
#include "ui/screens.h"

namespace UI {

using GORef = Engine::Ref<Engine::GameObject>;
using CorePlugin::Data::Json::JObjectPtr;

class BRPassUI final : public CoreUI::Dialog<BRPassUI> {
public:
    using Type = GameClient::BRPassUIType;
    static constexpr const char* ITEM_NAME = "UI/BRPass";
    // One file with its own backdrop.
    static constexpr CoreUI::ScreenKey<std::string, GameClient::LoginCallback, Type> kKey{
        ITEM_NAME, CoreUI::ShowMode::Overlay, nullptr};

    BRPassUI() {
        // Nothing is played while it is up: the level clock waits.
        dialog.holdsLevelClock = true;
        BindShowArgs(&BRPassUI::OnUIShowArgs);
    }
    static void Show(const std::string& appId, GameClient::LoginCallback onLogin, Type type);
    // The about view (the main menu's about button), for the configured app: on a device that
    // never logged in the account service has not been given it yet.
    static void ShowAbout();
    static void Bind(CoreUI::Bindings<BRPassUI>& b);

    GameClient::LoginCallback OnLogin;
    GORef goUserAgreement, goLogin, goRegister, goFindPassword, goBindCard, goAbout;
    GORef goFindPasswordButton, goArgeementTip;
    Engine::Ref<Engine::InputField> inpLoginUserName, inpLoginPassword, inpRegisterUserName,
        inpRegisterPassword, inpRegisterCheck, inpCardName, inpCardID;
    Engine::Ref<Engine::RawImage> imgQRCode;
    Engine::Ref<Engine::Text> txtTip, txtVersion;
    // Beyond the six views: the note that the service can't be reached, the account line of the
    // about view and its buttons.
    Engine::Ref<Engine::Text> txtService, txtAccount;
    GORef btnUserCenter, btnRestore, btnRate, goQRCode;

    std::string username, password;
    JObjectPtr loginData;
    Type uiType = Type::Login;

    void OnUIShowArgs(std::string appId, GameClient::LoginCallback onLogin, Type type);
    void OnUIClose() override;
    void SetData();
    void ShowUI(Type type);
    void ShowLogin();
    void ShowRegister();
    void ShowFindPassword();
    [[nodiscard]] Type shownType() const { return shown_; }

    void DoDisagreeUserAgreement();
    void DoAgreeUserAgreement();
    void DoQuickLogin();
    void DoLogin();
    void DoRegister();
    void DoFindPassword();
    void DoUserAgreement();
    void DoBindCard();
    void DoFeedBack();
    void DoTerms();
    void DoPrivacy();
    void DoClose();
    void ReqCallback(const JObjectPtr& data);
    // The back key steps back a view (register or reset to the login, the login to the about
    // view it was opened from) before it closes the screen.
    void BackKey();
    // The about view's account line: to the login view (the agreement first on TV builds).
    void BtnAccount();
    void BtnUserCenter();
    void BtnRestore();
    void BtnRate();

private:
    void RefreshAbout();
    // Sends a login-type request with the waiting indicator, busy until it answers.
    void Request(std::function<void(GameClient::LoginCallback)> send);
    Type shown_ = Type::Login;
    Type openedOn_ = Type::Login;  // the view this showing began on
};

// The account's progress against this device's (or the kept progress against the current one):
// both shown, the one further on marked; the player picks, and the other is kept.
class RestoreProgressDialog final : public CoreUI::Dialog<RestoreProgressDialog> {
public:
    static constexpr CoreUI::ScreenKey<GameClient::RestoreOffer> kKey{
        "UI/Menu/RestoreProgressDialog"};
    RestoreProgressDialog() {
        // Nothing is played while it is up: the level clock waits.
        dialog.holdsLevelClock = true;
        BindShowArgs(&RestoreProgressDialog::OnUIShowArgs);
    }
    static void Show(const GameClient::RestoreOffer& offer) { CoreUI::Show(kKey, offer); }
    static void Bind(CoreUI::Bindings<RestoreProgressDialog>& b);

    Engine::Ref<Engine::Text> txtTitle, txtOtherName, txtOtherLevel, txtOtherStars, txtOtherWhen,
        txtCurrentLevel, txtCurrentStars, txtNote, txtUseOther, txtKeepCurrent;
    GORef goOtherBest, goCurrentBest;
    GameClient::RestoreOffer offer;

    void OnUIShowArgs(GameClient::RestoreOffer o);
    void OnUIClose() override;
    void BtnUseOther();
    void BtnKeepCurrent();

private:
    bool decided_ = false;
};

// Registers the account screens and fills the hooks through which the login module and the
// account's progress open them.
void RegisterAccountScreens();

}  // namespace UI
