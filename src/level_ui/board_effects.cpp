// The board's routines and small effects: floors flying in and out, star petals, the prop
// pointer, the gift drifting in and coins flying to the piggy bank.
#include <array>
#include <cmath>

#include "core/client.h"
#include "engine/ease.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/rect_transform.h"
#include "engine/renderer.h"
#include "engine/sprite.h"
#include "engine/time.h"
#include "level/level_module.h"
#include "level_ui/block_item.h"
#include "level_ui/game_board.h"
#include "meta/game_module.h"

namespace UI {

using Engine::GameObject;
using Engine::Vec2;
using Engine::Vec3;
using GameClient::Client;
using GameClient::LevelModule;

namespace {

// Off-screen distances: twice the layout frame, whatever the screen's shape.
float W() {
    return 2 * Engine::Renderer::LayoutFrame().x;
}
float H() {
    return 2 * Engine::Renderer::LayoutFrame().y;
}

// Null when there is no client yet; every caller here checks the result before using it.
LevelModule* Level() {
    Client* c = Client::Ins();
    return c ? c->Level : nullptr;
}

// Floors take their side by index, in the cycle top, right, bottom, left: floor 5 gives 5 % 4 = 1
// and uses the right side. FloorFly_In starts a floor at this offset and FloorFly_Out sends it
// back there, so a floor leaves the way it came.
Vec3 FloorOffset(size_t i) {
    switch (i % 4) {
        case 0:
            return {0, H(), 0};
        case 1:
            return {W(), 0, 0};
        case 2:
            return {0, -H(), 0};
        default:
            return {-W(), 0, 0};
    }
}

// Placeholders still standing (those of a reset attempt go at the end of the frame).
bool HasPlaceholder(const GameObject* floor) {
    // Destroyed children stay in the list until the end of the frame, so a plain count would take
    // a floor that has just been cleared for a full one.
    for (auto& child : floor->Children())
        if (!child->IsDestroying()) return true;
    return false;
}

// The effect takes no raycasts, so a petal or coin passing over a tile or button cannot swallow a
// tap. Without a sprite the object keeps its default size.
GameObject* MakeEffect(GameObject* parent, const Engine::SpritePtr& sprite, const char* name) {
    GameObject* go = parent->AddChild(name);
    auto* rt = Engine::RectTransform::Of(go);
    if (sprite) rt->SetSizeDelta(sprite->size());
    auto* img = go->AddComponent<Engine::Image>(sprite);
    img->SetRaycastTarget(false);
    return go;
}

}  // namespace

void GameBoard::FlyShowBlocks(int floor, bool flag) {
    if (floor < 0 || static_cast<size_t>(floor) >= trsFloor.size()) return;
    // Tiles sit two levels down, floor to placeholder to tile. Placeholders on their way out are
    // skipped, and children without a BlockItem are passed over.
    for (auto& slot : trsFloor[size_t(floor)]->Children()) {
        if (slot->IsDestroying()) continue;
        for (auto& child : slot->Children())
            if (auto* tile = child->GetComponent<BlockItem>()) tile->FlyShow(flag);
    }
}

Engine::Routine GameBoard::FloorFly_In(bool isShowGuide) {
    // Everything is parked off-screen before goBlockParent is switched on; the other way round,
    // the floors could be seen at their resting places before they fly in.
    for (size_t i = 0; i < trsFloor.size(); ++i) trsFloor[i]->SetLocalPosition(FloorOffset(i));
    trsTopUI->SetLocalPosition({0, H(), 0});
    trsBottomUI->SetLocalPosition({0, -H(), 0});
    Engine::DOLocalMove(trsTopUI.Get(), Vec3::Zero(), 0.3f);
    Engine::DOLocalMove(trsBottomUI.Get(), Vec3::Zero(), 0.3f);
    goBlockParent->SetActive(true);
    for (size_t i = 0; i < trsFloor.size(); ++i) {
        // An empty floor costs neither a sound nor a wait, so three filled floors take 3 *
        // FLOOR_FLYTIME plus the 0.1 s below, however many floors there are.
        if (!HasPlaceholder(trsFloor[i].Get())) continue;
        FlyShowBlocks(static_cast<int>(i), true);
        Engine::DOLocalMove(trsFloor[i].Get(), Vec3::Zero(), FLOOR_FLYTIME);
        PlaySfx(&AudioManager::Block_Fly);
        co_await Engine::WaitForSeconds(FLOOR_FLYTIME);
        FlyShowBlocks(static_cast<int>(i), false);
    }
    co_await Engine::WaitForSeconds(0.1f);
    RefreshBlocks();
    LevelModule* lv = Level();
    // The level clock starts after the last floor has landed, so the fly-in takes nothing from the
    // player's time.
    if (lv) lv->clock.Start();
    flyInEndTime = Engine::Time::time();
    GameClient::GameModule* game = Client::Ins() ? Client::Ins()->Game : nullptr;
    if (isShowGuide && game && lv) {
        game->CheckGuide(false, [this] { OpenGuideDialog(); });
        // The second guide is asked for only on the first visit to the revoke prop's unlock level.
        // Its callback looks the board up when it runs instead of holding this one.
        if (FirstVisitOf(RevokeUnlockLevel()))
            game->CheckGuide(true, [] {
                if (GameBoard* b = GameBoard::Ins()) b->PlayPronGuide(1);
            });
    }
    // The tiles take taps only now: a first visit's guide already lies over them, so a quick
    // tap cannot send a tile to the tray under it.
    goMask->SetActive(false);
}

Engine::Routine GameBoard::FloorFly_Out(FlyType type) {
    // Taps are blocked for the whole flight out. After a shuffle the mask stays up until the
    // FloorFly_In started below lifts it.
    goMask->SetActive(true);
    // Runs from the last floor to the first. The index is unsigned, so it is tested before it is
    // lowered: size 3 visits 2, 1, 0 and stops without wrapping. Each flight lasts 0.3 s but the
    // next begins after 0.15 s, so neighbouring floors overlap by half.
    for (size_t n = trsFloor.size(); n-- > 0;) {
        if (!HasPlaceholder(trsFloor[n].Get())) continue;
        Engine::DOLocalMove(trsFloor[n].Get(), FloorOffset(n), 0.3f);
        PlaySfx(&AudioManager::Block_Fly);
        co_await Engine::WaitForSeconds(0.15f);
    }
    Engine::DOLocalMove(trsTopUI.Get(), Vec3(0, H(), 0), 0.15f);
    Engine::DOLocalMove(trsBottomUI.Get(), Vec3(0, -H(), 0), 0.15f);
    // Covers the bars' 0.15 s and also the second half of the last floor's flight (0.15 + 0.15 =
    // 0.3 s), so all is out of sight before the tiles change.
    co_await Engine::WaitForSeconds(0.15f);
    if (type == FlyType::Shuffling) {
        // The level shuffles first and the tiles refresh after it, both while the floors are
        // off-screen; then the same floors fly back in without the guide.
        if (LevelModule* lv = Level()) lv->Prop_Shuffling();
        for (BlockItem* tile : listBlocks) tile->ShufflingRefresh();
        StartCoroutine(FloorFly_In(false));
    } else {
        ResetData();
        InitData();
    }
    RefreshPropState();
}

void GameBoard::StarDarkEff(GameObject* star) {
    // The petals and the shake belong to the star's parent, not to the star; a null or parentless
    // star ends the effect here.
    GameObject* parent = star ? star->Parent() : nullptr;
    if (!parent) return;
    Engine::SpritePtr petal = Engine::LoadWholeSprite("Effect/Eff_Flower");
    // One shake for the whole burst: shakes started together on one object would each come to
    // rest where the previous left it, and the mark would drift off its place on the bar.
    Engine::DOShakePosition(parent, 1, 2.5f, 10, 45, false, true);
    const int n = Engine::Random::Range(3, 6);
    for (int k = 0; k < n; ++k) {
        GameObject* go = MakeEffect(parent, petal, "Eff_Flower");
        go->SetLocalScale(Vec3::One());
        const Vec3 from(static_cast<float>(Engine::Random::Range(-50, 50)),
                        static_cast<float>(Engine::Random::Range(-210, -110)), 0);
        go->SetLocalPosition(from);
        // An offset from the start point, not a place: a petal starting at y -150 with -300 here
        // ends at -450.
        const Vec3 by(static_cast<float>(Engine::Random::Range(-15, 16)),
                      static_cast<float>(Engine::Random::Range(-360, -260)), 0);
        const float r = static_cast<float>(Engine::Random::Range(-180, 180));
        Engine::Ref<GameObject> doomed(go);
        // The petal falls for 5 s, turns during the first 2 s and fades from second 2 to second 5,
        // so it is invisible just as the fall ends and can then be destroyed. The Ref covers a
        // petal that went earlier with its parent.
        Engine::DOTween::Sequence()
            .Insert(0, Engine::DOLocalMove(go, from + by, 5.0f))
            .Insert(0, Engine::DOLocalRotate(go, Vec3(0, 0, r), 2.0f))
            .Insert(2, Engine::DOFade(go->GetComponent<Engine::Image>(), 0.0f, 3.0f))
            .SetTarget(go)
            .OnComplete([doomed] {
                if (doomed) GameObject::Destroy(doomed.Get());
            });
    }
}

void GameBoard::PlayPronGuide(int PronType) {
    if (PronType < 1 || PronType > 3) return;
    const std::array<GO, 3> rows{fingerRowPos1, fingerRowPos2, fingerRowPos3};
    // Kept in a member because the loop's OnKill reads it again later; it must be set before the
    // old loop is killed below.
    fingerRowPos = rows[size_t(PronType - 1)];
    if (!finger || !fingerRowPos) return;
    finger->SetPosition(fingerRowPos->position());
    // Killing the old loop runs its OnKill, which hides the finger and puts it at fingerRowPos, by
    // now the new row. The new loop's first callback shows it again.
    seq.Kill();
    // The callbacks hold copies of these references instead of reading the members, and reach the
    // board only through self, which they check, since the loop may outlast it.
    GO f = finger, icon = fingerIcon, click = fingerClick;
    Engine::Ref<GameBoard> self(this);
    auto show = [](const GO& go, bool on) {
        if (go) go->SetActive(on);
    };
    // One round lasts 0.5 + 0.5 + 0.3 + 0.3 + 1.0 = 2.6 s, with the click mark shown only while
    // the finger grows back from 0.8 to 1. It repeats until seq is killed.
    seq = Engine::DOTween::Sequence()
              .AppendCallback([=] {
                  show(f, true);
                  show(icon, true);
              })
              .Append(
                  Engine::DOScale(f.Get(), Vec3(1.2f, 1.2f, 1), 0.5f).SetEase(Engine::Ease::Linear))
              .Append(Engine::DOScale(f.Get(), Vec3(1, 1, 1), 0.5f).SetEase(Engine::Ease::Linear))
              .Append(
                  Engine::DOScale(f.Get(), Vec3(0.8f, 0.8f, 1), 0.3f).SetEase(Engine::Ease::Linear))
              .AppendCallback([=] { show(click, true); })
              .Append(Engine::DOScale(f.Get(), Vec3(1, 1, 1), 0.3f).SetEase(Engine::Ease::Linear))
              .AppendCallback([=] {
                  show(click, false);
                  show(icon, true);
              })
              .AppendInterval(1.0f)
              .SetLoops(-1)
              .SetAutoKill(false)
              .SetTarget(f.Get())
              .OnPause([=] { show(f, false); })
              .OnKill([=] {
                  if (!f) return;
                  if (GameBoard* b = self.Get(); b && b->fingerRowPos)
                      f->SetPosition(b->fingerRowPos->position());
                  f->SetActive(false);
              });
}

Engine::Routine GameBoard::GiftFly() {
    // True during the long wait as well as the flight itself; it is cleared on landing or when
    // there is no gift to move.
    IsGiftFlying = true;
    const Client* c = Client::Ins();
    const float wait = static_cast<float>(c && c->Config ? c->Config->game_rev_gift : 45);
    // Real seconds, so the wait also runs down while game time is stopped. Without a config it is
    // 45 s.
    co_await Engine::WaitForSecondsRealtime(wait);
    if (!gift || !giftPOS) {
        IsGiftFlying = false;
        co_return;
    }
    Engine::DOMove(gift.Get(), giftPOS->position(), 1.5f)
        .SetEase(Engine::Ease::OutBack)
        .OnComplete([this] {
            IsGiftFlying = false;
            // At rest it keeps to giftPOS's anchor, so it stays beside the props when the screen
            // changes shape.
            PlaceAt(gift.Get(), giftPOS.Get());
        });
}

void GameBoard::GetCurrencyEff(Vec3 position, GameClient::CurrencyType type) {
    if (type != GameClient::CurrencyType::Coin || !BankMoney || !trsEffects) return;
    goEff = "Effect/Eff_Coin";
    Engine::SpritePtr coinSprite = Engine::LoadWholeSprite(goEff);
    // Read once for the burst: the coins head for where the piggy bank stood when they started.
    const Vec3 target = BankMoney->gameObject()->position();
    const int n = Engine::Random::Range(3, 10);
    for (int k = 0; k < n; ++k) {
        GameObject* coin = MakeEffect(trsEffects.Get(), coinSprite, "Eff_Coin");
        coin->SetPosition(position);
        coin->SetLocalEulerAngles(Vec3::Zero());
        coin->SetLocalScale(Vec3::One());
        StartCoroutine(CoinFlight(coin, target));
    }
}

Engine::Routine GameBoard::CoinFlight(Engine::Ref<GameObject> coin, Vec3 target) {
    if (!coin) co_return;
    const Vec3 s = coin->position();
    const Vec3 e = target;
    const float u = Engine::Random::Range(-50.0f, 50.0f);
    const float v = Engine::Random::Range(-50.0f, 0.0f);
    const float t0 = Engine::Time::time();
    constexpr float kSpeed = 2.5f;
    float d = 0;
    do {
        // The path ends at d = 0.4, reached after 0.4 * 2.5 = 1 s. This is game time, so the coins
        // hang still while it is stopped, unlike those of the currency bar.
        d = (Engine::Time::time() - t0) / kSpeed;
        // The coin can be destroyed during the wait below, so it is checked again on each pass
        // before it is moved.
        if (!coin) co_return;
        coin->SetPosition({Engine::Curve3(d, 0.2f, 0.4f, s.x, s.x + u, e.x),
                           Engine::Curve3(d, 0.2f, 0.4f, s.y, s.y + v, e.y), 0});
        if (d >= 0.4f) break;
        co_await Engine::WaitForFixedUpdate();
    } while (d < 0.4f);
    if (coin) GameObject::Destroy(coin.Get());
}

}  // namespace UI
