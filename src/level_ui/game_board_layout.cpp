// The board screen is the file "UI/Menu/GameBoard" (with its parts GameBoard_Block, _Prop and
// _Star); this binds it to GameBoard and registers the tile body, the one component the files
// need beyond the kit's.
#include "core/client.h"
#include "engine/image.h"
#include "engine/rect_transform.h"
#include "engine/renderer.h"
#include "engine/sprite.h"
#include "level/level_module.h"
#include "level_ui/block_item.h"
#include "level_ui/daily_dialogs.h"
#include "level_ui/game_board.h"
#include "level_ui/level_dialogs.h"
#include "level_ui/level_samples.h"
#include "level_ui/level_screen.h"
#include "level_ui/screens_to_come.h"
#include "ui/screens.h"

namespace UI {

using Engine::GameObject;
using Engine::Vec2;

namespace {

// Both the tile template and the part registration use this path with BindTile, so a tile made in
// play binds the same way as the registered part.
constexpr const char* kTile = "UI/Menu/GameBoard_Block";

// Only the white face takes taps: the shadow margin must not steal them from a neighbour.
class TileBodyImage final : public Engine::Image {
public:
    // At 0 the hit area shrinks to the centre point, so AddTileBody must set it before the tile
    // can be tapped.
    float face = 0;  // the face's side in the body's own units
    using Image::Image;
    // Carries the world point back into the body's own space, so the test still fits when the tile
    // is moved, turned or scaled. The face is a square centred on the origin with its edges
    // included: a face of 108.8 takes x and y from -54.4 to 54.4.
    bool HitTest(Vec2 world) override {
        Engine::Affine m = gameObject()->LocalToWorld();
        // A zero determinant means the tile is scaled flat and its transform has no inverse, so it
        // takes no tap.
        if (m.a * m.d - m.b * m.c == 0) return false;
        Vec2 p = m.Inverse().Apply(world);
        const float half = face / 2;
        return p.x >= -half && p.x <= half && p.y >= -half && p.y <= half;
    }
};

// Builds the component a screen file asks for as "TileBodyImage". Props left out of the file fall
// back to the sprite Tile_Body and a face of 108.8.
void AddTileBody(GameObject& node, const CorePlugin::Data::Json::JObjectPtr& props,
                 const CoreUI::ScreenTree&, const std::string& nodePath) {
    std::string sprite = (*props)["sprite"]->OptString("Tile_Body");
    // The name is checked before the component is added and whether or not there is a renderer, so
    // a misspelt sprite stops the load with the node's path in the message.
    if (!CoreUI::ScreenFiles::SpriteExists(sprite))
        throw CoreUI::ScreenFileError(nodePath + ": no sprite \"" + sprite + "\"");
    // Without a renderer the image gets a null sprite but keeps its face, so hit tests work the
    // same.
    auto* img = node.AddComponent<TileBodyImage>(
        Engine::Renderer::Ins() ? Engine::LoadSprite("UI/Atlas/Common", sprite) : nullptr);
    img->face = (*props)["face"]->OptFloat(108.8f);
    img->SetRaycastTarget(true);
}

// The third argument is the node's name where it differs from the field's: trsImg and imgBody both
// come from the node trsImg.
void BindTile(CoreUI::Bindings<BlockItem>& b) {
    b.Field("trsImg", &BlockItem::trsImg)
        .Field("imgBody", &BlockItem::imgBody, "trsImg")
        .Field("imgIcon", &BlockItem::imgIcon);
}

}  // namespace

void GameBoard::Bind(CoreUI::Bindings<GameBoard>& b) {
    b.Field("LeftBottom", &GameBoard::LeftBottom).Field("RightTop", &GameBoard::RightTop);
    b.Field("trsFloor", &GameBoard::trsFloor).Field("goBlockParent", &GameBoard::goBlockParent);
    b.Field("goMask", &GameBoard::goMask).Field("trsAbove", &GameBoard::trsAbove);
    b.Field("rectStoreLeft", &GameBoard::rectStoreLeft)
        .Field("rectStoreRight", &GameBoard::rectStoreRight);
    b.Field("trsStore", &GameBoard::trsStore).Field("trsStoreChild", &GameBoard::trsStoreChild);
    b.Field("rightPos", &GameBoard::rightPos)
        .Field("rightPos2", &GameBoard::rightPos2)
        .Field("rightPos3", &GameBoard::rightPos3);
    // The tray's nodes have shorter names in the file than the fields have here, so they are given
    // by hand; renaming one side means changing the other.
    b.Field("trsTrayArea", &GameBoard::trsTrayArea, "TrayArea")
        .Field("trsTray", &GameBoard::trsTray, "Tray")
        .Field("trayCells", &GameBoard::trayCells, "Cell");
    b.Field("sliTime", &GameBoard::sliTime).Field("txtLevel", &GameBoard::txtLevel);
    b.Field("goStars", &GameBoard::goStars);
    b.Field("trsRevoke", &GameBoard::trsRevoke)
        .Field("trsMagic", &GameBoard::trsMagic)
        .Field("trsShuffling", &GameBoard::trsShuffling);
    b.Field("goRevoke", &GameBoard::goRevoke)
        .Field("goMagic", &GameBoard::goMagic)
        .Field("goShuffling", &GameBoard::goShuffling);
    b.Field("txtRevokeNum", &GameBoard::txtRevokeNum)
        .Field("txtMagicNum", &GameBoard::txtMagicNum)
        .Field("txtShufflingNum", &GameBoard::txtShufflingNum);
    b.Field("BankMoney", &GameBoard::BankMoney);
    b.Field("gift", &GameBoard::gift)
        .Field("giftPOS", &GameBoard::giftPOS)
        .Field("giftRowPOS", &GameBoard::giftRowPOS);
    b.Field("rawPaper", &GameBoard::rawPaper);
    b.Field("trsTopUI", &GameBoard::trsTopUI).Field("trsBottomUI", &GameBoard::trsBottomUI);
    b.Field("finger", &GameBoard::finger)
        .Field("fingerIcon", &GameBoard::fingerIcon)
        .Field("fingerClick", &GameBoard::fingerClick);
    b.Field("fingerRowPos1", &GameBoard::fingerRowPos1)
        .Field("fingerRowPos2", &GameBoard::fingerRowPos2)
        .Field("fingerRowPos3", &GameBoard::fingerRowPos3);
    b.Field("trsEffects", &GameBoard::trsEffects);
    // The board makes tiles and empty homes while it runs, so it gets two factories instead of
    // nodes from the file.
    b.Then([](GameBoard* board) {
        board->tileTemplate = [](GameObject* parent) {
            return CoreUI::MakeFromFile<BlockItem>(kTile, parent, BindTile);
        };
        // A rect of its own: a tile under a plain object would be laid out against the whole
        // frame, and a change of the screen's shape would move it off its slot.
        board->goEmpty = [](GameObject* parent) {
            GameObject* home = parent->AddChild("Empty");
            // A zero size makes the home a mere point, so what hangs under it is placed from the
            // slot itself.
            Engine::RectTransform::Of(home)->SetSizeDelta({0, 0});
            return home;
        };
    });
    // These strings are the handler names the screen file uses, so they have to match it letter
    // for letter.
    b.On("BtnPause", &GameBoard::BtnPause)
        .On("BtnRule", &GameBoard::BtnRule)
        .On("OnBankBtnClick", &GameBoard::OnBankBtnClick)
        .On("OnGiftBtnClick", &GameBoard::OnGiftBtnClick)
        .On("BtnRevoke", &GameBoard::BtnRevoke)
        .On("BtnMagic", &GameBoard::BtnMagic)
        .On("BtnShuffling", &GameBoard::BtnShuffling);
}

// Gathers the registrations for the level part of the UI. TileBodyImage has to be known by the
// time a file that names it is built, so it goes in ahead of the board and its tile part.
void RegisterLevelScreens() {
    ConnectLevelScreens();
    DeclareScreensToCome();
    RegisterLevelDialogs();
    RegisterDailyDialogs();
    CoreUI::ScreenFiles::RegisterComponent("TileBodyImage", AddTileBody);
    // The board opens without arguments, hence the empty braces; FirstLevel sets up its sample.
    CoreUI::RegisterScreen<GameBoard>(GameBoard::kKey, {}, LevelSamples::FirstLevel);
    CoreUI::RegisterPartFile<BlockItem>(kTile, BindTile);
    CoreUI::RegisterPartFile("UI/Menu/GameBoard_Prop");
    CoreUI::RegisterPartFile("UI/Menu/GameBoard_Star");
}

}  // namespace UI
