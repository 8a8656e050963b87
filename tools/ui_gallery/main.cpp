// ui-gallery [--assets DIR] [--frames N] OUT.png
// Builds a gallery of the UI toolkit (panels and shadows, sliced buttons, texts in three
// languages with emoji, an icon grid, a masked scroll list, controls) and writes one frame.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/app.h"
#include "engine/canvas.h"
#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/paths.h"
#include "engine/raw_image.h"
#include "engine/rect_mask.h"
#include "engine/renderer.h"
#include "engine/scroll_list.h"
#include "engine/shapes.h"
#include "engine/slider.h"
#include "engine/sprite.h"
#include "engine/text.h"
#include "engine/toggle.h"

using namespace Engine;

namespace {

// Passes one point for both anchors, so an element hangs from a single spot of its parent and
// `size` is its plain width and height. Callers use the centre {0.5, 0.5}, except the slider knob,
// which uses {0, 0.5}.
GameObject* Rect(GameObject* parent, const char* name, Vec2 anchor, Vec2 pos, Vec2 size) {
    GameObject* go = parent->AddChild(name);
    auto* rt = RectTransform::Of(go);
    rt->SetAnchors(anchor, anchor);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return go;
}

// Goes through Rect with a centred anchor, so `pos` counts from the middle of the parent. Returns
// the Text rather than its object, which lets callers chain a script or outline, or hand the text
// to an input field.
Text* Label(GameObject* parent, const char* text, int size, Vec2 pos, Vec2 box,
            Color c = Color::Hex(0x4A3A2A), TextAnchor a = TextAnchor::MiddleCenter) {
    auto* t = Rect(parent, "Text", {0.5f, 0.5f}, pos, box)->AddComponent<Text>(text, size);
    t->SetColor(c);
    t->SetAlignment(a);
    return t;
}

// A rounded panel with a soft shadow under it.
GameObject* Panel(GameObject* parent, Vec2 pos, Vec2 size, Color color, int radius) {
    // The added 60 is twice the 30 given to SoftShadowSprite, leaving 30 units of blur on each
    // side; change the two together. For the 960 by 220 title card the shadow is 1020 by 280. It
    // is added before the panel and is its sibling, not its child, so moving the returned panel
    // later would leave the shadow behind.
    auto* shadow = Rect(parent, "Shadow", {0.5f, 0.5f}, pos + Vec2{0, -10}, size + Vec2{60, 60})
                       ->AddComponent<Image>();
    shadow->SetSprite(SoftShadowSprite(radius, 30));
    shadow->SetType(Image::Type::Sliced);
    shadow->SetColor({1, 1, 1, 0.35f});
    GameObject* go = Rect(parent, "Panel", {0.5f, 0.5f}, pos, size);
    auto* img = go->AddComponent<Image>(RoundedPanelSprite(radius));
    img->SetType(Image::Type::Sliced);
    img->SetColor(color);
    return go;
}

// Scene builder that main registers under "Gallery". Blocks are placed from the centre of a 1080
// by 1920 layout, and later blocks are added as later siblings of the wallpaper.
void Build(Scene& scene) {
    GameObject* root = scene.CreateObject("Gallery");
    root->AddComponent<Canvas>();
    auto* bg =
        Rect(root, "Wallpaper", {0.5f, 0.5f}, {0, 0}, {1080, 1920})->AddComponent<RawImage>();
    // A null texture falls back to a flat colour, so the scene still builds without the wallpaper
    // asset.
    if (TexturePtr wp = LoadTexture("Wallpapers/WallPaper_1"))
        bg->SetTexture(wp);
    else
        bg->SetColor(Color::Hex(0xBFE3F0));

    // Title card.
    GameObject* title = Panel(root, {0, 800}, {960, 220}, Color::Hex(0xFFF8EC), 40);
    Label(title, "<color=#E0663A>三消</color>拼图 Tile Trio 🎉", 64, {0, 30}, {900, 90});
    Label(title, "<size=34>简体：每日签到领取<color=red>100金币</color>！</size>", 40, {0, -50},
          {900, 60});

    // Texts in three languages, wrapping.
    GameObject* texts = Panel(root, {0, 470}, {960, 380}, Color::Hex(0xFFFFFF), 32);
    Label(texts, "繁體：幸運轉盤每天免費轉一次，獎勵豐富 🍀", 40, {0, 120}, {880, 110})
        ->SetScript(TextScript::Traditional);
    Label(texts, "English: Match three tiles of a kind to clear them. Free the board to win! ⭐⭐⭐",
          38, {0, 0}, {880, 110});
    // The box is 600 wide, against 880 for the labels above, so this longer mixed text has to
    // break inside the line.
    auto* wrapped = Label(
        texts,
        "长文本会在任意两个汉字之间换行，English words wrap at spaces。👍🏽",
        34, {0, -120}, {600, 110}, Color::Hex(0x2A6A9A), TextAnchor::MiddleLeft);
    wrapped->SetOutline(Color::White(), 2);

    // Icon grid.
    GameObject* grid = Panel(root, {-250, 0}, {460, 460}, Color::Hex(0xFDF1DC), 28);
    for (int i = 0; i < 9; ++i) {
        // The remainder gives the column and integer division the row: i = 5 gives column 2, row
        // 1, so x = 140 and y = 0. A step of 140 leaves gaps of 16 across and 4 down between cells
        // of 124 by 136.
        Vec2 p{-140.f + (i % 3) * 140, 140.f - (i / 3) * 140};
        GameObject* cell = Rect(grid, "Cell", {0.5f, 0.5f}, p, {124, 136});
        SpritePtr body = LoadSprite("UI/Atlas/Common", "Tile_Body");
        // The fallback is a small rounded sprite that has to be sliced to fill the cell; the atlas
        // tile keeps the default image type.
        auto* bodyImg = cell->AddComponent<Image>(body ? body : RoundedPanelSprite(20));
        if (!body) bodyImg->SetType(Image::Type::Sliced);
        auto* icon = Rect(cell, "Icon", {0.5f, 0.5f}, {0, 6}, {96, 96})->AddComponent<Image>();
        icon->SetSprite(LoadSprite("UI/Atlas/Common", "Icon_Block_" + std::to_string(i + 1)));
        icon->SetPreserveAspect(true);
        // The comma joins both calls into one statement under the `if`. With a semicolon there,
        // the icon tint would apply to all nine cells instead of the last row, i = 6 to 8.
        if (i >= 6)
            bodyImg->SetColor({0.5f, 0.5f, 0.5f, 1}),
                icon->SetColor({0.5f, 0.5f, 0.5f, 1});  // covered
    }

    // A masked scroll list.
    GameObject* listPanel = Panel(root, {250, 0}, {420, 460}, Color::Hex(0xFFFFFF), 28);
    GameObject* view = Rect(listPanel, "List", {0.5f, 0.5f}, {0, 0}, {380, 420});
    view->AddComponent<RectMask>();
    view->AddComponent<Image>()->SetColor(Color::Hex(0xEAF4F8));
    auto* list = view->AddComponent<ScrollList>();
    list->SetCellSize({0, 90});
    list->SetSpacing(12);
    // The first callback builds a blank cell, the second writes the text for an index. They are
    // tied by the child name "Label": the second uses the result of Find without a check, so
    // rename both together. Index 147 reads as 148.
    list->SetCellFactory(
        [](GameObject* content) {
            GameObject* cell = content->AddChild("Cell");
            auto* img = cell->AddComponent<Image>(RoundedPanelSprite(20));
            img->SetType(Image::Type::Sliced);
            img->SetColor(Color::Hex(0x7CC6E8));
            auto* t =
                Rect(cell, "Label", {0.5f, 0.5f}, {0, 0}, {340, 80})->AddComponent<Text>("", 36);
            t->SetColor(Color::White());
            return cell;
        },
        [](GameObject* cell, int index) {
            cell->Find("Label")->GetComponent<Text>()->SetText("第 " + std::to_string(index + 1) +
                                                               " 关 ★★☆");
        });
    // The count is set before the jump so that row 147 exists by then.
    list->SetCount(500);
    list->JumpTo(147);
    // Rows repeat every 102 units (90 plus 12 spacing), so an extra 40 moves the list off a row
    // boundary and lets the mask cut through cells. It adds to the position JumpTo left, so it
    // must come after it.
    list->content()->SetAnchoredPosition(list->content()->anchoredPosition() + Vec2{0, 40});

    // Controls: sliced buttons, a progress bar, a toggle, a slider, an input field.
    GameObject* controls = Panel(root, {0, -560}, {960, 560}, Color::Hex(0xFFF8EC), 40);
    const char* btns[] = {"Btn_Green", "Btn_Yellow", "Btn_Red"};
    const char* names[] = {"开始", "商店 🛒", "Quit"};
    // `btns` and `names` are parallel arrays sharing this index. Centres fall at -300, 0 and 300,
    // leaving 40 between buttons 260 wide.
    for (int i = 0; i < 3; ++i) {
        GameObject* b = Rect(controls, "Button", {0.5f, 0.5f}, {-300.f + i * 300, 170}, {260, 120});
        SpritePtr s = LoadSprite("UI/Atlas/Common", btns[i]);
        auto* img = b->AddComponent<Image>(s ? s : RoundedPanelSprite(30));
        img->SetType(Image::Type::Sliced);
        b->AddComponent<Button>();
        auto* t = Label(b, names[i], 44, {0, 6}, {240, 100}, Color::White());
        t->SetShadow(Color::Hex(0x000000, 0.4f), {0, -3});
    }
    // Progress bar.
    auto* barBg = Rect(controls, "Bar", {0.5f, 0.5f}, {0, 40}, {800, 56})
                      ->AddComponent<Image>(RoundedPanelSprite(28));
    barBg->SetType(Image::Type::Sliced);
    barBg->SetColor(Color::Hex(0xD9CBB5));
    auto* fill =
        Rect(barBg->gameObject(), "Fill", {0.5f, 0.5f}, {0, 0}, {800, 56})->AddComponent<Image>();
    SpritePtr fillSprite = LoadSprite("UI/Atlas/Common", "Bar_Fill");
    fill->SetSprite(fillSprite ? fillSprite : RoundedPanelSprite(28));
    fill->SetType(Image::Type::Filled);
    // The amount and the "62 s" caption are separate literals; change them together.
    fill->SetFillAmount(0.62f);
    Label(barBg->gameObject(), "62 s", 34, {0, 0}, {200, 56}, Color::White());
    // Toggle.
    GameObject* tg = Rect(controls, "Toggle", {0.5f, 0.5f}, {-300, -90}, {128, 72});
    auto* tgBg = tg->AddComponent<Image>(LoadSprite("UI/Atlas/Common", "Toggle_Off"));
    auto* toggle = tg->AddComponent<Toggle>();
    // Same size and centre as the off picture, so it covers that one exactly when shown.
    auto* on = Rect(tg, "On", {0.5f, 0.5f}, {0, 0}, {128, 72})
                   ->AddComponent<Image>(LoadSprite("UI/Atlas/Common", "Toggle_On"));
    toggle->SetTargetGraphic(tgBg);
    toggle->SetGraphic(on);
    toggle->SetIsOn(true);
    Label(controls, "音效", 40, {-180, -90}, {120, 60});
    // Slider.
    GameObject* sl = Rect(controls, "Slider", {0.5f, 0.5f}, {180, -90}, {400, 40});
    sl->AddComponent<Image>(LoadSprite("UI/Atlas/Common", "Slider_Bg"))
        ->SetType(Image::Type::Sliced);
    auto* slider = sl->AddComponent<Slider>();
    auto* slFill = RectTransform::Of(sl->AddChild("Fill"));
    slFill->Stretch();
    slFill->gameObject()
        ->AddComponent<Image>(LoadSprite("UI/Atlas/Common", "Slider_Fill"))
        ->SetType(Image::Type::Sliced);
    auto* knob = Rect(sl, "Knob", {0, 0.5f}, {0, 0}, {76, 76});
    knob->AddComponent<Image>(LoadSprite("UI/Atlas/Common", "Slider_Knob"));
    // Both parts are attached before the value is set, so the slider already has them when 0.7
    // arrives.
    slider->SetFillRect(slFill);
    slider->SetHandleRect(RectTransform::Of(knob));
    slider->SetValue(0.7f);
    // Input field.
    GameObject* in = Rect(controls, "Input", {0.5f, 0.5f}, {0, -200}, {700, 96});
    auto* inBg = in->AddComponent<Image>(LoadSprite("UI/Atlas/Common", "Input_Bg"));
    inBg->SetType(Image::Type::Sliced);
    auto* field = in->AddComponent<InputField>();
    // The placeholder and the typed text share one box, size and alignment, so they occupy the
    // same place and differ in colour.
    auto* ph = Label(in, "输入兑换码", 38, {0, 0}, {640, 80}, Color::Hex(0xA09080),
                     TextAnchor::MiddleLeft);
    auto* txt = Label(in, "", 38, {0, 0}, {640, 80}, Color::Hex(0x4A3A2A), TextAnchor::MiddleLeft);
    field->SetTextComponent(txt);
    field->SetPlaceholder(ph);
    field->SetText("TT-2024 礼包");
    field->ActivateInputField();
}

}  // namespace

// Exit codes: 0 when the picture was written, 1 when writing failed, 2 when no output path was
// given.
int main(int argc, char** argv) {
    std::string out, assets;
    int frames = 3;
    for (int i = 1; i < argc; ++i) {
        // `++i` consumes the option's value, so "--frames 5 a.png" sets frames to 5 and out to
        // a.png. With several plain arguments the last one wins.
        if (!std::strcmp(argv[i], "--assets") && i + 1 < argc)
            assets = argv[++i];
        else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else
            out = argv[i];
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: ui-gallery [--assets DIR] [--frames N] OUT.png\n");
        return 2;
    }
    // Comes before the scene is loaded because Build looks up textures and sprites as it runs.
    Paths::Configure(assets, "");
    App app;
    auto* renderer = app.AddSystem<Renderer>(RendererOptions{.headless = 1});
    app.Scenes().Register("Gallery", Build);
    app.Scenes().LoadScene("Gallery");
    // The frames have to run before the screenshot, which captures what the renderer holds after
    // the last of them.
    app.Step(frames);
    return renderer->WriteScreenshot(out) ? 0 : 1;
}
