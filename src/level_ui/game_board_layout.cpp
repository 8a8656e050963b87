// The board screen's layout on the 1080 x 1920 portrait frame (origin at the screen centre).
//
//   top bar      pause · rules · level label · piggy bank, the time bar with three star marks
//   board        9 x 9 cells of 110 px, centred, floors half a cell apart
//   bottom bar   the tray of 8 cells, the three round prop buttons with their counters
//   sides        the gift button parked off the right edge, the prop pointer
#include <string>

#include "engine/button.h"
#include "engine/image.h"
#include "engine/raw_image.h"
#include "engine/rect_transform.h"
#include "engine/shapes.h"
#include "engine/slider.h"
#include "engine/sprite.h"
#include "engine/text.h"
#include "level_ui/block_item.h"
#include "level_ui/game_board.h"
#include "level_ui/level_dialogs.h"
#include "level_ui/level_screen.h"
#include "ui/audio_manager.h"
#include "ui/screen_registry.h"
#include "ui/ui_button_feedback.h"

namespace UI {

using Engine::Color;
using Engine::GameObject;
using Engine::Image;
using Engine::RectTransform;
using Engine::Vec2;
using Engine::Vec3;

namespace Palette {
constexpr Color Cream = Color::Hex(0xFFF6E5);
constexpr Color Mint = Color::Hex(0x4CC98A);
constexpr Color Yellow = Color::Hex(0xFFC93C);
constexpr Color Coral = Color::Hex(0xFF6B5E);
constexpr Color Blue = Color::Hex(0x5BB3F0);
constexpr Color Brown = Color::Hex(0x5A3A22);
// The plain background: a pale mint that lets white tiles and the cream bars stand out.
constexpr Color Ground = Color::Hex(0xBFE8D2);
}  // namespace Palette

namespace {

constexpr float kCell = 110;
// Tile_Body (188 x 206, face 160) drawn so the face nearly fills a cell.
constexpr float kTileScale = 0.68f;
constexpr float kBoardY = 120;
constexpr float kTrayY = -600;
constexpr float kStoreCell = 120;
constexpr float kPropsY = -808;
constexpr float kTopY = 846;
constexpr float kBarY = 728;
constexpr float kBarWidth = 720;

Engine::SpritePtr Common(const char* name) {
    return Engine::LoadSprite("UI/Atlas/Common", name);
}
Engine::SpritePtr Icon(const char* name) {
    return Engine::LoadSprite("UI/Atlas/Icon", name);
}

GameObject* Node(GameObject* parent, const char* name, Vec2 pos, Vec2 size = {0, 0}) {
    GameObject* go = parent->AddChild(name);
    RectTransform* rt = RectTransform::Of(go);
    rt->SetSizeDelta(size);
    go->SetLocalPosition({pos.x, pos.y, 0});
    return go;
}

GameObject* Stretched(GameObject* parent, const char* name) {
    GameObject* go = parent->AddChild(name);
    RectTransform::Of(go)->Stretch();
    return go;
}

Image* Picture(GameObject* go, Engine::SpritePtr sprite, Color color = Color::White(),
               bool raycast = false) {
    auto* img = go->AddComponent<Image>(std::move(sprite));
    img->SetColor(color);
    img->SetRaycastTarget(raycast);
    return img;
}

Image* Sliced(GameObject* go, Engine::SpritePtr sprite, Color color = Color::White()) {
    Image* img = Picture(go, std::move(sprite), color);
    img->SetType(Image::Type::Sliced);
    return img;
}

Engine::Text* Label(GameObject* go, const std::string& text, int size, Color color,
                    bool bold = true) {
    auto* t = go->AddComponent<Engine::Text>(text, size);
    t->SetColor(color);
    t->SetBold(bold);
    t->SetWrap(false);
    t->SetRaycastTarget(false);
    return t;
}

// Presses sink a little and spring back, with the click sound.
void AddFeedback(GameObject* button) {
    button->AddComponent<UIButtonScale>();
    button->AddComponent<AutoAudioBtn>();
}

// A button whose face is an image; taps call fn.
GameObject* MakeButton(GameObject* parent, const char* name, Vec2 pos, Vec2 size,
                       Engine::SpritePtr sprite, std::function<void()> fn) {
    GameObject* go = Node(parent, name, pos, size);
    Image* img = Picture(go, std::move(sprite), Color::White(), true);
    auto* button = go->AddComponent<Engine::Button>();
    button->SetTargetGraphic(img);
    button->onClick().AddListener(std::move(fn));
    AddFeedback(go);
    return go;
}

// Only the white face takes taps: the shadow margin must not steal them from a neighbour.
class TileBodyImage final : public Image {
public:
    using Image::Image;
    bool HitTest(Vec2 world) override {
        Engine::Affine m = gameObject()->LocalToWorld();
        if (m.a * m.d - m.b * m.c == 0) return false;
        Vec2 p = m.Inverse().Apply(world);
        const float half = 80 * kTileScale;
        return p.x >= -half && p.x <= half && p.y >= -half && p.y <= half;
    }
};

BlockItem* MakeTile(GameObject* parent) {
    GameObject* tile = parent->AddChild("Block");
    RectTransform::Of(tile)->SetSizeDelta({kCell, kCell});
    auto* item = tile->AddComponent<BlockItem>();

    GameObject* body = tile->AddChild("Body");
    RectTransform* brt = RectTransform::Of(body);
    brt->SetSizeDelta({188 * kTileScale, 206 * kTileScale});
    // The sprite's pivot is the face centre (0.4466 from the top).
    brt->SetPivot({0.5f, 1 - 0.4466f});
    auto* bodyImg = body->AddComponent<TileBodyImage>(Common("Tile_Body"));
    bodyImg->SetRaycastTarget(true);

    GameObject* icon = Node(body, "Icon", {0, 0}, {144 * kTileScale, 144 * kTileScale});
    Image* iconImg = Picture(icon, nullptr);

    item->trsImg = body;
    item->imgBody = bodyImg;
    item->imgIcon = iconImg;
    return item;
}

GameObject* MakeEmpty(GameObject* parent) {
    return parent->AddChild("Empty");
}

// One round prop button: a locked look under the unlocked one (goX) with its counter badge.
struct PropButton {
    GameObject* root;
    GameObject* unlocked;
    Engine::Text* count;
};

PropButton MakeProp(GameObject* parent, const char* name, float x, const char* icon,
                    std::function<void()> fn) {
    constexpr Vec2 kSize{168, 174};
    GameObject* root = Node(parent, name, {x, kPropsY}, kSize);
    // The locked look: the same button desaturated, so only unlocked props carry colour.
    Image* hit = Picture(root, Common("Btn_Round"), Color::White(), true);
    hit->SetGrey(true);
    auto* button = root->AddComponent<Engine::Button>();
    button->SetTargetGraphic(hit);
    button->onClick().AddListener(std::move(fn));
    AddFeedback(root);
    Picture(Node(root, "Lock", {0, 8}, {84, 84}), Icon("Icon_Lock"));

    GameObject* on = Node(root, "Unlocked", {0, 0}, kSize);
    Picture(on, Common("Btn_Round"));
    Picture(Node(on, "Icon", {0, 10}, {112, 112}), Icon(icon));
    GameObject* badge = Node(on, "Badge", {58, 58}, {64, 64});
    Picture(badge, Common("Badge"), Palette::Coral);
    Engine::Text* count = Label(Node(badge, "Num", {0, 2}, {64, 64}), "+", 38, Color::White());
    return {root, on, count};
}

void BuildGameBoard(GameObject& root) {
    RectTransform::Of(&root)->Stretch();
    GameObject* r = &root;

    // Background and wallpaper.
    Picture(Stretched(r, "Background"), Common("White"), Palette::Ground);
    GameObject* paper = Stretched(r, "WallPaper");
    auto* raw = paper->AddComponent<Engine::RawImage>();
    raw->SetRaycastTarget(false);
    paper->SetActive(false);

    // Top bar.
    GameObject* top = Stretched(r, "TopUI");
    GameObject* card = Node(top, "Card", {0, 788}, {1040, 268});
    Sliced(card, Engine::RoundedPanelSprite(44), Palette::Cream);
    GameBoard* board = nullptr;  // set below; the handlers read it through Ins at tap time
    auto call = [](void (GameBoard::*fn)()) {
        return [fn] {
            if (GameBoard* b = GameBoard::Ins()) (b->*fn)();
        };
    };
    MakeButton(top, "BtnPause", {-440, kTopY}, {112, 118}, Icon("Icon_Pause"),
               call(&GameBoard::BtnPause));
    MakeButton(top, "BtnRule", {-310, kTopY}, {112, 118}, Icon("Icon_Help"),
               call(&GameBoard::BtnRule));
    Engine::Text* level =
        Label(Node(top, "Level", {30, kTopY + 4}, {400, 90}), "", 64, Palette::Brown);

    GameObject* bank = MakeButton(top, "Bank", {372, kTopY}, {236, 96},
                                  Engine::RoundedPanelSprite(40), call(&GameBoard::OnBankBtnClick));
    bank->GetComponent<Image>()->SetType(Image::Type::Sliced);
    bank->GetComponent<Image>()->SetColor(Palette::Yellow);
    Picture(Node(bank, "Pig", {-76, 4}, {96, 96}), Icon("Icon_PiggyBank"));
    Engine::Text* bankMoney =
        Label(Node(bank, "Money", {36, 0}, {140, 80}), "0", 44, Palette::Brown);

    // Time bar: the pivot at its left end, so star slots are placed by their share of its width.
    GameObject* bar = Node(top, "TimeBar", {-kBarWidth / 2, kBarY}, {kBarWidth, 56});
    RectTransform::Of(bar)->SetPivot({0, 0.5f});
    Sliced(bar, Common("Bar_Bg"));
    auto* slider = bar->AddComponent<Engine::Slider>();
    slider->SetInteractable(false);
    GameObject* fill = bar->AddChild("Fill");
    RectTransform* frt = RectTransform::Of(fill);
    frt->SetAnchors({0, 0}, {1, 1});
    frt->SetPivot({0, 0.5f});
    frt->SetSizeDelta({-12, -12});
    frt->SetAnchoredPosition({6, 0});
    Sliced(fill, Common("Bar_Fill"));
    slider->SetFillRect(frt);
    slider->SetValueWithoutNotify(1);
    std::array<GameObject*, 3> stars{};
    for (int i = 0; i < 3; ++i) {
        GameObject* slot = Node(bar, "StarSlot", {kBarWidth * (i + 1) / 4.0f, 0}, {84, 84});
        Picture(Node(slot, "Dark", {0, 0}, {76, 76}), Icon("Icon_Star_Dark"));
        stars[size_t(i)] = Node(slot, "Star", {0, 0}, {84, 84});
        Picture(stars[size_t(i)], Icon("Icon_Star_Light"));
    }

    // Board.
    GameObject* area = Node(r, "BoardArea", {0, kBoardY});
    GameObject* lb = Node(area, "LeftBottom", {-6 * kCell + kCell, 5 * kCell});
    GameObject* rt = Node(area, "RightTop", {-6 * kCell + 10 * kCell, -4 * kCell});
    GameObject* blocks = Node(area, "BlockParent", {0, 0});
    std::vector<Engine::Ref<GameObject>> floors;
    for (int f = 0; f < 9; ++f) floors.emplace_back(Node(blocks, "Floor", {0, 0}));
    GameObject* above = Node(area, "Above", {0, 0});

    // Bottom bar: tray and props.
    GameObject* bottom = Stretched(r, "BottomUI");
    GameObject* tray = Node(bottom, "Tray", {0, kTrayY}, {8 * kStoreCell + 52, 176});
    Sliced(tray, Common("Tray_Bg"));
    for (int k = 0; k < 8; ++k)
        Sliced(Node(tray, "Cell", {-3.5f * kStoreCell + k * kStoreCell, 4}, {112, 112}),
               Common("Tray_Cell"));
    GameObject* store = Node(bottom, "Store", {0, kTrayY + 4});
    GameObject* left = Node(store, "StoreLeft", {-4.5f * kStoreCell, 0});
    GameObject* right = Node(store, "StoreRight", {3.5f * kStoreCell, 0});
    GameObject* rightPos = Node(store, "RightPos", {4 * kStoreCell + 26, 0});
    GameObject* rightPos2 = Node(store, "RightPos8", {4 * kStoreCell + 26, 0});
    GameObject* trsStore = Node(store, "Flying", {0, 0});
    GameObject* trsStoreChild = Node(store, "Stored", {0, 0});

    PropButton revoke =
        MakeProp(bottom, "BtnRevoke", -270, "Icon_BtnAdorn11", call(&GameBoard::BtnRevoke));
    PropButton magic =
        MakeProp(bottom, "BtnMagic", 0, "Icon_BtnAdorn13", call(&GameBoard::BtnMagic));
    PropButton shuffle =
        MakeProp(bottom, "BtnShuffling", 270, "Icon_BtnAdorn5", call(&GameBoard::BtnShuffling));
    GameObject* fingerPos[3];
    const float px[3] = {-270, 0, 270};
    for (int i = 0; i < 3; ++i)
        fingerPos[i] = Node(bottom, "FingerPos", {px[i] + 48, kPropsY - 92});

    // Gift, parked off the right edge until it drifts in.
    GameObject* giftRow = Node(r, "GiftRowPos", {680, 250});
    GameObject* giftPos = Node(r, "GiftPos", {452, 250});
    GameObject* gift = MakeButton(r, "Gift", {680, 250}, {150, 150}, Icon("Icon_Gift"),
                                  call(&GameBoard::OnGiftBtnClick));

    // Prop pointer.
    GameObject* finger = Node(r, "Finger", {0, 0}, {130, 130});
    GameObject* fingerClick = Node(finger, "Click", {-18, 50}, {150, 150});
    Picture(fingerClick, Common("Glow"), Color::Hex(0xFFFFFF, 0.9f));
    GameObject* fingerIcon = Node(finger, "Icon", {0, 0}, {130, 130});
    Picture(fingerIcon, Icon("Icon_Finger"));
    fingerClick->SetActive(false);
    finger->SetActive(false);

    // Input blocker while floors move, and the coin layer.
    GameObject* mask = Stretched(r, "Mask");
    Picture(mask, Common("White"), Color::Clear(), true);
    GameObject* effects = Stretched(r, "Effects");

    board = r->AddComponent<GameBoard>();
    board->LeftBottom = lb;
    board->RightTop = rt;
    board->trsFloor = floors;
    board->goBlockParent = blocks;
    board->goMask = mask;
    board->tileTemplate = MakeTile;
    board->goEmpty = MakeEmpty;
    board->rectStoreLeft = left;
    board->rectStoreRight = right;
    board->trsStore = trsStore;
    board->trsStoreChild = trsStoreChild;
    board->trsAbove = above;
    board->rightPos = rightPos;
    board->rightPos2 = rightPos2;
    board->sliTime = slider;
    board->txtLevel = level;
    for (int i = 0; i < 3; ++i) board->goStars[size_t(i)] = stars[size_t(i)];
    board->trsRevoke = revoke.root;
    board->trsMagic = magic.root;
    board->trsShuffling = shuffle.root;
    board->goRevoke = revoke.unlocked;
    board->goMagic = magic.unlocked;
    board->goShuffling = shuffle.unlocked;
    board->txtRevokeNum = revoke.count;
    board->txtMagicNum = magic.count;
    board->txtShufflingNum = shuffle.count;
    board->BankMoney = bankMoney;
    board->gift = gift;
    board->giftPOS = giftPos;
    board->giftRowPOS = giftRow;
    board->rawPaper = raw;
    board->trsTopUI = top;
    board->trsBottomUI = bottom;
    board->finger = finger;
    board->fingerIcon = fingerIcon;
    board->fingerClick = fingerClick;
    board->fingerRowPos1 = fingerPos[0];
    board->fingerRowPos2 = fingerPos[1];
    board->fingerRowPos3 = fingerPos[2];
    board->trsEffects = effects;
}

}  // namespace

void RegisterLevelScreens() {
    CoreUI::ScreenRegistry::Register(GameBoard::kPath, BuildGameBoard);
    RegisterLevelDialogs();
}

}  // namespace UI
