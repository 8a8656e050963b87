/*
 * Drives the in-level screen: it measures the layout, builds tile views from the dealt level, and
 * turns button presses into calls on the level's flow. Awake must run before OnEnable does any
 * work; OnEnable then sizes the store, spawns the tiles and connects the level and game modules
 * back to this screen, and OnDisable cuts those links. Rules and progress live in LevelModule,
 * while the screen holds views, split between a board list and a tray list, and redraws them when
 * the modules raise events. Update polls what changes continuously: time bar, stars, back key and
 * screen shape. The prop buttons share one order of checks: unlock level first, then the amount
 * owned, then the action itself.
 */
#include "level_ui/game_board.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/client.h"
#include "core/delegate.h"
#include "engine/button.h"
#include "engine/input.h"
#include "engine/layout_group.h"
#include "engine/log.h"
#include "engine/rect_transform.h"
#include "engine/renderer.h"
#include "engine/sprite.h"
#include "engine/time.h"
#include "level/board_geometry.h"
#include "level/level_module.h"
#include "level_ui/block_item.h"
#include "level_ui/coin_diamond.h"
#include "level_ui/gift_dialogs.h"
#include "level_ui/guide.h"
#include "level_ui/level_dialogs.h"
#include "level_ui/screens_to_come.h"
#include "level_ui/wallpaper_view.h"
#include "meta/game_module.h"
#include "meta/item_module.h"
#include "meta/wallpaper_module.h"
#include "services/ads_module.h"
#include "services/stat_event.h"
#include "ui/localized_dict.h"
#include "ui/screens.h"
#include "ui/ui_helpers.h"
#include "ui/ui_mod.h"

namespace UI {

using Engine::GameObject;
using Engine::Vec2;
using Engine::Vec3;
using GameClient::Client;
using GameClient::GameModule;
using GameClient::ItemType;
using GameClient::LevelModule;
using GameClient::StatEvent;

namespace {

// Null while there is no client, so callers test the result before using it.
LevelModule* Level() {
    Client* c = Client::Ins();
    return c ? c->Level : nullptr;
}

GameModule* Game() {
    Client* c = Client::Ins();
    return c ? c->Game : nullptr;
}

// The pointer is borrowed from the client's Config; callers read it at once and do not keep it.
const GameClient::ClientConfig* Config() {
    Client* c = Client::Ins();
    return c && c->Config ? c->Config.get() : nullptr;
}

// The three unlock levels are read afresh on each call and fall back to 3, 5 and 8 when there is
// no config.
int BackUnlock() {
    return Config() ? Config()->back_rune_unlock : 3;
}
int SeekUnlock() {
    return Config() ? Config()->seek_rune_unlock : 5;
}
int TransformUnlock() {
    return Config() ? Config()->transform_rune_unlock : 8;
}

// A missing client, item module or item counts as 0, which the prop buttons treat as "none left"
// and answer with the buy dialog.
int PropAmount(ItemType type) {
    Client* c = Client::Ins();
    const GameClient::ItemData* item = c && c->Item ? c->Item->FindItemByType(type) : nullptr;
    return item ? item->NowAmount() : 0;
}

// An amount of 0 or less reads "+", matching the buttons, which open the buy dialog at the same
// limit; 3 reads "3".
std::string CountText(int amount) {
    return amount <= 0 ? std::string("+") : std::to_string(amount);
}

}  // namespace

void GameBoard::Show() {
    CoreUI::Show(kKey);
}

// ---- lifecycle ---------------------------------------------------------------------------------

void GameBoard::Awake() {
    const Vec3 lb = LeftBottom->localPosition();
    const Vec3 rt = RightTop->localPosition();
    squareLeft = lb.x;
    squareBottom = lb.y;
    // fabs keeps the cell sizes positive whichever way round the two marks stand, but the grid's
    // origin is LeftBottom either way.
    squareSizeX = std::fabs(rt.x - lb.x) / LevelModule::MAX_COLROW_NUM;
    squareSizeY = std::fabs(rt.y - lb.y) / LevelModule::MAX_COLROW_NUM;
    // The reference frame is copied first and its four grid fields are then replaced by the
    // measured ones; its other fields keep the reference values. Copying it later would wipe the
    // measurements.
    boardFrame = GameClient::ReferenceBoardFrame();
    boardFrame.squareLeft = squareLeft;
    boardFrame.squareBottom = squareBottom;
    boardFrame.squareSizeX = squareSizeX;
    boardFrame.squareSizeY = squareSizeY;

    // The star marks stand at 1/5, 1/2 and 4/5 of the bar: a width of 500 puts them at 100, 250
    // and 400. The parents are moved, not the stars, because RefreshStars switches the stars
    // themselves on and off. Without a RectTransform the width counts as 0 and the marks all land
    // at x = 0.
    if (sliTime && goStars[0]) {
        auto* rt2 = sliTime->gameObject()->GetComponent<Engine::RectTransform>();
        const float w = rt2 ? rt2->rect().width : 0;
        const float y = goStars[0]->Parent()->localPosition().y;
        const float xs[3] = {w / 5, w * 0.5f, w / 5 * 4};
        for (int i = 0; i < 3; ++i)
            if (GameObject* p = goStars[size_t(i)]->Parent()) p->SetLocalPosition({xs[i], y, 0});
    }
    setUp_ = true;
}

void GameBoard::OnEnable() {
    // Before Awake has measured the grid the cell sizes are still 0, so no tiles are laid out.
    if (!setUp_) return;
    isCover = false;
    isCanPause = true;
    // Lays out the store (and storeSizeX with it) for the cells of this attempt.
    OnRefreshCellState();
    InitData();
    // The handlers capture this, so their subscriptions are held only while the screen is enabled:
    // dropped here before subscribing anew, and again in OnDisable.
    subscriptions_.clear();
    subscriptions_.push_back(
        LevelModule::EventOnRefreshGameBoard.Subscribe([this] { OnRefreshInfo(); }));
    subscriptions_.push_back(
        LevelModule::EventOnRePlayLevel.Subscribe([this] { OnRePlayLevel(); }));
    subscriptions_.push_back(
        GameModule::EventOnRefreshPropNum.Subscribe([this] { RefreshPropState(); }));
    subscriptions_.push_back(
        GameModule::EventOnRefreshCellState.Subscribe([this] { OnRefreshCellState(); }));
    // These callbacks live in modules outside the screen and hold a bare this. OnDisable must
    // reset each one set here, so a callback added to one method needs its counterpart in the
    // other.
    if (LevelModule* lv = Level())
        lv->StopStoreCellAnimation = [this] {
            StopCoroutine(corRefreshStoreBlocks);
            corRefreshStoreBlocks = {};
        };
    if (GameModule* game = Game()) {
        game->RefreshBankDisplay = [this] { RefreshBankGetMoney(); };
        game->PlayCurrencyEffect = [this](Engine::Vec3 p, GameClient::CurrencyType type) {
            GetCurrencyEff(p, type);
        };
    }
}

void GameBoard::OnDisable() {
    subscriptions_.clear();
    if (LevelModule* lv = Level()) lv->StopStoreCellAnimation = nullptr;
    if (GameModule* game = Game()) {
        game->RefreshBankDisplay = nullptr;
        game->PlayCurrencyEffect = nullptr;
    }
    // The gift routine stops with the screen; without this the gift would never come again.
    IsGiftFlying = false;
}

void GameBoard::Start() {
    GameModule* game = Game();
    Client* c = Client::Ins();
    GameClient::WallPaperModule* papers = c ? c->WallPaper : nullptr;
    if (!game || !papers || papers->Infos.empty()) {
        if (rawPaper) rawPaper->gameObject()->SetActive(false);
        return;
    }
    game->CurrentPaperIndex = papers->NowIndex();
    // CurrentPaperIndex is compared with a wallpaper's ID, not with a position in Infos. The first
    // entry stands for the plain background, so the picture is hidden instead of loaded.
    if (game->CurrentPaperIndex == papers->Infos[0]->Data->ID) {
        rawPaper->gameObject()->SetActive(false);
        return;
    }
    if (const GameClient::WallPaperData* now = papers->GetNowUsePaper())
        SetPaperTexture(now->BigTexture);
}

void GameBoard::Update() {
    // A dialog that closed on this very back key must not see the pause open behind it.
    if (Engine::Input::BackKeyReleased() && isCanPause && !isCover && !wasCovered_)
        GamePauseDialog::Show();
    // Stored after the key test, so the test sees the previous frame's value. If a dialog closes
    // on the back key, isCover is already false but wasCovered_ is still true and no pause opens;
    // from the next frame the key works again.
    wasCovered_ = isCover;
    // A change of the screen's shape: the tray fits the new width.
    if (Engine::Renderer::LayoutFrame() != laidOutFrame_) LayOutTray();
    if (LevelModule* lv = Level()) {
        // The bar takes a fraction: half of LEVEL_TIME left gives 0.5. Setting it without notice
        // keeps this per-frame write from looking like a drag by the player.
        if (sliTime) sliTime->SetValueWithoutNotify(lv->LeftOverTime / LevelModule::LEVEL_TIME);
        RefreshStars();
    }
}

void GameBoard::OnApplicationPause(bool paused) {
    Engine::Log::Error("OnPause:{}", paused ? "True" : "False");
    // Only leaving the app opens the pause dialog; coming back (paused false) does not. A board
    // already under a dialog is left as it is.
    if (paused && !isCover && isCanPause) GamePauseDialog::Show();
}

void GameBoard::OnUIShow(const CoreUI::UIShowArgs&) {
    isCanPause = true;
    GameClient::AdsUtility::Ads_HideBanner();
}

void GameBoard::OnUIPause(bool cover) {
    // Only a notice with `cover` false marks the board as covered; with true nothing changes here.
    // OnUIResume tests its argument the same way, so the two stay paired.
    if (!cover) {
        isCover = true;
        isCanPause = false;
        // pointerHeld_ is raised only if the pointer was really playing, so the resume does not
        // start one that had already stopped.
        if (seq.IsPlaying()) {
            pointerHeld_ = true;
            seq.Pause();
        }
    }
}

void GameBoard::OnUIResume(bool fromCover) {
    if (!fromCover) {
        isCover = false;
        isCanPause = true;
        if (pointerHeld_) {
            pointerHeld_ = false;
            // The pointer starts over from its first step instead of going on from where it was
            // paused.
            seq.Restart();
        }
    }
    // Outside the condition, so both kinds of resume hide the banner.
    GameClient::AdsUtility::Ads_HideBanner();
}

void GameBoard::OnUIClose() {
    isCanPause = false;
}

// ---- building an attempt ---------------------------------------------------------------------

void GameBoard::ListTile(BlockItem* tile, TileAt at) {
    // Erasing from both lists first keeps a tile in at most one of them and makes repeated calls
    // harmless; Gone adds it to neither. A relisted tile moves to the end. Since this changes the
    // vectors, a loop over either list that may lead here has to walk a copy.
    std::erase(listBlocks, tile);
    std::erase(listStoreBlocks, tile);
    if (at == TileAt::Board) listBlocks.push_back(tile);
    if (at == TileAt::Tray) listStoreBlocks.push_back(tile);
}

// Adds tiles without removing old ones, so a previous attempt has to be cleared with ResetData
// first.
void GameBoard::InitData() {
    LevelModule* lv = Level();
    if (!lv || !lv->CurrentLevelData) {
        Engine::Log::Warning("[GameBoard] no level dealt; nothing to show");
        return;
    }
    const GameClient::LevelData& level = *lv->CurrentLevelData;
    goBlockParent->SetActive(false);
    goMask->SetActive(true);
    const GameClient::StackPlacement place = GameClient::PlaceStack(level, boardFrame);
    // Placement k belongs to block data k, so both sequences must keep the same order; the loop
    // ends with the shorter one. The cast turns a negative floor into a huge number, so a single
    // comparison rejects floors on both sides of the range and skips the tile.
    for (size_t k = 0; k < place.tiles.size() && k < lv->listBlockData.size(); ++k) {
        const GameClient::TilePlace& t = place.tiles[k];
        if (static_cast<size_t>(t.floorIndex) < trsFloor.size())
            SpawnBlock(t.floorIndex, lv->listBlockData[k], Vec2(t.x, t.y));
    }
    // Tile positions are local to their floors, so the whole stack can be moved and scaled after
    // the tiles are in place.
    goBlockParent->SetLocalPosition({place.parentX, place.parentY, 0});
    goBlockParent->SetLocalScale({place.scale, place.scale, 1});
    // A hovered tile is lifted into trsAbove: it must stand and be drawn as it did on its floor.
    if (trsAbove) {
        trsAbove->SetLocalPosition(goBlockParent->localPosition());
        trsAbove->SetLocalScale(goBlockParent->localScale());
    }
    if (place.Shrunk())
        Engine::Log::Warning(
            "[GameBoard] level {} does not fit the board area; its stack is drawn at {:.0f} %",
            static_cast<int>(lv->CurrentLevel), place.scale * 100);
    ShowLevelLabel();
    // Runs once all tiles are spawned, since whether a tile is covered depends on the others.
    RefreshBlocks();
    RefreshPropState();
    StartCoroutine(FloorFly_In(true));
    // The flag keeps a further InitData, such as one for a new attempt, from starting a second
    // gift routine beside a running one.
    if (!IsGiftFlying) StartCoroutine(GiftFly());
    RefreshBankGetMoney();
}

// The caller has checked that `floor` is in range. The empty home and the tile share a parent and
// a position, so the home still marks the tile's place after the tile has moved away. The tile is
// switched on last, when its data, home and position are set.
void GameBoard::SpawnBlock(int floor, GameClient::BlockData* data, Vec2 position) {
    GameObject* parent = trsFloor[size_t(floor)].Get();
    GameObject* home = goEmpty(parent);
    BlockItem* tile = tileTemplate(parent);
    const Vec3 pos(position.x, position.y, 0);
    home->SetLocalPosition(pos);
    tile->gameObject()->SetLocalPosition(pos);
    tile->Init(data, home);
    listBlocks.push_back(tile);
    tile->gameObject()->SetName(
        LocalizedUtil::T("UI_GAMEBOARD_SPAWNBLOCK", data->Floor, data->X, data->Y));
    tile->gameObject()->SetActive(true);
}

void GameBoard::ShowLevelLabel() {
    LevelModule* lv = Level();
    if (txtLevel && lv)
        txtLevel->SetText(
            LocalizedUtil::T("UI_GAMEWINDIALOG_ONUISHOW", static_cast<int>(lv->CurrentLevel)));
}

void GameBoard::ResetData() {
    corRefreshStoreBlocks = {};
    // The lists hold bare pointers, so they are emptied in the same step that destroys the tiles;
    // otherwise they would dangle after the frame. Walking a copy keeps the loop valid if hiding a
    // tile changes its list.
    auto drop = [](std::vector<BlockItem*>& list) {
        const std::vector<BlockItem*> copy = list;
        for (BlockItem* tile : copy) {
            // Hidden now: destruction waits for the end of the frame.
            tile->gameObject()->SetActive(false);
            GameObject::Destroy(tile->gameObject());
        }
        list.clear();
    };
    drop(listBlocks);
    drop(listStoreBlocks);
    ParkGift();
    // The next level may be dealt already, its start card over the empty board: the top bar
    // names the level the card does, and the props show that level's counts (not the last
    // level's free "∞").
    ShowLevelLabel();
    RefreshPropState();
    // Cleared so that a dialog closing later does not restart a pointer that belonged to the old
    // attempt.
    pointerHeld_ = false;
    if (fingerRowPos) {
        // Killed before the finger is parked, or the sequence could go on moving it.
        seq.Kill();
        finger->SetActive(false);
        finger->SetPosition(fingerRowPos->position());
    }
}

void GameBoard::RefreshBlocks() {
    LevelModule* lv = Level();
    if (!lv) return;
    for (BlockItem* tile : listBlocks) {
        GameClient::BlockData* d = tile->blockData;
        // A tile still on its way back from the store keeps its state and home position until
        // it has landed (its callback refreshes the board again).
        if (!d || d->IsFlyEnd) continue;
        // A tile gets true when nothing covers it. IsBeCovered counts floors in the opposite
        // direction to d->Floor: floor 3 is asked about as 7, floor 4 as 6.
        tile->SetState(!lv->IsBeCovered(10 - d->Floor, d->X, d->Y));
    }
}

void GameBoard::RefreshPropState() {
    LevelModule* lv = Level();
    if (!lv) return;
    const int level = lv->CurrentLevel;
    if (goRevoke) goRevoke->SetActive(level >= BackUnlock());
    if (goMagic) goMagic->SetActive(level >= SeekUnlock());
    if (goShuffling) goShuffling->SetActive(level >= TransformUnlock());
    if (txtRevokeNum) txtRevokeNum->SetText(CountText(PropAmount(ItemType::PropRevoke)));
    if (txtMagicNum) txtMagicNum->SetText(CountText(PropAmount(ItemType::PropMagic)));
    if (txtShufflingNum) txtShufflingNum->SetText(CountText(PropAmount(ItemType::PropShuffling)));
    // On a prop's own unlock level its count, written just above, is replaced by the endless sign.
    // With the fallback levels, level 5 shows revoke with its count, magic with "∞" and no
    // shuffling. If two props unlock on the same level, only the first in this chain gets the
    // sign.
    if (level == BackUnlock()) {
        if (txtRevokeNum) txtRevokeNum->SetText("∞");
    } else if (level == SeekUnlock()) {
        if (txtMagicNum) txtMagicNum->SetText("∞");
    } else if (level == TransformUnlock()) {
        if (txtShufflingNum) txtShufflingNum->SetText("∞");
    }
}

void GameBoard::OnRefreshCellState() {
    LevelModule* lv = Level();
    GameModule* game = Game();
    // The day's extra cell, taken on the level-start card, gives this attempt a ninth cell.
    const bool extra = game && game->IsGetCell && rightPos3;
    // Has to come before the division below, which reads maxStoreNum.
    if (lv) lv->SetStoreCells(extra);
    if (rightPos && rightPos2)
        rightPos->SetLocalPosition((extra ? rightPos3 : rightPos2)->localPosition());
    // Measured after rightPos has moved, because the right mark rides on it. A store 960 wide with
    // 8 cells gives 120 per cell; 1080 with 9 gives 120 as well, so the tiles keep their spacing.
    if (lv && rectStoreLeft && rectStoreRight)
        storeSizeX =
            std::fabs(StoreLocalX(rectStoreRight.Get()) - StoreLocalX(rectStoreLeft.Get())) /
            static_cast<float>(static_cast<int>(lv->maxStoreNum));
    LayOutTray();
}

float GameBoard::StoreLocalX(GameObject* node) const {
    GameObject* store = rectStoreLeft ? rectStoreLeft->Parent() : nullptr;
    // A direct child of the store already has its x in the store's space. Any other node is taken
    // through world space and the store's inverse matrix, so that the two marks can be subtracted.
    if (!store || node->Parent() == store) return node->localPosition().x;
    return store->LocalToWorld().Inverse().Apply(node->position().XY()).x;
}

void GameBoard::LayOutTray() {
    LevelModule* lv = Level();
    if (!trsTray || !trsTrayArea || !rightPos || !rightPos2) return;
    const int cells = lv ? static_cast<int>(lv->maxStoreNum) : LevelModule::STORE_CELL_NUM;
    for (size_t i = 0; i < trayCells.size(); ++i)
        if (trayCells[i]) trayCells[i]->SetActive(static_cast<int>(i) < cells);
    auto* tray = Engine::RectTransform::Of(trsTray.Get());
    // Read once, before the first resize. Reading it later would include the extra cell and add
    // the growth again: 1000 becomes 1120, then 1240.
    if (trayWidth_ <= 0) trayWidth_ = tray->size().x;
    // The frame's right end moved by whole cells: the tray grows by as much, and the store keeps
    // its cells over the tray's, centred on the screen.
    const float growth = rightPos->localPosition().x - rightPos2->localPosition().x;
    tray->SetSizeWithCurrentAnchors(0, trayWidth_ + growth);
    // After both the cell switching and the resize, so the cells are arranged for the final count
    // and width.
    if (auto* layout = trsTray->GetComponent<Engine::LayoutGroup>()) layout->Layout();
    if (GameObject* store = rectStoreLeft ? rectStoreLeft->Parent() : nullptr) {
        const Vec3 at = store->localPosition();
        // The x is set outright, not added to, so repeated calls do not make the store drift. A
        // growth of 120 gives -60.
        store->SetLocalPosition({-growth / 2, at.y, at.z});
    }
    // The same side margins as the eight-cell tray has on the 1080-wide frame; a wider tray is
    // drawn smaller rather than cut by the screen's edges.
    const float room =
        Engine::Renderer::LayoutFrame().x - (Engine::Renderer::kReferenceWidth - trayWidth_);
    // With a tray of 1000 on the 1080 frame the margins take 80, so the room is 1000; a growth of
    // 120 then gives 1000 / 1120, about 0.89. A frame 1200 wide leaves 1120 and the scale is 1.
    // The limit of 1 keeps wide screens from enlarging the tray.
    const float scale = std::min(1.0f, room / (trayWidth_ + growth));
    trsTrayArea->SetLocalScale({scale, scale, 1});
    // Recording the frame stops Update from fitting the tray again until the shape changes.
    laidOutFrame_ = Engine::Renderer::LayoutFrame();
}

Vec2 GameBoard::GetStorePos(int index) const {
    const Vec3 left = rectStoreLeft->localPosition();
    // Index 0 is the left mark itself and each step adds one cell: from -480 with cells of 120,
    // index 1 is -360. RefreshStoreBlocks passes the store index plus 1.
    return {left.x + storeSizeX * static_cast<float>(index), left.y};
}

void GameBoard::RefreshBankGetMoney() {
    if (BankMoney && Game()) BankMoney->SetText(std::to_string(Game()->AddBankMoneyNum()));
}

void GameBoard::SetPaperTexture(const std::string& bigTexture) {
    if (rawPaper) ShowWallpaperPicture(*rawPaper, bigTexture);
}

void GameBoard::ChangeWallPaperInGame(int index, bool reset) {
    Client* c = Client::Ins();
    GameModule* game = Game();
    GameClient::WallPaperModule* papers = c ? c->WallPaper : nullptr;
    if (!game || !papers || papers->Infos.empty()) return;
    // `index` is a wallpaper ID. A reset while the plain background is in use ignores it and hides
    // the picture; an unknown ID changes nothing.
    if (reset && game->CurrentPaperIndex == papers->Infos[0]->Data->ID) {
        rawPaper->gameObject()->SetActive(false);
        return;
    }
    const GameClient::WallPaperInfo* info = papers->GetWallPaperInfoByID(index);
    if (!info) return;
    SetPaperTexture(info->Data->BigTexture);
    // The menu's background shows it too, until the menu puts the wallpaper in use back.
    if (Wallpaper* shared = Wallpaper::Ins()) shared->Show(info->Data->BigTexture);
}

bool GameBoard::FirstVisitOf(int level) {
    LevelModule* lv = Level();
    // While UnlockMaxLevel is 3, playing level 3 counts as a first visit; once it is 4, replaying
    // level 3 does not.
    return lv && lv->CurrentLevel == level && level >= lv->UnlockMaxLevel;
}
int GameBoard::RevokeUnlockLevel() {
    return BackUnlock();
}

// At most one guide opens: should a prop be set to unlock on level 1, the first-level guide wins.
void GameBoard::OpenGuideDialog() {
    // A first visit is read from the progress: the guide comes back until the level is won.
    if (FirstVisitOf(1))
        GuideDialog::Show(GuideType::FirstLevel, false);
    else if (FirstVisitOf(BackUnlock()))
        GuideDialog::Show(GuideType::Revoke, false);
    else if (FirstVisitOf(SeekUnlock()))
        GuideDialog::Show(GuideType::Magic, false);
    else if (FirstVisitOf(TransformUnlock()))
        GuideDialog::Show(GuideType::Shuffling, false);
}

// ---- events ------------------------------------------------------------------------------------

void GameBoard::OnRefreshInfo() {
    RefreshBlocks();
    // The previous run may still be waiting; stopping it keeps two runs from sliding the same
    // tiles.
    StopCoroutine(corRefreshStoreBlocks);
    corRefreshStoreBlocks = StartCoroutine(RefreshStoreBlocks());
}

void GameBoard::OnRePlayLevel() {
    StartCoroutine(FloorFly_Out(FlyType::RePlay));
}

Engine::Routine GameBoard::RefreshStoreBlocks() {
    LevelModule* lv = Level();
    if (!lv) co_return;
    // Store indices are read after this wait, so the slides follow the store as it stands then,
    // not as it was when the event came.
    if (lv->IsNeedWaitDestroy) co_await Engine::WaitForSeconds(0.2f);
    for (BlockItem* tile : listStoreBlocks) {
        // A tile that has not landed is left to its own flight; sliding it here would cut that
        // short.
        if (!tile->blockData || !tile->blockData->IsFlyEnd) continue;
        const int i = lv->GetStoreBlockIndex(tile->blockData);
        if (i == -1) continue;
        const Vec2 p = GetStorePos(i + 1);
        // Ends an earlier slide, so two moves do not pull the tile to different places.
        Engine::DOKill(tile->gameObject());
        Engine::DOLocalMove(tile->gameObject(), Vec3(p.x, p.y, 0), 0.16666667f);
    }
    // Every tray tile goes to trsStore first; then those still in the store data move to
    // trsStoreChild in the data's order, not the list's. A tile already out of the data stays
    // behind in trsStore.
    for (BlockItem* tile : listStoreBlocks) tile->gameObject()->SetParent(trsStore.Get(), true);
    for (GameClient::BlockData* d : lv->listStoreBlockData)
        for (BlockItem* tile : listStoreBlocks)
            if (tile->blockData == d) tile->gameObject()->SetParent(trsStoreChild.Get(), true);
}

void GameBoard::RefreshStars() {
    LevelModule* lv = Level();
    if (!lv) return;
    const int n = lv->GetStars();
    for (int i = 0; i < 3; ++i) {
        GameObject* star = goStars[size_t(i)].Get();
        if (!star) continue;
        // Tested before the star is switched off, so the effect plays once, on the change from lit
        // to dark, although this runs every frame. With 2 stars, marks 0 and 1 stay lit and mark 2
        // goes out.
        if (i >= n && star->activeSelf()) StarDarkEff(star);
        if (star->activeSelf() != (i < n)) star->SetActive(i < n);
    }
}

// ---- buttons -----------------------------------------------------------------------------------

bool GameBoard::Shake(Engine::Tween& tw, GameObject* button) {
    // A second shake would start from a shifted position. The result also tells callers whether to
    // show a tip, so quick presses do not pile tips up.
    if (tw.IsActive() || !button) return false;
    // The callback clears the tween through its address, so `tw` must outlive the shake; callers
    // pass members of the screen.
    Engine::Tween* slot = &tw;
    tw = Engine::DOShakePosition(button, 1, 20, 20, 50, true, true).OnComplete([slot] {
        *slot = {};
    });
    return true;
}

void GameBoard::BtnPause() {
    GamePauseDialog::Show();
}

void GameBoard::BtnRule() {
    GuideDialog::Show(GuideType::FirstLevel, true);
}

void GameBoard::OnBankBtnClick() {
    PiggyBankDialog::Show();
}

void GameBoard::OnGiftBtnClick() {
    AddDiamondDialog::Show();
    ParkGift();
}

void GameBoard::ParkGift() {
    if (!gift || !giftRowPOS) return;
    // Stopped before the move, or a running flight would carry the gift off again.
    Engine::DOKill(gift.Get());
    PlaceAt(gift.Get(), giftRowPOS.Get());
    gift->SetLocalScale(Vec3::One());  // the kill may have cut the press spring-back short
}

void GameBoard::PlaceAt(GameObject* go, GameObject* mark) {
    auto* rt = go->GetComponent<Engine::RectTransform>();
    auto* at = mark->GetComponent<Engine::RectTransform>();
    if (rt && at && go->Parent() == mark->Parent()) {
        // Anchors go first, because the anchored position is measured from them. They are relative
        // to the parent, so nodes under different parents are matched by world position instead.
        rt->SetAnchors(at->anchorMin(), at->anchorMax());
        rt->SetAnchoredPosition(at->anchoredPosition());
    } else {
        go->SetPosition(mark->position());
    }
}

void GameBoard::BtnRevoke() {
    LevelModule* lv = Level();
    if (!lv) return;
    const int level = lv->CurrentLevel;
    if (level < BackUnlock()) {
        Shake(twRevoke, trsRevoke.Get());
        return;
    }
    if (PropAmount(ItemType::PropRevoke) <= 0) {
        BuyPropDialog::Show(ItemType::PropRevoke);
        return;
    }
    // A press while tiles are still flying is ignored, with neither a shake nor a tip.
    if (!lv->isAllBlocksFlyEnd()) return;
    // A copy, since leaving a tile may change the list. Every tile gets the exit so that no hover
    // is left over when the board changes.
    const std::vector<BlockItem*> tiles = listBlocks;
    for (BlockItem* tile : tiles) tile->OnPointerExit();
    if (lv->Flow().Revoke(true)) {
        seq.Pause();
        RefreshPropState();
        StatEvent::UseBackRune.Trigger("level", level, "have", PropAmount(ItemType::PropRevoke));
    } else if (Shake(twRevoke, trsRevoke.Get())) {
        CoreUI::CommonTip::Show(LocalizedUtil::T("UI_GAMEBOARD_BTNREVOKE"));
    }
}

void GameBoard::BtnMagic() {
    LevelModule* lv = Level();
    if (!lv) return;
    const int level = lv->CurrentLevel;
    if (level < SeekUnlock()) {
        Shake(twMagic, trsMagic.Get());
        return;
    }
    if (PropAmount(ItemType::PropMagic) <= 0) {
        BuyPropDialog::Show(ItemType::PropMagic);
        return;
    }
    // Ignored without feedback, like the Busy answer below; only Nothing gets the shake and the
    // tip.
    if (!lv->IsCanUseMagic) return;
    std::vector<GameClient::BlockData*> picked;
    const auto pick = lv->Flow().Magic(picked);
    StatEvent::UseSeekRune.Trigger("level", level, "have", PropAmount(ItemType::PropMagic));
    if (pick == GameClient::TileFlow::MagicPick::Nothing) {
        if (Shake(twMagic, trsMagic.Get()))
            CoreUI::CommonTip::Show(LocalizedUtil::T("UI_GAMEBOARD_BTNMAGIC"));
        RefreshPropState();
        return;
    }
    if (pick == GameClient::TileFlow::MagicPick::Busy) return;
    seq.Pause();
    for (GameClient::BlockData* d : picked) {
        GameObject* go = d->go.Get();
        BlockItem* tile = go ? go->GetComponent<BlockItem>() : nullptr;
        if (!tile) continue;
        // Marks the tile as uncovered before the click is sent, since a picked tile may lie under
        // others. From there it goes the same way as a tile the player taps.
        tile->SetState(true);
        tile->OnPointerClick();
    }
    RefreshPropState();
}

void GameBoard::BtnShuffling() {
    LevelModule* lv = Level();
    if (!lv) return;
    const int level = lv->CurrentLevel;
    if (level < TransformUnlock()) {
        Shake(twShuffling, trsShuffling.Get());
        return;
    }
    if (PropAmount(ItemType::PropShuffling) <= 0) {
        BuyPropDialog::Show(ItemType::PropShuffling);
        return;
    }
    seq.Pause();
    // Shuffling and replay share the fly-out routine; the FlyType tells it which one was asked
    // for.
    StartCoroutine(FloorFly_Out(FlyType::Shuffling));
    StatEvent::UseTransformRune.Trigger("level", level, "have",
                                        PropAmount(ItemType::PropShuffling));
    RefreshPropState();
}

// ---- feedback ----------------------------------------------------------------------------------

void PlaySfx(std::shared_ptr<Engine::AudioClip> AudioManager::*clip) {
    // The clip comes as a pointer to member, so callers can name it without a manager; it is read
    // only once the manager and its player are known to exist.
    AudioManager* am = AudioManager::Ins();
    if (am && am->SfxPlayer) am->SfxPlayer->Play(am->*clip);
}

}  // namespace UI
