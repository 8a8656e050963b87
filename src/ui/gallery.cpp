#include "ui/gallery.h"

#include <map>

#include "engine/app.h"
#include "engine/input.h"
#include "engine/input_field.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/resources.h"
#include "engine/slider.h"
#include "engine/toggle.h"
#include "json/json.h"
#include "ui/audio_manager.h"
#include "ui/framework_screens.h"
#include "ui/localization.h"
#include "ui/localized_dict.h"
#include "ui/lstring.h"
#include "ui/ui_helpers.h"
#include "ui/ui_kit.h"
#include "ui/ui_mod.h"

namespace UI {

using namespace CoreUI::Kit;
using Engine::Vec2;

namespace {

constexpr const char* kPage = "UI/Gallery";
constexpr const char* kDialog = "UI/GalleryDialog";

// The text of a key in a language's tables, read directly (the dictionary holds one language).
std::string TextIn(LanguageEnum lang, const std::string& key) {
    std::string out = key;
    for (const char* table : {"BrioText", "ScriptText", "UIPrefabText"}) {
        std::string path = std::string(CorePlugin::Localization::LanguageName(lang)) + "/" + table;
        auto text = Engine::Resources::LoadText(path);
        if (!text) continue;
        auto obj = CorePlugin::Data::Json::JObject::OptParse(*text);
        if (obj->ContainsKey(key)) out = (*obj)[key]->OptString();
    }
    return LocalizedUtil::RecoverNewLine(out);
}

Engine::Toggle* MakeToggle(Engine::GameObject* parent, const char* name, Vec2 pos, bool on) {
    auto* obj = Node(parent, name, pos, {150, 84});
    auto* bg = SpriteImage(obj, "Toggle_Off");
    if (!bg->sprite()) bg->SetColor(Engine::Color::Hex(0xD9CBB5));
    auto* knobObj = Fill(obj, "On");
    auto* onImg = SpriteImage(knobObj, "Toggle_On");
    if (!onImg->sprite()) onImg->SetColor(Palette::Green);
    onImg->SetRaycastTarget(false);
    auto* toggle = obj->AddComponent<Engine::Toggle>();
    toggle->SetTargetGraphic(bg);
    toggle->SetGraphic(onImg);
    toggle->SetIsOnWithoutNotify(on);
    knobObj->SetActive(on);
    toggle->onValueChanged().AddListener([knobObj](bool v) { knobObj->SetActive(v); });
    return toggle;
}

Engine::Slider* MakeSlider(Engine::GameObject* parent, Vec2 pos, float value) {
    auto* obj = Node(parent, "Slider", pos, {560, 44});
    auto* bg = SpriteImage(obj, "Slider_Bg");
    if (!bg->sprite()) bg->SetColor(Palette::CreamDark);
    auto* fillArea = Fill(obj, "FillArea");
    auto* fill = Fill(fillArea, "Fill");
    auto* fillImg = SpriteImage(fill, "Slider_Fill");
    if (!fillImg->sprite()) fillImg->SetColor(Palette::Blue);
    fillImg->SetRaycastTarget(false);
    auto* handleArea = Fill(obj, "HandleArea");
    auto* handle = Node(handleArea, "Handle", {0, 0}, {76, 76});
    auto* knob = SpriteImage(handle, "Slider_Knob");
    if (!knob->sprite()) knob->SetColor(Palette::White);
    auto* slider = obj->AddComponent<Engine::Slider>();
    slider->SetFillRect(Engine::RectTransform::Of(fill));
    slider->SetHandleRect(Engine::RectTransform::Of(handle));
    slider->SetTargetGraphic(knob);
    slider->SetValueWithoutNotify(value);
    return slider;
}

void MakeInput(Engine::GameObject* parent, Vec2 pos) {
    auto* obj = Node(parent, "Input", pos, {560, 110});
    auto* bg = SpriteImage(obj, "Input_Bg");
    if (!bg->sprite()) bg->SetColor(Palette::White);
    auto* input = obj->AddComponent<Engine::InputField>();
    auto* text = Label(obj, "Text", "", 40, Palette::Brown, {0, 0}, {520, 90});
    text->SetAlignment(Engine::TextAnchor::MiddleLeft);
    auto* hint = Label(obj, "Placeholder", "TILE-TRIO-2024", 40,
                       Engine::Color::Hex(0x5A3D2B, 0.45f), {0, 0}, {520, 90});
    hint->SetAlignment(Engine::TextAnchor::MiddleLeft);
    input->SetTextComponent(text);
    input->SetPlaceholder(hint);
    input->SetTargetGraphic(bg);
}

void Section(Engine::GameObject* parent, const char* title, Vec2 pos) {
    auto* t = Label(parent, std::string("Section_") + title, title, 34,
                    Engine::Color::Hex(0x5A3D2B, 0.7f), pos + Vec2{20, 0}, {880, 50});
    t->SetAlignment(Engine::TextAnchor::MiddleLeft);
    t->SetBold(true);
}

void BuildPage(Engine::GameObject& root) {
    Engine::RectTransform::Of(&root)->Stretch();
    FlatImage(&root, Engine::Color::Hex(0xBFE6D2));  // soft mint wall
    Label(&root, "Title", "Tile Trio · UI", 76, Palette::Brown, {0, 830}, {1000, 110})
        ->SetBold(true);

    auto* panel = Panel(&root, "Widgets", {0, 300}, {980, 860});
    Section(panel, "Buttons", {0, 370});
    const std::pair<ButtonStyle, const char*> buttons[] = {
        {ButtonStyle::Green, LString::Common_Btn_OK},
        {ButtonStyle::Yellow, LString::Common_Btn_Play},
        {ButtonStyle::Blue, LString::Common_Settings},
        {ButtonStyle::Red, LString::Common_Btn_Back}};
    float x = -345;
    for (auto& [style, key] : buttons) {
        MakeButton(panel, std::string("Btn_") + key, style, key, true, {x, 275}, {215, 110}, 40);
        x += 230;
    }
    Section(panel, "Toggles, slider, input", {0, 185});
    KeyLabel(panel, "MusicLabel", LString::Common_Music, 40, Palette::Brown, {-360, 110},
             {200, 80});
    MakeToggle(panel, "MusicToggle", {-200, 110}, true);
    KeyLabel(panel, "SoundLabel", LString::Common_Sound, 40, Palette::Brown, {60, 110}, {200, 80});
    MakeToggle(panel, "SoundToggle", {220, 110}, false);
    MakeSlider(panel, {-100, 0}, 0.65f);
    Label(panel, "SliderValue", "65%", 40, Palette::Brown, {300, 0}, {140, 60});
    MakeInput(panel, {-100, -120});

    Section(panel, "Panel, badge, rich text", {0, -215});
    auto* coins = Node(panel, "Coins", {-250, -320}, {330, 100});
    SpriteImage(coins, "Panel", Palette::CreamDark);
    KeyLabel(coins, "Label", LString::Common_Coins, 38, Palette::Brown, {-40, 0}, {200, 80});
    Label(coins, "Num", "1250", 40, Palette::Brown, {100, 0}, {140, 80})->SetBold(true);
    auto* badge = Node(coins, "Badge", {160, 40}, {56, 56});
    SpriteImage(badge, "Badge", Palette::Coral);
    Label(badge, "N", "3", 32, Palette::White, {0, 2}, {56, 56})->SetBold(true);
    Label(panel, "Rich",
          "<color=#4CB872><b>Mint</b></color> · <color=#E0A800>Sunny</color> · "
          "<color=#F2705E>Coral</color> · <color=#3C8DD0>Blue</color>",
          36, Palette::Brown, {180, -320}, {520, 100});

    // The same keys in the three languages, side by side.
    auto* langs = Panel(&root, "Languages", {0, -520}, {980, 760});
    Section(langs, "Texts: zh · zht · en", {0, 330});
    const LanguageEnum columns[] = {LanguageEnum::zh, LanguageEnum::zht, LanguageEnum::en};
    const std::pair<const char*, std::vector<std::string>> rows[] = {
        {LString::Common_Btn_Play, {}},
        {LString::Common_Settings, {}},
        {LString::UI_GAMEWINDIALOG_ONUISHOW, {"12"}},
        {LString::GAMECLIENT_GAMEMODULE_ADDCOIN, {"100"}},
        {LString::UI_COIN_NOT_ENOUGH, {}},
    };
    for (int c = 0; c < 3; ++c) {
        float cx = -305 + 305.f * c;
        auto* head =
            Label(langs, std::string("Head_") + std::string(LanguageName(columns[c])),
                  std::string(LanguageName(columns[c])), 34, Palette::Blue, {cx, 260}, {300, 50});
        head->SetBold(true);
        float y = 175;
        for (auto& [key, args] : rows) {
            std::string text = LocalizedUtil::Format(TextIn(columns[c], key), args);
            auto* t = Label(langs, std::string(key) + "_" + std::to_string(c), text, 32,
                            Palette::Brown, {cx, y}, {290, 100});
            if (columns[c] == LanguageEnum::zht) t->SetScript(Engine::TextScript::Traditional);
            y -= 110;
        }
    }
}

void BuildDialog(Engine::GameObject& root) {
    Engine::RectTransform::Of(&root)->Stretch();
    auto* panel = Panel(&root, "Content", {0, 0}, {860, 720});
    auto* ribbon = Node(panel, "Title", {0, 330}, {620, 130});
    SpriteImage(ribbon, "Panel_Title");
    KeyLabel(ribbon, "Text", LString::Common_Settings, 60, Palette::Brown, {0, 6}, {560, 110})
        ->SetBold(true);
    KeyLabel(panel, "Body", LString::UI_GUIDEDIALOG_ONUISHOWARGS, 42, Palette::Brown, {0, 110},
             {760, 200});
    MakeButton(panel, "BtnOK", ButtonStyle::Green, LString::Common_Btn_OK, true, {-180, -200},
               {300, 130})
        ->onClick()
        .AddListener([] {
            if (auto* m = ModMenu::Ins()) m->Back(true);
        });
    MakeButton(panel, "BtnBack", ButtonStyle::Red, LString::Common_Btn_Back, true, {180, -200},
               {300, 130})
        ->onClick()
        .AddListener([] {
            if (auto* m = ModMenu::Ins()) m->Back(true);
        });
}

class GalleryDialog : public CoreUI::UIBehaviour {
public:
    void OnUIShow(const CoreUI::UIShowArgs&) override {
        if (auto* content = gameObject()->Find("Content")) CoreUI::UI_DialogAnimation_1(content);
    }
};

void RegisterGalleryScreens() {
    CoreUI::ScreenRegistry::Register(kPage, BuildPage);
    CoreUI::ScreenRegistry::Register(kDialog, [](Engine::GameObject& root) {
        BuildDialog(root);
        root.AddComponent<GalleryDialog>();
    });
}

}  // namespace

void RegisterGallery() {
    Engine::App::Ins().Scenes().Register("Gallery", [](Engine::Scene& scene) {
        if (CorePlugin::Localization::Localization::Language() == LanguageEnum::unkonwn) {
            auto lang = CorePlugin::Localization::Localization::SystemLang();
            if (lang != LanguageEnum::zh && lang != LanguageEnum::zht) lang = LanguageEnum::en;
            CorePlugin::Localization::Localization::Init(lang);
        }
        LocalizedDict::Ins().UnLoad();
        LString::LoadTables();
        AudioManager::Create(scene);
        ModMenu* menu = CreateUiRoots(scene);
        RegisterGalleryScreens();
        menu->Cover({kPage});
    });
}

int RunGallery(const std::string& screenshotPath) {
    Engine::App& app = Engine::App::Ins();
    if (!Engine::Renderer::Ins()) app.AddSystem<Engine::Renderer>();
    (void)Engine::Input::Get();  // pointer input for the interactive run
    RegisterGallery();
    app.Scenes().LoadScene("Gallery");
    if (screenshotPath.empty()) return app.Run();

    app.Step(2);  // the scene loads at the end of the first frame
    auto* renderer = Engine::Renderer::Ins();
    bool ok = renderer->WriteScreenshot(screenshotPath);

    auto named = [&](const char* suffix) {
        std::string path = screenshotPath;
        size_t dot = path.rfind('.');
        path.insert(dot == std::string::npos ? path.size() : dot, suffix);
        return path;
    };
    ModMenu::Ins()->Overlay({"UI/Menu/AlphaBlock", kDialog});
    CoreUI::CommonTip::Show(LocalizedUtil::T(LString::UI_BUYPROPDIALOG_BTNOK));
    app.Advance(0.6f);  // the pop-in has landed and the tip holds
    ok = renderer->WriteScreenshot(named("_dialog")) && ok;

    ModMenu::Ins()->Back(true);
    app.Advance(1.5f);  // the tip has gone
    if (auto* wait = CoreUI::WaitTip::Ins()) wait->Show();
    app.Advance(1.3f);  // the indicator shows itself after a second
    ok = renderer->WriteScreenshot(named("_wait")) && ok;
    Engine::Log::Info("Gallery: {}, {}, {}", screenshotPath, named("_dialog"), named("_wait"));
    return ok ? 0 : 1;
}

}  // namespace UI
