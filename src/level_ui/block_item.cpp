/*
 * Shows one tile and plays its movements, while the level flow decides what a tap or a landing
 * means. A click goes to TileFlow::Tap, which calls back LeaveBoard and then FlyToStore; the end
 * of that flight runs Landing, which shrinks and destroys a cleared triple. RevokeToBoard plays
 * the way home and reports back through Home. IsCanClick guards hovering throughout, and
 * trsPreParent remembers the slot. Two small components at the end animate a button and an image.
 */
#include "level_ui/block_item.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/client.h"
#include "core/timers.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "level/level_flow.h"
#include "level/level_module.h"
#include "level_ui/game_board.h"
#include "meta/game_module.h"

namespace UI {

using Engine::Vec3;
using GameClient::Client;
using GameClient::LevelModule;

namespace {

LevelModule* Level() {
    Client* c = Client::Ins();
    return c ? c->Level : nullptr;
}

// How large an object is drawn: its uniform scale on screen.
float WorldScale(const Engine::GameObject* go) {
    const Engine::Affine m = go->LocalToWorld();
    // The length of the transformed x axis, so rotation does not change it: a = 0.6 and b = 0.8
    // give 1.
    return std::sqrt(m.a * m.a + m.b * m.b);
}

// The local scale under `parent` at which `go` keeps the size it is drawn at now.
Vec3 SameSizeUnder(const Engine::GameObject* go, const Engine::GameObject* parent) {
    const float under = parent ? WorldScale(parent) : 1;
    // A tile drawn at 0.8 under a parent drawn at 0.5 needs 1.6. A parent scaled to zero would
    // divide by zero, so 1 is used.
    const float s = under > 0 ? WorldScale(go) / under : 1;
    return {s, s, 1};
}

}  // namespace

std::string BlockItem::IconName(GameClient::BlockType type) {
    return "Icon_Block_" + std::to_string(GameClient::ToInt(type));
}

void BlockItem::Init(GameClient::BlockData* data, Engine::GameObject* home) {
    blockData = data;
    // The way back from the block to its view; Landing uses it to find the other tiles of a
    // triple.
    data->go = gameObject();
    trsPreParent = home;
    gameObject()->SetParent(home, true);
    LoadIcon();
    initItemScale = gameObject()->localScale();
}

void BlockItem::LoadIcon() {
    if (imgIcon && blockData)
        imgIcon->SetSprite(Engine::LoadSprite(kTileAtlas, IconName(blockData->Type)));
}

void BlockItem::ShufflingRefresh() {
    LoadIcon();
}

void BlockItem::SetColors(Engine::Color c) {
    if (imgIcon) imgIcon->SetColor(c);
    if (imgBody) imgBody->SetColor(c);
}

void BlockItem::SetState(bool isCanClick) {
    IsCanClick = isCanClick;
    SetColors(isCanClick ? Engine::Color::White() : kCovered);
    // Remembered as the place to return to when RevokeToBoard finds no slot.
    prePosition = gameObject()->position();
}

void BlockItem::FlyShow(bool flag) {
    if (flag) {
        SetColors(Engine::Color::White());
        return;
    }
    // Fades back to the colour that fits the current state, so a covered tile goes dark again.
    const Engine::Color goal = IsCanClick ? Engine::Color::White() : kCovered;
    if (imgIcon) Engine::DOColor(imgIcon.Get(), goal, 0.3f);
    if (imgBody) Engine::DOColor(imgBody.Get(), goal, 0.3f);
}

void BlockItem::ReScaleItem(const std::function<void()>& callback) {
    if (trsImg)
        Engine::DOScale(trsImg.Get(), initItemScale, 0.5f).SetEase(Engine::Ease::OutElastic);
    // Runs at once, not when the half-second tween ends, so the caller's follow-up must not count
    // on the final scale.
    if (callback) callback();
}

void BlockItem::OnPointerEnter(const Engine::PointerEventData&) {
    OnPointerEnter();
}
void BlockItem::OnPointerExit(const Engine::PointerEventData&) {
    OnPointerExit();
}
void BlockItem::OnPointerClick(const Engine::PointerEventData&) {
    OnPointerClick();
}

void BlockItem::OnPointerEnter() {
    if (!IsCanClick) return;
    GameBoard* board = GameBoard::Ins();
    if (board && board->trsAbove) gameObject()->SetParent(board->trsAbove.Get(), true);
    hover_.Kill();
    if (trsImg) hover_ = Engine::DOScale(trsImg.Get(), 1.05f, 0.2f);
}

void BlockItem::OnPointerExit() {
    // LeaveBoard clears IsCanClick, so the pointer leaving a flying tile can't pull it back under
    // its slot.
    if (!IsCanClick) return;
    if (trsPreParent) gameObject()->SetParent(trsPreParent.Get(), true);
    hover_.Kill();
    if (trsImg) hover_ = Engine::DOScale(trsImg.Get(), 1.0f, 0.2f);
}

void BlockItem::OnPointerClick() {
    LevelModule* level = Level();
    if (!level || !GameBoard::Ins()) return;
    // No check of IsCanClick here, as Tap refuses a tile that can't be tapped or a full store.
    level->Flow().Tap(*this);
}

// Called from Tap before the block enters the store. The client and the board must exist here,
// which OnPointerClick has checked for the board.
void BlockItem::LeaveBoard() {
    GameBoard* board = GameBoard::Ins();
    if (Client::Ins()->Game) Client::Ins()->Game->isStartGuide = true;
    PlaySfx(&AudioManager::Block_Fly);
    IsCanClick = false;
    if (imgBody) imgBody->SetRaycastTarget(false);
    hover_.Kill();
    board->ListTile(this, GameBoard::TileAt::Tray);
    // The board may be drawn larger or smaller than the tray: the tile keeps its size as it
    // leaves and takes the tray's during the flight.
    const Vec3 keep = SameSizeUnder(gameObject(), board->trsStoreChild.Get());
    // The scale was measured under the old parent and is set after the move, so it has the last
    // word over what SetParent leaves.
    gameObject()->SetParent(board->trsStoreChild.Get(), true);
    gameObject()->SetLocalScale(keep);
}

void BlockItem::FlyToStore(int cell) {
    // Cells count from 0 in the flow but from 1 in GetStorePos, so cell 0 asks for position 1.
    const Engine::Vec2 to = GameBoard::Ins()->GetStorePos(cell + 1);
    // OutCubic: leaves the board fast and settles into its cell.
    auto seq = Engine::DOTween::Sequence();
    if (trsImg) seq.Insert(0, Engine::DOScale(trsImg.Get(), 0.9f, SCALE_TIME));
    seq.Insert(0, Engine::DOLocalMove(gameObject(), Vec3(to.x, to.y, 0), FLY_TIME)
                      .SetEase(Engine::Ease::OutCubic));
    if (gameObject()->localScale() != Vec3::One())
        seq.Insert(0, Engine::DOScale(gameObject(), Vec3::One(), FLY_TIME));
    // The block has been in the store since the tap; the landing is judged when the whole sequence
    // is over.
    seq.SetTarget(gameObject()).OnComplete([this] { Landing(); });
}

void BlockItem::Landing() {
    LevelModule* level = Level();
    if (!level || !blockData) return;
    // What the attempt's end and a cleared triple lead to is the level flow's.
    static const GameClient::TileFlow::Outcomes outcomes{GameClient::LevelFlow::Lost,
                                                         GameClient::LevelFlow::Won,
                                                         GameClient::LevelFlow::TripleCleared};
    // A copy: the outcome shown above may already start another landing.
    const std::vector<GameClient::BlockData*> list = level->Flow().Land(*this, outcomes);
    if (list.size() != 3) return;
    for (GameClient::BlockData* d : list) {
        Engine::GameObject* go = d->go.Get();
        BlockItem* item = go ? go->GetComponent<BlockItem>() : nullptr;
        if (!item || !item->trsImg) continue;
        // A reference that turns empty if the tile is destroyed before the shrink ends, for
        // instance when the board is emptied.
        Engine::Ref<Engine::GameObject> doomed(go);
        Engine::DOScale(item->trsImg.Get(), 0.0f, 0.2f)
            .SetEase(Engine::Ease::InBack)
            .OnComplete([doomed] {
                if (doomed) Engine::GameObject::Destroy(doomed.Get());
            });
    }
    PlaySfx(&AudioManager::Block_Destroy);
}

void BlockItem::RevokeToBoard() {
    if (GameBoard* board = GameBoard::Ins()) board->ListTile(this, GameBoard::TileAt::Board);
    hover_.Kill();
    // Home is where its slot stands now: the screen may have changed shape since the tap.
    Engine::GameObject* home = trsPreParent.Get();
    // The slot's present position is preferred; the remembered one serves when the slot is gone.
    const Vec3 to = home ? home->position() : prePosition;
    if (home) Engine::DOScale(gameObject(), SameSizeUnder(home, gameObject()->Parent()), 0.5f);
    Engine::DOMove(gameObject(), to, 0.5f).SetEase(Engine::Ease::OutCubic).OnComplete([this] {
        ReScaleItem([this] {
            if (trsPreParent) {
                gameObject()->SetParent(trsPreParent.Get(), true);
                gameObject()->SetLocalScale(Vec3::One());
            }
            // Home clears the landed mark before the tile accepts taps again, and RefreshBlocks
            // comes last, so it works on a tile already back in its slot.
            if (LevelModule* level = Level()) level->Flow().Home(*this);
            IsCanClick = true;
            if (imgBody) imgBody->SetRaycastTarget(true);
            if (GameBoard* board = GameBoard::Ins()) board->RefreshBlocks();
        });
    });
}

void BlockItem::OnDestroy() {
    if (GameBoard* board = GameBoard::Ins()) board->ListTile(this, GameBoard::TileAt::Gone);
    if (LevelModule* level = Level()) level->Flow().Gone(*this);
    commond.reset();
    // The slot goes with its tile, unless it is already being destroyed and is taking the tile
    // with it.
    if (Engine::GameObject* home = trsPreParent.Get(); home && !home->IsDestroying())
        Engine::GameObject::Destroy(home);
}

// ---- ScaleItem ----

void ScaleItem::Start() {
    // The first wait uses the value cd held before the config replaces it. With cd at 1 and 5
    // configured, the button waits 1 second, then shrinks over 5; StartScale later waits 5 as
    // well.
    const float first = cd;
    const Client* c = Client::Ins();
    cd = static_cast<float>(c && c->Config ? c->Config->fail_button_wait : 3);
    StartCoroutine(PopIn(first));
}

void ScaleItem::StartScale() {
    StartCoroutine(PopIn(cd));
}

Engine::Routine ScaleItem::PopIn(float wait) {
    co_await Engine::WaitForSeconds(wait);
    // The button may have gone during the wait.
    if (!button) co_return;
    seq_.Kill();
    // Shrinks to nothing over cd seconds, then grows back in one; SetUpdate(true) keeps it running
    // while game time is stopped.
    seq_ = Engine::DOTween::Sequence()
               .Append(Engine::DOScale(button.Get(), Vec3(0, 0, 0), cd))
               .Append(Engine::DOScale(button.Get(), Vec3(1, 1, 1), 1.0f))
               .SetUpdate(true);
}

// ---- ShineItem ----

void ShineItem::Start() {
    // Fifteen half-second passes take 7.5 seconds, and the odd count makes the last one end at
    // full opacity.
    if (image) Engine::DOFade(image.Get(), 1.0f, 0.5f).SetLoops(15, Engine::LoopType::Yoyo);
}

}  // namespace UI
