#pragma once
// The screens the framework itself owns, and the root objects of a scene's UI.
//
//   "UI/Menu/AlphaBlock"       the dimming backdrop under a dialog (swallows taps)
//   "UI/Menu/AlphaBlockBack"   the same; a tap on it closes the dialog above it (the shop's)
//   "UI/CommonTip"             the short tip text (spawned on ModTip)
//   "UI/Menu/WaitingDialog"    the blocking dialog while a purchase runs
//   "UI/LocalizationBoard"     the text-table preview and language choice for the next start
#include <functional>

#include "engine/scene.h"
#include "engine/text.h"
#include "ui/localization.h"
#include "ui/ui_behaviour.h"

namespace UI {

class ModMenu;

// Registers the framework's screens in the running App.
void RegisterFrameworkScreens();

// The UI roots of a scene: "ModMenu" (screens, sorting order 0), "ModTip" (tips, 1000) with the
// waiting indicator (1500) and the black fade (2000), and the screen fit. Returns ModMenu.
ModMenu* CreateUiRoots(Engine::Scene& scene);

class LocalizationBoard : public CoreUI::UIBehaviour {
public:
    static constexpr const char* kPath = "UI/LocalizationBoard";
    Engine::Ref<Engine::Text> dynamicText;

    static void Show();
    void OnUIShow(const CoreUI::UIShowArgs&) override;
    // The choice goes to the launcher, which stores it ("lang") and uses it from the next start.
    static void Choose(LanguageEnum lang);
    // Its buttons.
    void ChooseZh() { Choose(LanguageEnum::zh); }
    void ChooseZht() { Choose(LanguageEnum::zht); }
    void ChooseEn() { Choose(LanguageEnum::en); }
    void Back();
    // Where Choose sends the choice; the launcher sets it.
    static inline std::function<void(LanguageEnum)> StoreChoice;
};

}  // namespace UI
