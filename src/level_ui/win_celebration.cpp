/*
 * Plays the light burst and the confetti of a won level. Showing the dialog clears what the last
 * one left; then Begin opens the burst and each StarLanded call rings a bell and starts one Piece
 * routine per strip of paper. The strips are children of the confetti object, and each routine
 * moves, fades and finally destroys its own. Begin and StarLanded don't depend on each other, so
 * the caller sets their order.
 */
#include "level_ui/win_celebration.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/ease.h"
#include "engine/random.h"
#include "engine/rect_transform.h"
#include "engine/sprite.h"
#include "engine/time.h"
#include "ui/audio_manager.h"
#include "ui/ui_kit.h"

namespace UI {

using Engine::GameObject;
using Engine::Vec3;

void WinCelebration::Bind(CoreUI::Bindings<WinCelebration>& b) {
    b.Field("rays", &WinCelebration::rays).Field("confetti", &WinCelebration::confetti);
}

void WinCelebration::OnUIShow(const CoreUI::UIShowArgs&) {
    Clear();
}

void WinCelebration::Clear() {
    // The tween is killed before the burst is hidden and the routines are stopped before their
    // pieces go, so nothing still running writes to what is being reset.
    burst_.Kill();
    GameObject* burst = rays->gameObject();
    burst->SetActive(false);
    burst->SetLocalEulerAngles({0, 0, 0});
    StopAllCoroutines();
    for (auto& piece : confetti->Children()) GameObject::Destroy(piece.get());
}

int WinCelebration::Pieces() const {
    int n = 0;
    // A destroyed piece can still be listed among the children for a while, so those on their way
    // out are not counted.
    for (auto& piece : confetti->Children()) n += !piece->IsDestroying();
    return n;
}

void WinCelebration::Begin(GameObject* centre) {
    // The burst's own active flag marks it as opened: further calls do nothing until Clear
    // switches it off.
    if (BurstShown() || !centre) return;
    GameObject* burst = rays->gameObject();
    if (!rays->sprite()) rays->SetSprite(Engine::LoadWholeSprite(kRays));
    burst->SetActive(true);
    burst->SetPosition(centre->position());
    burst->SetLocalScale({0.3f, 0.3f, 1});
    Engine::Color c = rays->color();
    c.a = 0;
    rays->SetColor(c);
    // Opens fast, then stands still: turning, it repaints its whole square every frame (it
    // doubled the software renderer's frame), and a result left open should cost no drawing.
    burst_ = Engine::DOTween::Sequence()
                 .Append(Engine::DOScale(burst, 1.0f, 0.45f).SetEase(Engine::Ease::OutBack))
                 .Insert(0, Engine::DOFade(rays.Get(), 1.0f, 0.3f))
                 .SetUpdate(true)
                 .SetTarget(this);
}

void WinCelebration::StarLanded(GameObject* star, int index) {
    if (!star) return;
    // An index past the last bell repeats that bell: with three sounds, index 4 plays the third.
    // There is no lower limit, so the index must be 0 or more.
    if (AudioManager* audio = AudioManager::Ins(); audio && audio->SfxPlayer && !StarSounds.empty())
        audio->SfxPlayer->Play(
            StarSounds[static_cast<size_t>(std::min<int>(index, int(StarSounds.size()) - 1))]);
    Engine::SpritePtr sprite = Engine::LoadWholeSprite(kConfetti);
    namespace P = CoreUI::Kit::Palette;
    const Engine::Color colours[] = {P::Coral, P::Mint, P::Blue, P::Gold, P::Yellow};
    for (int k = 0; k < confettiPerStar; ++k) {
        GameObject* piece = confetti->AddChild("Confetti");
        auto* rt = Engine::RectTransform::Of(piece);
        const float s = Engine::Random::Range(0.7f, 1.1f);
        rt->SetSizeDelta(Engine::Vec2{24, 40} * s);
        auto* img = piece->AddComponent<Engine::Image>(sprite);
        img->SetRaycastTarget(false);
        img->SetColor(colours[Engine::Random::Range(0, int(std::size(colours)))]);
        StartCoroutine(Piece(piece, star->position()));
    }
}

// Holds the piece by Ref and tests it again after every wait, because Clear or the dialog's end
// may destroy it between two frames. The start point is a copy, so a star that moves on doesn't
// drag its confetti along.
Engine::Routine WinCelebration::Piece(Engine::Ref<GameObject> piece, Vec3 from) {
    constexpr float kPi = 3.14159265f;
    // Out and up, within 70 degrees of straight up; paper slows in the air and falls.
    const float angle = Engine::Random::Range(-70.0f, 70.0f) * kPi / 180;
    const float speed = Engine::Random::Range(500.0f, 850.0f);
    // The angle is measured from straight up, so the sine goes to x and the cosine to y: 60
    // degrees at speed 600 gives about (520, 300).
    Vec3 v{std::sin(angle) * speed, std::cos(angle) * speed, 0};
    const float spin = Engine::Random::Range(-540.0f, 540.0f);
    const float flip = Engine::Random::Range(6.0f, 12.0f);  // the strip turning over, per second
    const float life = Engine::Random::Range(0.9f, 1.25f);
    const float gravity = 1800;
    Vec3 p = from;
    float t = 0, turn = Engine::Random::Range(0.0f, 360.0f);
    auto* img = piece ? piece->GetComponent<Engine::Image>() : nullptr;
    while (piece && t < life) {
        // A long frame counts as 0.05 s at most, so a stall slows the piece instead of throwing it
        // far off or ending its life at once.
        const float dt = std::min(Engine::Time::unscaledDeltaTime(), 0.05f);
        t += dt;
        v.y -= gravity * dt;
        // The power makes the drag independent of the frame rate: 20% of the speed is left after
        // one second, however many steps that second took.
        v = v * std::pow(0.2f, dt);  // air drag
        p = p + v * dt;
        turn += spin * dt;
        piece->SetPosition(p);
        piece->SetLocalEulerAngles({0, 0, turn});
        // The cosine runs from 1 through 0 to -1 and back, so the strip narrows to an edge and
        // shows mirrored, as if turning over; flip is in radians per second.
        piece->SetLocalScale({std::cos(t * flip), 1, 1});
        if (img) {
            Engine::Color c = img->color();
            // Opaque until the last 0.4 s, then fading evenly: with a life of 1 s, alpha is 0.5 at
            // t = 0.8.
            c.a = std::clamp((life - t) / 0.4f, 0.0f, 1.0f);
            img->SetColor(c);
        }
        co_await Engine::WaitForNextFrame();
    }
    if (piece) GameObject::Destroy(piece.Get());
}

void RegisterWinCelebration() {
    CoreUI::RegisterPartFile<WinCelebration>(WinCelebration::kPath);
}

}  // namespace UI
