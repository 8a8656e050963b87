/*
 * Drives the account screen and the restore-progress dialog, and connects both to the login module
 * and the saved progress. A showing enters through OnUIShowArgs, SetData fills the fields, and
 * ShowUI switches between the views. Login, quick login and registration share Request and
 * ReqCallback, which keeps the answer in loginData until DoClose passes it to the caller's
 * OnLogin. Closing another way answers that caller with null. The hooks set at registration can be
 * called during start-up, so they go through WhenStarted.
 */
#include "level_ui/account_screens.h"

#include <fmt/format.h>

#include "core/client.h"
#include "core/client_config.h"
#include "engine/app.h"
#include "engine/http.h"
#include "engine/qr_generator.h"
#include "engine/wall_clock.h"
#include "level_ui/level_samples.h"
#include "level_ui/small_dialogs.h"
#include "services/login_module.h"
#include "services/native_module.h"
#include "services/service_ui.h"
#include "ui/localized_dict.h"
#include "ui/ui_helpers.h"

namespace UI {

using GameClient::AccountSave;
using GameClient::BRPassLogin;
using GameClient::Client;
using GameClient::RestoreOffer;
using GameClient::ServiceUI;

namespace {

// Null until both the client and its config exist, so the callers test the result and choose their
// own fallback.
const GameClient::ClientConfig* Config() {
    Client* c = Client::Ins();
    return c && c->Config ? c->Config.get() : nullptr;
}

// False while there is no config, so the screen then behaves as on an ordinary device.
bool TVMode() {
    const auto* config = Config();
    return config && config->TVMode;
}

// Package types whose stores do not allow the reset page and the agreement note.
bool PlainPackage() {
    const auto* config = Config();
    const std::string type = config ? config->TypeName : std::string();
    // The words match anywhere in the type name, so "google_tv" is not plain. Without a config the
    // name is empty, matches neither and counts as plain.
    return type.find("base") == std::string::npos && type.find("google") == std::string::npos;
}

// Points at a member of the login module, so the result is fetched anew for each use and tested
// for null rather than kept.
AccountSave* Progress() {
    Client* c = Client::Ins();
    return c && c->Login ? &c->Login->progress : nullptr;
}

void Tip(const std::string& text) {
    CoreUI::CommonTip::Show(text);
}

// Opens a page of the account service, or says it can't be reached.
void OpenPage(const std::string& url) {
    // An empty address ends the test early, so it gives the tip without reaching OpenPage of the
    // login service.
    if (url.empty() || !BRPassLogin::OpenPage(url)) Tip(LocalizedUtil::T("UI_BRPASSUI_NOSERVICE"));
}

// Runs `open` once the client has started and its first screen is up: the login module asks
// for the binding view during start-up, before the first screen.
class OpenOnceStarted final : public Engine::Component {
public:
    explicit OpenOnceStarted(std::function<void()> open) : open_(std::move(open)) {}
    void Update() override {
        if (!Client::IsInited()) return;
        // The first update after start-up finds frames_ at 0, raises it to 1 and returns; the
        // second one goes on and opens. That leaves one frame for the first screen.
        if (frames_++ < 1) return;
        // Taken out of the component before the object is destroyed, so the call below does not
        // depend on the member any more.
        auto open = std::move(open_);
        Engine::GameObject::Destroy(gameObject());
        if (open) open();
    }

private:
    std::function<void()> open_;
    int frames_ = 0;
};

// Runs the function at once when the client is up. Otherwise a helper object in the active scene
// holds it until then, so the caller must not expect the screen to be open on return.
void WhenStarted(std::function<void()> open) {
    if (Client::IsInited()) {
        open();
        return;
    }
    Engine::App::Ins()
        .Scenes()
        .Active()
        .CreateObject("OpenOnceStarted")
        ->AddComponent<OpenOnceStarted>(std::move(open));
}

std::string When(int64_t unixSeconds) {
    // Zero or a negative value means there is no time to show, and the text stays empty instead of
    // naming a day around 1970.
    if (unixSeconds <= 0) return {};
    std::tm t = Engine::WallClock::ToLocal(
        Engine::WallClock::time_point(std::chrono::seconds(unixSeconds)));
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 0 print as 2026-01.
    return LocalizedUtil::T("UI_RESTOREPROGRESSDIALOG_WHEN",
                            fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", t.tm_year + 1900,
                                        t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min));
}

}  // namespace

// ---- the account screen ---------------------------------------------------------------------

void BRPassUI::Show(const std::string& appId, GameClient::LoginCallback onLogin, Type type) {
    // Set before the screen opens. OnUIShowArgs sets it again, which covers a showing that passes
    // its arguments straight to the screen.
    BRPassLogin::SetAppID(appId);
    CoreUI::Show(kKey, appId, std::move(onLogin), type);
}

void BRPassUI::ShowAbout() {
    const auto* config = Config();
    // The configured ID wins; without one the ID that the login service already holds is used.
    const std::string appId =
        config && !config->BrioAppID.empty() ? config->BrioAppID : BRPassLogin::AppID;
    // There is no callback here, so DoClose and OnUIClose have nobody to answer.
    Show(appId, nullptr, Type::About);
}

void BRPassUI::Bind(CoreUI::Bindings<BRPassUI>& b) {
    using D = BRPassUI;
    BindDialog(b);
    b.Field("goUserAgreement", &D::goUserAgreement)
        .Field("goLogin", &D::goLogin)
        .Field("goRegister", &D::goRegister)
        .Field("goFindPassword", &D::goFindPassword)
        .Field("goBindCard", &D::goBindCard)
        .Field("goAbout", &D::goAbout)
        .Field("goFindPasswordButton", &D::goFindPasswordButton)
        .Field("goArgeementTip", &D::goArgeementTip)
        .Field("inpLoginUserName", &D::inpLoginUserName)
        .Field("inpLoginPassword", &D::inpLoginPassword)
        .Field("inpRegisterUserName", &D::inpRegisterUserName)
        .Field("inpRegisterPassword", &D::inpRegisterPassword)
        .Field("inpRegisterCheck", &D::inpRegisterCheck)
        .Field("inpCardName", &D::inpCardName)
        .Field("inpCardID", &D::inpCardID)
        .Field("imgQRCode", &D::imgQRCode)
        .Field("txtTip", &D::txtTip)
        .Field("txtVersion", &D::txtVersion)
        .Field("txtService", &D::txtService)
        .Field("txtAccount", &D::txtAccount)
        .Field("btnUserCenter", &D::btnUserCenter)
        .Field("btnRestore", &D::btnRestore)
        .Field("btnRate", &D::btnRate)
        .Field("goQRCode", &D::goQRCode);
    // ShowFindPassword is not bound to a button: it is reached through DoFindPassword, which first
    // decides between the code and the page.
    b.On("DoDisagreeUserAgreement", &D::DoDisagreeUserAgreement)
        .On("DoAgreeUserAgreement", &D::DoAgreeUserAgreement)
        .On("DoQuickLogin", &D::DoQuickLogin)
        .On("DoLogin", &D::DoLogin)
        .On("DoRegister", &D::DoRegister)
        .On("DoFindPassword", &D::DoFindPassword)
        .On("DoUserAgreement", &D::DoUserAgreement)
        .On("DoBindCard", &D::DoBindCard)
        .On("DoFeedBack", &D::DoFeedBack)
        .On("DoTerms", &D::DoTerms)
        .On("DoPrivacy", &D::DoPrivacy)
        .On("DoClose", &D::DoClose)
        .On("ShowLogin", &D::ShowLogin)
        .On("ShowRegister", &D::ShowRegister)
        .On("BtnAccount", &D::BtnAccount)
        .On("BtnUserCenter", &D::BtnUserCenter)
        .On("BtnRestore", &D::BtnRestore)
        .On("BtnRate", &D::BtnRate);
}

void BRPassUI::OnUIShowArgs(std::string appId, GameClient::LoginCallback onLogin, Type type) {
    BRPassLogin::SetAppID(appId);
    OnLogin = std::move(onLogin);
    // Cleared for each showing, so closing without a login can't hand over the account from an
    // earlier one.
    loginData = nullptr;
    // The two start equal but part later: BtnAccount changes uiType, while openedOn_ keeps the
    // first view for BackKey to return to.
    uiType = openedOn_ = type;
    SetData();
}

void BRPassUI::SetData() {
    // goBindCard is left to ShowUI at the end, which sets all six views.
    for (GORef* view : {&goUserAgreement, &goLogin, &goRegister, &goFindPassword, &goAbout})
        (*view)->SetActive(false);
    const auto* config = Config();
    // The reset button needs a config with QR support as well as a package type that permits the
    // page; without a config it stays hidden.
    goFindPasswordButton->SetActive(config && config->SupportQRCode && PlainPackage());
    txtTip->gameObject()->SetActive(TVMode());
    txtTip->SetText(BRPassLogin::LoginTip);
    username = BRPassLogin::Username();
    password = BRPassLogin::Password();
    // Filled without notifying, so putting in the stored account does not count as the player
    // typing.
    inpLoginUserName->SetTextWithoutNotify(username);
    inpLoginPassword->SetTextWithoutNotify(password);
    // tm_year counts from 1900: a value of 126 gives 2026 for the notice under the version.
    const int year = Engine::WallClock::ToLocal(Engine::WallClock::Now()).tm_year + 1900;
    txtVersion->SetText("v" + (config ? config->Version : std::string()) + "\n<size=25>" +
                        LocalizedUtil::T("UI_BRPASSUI_SETDATA", year) + "</size>");
    txtService->gameObject()->SetActive(!BRPassLogin::Available());
    Type type = uiType;
    // The agreement takes the place of the login just on TV builds where it is still open. The
    // swap is made on a local copy, so uiType goes on saying Login.
    if (type == Type::Login && TVMode() && !BRPassLogin::UserAgree()) type = Type::UserAgreement;
    ShowUI(type);
}

// Every view is compared with the same type, so at most one is active afterwards whatever was
// shown before. shown_ must follow each switch, because BackKey and ReqCallback decide by it.
void BRPassUI::ShowUI(Type type) {
    shown_ = type;
    goUserAgreement->SetActive(type == Type::UserAgreement);
    goLogin->SetActive(type == Type::Login);
    goRegister->SetActive(type == Type::Register);
    goFindPassword->SetActive(type == Type::FindPassword);
    goBindCard->SetActive(type == Type::BindCard);
    goAbout->SetActive(type == Type::About);
    if (type == Type::Register) goArgeementTip->SetActive(PlainPackage());
    if (type == Type::FindPassword) {
        std::string url = BRPassLogin::FindPassword();
        // Without the service's pages there is nothing to scan; the note says why.
        goQRCode->SetActive(!url.empty());
        // An empty address sets a null texture, so a code from an earlier opening does not stay in
        // the image.
        imgQRCode->SetTexture(url.empty() ? nullptr
                                          : CorePlugin::QR::QRGenerator::EncodeString(url));
    }
    // Refreshed on each switch to this view, since a login or a restore may have changed the
    // account line and the buttons.
    if (type == Type::About) RefreshAbout();
}

void BRPassUI::ShowLogin() {
    ShowUI(Type::Login);
}

void BRPassUI::ShowRegister() {
    ShowUI(Type::Register);
}

void BRPassUI::ShowFindPassword() {
    ShowUI(Type::FindPassword);
}

// The account line has three cases: logged in, a remembered name without a login, and no name at
// all. The order matters, because a logged-in player has a name too and would otherwise match the
// second case.
void BRPassUI::RefreshAbout() {
    std::string name = BRPassLogin::Username();
    if (BRPassLogin::LoggedIn())
        txtAccount->SetText(LocalizedUtil::T("UI_BRPASSUI_ACCOUNT", name));
    else if (!name.empty())
        txtAccount->SetText(LocalizedUtil::T("UI_BRPASSUI_ACCOUNT_1", name));
    else
        txtAccount->SetText(LocalizedUtil::T("UI_BRPASSUI_ACCOUNT_2"));
    btnUserCenter->SetActive(BRPassLogin::LoggedIn());
    AccountSave* progress = Progress();
    // Offered just while kept progress exists; BtnRestore relies on this and does not ask again.
    btnRestore->SetActive(progress && progress->HasKept());
    // Hidden when the rating dialog is not registered, as BtnRate would have no screen to open.
    btnRate->SetActive(CoreUI::HasScreen(PraiseDialog::kKey));
}

// ---- the agreement and the login ------------------------------------------------------------

void BRPassUI::DoDisagreeUserAgreement() {
    // Without the agreement the game does not go on.
    if (Client* c = Client::Ins(); c && c->Native) c->Native->Quit();
}

// The consent is stored before the switch, so a later SetData or BtnAccount goes straight to the
// login view.
void BRPassUI::DoAgreeUserAgreement() {
    BRPassLogin::SetUserAgree(true);
    ShowLogin();
}

// Common path of the three login-type requests. The inner callback captures done and not this, so
// it can still hide the waiting indicator when the screen is gone; the second function given to
// Await is the part that touches the screen.
void BRPassUI::Request(std::function<void(GameClient::LoginCallback)> send) {
    ServiceUI::ShowWait(true);
    Await<const JObjectPtr&>(
        [send = std::move(send)](std::function<void(const JObjectPtr&)> done) {
            send([done](const JObjectPtr& data) {
                // Hidden even when the screen went meanwhile.
                ServiceUI::ShowWait(false);
                done(data);
            });
        },
        [this](const JObjectPtr& data) { ReqCallback(data); });
}

void BRPassUI::DoQuickLogin() {
    Request([](GameClient::LoginCallback cb) { BRPassLogin::QuickLogin(std::move(cb)); });
}

void BRPassUI::DoLogin() {
    username = inpLoginUserName->text();
    password = inpLoginPassword->text();
    // The name is tested first, so with both inputs empty the tip asks for the name. Nothing is
    // sent in either case.
    if (username.empty() || password.empty()) {
        Tip(LocalizedUtil::T(username.empty() ? "UI_BRPASSUI_DOLOGIN" : "UI_BRPASSUI_DOLOGIN_1"));
        ShowLogin();
        return;
    }
    // Name and password are captured by value, so the request does not depend on the screen's
    // members once it is under way.
    Request([name = username, pwd = password](GameClient::LoginCallback cb) {
        BRPassLogin::Login(name, pwd, std::move(cb));
    });
}

void BRPassUI::DoRegister() {
    const std::string name = inpRegisterUserName->text();
    const std::string pwd = inpRegisterPassword->text();
    const std::string check = inpRegisterCheck->text();
    // The first rule that fails picks the tip, so the player sees one at a time. Empty inputs come
    // before the format checks and the comparison comes last: a password that breaks the format
    // rule is reported as such even when the repeated one differs too.
    const char* refusal = name.empty()                        ? "UI_BRPASSUI_DOLOGIN"
                          : pwd.empty()                       ? "UI_BRPASSUI_DOLOGIN_1"
                          : check.empty()                     ? "UI_BRPASSUI_DOREGISTER"
                          : !BRPassLogin::IsNewUserName(name) ? "UI_BRPASSUI_DOREGISTER_1"
                          : !BRPassLogin::IsNewPassword(pwd)  ? "UI_BRPASSUI_DOREGISTER_2"
                          : check != pwd                      ? "UI_BRPASSUI_DOREGISTER_3"
                                                              : nullptr;
    if (refusal) {
        Tip(LocalizedUtil::T(refusal));
        return;
    }
    Request([name, pwd](GameClient::LoginCallback cb) {
        BRPassLogin::Register(name, pwd, std::move(cb));
    });
}

// Takes the answer of quick login, login and registration alike. Null means the request failed:
// the current view is shown again, so a refused registration stays on the registration view, and
// loginData keeps its value.
void BRPassUI::ReqCallback(const JObjectPtr& data) {
    ServiceUI::ShowWait(false);
    if (!data) {
        ShowUI(shown_);
        return;
    }
    // Kept here rather than passed on at once: OnLogin hears of the login when DoClose runs, which
    // may be after the identity view.
    loginData = data;
    // The login screen's inputs now hold the account logged in.
    inpLoginUserName->SetTextWithoutNotify(BRPassLogin::Username());
    inpLoginPassword->SetTextWithoutNotify(BRPassLogin::Password());
    // An account with its identity bound is finished and the screen closes; otherwise the binding
    // view follows and DoBindCard closes the screen on success.
    if (BRPassLogin::isBindCard)
        DoClose();
    else
        ShowUI(Type::BindCard);
}

// ---- pages and binding ----------------------------------------------------------------------

void BRPassUI::DoFindPassword() {
    // A TV shows the address as a code to scan with another device; elsewhere the page is opened
    // directly.
    if (TVMode())
        ShowFindPassword();
    else
        OpenPage(BRPassLogin::FindPassword());
}

void BRPassUI::DoUserAgreement() {
    std::string url = BRPassLogin::UserAgreement();
    // The code is shown just for a non-empty secure address. Everything else goes to OpenPage,
    // which also gives the tip when there is no address.
    if (TVMode() && !url.empty() && Engine::Http::IsSecureUrl(url))
        QRCodeDialog::Show(url);
    else
        OpenPage(url);
}

void BRPassUI::DoBindCard() {
    const std::string name = inpCardName->text();
    const std::string id = inpCardID->text();
    // The name is judged completely before the ID is looked at, so a malformed name together with
    // an empty ID gives the tip about the name.
    const char* refusal = name.empty()                     ? "请输入姓名"
                          : !BRPassLogin::IsCardName(name) ? "您输入的姓名不正确"
                          : id.empty()                     ? "请输入身份证号"
                          : !BRPassLogin::IsCardID(id)     ? "您输入的身份证号不正确"
                                                           : nullptr;
    if (refusal) {
        Tip(refusal);
        return;
    }
    // Name and ID are copied into the request; the second function uses the screen and closes it
    // through DoClose, so a waiting OnLogin gets loginData.
    Await<bool>(
        [name, id](std::function<void(bool)> done) { BRPassLogin::BindCard(name, id, done); },
        [this](bool bound) {
            if (!bound) return;  // the refusal's tip has been shown
            Tip("实名注册成功");
            DoClose();
        });
}

void BRPassUI::DoFeedBack() {
    const auto* config = Config();
    // Without a config the address is empty, and OpenPage answers with the tip.
    OpenPage(config ? config->FeedbackURL : std::string());
}

void BRPassUI::DoTerms() {
    OpenPage(BRPassLogin::UserAgreement());
}

void BRPassUI::DoPrivacy() {
    OpenPage(BRPassLogin::Privacy());
}

void BRPassUI::BtnAccount() {
    // openedOn_ is left alone, so the back key on the login view still leads to the about view
    // when the screen was opened there.
    uiType = Type::Login;
    ShowUI(TVMode() && !BRPassLogin::UserAgree() ? Type::UserAgreement : Type::Login);
}

void BRPassUI::BtnUserCenter() {
    Client* c = Client::Ins();
    // The login module opens its own user center when it runs on this account service; in the
    // other cases, including a missing client, the service is asked directly.
    if (c && c->Login && c->Login->UseBrio())
        c->Login->OpenUserCenter();
    else
        BRPassLogin::OpenUserCenter();
}

void BRPassUI::BtnRestore() {
    if (AccountSave* progress = Progress()) progress->OfferKept();
}

void BRPassUI::BtnRate() {
    PraiseDialog::Show();
}

// ---- closing --------------------------------------------------------------------------------

void BRPassUI::BackKey() {
    // Decides by the view on show. Opened on the about view, then login, then registration, three
    // presses go to the login, to the about view and then close the screen.
    switch (shown_) {
        case Type::Register:
        case Type::FindPassword:
            ShowLogin();
            return;
        case Type::Login:
        case Type::UserAgreement:
            if (openedOn_ == Type::About) {
                ShowUI(Type::About);
                return;
            }
            // A login or agreement view that the showing began on has nothing behind it, so it
            // closes.
            break;
        default:
            break;
    }
    // Close alone does not hand over loginData: a callback still waiting is answered with null in
    // OnUIClose.
    Close();
}

void BRPassUI::DoClose() {
    if (OnLogin) {
        // Moved out and cleared before the call, so OnUIClose finds nothing left and the caller is
        // answered once, even if the callback itself closes the screen.
        auto cb = std::move(OnLogin);
        OnLogin = nullptr;
        // loginData is null when no login succeeded during this showing, which tells the caller
        // just that.
        cb(loginData);
    }
    Close();
}

void BRPassUI::OnUIClose() {
    // Reached with the callback still set when the screen closed without DoClose, for example by
    // the back key. Null lets the caller go on instead of waiting for an answer.
    if (OnLogin) {
        auto cb = std::move(OnLogin);
        OnLogin = nullptr;
        cb(nullptr);
    }
}

// ---- restoring progress ---------------------------------------------------------------------

void RestoreProgressDialog::Bind(CoreUI::Bindings<RestoreProgressDialog>& b) {
    using D = RestoreProgressDialog;
    BindDialog(b);
    b.Field("txtTitle", &D::txtTitle)
        .Field("txtOtherName", &D::txtOtherName)
        .Field("txtOtherLevel", &D::txtOtherLevel)
        .Field("txtOtherStars", &D::txtOtherStars)
        .Field("txtOtherWhen", &D::txtOtherWhen)
        .Field("txtCurrentLevel", &D::txtCurrentLevel)
        .Field("txtCurrentStars", &D::txtCurrentStars)
        .Field("txtNote", &D::txtNote)
        .Field("txtUseOther", &D::txtUseOther)
        .Field("txtKeepCurrent", &D::txtKeepCurrent)
        .Field("goOtherBest", &D::goOtherBest)
        .Field("goCurrentBest", &D::goCurrentBest);
    b.On("BtnUseOther", &D::BtnUseOther).On("BtnKeepCurrent", &D::BtnKeepCurrent);
}

void RestoreProgressDialog::OnUIShowArgs(RestoreOffer o) {
    offer = o;
    // Reset for each showing, because OnUIClose takes an undecided close as a wish to be asked
    // later.
    decided_ = false;
    // One layout serves two offers, the account's copy and the progress kept on the device. The
    // flag changes the wording; the levels, stars and time are filled the same way for both.
    const bool account = offer.kind == RestoreOffer::Kind::Account;
    auto T = [](const char* key) { return LocalizedUtil::T(key); };
    txtTitle->SetText(
        T(account ? "UI_RESTOREPROGRESSDIALOG_TITLE" : "UI_RESTOREPROGRESSDIALOG_TITLE_1"));
    txtOtherName->SetText(
        T(account ? "UI_RESTOREPROGRESSDIALOG_ACCOUNT" : "UI_RESTOREPROGRESSDIALOG_KEPT"));
    txtOtherLevel->SetText(LocalizedUtil::T("UI_RESTOREPROGRESSDIALOG_LEVEL", offer.other.level));
    txtOtherStars->SetText(std::to_string(offer.other.stars));
    // A save time of zero leaves this line empty.
    txtOtherWhen->SetText(When(offer.otherSavedAt));
    txtCurrentLevel->SetText(
        LocalizedUtil::T("UI_RESTOREPROGRESSDIALOG_LEVEL", offer.current.level));
    txtCurrentStars->SetText(std::to_string(offer.current.stars));
    txtNote->SetText(
        T(account ? "UI_RESTOREPROGRESSDIALOG_NOTE" : "UI_RESTOREPROGRESSDIALOG_NOTE_1"));
    txtUseOther->SetText(
        T(account ? "UI_RESTOREPROGRESSDIALOG_USE" : "UI_RESTOREPROGRESSDIALOG_USE_1"));
    txtKeepCurrent->SetText(T("UI_RESTOREPROGRESSDIALOG_KEEP"));
    // The two marks are opposites, so one side is marked even when both have the same level and
    // stars. The choice comes with the offer and is not worked out here.
    goOtherBest->SetActive(offer.recommendOther);
    goCurrentBest->SetActive(!offer.recommendOther);
}

void RestoreProgressDialog::BtnUseOther() {
    // Must be set before Close: OnUIClose reads it and would otherwise report the account offer as
    // put off.
    decided_ = true;
    Close();
    AccountSave* progress = Progress();
    if (!progress) return;
    // Both restart the game on the chosen progress.
    if (offer.kind == RestoreOffer::Kind::Account)
        progress->UseAccount();
    else
        progress->RestoreKept();
}

void RestoreProgressDialog::BtnKeepCurrent() {
    decided_ = true;
    Close();
    // Just the account offer needs an answer when the player stays with the current progress;
    // turning down the kept progress calls nothing.
    if (AccountSave* progress = Progress(); progress && offer.kind == RestoreOffer::Kind::Account)
        progress->KeepDevice();
}

void RestoreProgressDialog::OnUIClose() {
    // Closed without a choice: nothing changes, and the account asks again at the next login.
    if (decided_ || offer.kind != RestoreOffer::Kind::Account) return;
    if (AccountSave* progress = Progress()) progress->Later();
}

// ---- registration ---------------------------------------------------------------------------

void RegisterAccountScreens() {
    using Type = GameClient::BRPassUIType;
    using LevelSamples::OverBoard;
    CoreUI::RegisterScreen<BRPassUI>(BRPassUI::kKey, {"tiletrio", nullptr, Type::About}, OverBoard);
    // Every view on the contact sheet.
    for (auto [name, type] : {std::pair{"UserAgreement", Type::UserAgreement},
                              {"Login", Type::Login},
                              {"Register", Type::Register},
                              {"FindPassword", Type::FindPassword},
                              {"BindCard", Type::BindCard}})
        CoreUI::CatalogueOpen(
            std::string(BRPassUI::ITEM_NAME) + "_" + name, CoreUI::ShowMode::Overlay,
            [type = type] {
                LevelSamples::OverBoard();
                // The reset view's code as it looks with the service's pages.
                Client* c = Client::Ins();
                JObjectPtr native = c && c->Config ? c->Config->NativeConfig : nullptr;
                // True for the reset view alone, and then just when there is a native config and
                // no address is set, so a configured address is left untouched.
                bool sample = type == Type::FindPassword && native && BRPassLogin::WebURL().empty();
                if (sample) native->Set("BRPassWebURL", "https://tiletrio.example.org");
                BRPassUI::Show("tiletrio", nullptr, type);
                // Taken out again right after Show, so the address is there just while that call
                // runs, and ShowUI has to build the code within it.
                if (sample) native->Remove("BRPassWebURL");
            });
    RestoreOffer sample;
    sample.other = {37, 96};
    sample.current = {12, 30};
    sample.otherSavedAt = 1793000000;
    // Matches the numbers above, 37 and 96 against 12 and 30, so the mark appears on the other
    // side.
    sample.recommendOther = true;
    CoreUI::RegisterScreen<RestoreProgressDialog>(RestoreProgressDialog::kKey, {sample}, OverBoard);

    // The login module calls this without knowing the screen. The arguments are captured by value
    // because the opening may wait until the client has started, long after this call returned.
    GameClient::LoginModule::showBRPass = [](const std::string& appId,
                                             GameClient::LoginCallback onLogin, Type type) {
        WhenStarted(
            [appId, onLogin = std::move(onLogin), type] { BRPassUI::Show(appId, onLogin, type); });
    };
    AccountSave::offerRestore = [](const RestoreOffer& offer) {
        // The offer is copied for the same reason: the reference need not outlive this call.
        WhenStarted([offer] { RestoreProgressDialog::Show(offer); });
    };
}

}  // namespace UI
