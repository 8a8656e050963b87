/*
 * Builds the UI's lasting root objects and registers the screen files and named components the
 * framework supplies. CreateUiRoots assembles the menu, the tip layer with its waiting indicator
 * and black fade, and the screen-fit object, then calls RegisterFrameworkScreens and returns the
 * menu. The indicator, the fade and the screen fit are built inactive and switched on once their
 * components' fields are set. The click and spin behaviours are private to this code; screen files
 * reach them by their registered names.
 */
#include "ui/framework_screens.h"

#include "engine/canvas_group.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/time.h"
#include "engine/tween_component.h"
#include "ui/dialog.h"
#include "ui/localized_dict.h"
#include "ui/lstring.h"
#include "ui/menu_widgets.h"
#include "ui/screen_fit.h"
#include "ui/screen_registry.h"
#include "ui/screens.h"
#include "ui/ui_helpers.h"
#include "ui/ui_kit.h"
#include "ui/ui_mod.h"

namespace UI {

using namespace CoreUI::Kit;
using Engine::Vec2;

namespace {

// Closes the top group when the backdrop is tapped.
class BackOnClick : public Engine::Component, public Engine::IPointerClickHandler {
public:
    // As the back key: the dialog above says what leaving means (and ignores it while busy);
    // a screen that takes no back key is closed.
    void OnPointerClick(const Engine::PointerEventData&) override {
        if (auto* menu = ModMenu::Ins(); menu && !menu->RouteBackKey()) menu->Back(true);
    }
};

// Turns its object for ever (the spinner).
class Spin : public Engine::Component {
public:
    // One full turn a second: a 0.02 s frame adds -7.2 degrees. Unscaled time keeps it turning
    // while a dialog holds the time scale at 0.
    float degreesPerSecond = -360;
    void Update() override {
        auto e = gameObject()->localEulerAngles();
        e.z += degreesPerSecond * Engine::Time::unscaledDeltaTime();
        gameObject()->SetLocalEulerAngles(e);
    }
};

void Spinner(Engine::GameObject* parent, Vec2 pos, float size) {
    auto* spin = Node(parent, "Spinner", pos, {size, size});
    auto* img = SpriteImage(spin, "Spinner", Palette::Mint);
    img->SetRaycastTarget(false);
    spin->AddComponent<Spin>();
}

}  // namespace

void LocalizationBoard::Show() {
    if (auto* menu = ModMenu::Ins()) menu->Cover({kPath});
}

void LocalizationBoard::OnUIShow(const CoreUI::UIShowArgs&) {
    if (dynamicText)
        dynamicText->SetText(LocalizedUtil::T(LString::UI_LOCALIZATIONBOARD_ONUISHOW_6));
}

void LocalizationBoard::Back() {
    CoreUI::CloseIfTop(gameObject());
}

// The choice is only handed to the StoreChoice hook; the board neither closes nor changes its text
// here. Without a hook the choice is dropped with a warning.
void LocalizationBoard::Choose(LanguageEnum lang) {
    if (StoreChoice)
        StoreChoice(lang);
    else
        Engine::Log::Warning("No launcher keeps the language choice");
}

void RegisterFrameworkScreens() {
    namespace ScreenFiles = CoreUI::ScreenFiles;
    // The kit's controls, so the screen check covers them.
    for (const char* part :
         {"UI/Kit/Button", "UI/Kit/Button_Green", "UI/Kit/Button_Yellow", "UI/Kit/Button_Blue",
          "UI/Kit/Button_Red", "UI/Kit/Button_Grey", "UI/Kit/BtnClose", "UI/Kit/Tab",
          "UI/Kit/StarRow", "UI/Kit/CurrencyPill", "UI/Kit/ListCell", "UI/Kit/Panel",
          "UI/Kit/RibbonPanel", "UI/Kit/Toggle", "UI/Kit/Slider", "UI/Kit/Input", "UI/Kit/Badge"})
        CoreUI::RegisterPartFile(part);
    ScreenFiles::RegisterComponent("BackOnClick", [](Engine::GameObject& node, auto&, auto&,
                                                     auto&) { node.AddComponent<BackOnClick>(); });
    ScreenFiles::RegisterComponent(
        "Spin", [](Engine::GameObject& node, auto&, auto&, auto&) { node.AddComponent<Spin>(); });
    RegisterMenuWidgets();
    // A background or backdrop that covers the whole window, letterbox included.
    ScreenFiles::RegisterComponent(
        "FullScreen", [](Engine::GameObject& node, const CorePlugin::Data::Json::JObjectPtr& props,
                         const CoreUI::ScreenTree&, const std::string& nodePath) {
            auto* full = node.AddComponent<CoreUI::FullScreen>();
            // flags and names run in parallel: index i must mean the same side in both, since the
            // loop below sets a flag by the position of the matching name.
            bool* flags[] = {&full->ExtendToLeft, &full->ExtendToRight, &full->ExtendToTop,
                             &full->ExtendToBottom};
            const char* names[] = {"left", "right", "top", "bottom"};
            auto sides = (*props)["sides"];
            // Without a list of sides all four extend. A list sets just the sides it names:
            // ["left", "right"] sets flags[0] and flags[1], and the other two keep the component's
            // own defaults, as all four do for an empty list.
            if (!sides->IsArray()) {
                for (bool* f : flags) *f = true;
                return;
            }
            for (int k = 0; k < sides->Count(); ++k) {
                const std::string name = (*sides)[k]->OptString("");
                bool known = false;
                for (int i = 0; i < 4; ++i)
                    if (name == names[i]) *flags[i] = known = true;
                // A misspelt side stops the build with the node's path, where it would otherwise
                // be dropped unnoticed.
                if (!known)
                    throw CoreUI::ScreenFileError(nodePath + ": FullScreen: no side \"" + name +
                                                  "\" (left, right, top, bottom)");
            }
        });
    CoreUI::RegisterScreenFile<void>(CoreUI::kBackdrop);
    CoreUI::RegisterScreenFile<void>("UI/Menu/AlphaBlockBack");
    CoreUI::RegisterScreenFile<CoreUI::CommonTip>(
        CoreUI::CommonTip::kPath, [](CoreUI::Bindings<CoreUI::CommonTip>& b) {
            b.Field("text", &CoreUI::CommonTip::text)
                .Field("group", &CoreUI::CommonTip::group, ".");
        });
    CoreUI::RegisterScreenFile<CoreUI::WaitingDialog>(CoreUI::WaitingDialog::kPath);
    CoreUI::CatalogueOpen(CoreUI::WaitingDialog::kPath, CoreUI::ShowMode::Overlay,
                          [] { CoreUI::WaitingDialog::Show(); });
    CoreUI::RegisterScreenFile<LocalizationBoard>(
        LocalizationBoard::kPath, [](CoreUI::Bindings<LocalizationBoard>& b) {
            b.Field("dynamicText", &LocalizationBoard::dynamicText);
            b.On("ChooseZh", &LocalizationBoard::ChooseZh)
                .On("ChooseZht", &LocalizationBoard::ChooseZht)
                .On("ChooseEn", &LocalizationBoard::ChooseEn)
                .On("Back", &LocalizationBoard::Back);
        });
    CoreUI::CatalogueOpen(LocalizationBoard::kPath, CoreUI::ShowMode::Cover,
                          [] { LocalizationBoard::Show(); });
}

// Sorting orders fix the layers: screen fit -100, menu 0, tips 1000, waiting indicator 1500, black
// fade 2000. A new layer has to find its place among these.
ModMenu* CreateUiRoots(Engine::Scene& scene) {
    ModMenu* menu = CreateRoot<ModMenu>(scene, "ModMenu", 0);
    ModTip* tip = CreateRoot<ModTip>(scene, "ModTip", 1000);

    // The waiting indicator: takes every tap at once, shows itself after a second.
    Engine::GameObject* wait = Fill(tip->gameObject(), "WaitTip");
    // Inactive while components are added, so Awake waits for the activation below and finds group
    // already set.
    wait->SetActive(false);
    // The indicator is a child of the tip root, so its canvas must override sorting for its own
    // order to lift it above the other tips.
    wait->AddComponent<Engine::Canvas>()->SetOverrideSorting(true);
    wait->GetComponent<Engine::Canvas>()->SetSortingOrder(1500);
    wait->AddComponent<Engine::GraphicRaycaster>();
    FlatImage(wait, Engine::Color::Hex(0x1E140C, 0.01f));  // invisible, but takes every tap
    auto* waitTip = wait->AddComponent<CoreUI::WaitTip>();
    waitTip->group = wait->AddComponent<Engine::CanvasGroup>();
    auto* waitPanel = Panel(wait, "Content", {0, 0}, {260, 260});
    Spinner(waitPanel, {0, 0}, 150);
    wait->SetActive(true);  // Awake hides it again

    // The black fade over everything.
    Engine::GameObject* black = WindowFill(tip->gameObject(), "Black");
    // Built in the same order as the waiting indicator, with group set before activation; order
    // 2000 puts the fade over that indicator too.
    black->SetActive(false);
    black->AddComponent<Engine::Canvas>()->SetOverrideSorting(true);
    black->GetComponent<Engine::Canvas>()->SetSortingOrder(2000);
    black->AddComponent<Engine::GraphicRaycaster>();
    FlatImage(black, Engine::Color::Black());
    auto* fade = black->AddComponent<CoreUI::Black>();
    fade->group = black->AddComponent<Engine::CanvasGroup>();
    black->SetActive(true);

    // The screen fit: the game area and the safe area, with its bars.
    Engine::GameObject* fitRoot = scene.CreateObject("ScreenFit");
    Engine::RectTransform::Of(fitRoot)->Stretch();
    fitRoot->SetActive(false);
    auto* canvas = fitRoot->AddComponent<Engine::Canvas>();
    canvas->SetSortingOrder(-100);
    auto* fit = fitRoot->AddComponent<CoreUI::ScreenFit>();
    fit->Canvas = canvas;
    Engine::GameObject* game = Fill(fitRoot, "GameArea");
    fit->GameArea = Engine::RectTransform::Of(game);
    // SafeArea is nested in GameArea and so is laid out relative to it, while the bars made below
    // are siblings of GameArea and are placed against fitRoot.
    fit->SafeArea = Engine::RectTransform::Of(Fill(game, "SafeArea"));
    // Makes a bar of zero thickness along one side: the anchors span that side and the pivot lies
    // on it, so a thickness given later grows inwards.
    auto edge = [&](const char* name, Vec2 amin, Vec2 amax, Vec2 pivot) {
        Engine::GameObject* e = fitRoot->AddChild(name);
        auto* r = Engine::RectTransform::Of(e);
        r->SetAnchors(amin, amax);
        r->SetPivot(pivot);
        r->SetSizeDelta({0, 0});
        r->SetAnchoredPosition({0, 0});
        FlatImage(e, Palette::Brown);
        e->SetActive(false);
        return Engine::Ref<Engine::GameObject>(e);
    };
    // Anchors (0,0) to (0,1) give full height and no width; with pivot x = 0, a width of 40 would
    // cover x from 0 to 40. On RightEdge, pivot x = 1 makes the same width reach back from the
    // right side.
    fit->LeftEdge = edge("LeftEdge", {0, 0}, {0, 1}, {0, 0.5f});
    fit->RightEdge = edge("RightEdge", {1, 0}, {1, 1}, {1, 0.5f});
    fit->TopEdge = edge("TopEdge", {0, 1}, {1, 1}, {0.5f, 1});
    fit->BottomEdge = edge("BottomEdge", {0, 0}, {1, 0}, {0.5f, 0});
    fitRoot->SetActive(true);

    // Nothing above builds from a screen file, so registration can wait until here; the caller
    // gets the menu back with these screens already registered.
    RegisterFrameworkScreens();
    return menu;
}

}  // namespace UI
