/*
 * Builds a demonstration scene for the framework's controls and can take pictures of it. The scene
 * callback settles a language, loads the text tables, makes the UI roots and registers the screens
 * before it shows the page, whose buttons open a sample dialog and a long list. The list dialog
 * makes up the data of an index and hands it to a cell; a pressed cell reports its index back.
 * RunGallery either leaves the app running or advances it by fixed times and writes a picture
 * after each stretch.
 */
#include "ui/gallery.h"

#include <algorithm>
#include <array>
#include <map>

#include "engine/app.h"
#include "engine/input.h"
#include "engine/input_field.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/resources.h"
#include "engine/slider.h"
#include "engine/sprite.h"
#include "engine/toggle.h"
#include "engine/tween.h"
#include "json/json.h"
#include "ui/audio_manager.h"
#include "ui/cell_list.h"
#include "ui/dialog.h"
#include "ui/framework_screens.h"
#include "ui/localization.h"
#include "ui/localized_dict.h"
#include "ui/lstring.h"
#include "ui/screens.h"
#include "ui/ui_helpers.h"
#include "ui/ui_mod.h"

namespace UI {

namespace {

constexpr CoreUI::ScreenKey<> kPageKey = CoreUI::PageKey<>("UI/Gallery");
constexpr CoreUI::ScreenKey<> kDialogKey{"UI/GalleryDialog"};
constexpr CoreUI::ScreenKey<> kListKey{"UI/GalleryListDialog"};
constexpr const char* kLevelCell = "UI/Gallery_LevelCell";
// The list's sample: 200 levels for a player who has reached level 40.
constexpr int kLevels = 200, kReached = 40;

// The text of a key in a language's tables, read directly (the dictionary holds one language).
std::string TextIn(LanguageEnum lang, const std::string& key) {
    // Starts as the key itself, so a key found in no table shows on the page as its own name.
    std::string out = key;
    for (const char* table : {"BrioText", "ScriptText", "UIPrefabText"}) {
        std::string path = std::string(CorePlugin::Localization::LanguageName(lang)) + "/" + table;
        auto text = Engine::Resources::LoadText(path);
        if (!text) continue;
        auto obj = CorePlugin::Data::Json::JObject::OptParse(*text);
        // There is no early exit: a key present in several tables takes the text of the last one,
        // the same rule LocalizedDict follows for tables loaded later.
        if (obj->ContainsKey(key)) out = (*obj)[key]->OptString();
    }
    return LocalizedUtil::RecoverNewLine(out);
}

// The page: the kit's controls from its file; the language columns are filled here.
class GalleryPage : public CoreUI::UIBehaviour {
public:
    std::array<Engine::Ref<Engine::Text>, 3> heads;
    // One entry per row and language, row by row: row 2, column 1 is cells[2 * 3 + 1], the eighth.
    // Awake indexes without a bounds check, so the screen file must bind at least 15 entries; an
    // entry that is null is skipped.
    std::vector<Engine::Ref<Engine::Text>> cells;
    Engine::Ref<Engine::Text> sliderValue;

    static void Bind(CoreUI::Bindings<GalleryPage>& b) {
        b.Field("heads", &GalleryPage::heads)
            .Field("cells", &GalleryPage::cells)
            .Field("sliderValue", &GalleryPage::sliderValue);
        b.On("OpenDialog", &GalleryPage::OpenDialog)
            .On("OpenList", &GalleryPage::OpenList)
            .On("OnSlider", &GalleryPage::OnSlider);
    }

    void Awake() override {
        const LanguageEnum columns[] = {LanguageEnum::zh, LanguageEnum::zht, LanguageEnum::en};
        const std::pair<const char*, std::vector<std::string>> rows[] = {
            {LString::Common_Btn_Play, {}},
            {LString::Common_Settings, {}},
            {LString::UI_GAMEWINDIALOG_ONUISHOW, {"12"}},
            {LString::GAMECLIENT_GAMEMODULE_ADDCOIN, {"100"}},
            {LString::UI_COIN_NOT_ENOUGH, {}},
        };
        for (size_t c = 0; c < 3; ++c) {
            heads[c]->SetText(std::string(LanguageName(columns[c])));
            for (size_t r = 0; r < std::size(rows); ++r) {
                Engine::Text* t = cells[r * 3 + c].Get();
                if (!t) continue;
                t->SetText(
                    LocalizedUtil::Format(TextIn(columns[c], rows[r].first), rows[r].second));
                // The script follows the column's language and not the chosen one, because the
                // three columns are on screen together.
                t->SetScript(columns[c] == LanguageEnum::zht ? Engine::TextScript::Traditional
                                                             : Engine::TextScript::Simplified);
            }
        }
    }
    void OpenDialog() { CoreUI::Show(kDialogKey); }
    void OpenList() { CoreUI::Show(kListKey); }
    // Takes v as a fraction and rounds it to a whole percent: 0.456 becomes 45.6 + 0.5 = 46.1, cut
    // to "46%".
    void OnSlider(float v) {
        if (sliderValue)
            sliderValue->SetText(std::to_string(static_cast<int>(v * 100 + 0.5f)) + "%");
    }
};

// The sample dialog: everything it does comes from the dialog base.
class GalleryDialog : public CoreUI::Dialog<GalleryDialog> {};

// What a cell of the level list shows.
struct SampleLevel {
    int number = 0;
    bool unlocked = false;
    int stars = 0;
    // Null in a run without a renderer; SetData then leaves the cell's images as they are.
    Engine::SpritePtr picture, starOn, starOff;
};

// One cell of the level list: shows what the dialog gives it; its button shakes it (as the level
// list's cells do) and tells the dialog which index it shows.
class GalleryLevelCell : public CoreUI::ListCell {
public:
    Engine::Ref<Engine::Image> imgIcon;
    Engine::Ref<Engine::Text> txtLevel;
    Engine::Ref<Engine::GameObject> goStars;
    std::array<Engine::Ref<Engine::Image>, 3> imgStar;
    Engine::Tween tw;  // the running shake

    static void Bind(CoreUI::Bindings<GalleryLevelCell>& b) {
        b.Field("imgIcon", &GalleryLevelCell::imgIcon)
            .Field("txtLevel", &GalleryLevelCell::txtLevel)
            .Field("goStars", &GalleryLevelCell::goStars)
            .Field("imgStar", &GalleryLevelCell::imgStar);
        b.On("BtnPlay", &GalleryLevelCell::BtnPlay);
    }

    // The same cell is bound to one index after another, so the stars' node and the three star
    // images are set for both outcomes; otherwise the look of the previous level would stay. With
    // 2 stars, images 0 and 1 get starOn and image 2 gets starOff.
    void SetData(const SampleLevel& level) {
        if (level.picture) imgIcon->SetSprite(level.picture);
        txtLevel->SetText(LocalizedUtil::T(LString::UI_GAMEWINDIALOG_ONUISHOW, level.number));
        goStars->SetActive(level.unlocked);
        for (int i = 0; i < 3; ++i)
            if (auto& s = i < level.stars ? level.starOn : level.starOff) imgStar[i]->SetSprite(s);
    }
    void BtnPlay();
};

// The recycling list: 200 cells from one file, bound by index, opened near the level reached.
class GalleryListDialog : public CoreUI::Dialog<GalleryListDialog> {
public:
    CoreUI::CellList<GalleryLevelCell> levels;
    Engine::Ref<Engine::Text> txtPicked;

    static void Bind(CoreUI::Bindings<GalleryListDialog>& b) {
        b.Field("levels", &GalleryListDialog::levels)
            .Field("txtPicked", &GalleryListDialog::txtPicked);
    }

    void OnUIShow(const CoreUI::UIShowArgs&) override {
        levels.Show(kLevels,
                    [this](GalleryLevelCell& cell, int index) { cell.SetData(Level(index)); });
        // Indexes count from zero, so level 40 is index 39 and max(1, 40 - 8) = 32 opens the list
        // at level 33, a few cells before the level reached.
        levels.JumpTo(std::max(1, kReached - 8));
    }

    void Picked(int index) {
        const SampleLevel level = Level(index);
        txtPicked->SetText("Cell " + std::to_string(index) + " pressed: level " +
                           std::to_string(level.number) + (level.unlocked ? "" : " (locked)"));
    }

private:
    // Works a level out from its index alone, so a cell that scrolls away and back shows the same
    // data. Index 0 is level 1 with 1 + 7 % 3 = 2 stars; level 40 is unlocked but has no stars,
    // and levels from 41 on are locked.
    SampleLevel Level(int index) {
        SampleLevel level;
        level.number = index + 1;
        level.unlocked = level.number <= kReached;
        level.stars = level.number < kReached ? 1 + (level.number * 7) % 3 : 0;
        if (Engine::Renderer::Ins()) {  // windowless runs draw flat rectangles
            // lock_ doubles as the mark that the sprites are loaded, so they are fetched when a
            // renderer is first there and shared by later calls.
            if (!lock_) {
                lock_ = Engine::LoadSprite("UI/Atlas/Icon", "Icon_Lock");
                starOn_ = Engine::LoadSprite("UI/Atlas/Icon", "Icon_Star_Light");
                starOff_ = Engine::LoadSprite("UI/Atlas/Icon", "Icon_Star_Dark");
                for (size_t k = 0; k < tiles_.size(); ++k)
                    tiles_[k] = Engine::LoadSprite("UI/Atlas/Common",
                                                   "Icon_Block_" + std::to_string(k + 1));
            }
            // The 28 tiles repeat along the list: index 30 takes tiles_[2], which is
            // "Icon_Block_3".
            level.picture = level.unlocked ? tiles_[size_t(index) % tiles_.size()] : lock_;
            level.starOn = starOn_;
            level.starOff = starOff_;
        }
        return level;
    }
    Engine::SpritePtr lock_, starOn_, starOff_;
    std::array<Engine::SpritePtr, 28> tiles_;
};

// Defined down here because it needs the complete GalleryListDialog. A press during a running
// shake starts no second shake but is still reported to the dialog.
void GalleryLevelCell::BtnPlay() {
    if (!tw.IsActive()) tw = Engine::DOShakePosition(gameObject(), 1, 20, 20, 50, true, true);
    if (auto* dialog = GalleryListDialog::Ins()) dialog->Picked(index());
}

}  // namespace

void RegisterGalleryScreens() {
    CoreUI::RegisterScreen<GalleryPage>(kPageKey);
    CoreUI::RegisterScreen<GalleryDialog>(kDialogKey);
    CoreUI::RegisterPartFile<GalleryLevelCell>(kLevelCell);
    CoreUI::RegisterScreen<GalleryListDialog>(kListKey);
    CoreUI::RegisterPartFile("UI/Gallery_Section");
    CoreUI::RegisterPartFile("UI/Gallery_Cell");
}

void RegisterGallery() {
    Engine::App::Ins().Scenes().Register("Gallery", [](Engine::Scene& scene) {
        // A language that is already set is kept. Otherwise the system's is taken, with anything
        // but zh and zht turned into en.
        if (CorePlugin::Localization::Localization::Language() == LanguageEnum::unkonwn) {
            auto lang = CorePlugin::Localization::Localization::SystemLang();
            if (lang != LanguageEnum::zh && lang != LanguageEnum::zht) lang = LanguageEnum::en;
            CorePlugin::Localization::Localization::Init(lang);
        }
        // Loading adds and replaces keys but removes none, so the texts of an earlier language are
        // cleared first. The tables have to be in before a screen is built, because a screen
        // file's text keys are checked against them.
        LocalizedDict::Ins().UnLoad();
        LString::LoadTables();
        AudioManager::Create(scene);
        ModMenu* menu = CreateUiRoots(scene);
        RegisterGalleryScreens();
        (void)menu;
        CoreUI::Show(kPageKey);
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

    // Puts the suffix before the last dot: "shot.png" with "_list" gives "shot_list.png". A path
    // without a dot gets it at the end.
    auto named = [&](const char* suffix) {
        std::string path = screenshotPath;
        size_t dot = path.rfind('.');
        path.insert(dot == std::string::npos ? path.size() : dot, suffix);
        return path;
    };
    CoreUI::Show(kDialogKey);
    CoreUI::CommonTip::Show(LocalizedUtil::T(LString::UI_BUYPROPDIALOG_BTNOK));
    app.Advance(0.6f);  // the pop-in has landed and the tip holds
    // The write stands to the left of && so that an earlier failure does not skip this picture,
    // while ok still stays false.
    ok = renderer->WriteScreenshot(named("_dialog")) && ok;

    ModMenu::Ins()->Back(true);
    app.Advance(1.5f);  // the tip has gone
    if (auto* wait = CoreUI::WaitTip::Ins()) wait->Show();
    app.Advance(1.3f);  // the indicator shows itself after a second
    ok = renderer->WriteScreenshot(named("_wait")) && ok;

    if (auto* wait = CoreUI::WaitTip::Ins()) wait->Hide();
    CoreUI::Show(kListKey);
    app.Advance(0.6f);
    // Index 32 + 2 = 34 lies just below the cell the list opened at, so it should be on screen;
    // CellFor's result is tested all the same. The press also writes "Cell 34 pressed: level 35"
    // into the dialog.
    if (auto* list = GalleryListDialog::Ins())
        if (auto* cell = list->levels.CellFor(std::max(1, kReached - 8) + 2)) cell->BtnPlay();
    app.Advance(0.1f);  // the pressed cell shaking
    ok = renderer->WriteScreenshot(named("_list")) && ok;
    Engine::Log::Info("Gallery: {}, {}, {}, {}", screenshotPath, named("_dialog"), named("_wait"),
                      named("_list"));
    return ok ? 0 : 1;
}

}  // namespace UI
