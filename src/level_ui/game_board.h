#pragma once
// The in-level screen: floors of tiles over the background, the store tray, the time bar with
// its star marks, the prop buttons, the piggy-bank counter and the gift button.
//
// Sections: layout references · state · interfaces (game_board.cpp) · animations and effects
// (board_effects.cpp). The layout itself is built in game_board_layout.cpp.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/event_bus.h"
#include "engine/canvas_group.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/raw_image.h"
#include "engine/slider.h"
#include "engine/text.h"
#include "engine/tween.h"
#include "level/block_data.h"
#include "level/board_geometry.h"
#include "meta/item_data.h"
#include "ui/audio_manager.h"
#include "ui/screens.h"
#include "ui/ui_behaviour.h"

namespace UI {

class BlockItem;

enum class FlyType { RePlay = 1, Shuffling = 2 };

class GameBoard : public CoreUI::SingleUiBehaviour<GameBoard> {
public:
    using GO = Engine::Ref<Engine::GameObject>;
    static constexpr float FLOOR_FLYTIME = 0.3f;
    static constexpr const char* kPath = "UI/Menu/GameBoard";
    static constexpr CoreUI::ScreenKey<> kKey = CoreUI::PageKey<>(kPath);

    static void Show();
    // The fields and handlers the screen file binds by name (game_board_layout.cpp).
    static void Bind(CoreUI::Bindings<GameBoard>& b);

    // --- layout references (wired by the layout builder) -------------------------------------
    GO LeftBottom, RightTop;
    std::vector<GO> trsFloor;  // one per floor of the level data, lowest first
    GO goBlockParent;
    GO goMask;
    // Make a tile view / an empty home slot under a parent.
    std::function<BlockItem*(Engine::GameObject* parent)> tileTemplate;
    std::function<Engine::GameObject*(Engine::GameObject* parent)> goEmpty;
    GO rectStoreLeft, rectStoreRight;
    GO trsStore, trsStoreChild;
    GO trsAbove;
    GO rightPos, rightPos2;
    GO rightPos3;  // the store frame's right end for nine cells (the extra cell)
    // The tray's art: the container of the tray and the store, the tray and its cells.
    GO trsTrayArea, trsTray;
    std::vector<GO> trayCells;
    Engine::Ref<Engine::Slider> sliTime;
    Engine::Ref<Engine::Text> txtLevel;
    std::array<GO, 3> goStars;
    GO trsRevoke, trsMagic, trsShuffling;
    GO goRevoke, goMagic, goShuffling;
    Engine::Ref<Engine::Text> txtRevokeNum, txtMagicNum, txtShufflingNum;
    Engine::Ref<Engine::Text> BankMoney;
    GO gift, giftPOS, giftRowPOS;
    Engine::Ref<Engine::RawImage> rawPaper;
    GO trsTopUI, trsBottomUI;
    GO finger, fingerIcon, fingerClick, fingerRowPos, fingerRowPos1, fingerRowPos2, fingerRowPos3;
    // The layer coins fly on (above the board); the screen stack's tip layer when there is one.
    GO trsEffects;

    // --- state ----------------------------------------------------------------------------------
    float squareLeft = 0, squareBottom = 0;
    float squareSizeX = 0, squareSizeY = 0;
    float storeSizeX = 0;
    // The grid read from the layout, with the tile size and the board area every stack must fit.
    GameClient::BoardFrame boardFrame;
    std::vector<BlockItem*> listBlocks;
    std::vector<BlockItem*> listStoreBlocks;
    bool isCover = false;
    bool isCanPause = true;
    Engine::RoutineHandle corRefreshStoreBlocks;
    Engine::Tween twRevoke, twMagic, twShuffling;
    Engine::Sequence seq;
    bool IsGiftFlying = false;
    std::string goEff;  // the coin effect template last loaded

    // --- interfaces -----------------------------------------------------------------------------
    // Where a tile view is listed: on the board, in the tray, or nowhere once it goes. The one
    // place the two lists change; the tile flow calls it where the engine's tray changes.
    enum class TileAt { Board, Tray, Gone };
    void ListTile(BlockItem* tile, TileAt at);
    void InitData();
    void ResetData();
    void RefreshBlocks();
    void RefreshPropState();
    void OnRefreshCellState();
    // Shows as many tray cells as the attempt has and fits the tray into the screen's width.
    void LayOutTray();
    [[nodiscard]] Engine::Vec2 GetStorePos(int index) const;
    void RefreshBankGetMoney();
    void ChangeWallPaperInGame(int index, bool reset);
    void OpenGuideDialog();
    // Whether the level on the board is the first visit of `level` (a prop's unlock level, say):
    // the guide comes back until that level is won.
    [[nodiscard]] static bool FirstVisitOf(int level);
    [[nodiscard]] static int RevokeUnlockLevel();

    Engine::Routine FloorFly_In(bool isShowGuide);
    Engine::Routine FloorFly_Out(FlyType type);
    void FlyShowBlocks(int floor, bool flag);
    Engine::Routine RefreshStoreBlocks();
    void RefreshStars();
    void StarDarkEff(Engine::GameObject* star);
    void PlayPronGuide(int PronType);
    Engine::Routine GiftFly();
    void GetCurrencyEff(Engine::Vec3 position, GameClient::CurrencyType type);

    void BtnPause();
    void BtnRevoke();
    void BtnMagic();
    void BtnShuffling();
    void BtnRule();
    void OnBankBtnClick();
    void OnGiftBtnClick();

    // --- screen notices -------------------------------------------------------------------------
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnUIShow(const CoreUI::UIShowArgs& args) override;
    void OnUIPause(bool cover) override;
    void OnUIResume(bool fromCover) override;
    void OnUIClose() override;

    // The time the last fly-in ended (game time), for the screen's own checks.
    float flyInEndTime = -1;

private:
    // Places a tile at `position` in its floor's container.
    void SpawnBlock(int floor, GameClient::BlockData* data, Engine::Vec2 position);
    // The top bar's "Level N" for the level the engine has dealt.
    void ShowLevelLabel();
    void OnRefreshInfo();
    void OnRePlayLevel();
    // The refusal shake of a prop button; true when a new shake started.
    bool Shake(Engine::Tween& tw, Engine::GameObject* button);
    void SetPaperTexture(const std::string& bigTexture);
    // Puts the gift back at giftRowPOS, its parked place past the right edge.
    void ParkGift();
    // The prop pointer rests while a dialog lies over the board (it went on tapping its prop
    // under the result, the pause...): paused by the overlay, restarted once the board is on
    // top again.
    bool pointerHeld_ = false;
    // Puts `go` at `mark` and has it keep to the same anchor (a sibling's), so a change of the
    // screen's shape moves both alike.
    static void PlaceAt(Engine::GameObject* go, Engine::GameObject* mark);
    // A node's x in the store's space (rectStoreRight rides on rightPos).
    [[nodiscard]] float StoreLocalX(Engine::GameObject* node) const;
    static Engine::Routine CoinFlight(Engine::Ref<Engine::GameObject> coin, Engine::Vec3 target);

    std::vector<GameClient::ClientEvent::Subscription> subscriptions_;
    bool setUp_ = false;
    bool wasCovered_ = false;    // isCover at the end of the last frame
    Engine::Vec2 laidOutFrame_;  // the layout frame the tray was last fitted to
    float trayWidth_ = 0;        // the eight-cell tray's width in the file
};

// Plays one of the sound manager's clips on the effects channel; nothing without the manager.
void PlaySfx(std::shared_ptr<Engine::AudioClip> AudioManager::*clip);

}  // namespace UI
