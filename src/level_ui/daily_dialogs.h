#pragma once
// The daily features' screens: the seven-day sign-in calendar (DailySignDialog, its SignItem
// cells) and the lucky wheel (LuckyTurnDialog, its TurnItem sector labels, and
// LuckyTurnUpgradeDialog, which sells the next spin's multiplier). The rules are the modules'
// (meta/daily_sign_module.h, meta/lucky_turn_module.h); these screens show them and ask.
#include <array>
#include <vector>

#include "engine/image.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/text.h"
#include "meta/daily_sign_module.h"
#include "meta/lucky_turn_module.h"
#include "ui/dialog.h"
#include "ui/screens.h"
#include "ui/ui_behaviour.h"

namespace UI {

using GORef = Engine::Ref<Engine::GameObject>;

inline constexpr CoreUI::ScreenKey<> kDailySignDialog{"UI/Menu/DailySignDialog"};
inline constexpr CoreUI::ScreenKey<> kLuckyTurnDialog{"UI/Menu/LuckyTurnDialog"};
inline constexpr CoreUI::ScreenKey<> kLuckyTurnUpgradeDialog{"UI/Menu/LuckyTurnUpgradeDialog"};

// Opens the sign-in calendar when today's reward is still waiting (the main menu asks each time
// it is shown); true when it opened.
bool OfferDailySign();

// One day of the calendar ("UI/Menu/SignItem").
class SignItem final : public CoreUI::UIBehaviour {
public:
    static constexpr const char* kPath = "UI/Menu/SignItem";
    GORef goNormal, goToday, goSigned, goUnsigned, imgTick;
    Engine::Ref<Engine::Text> txtDay, txtCount;
    Engine::Ref<Engine::Image> imgIcon;
    int dayNum = 0;

    static void Bind(CoreUI::Bindings<SignItem>& b);
    // The day's reward; a day already signed (up to `signedDays`) shows its tick at once.
    void SetData(const GameClient::SignItemData& data, int signedDays);
    // Signed: the tick, grown in from 1.5 times its size when `animate`.
    void Tick(bool animate);
    void SetToday(bool today);
};

class DailySignDialog final : public CoreUI::Dialog<DailySignDialog> {
public:
    static constexpr CoreUI::ScreenKey<> kKey = kDailySignDialog;
    static void Show() { CoreUI::Show(kKey); }
    static void Bind(CoreUI::Bindings<DailySignDialog>& b);

    std::array<Engine::Ref<SignItem>, GameClient::DailySignModule::DAYS> SignItems;
    GORef btnSign, btnAdsSign, goSignedTip;
    // Today's cell while today's reward waits, else null.
    Engine::Ref<SignItem> todayItem;
    int todayCount = 0;

    void OnUIShow(const CoreUI::UIShowArgs& args) override;
    void Refresh();
    void BtnSign();
    void BtnAdsSign();

private:
    void SignToday();
};

// One sector's label ("UI/Menu/TurnItem"): its prize picture and amount.
class TurnItem final : public CoreUI::UIBehaviour {
public:
    static constexpr const char* kPath = "UI/Menu/TurnItem";
    Engine::Ref<Engine::Image> img;
    Engine::Ref<Engine::Text> txt;

    static void Bind(CoreUI::Bindings<TurnItem>& b);
    // Coins and diamonds show their picture and amount; the props sector keeps its own.
    void SetData(const GameClient::LuckyTurnItemData& data);
};

class LuckyTurnDialog final : public CoreUI::Dialog<LuckyTurnDialog> {
public:
    static constexpr CoreUI::ScreenKey<> kKey = kLuckyTurnDialog;
    static void Show() { CoreUI::Show(kKey); }
    static void Bind(CoreUI::Bindings<LuckyTurnDialog>& b);

    static constexpr float _sectorsAngles[6] = {0, 60, 120, 180, 240, 300};
    static constexpr float maxLerpRotationTime = 4.0f;
    static constexpr int TurnNum = 5;

    GORef trsWheel;
    std::array<Engine::Ref<TurnItem>, 6> TurnItems;
    std::vector<GORef> goLight;
    Engine::Ref<Engine::Text> txtTimes, txtUpgrade;

    int currentIndex = 0;
    bool isStarted = false;
    float startAngle = 0;
    float finalAngle = 0;
    float currentLerpRotationTime = 0;

    void OnUIShow(const CoreUI::UIShowArgs& args) override;
    // Closed while the wheel turns (everything closed at once): the spin is paid now.
    void OnUIClose() override;
    void Update() override;

    void BtnAds();
    void BtnUpgradeLevel();
    void BtnCloseClick();
    void RefreshInfo();
    [[nodiscard]] int GetRandomValue();
    // The wheel's angle now (degrees about the axis facing the viewer).
    [[nodiscard]] float WheelAngle() const;

private:
    void StartTurn();
    void EndTurn();
    Engine::Routine Lights();
    std::function<void()> spinning_;  // the hold that keeps the dialog busy while it turns
};

class LuckyTurnUpgradeDialog final : public CoreUI::Dialog<LuckyTurnUpgradeDialog> {
public:
    static constexpr CoreUI::ScreenKey<> kKey = kLuckyTurnUpgradeDialog;
    static void Show() { CoreUI::Show(kKey); }
    static void Bind(CoreUI::Bindings<LuckyTurnUpgradeDialog>& b);

    Engine::Ref<Engine::Text> txtBefore, txtAfter, txtCost;

    void OnUIShow(const CoreUI::UIShowArgs& args) override;
    void BtnOK();
    void BtnCancel() { Close(); }
};

// Registers the dialogs above and their cells.
void RegisterDailyDialogs();

}  // namespace UI
