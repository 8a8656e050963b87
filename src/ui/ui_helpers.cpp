/*
 * Runs short screen effects: the black fade, a delayed waiting indicator, a timed text tip and the
 * dialog drop. The fading helpers share a pattern: stop the running tween, activate the object,
 * animate its alpha and deactivate it when done, so inactive is their idle state. They keep the
 * tween's handle so that a new call can replace the old effect. A missing canvas group only drops
 * the alpha steps; activation and callbacks still happen.
 */
#include "ui/ui_helpers.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/tween_component.h"
#include "ui/ui_mod.h"

namespace CoreUI {

// --- Black ---------------------------------------------------------------------------------

void Black::Awake() {
    if (!group) group = GetComponent<Engine::CanvasGroup>();
    gameObject()->SetActive(false);
}

void Black::Begin(float alpha) {
    // A fade still running would go on writing the alpha, and its last callback could switch the
    // object off under the new fade.
    fade_.Kill();
    gameObject()->SetActive(true);
    if (group) group->SetAlpha(alpha);
}

Engine::Sequence Black::FadeIn(float time, std::function<void()> onFadeIn) {
    Begin(1);
    fade_ = Engine::DOTween::Sequence();
    if (group) fade_.Append(Engine::DOFade(group.Get(), 0.f, time));
    fade_.AppendCallback([this, onFadeIn] {
        // Deactivates before the callback, so a callback that starts another fade has its
        // activation kept.
        gameObject()->SetActive(false);
        if (onFadeIn) onFadeIn();
    });
    fade_.SetUpdate(true).SetTarget(this);
    return fade_;
}

Engine::Sequence Black::FadeOutIn(float time, std::function<void()> onFadeOut,
                                  std::function<void()> onFadeIn) {
    Begin(0);
    fade_ = Engine::DOTween::Sequence();
    // Each half takes half the time: with time 1, black is reached at 0.5 s, onFadeOut runs there
    // while the screen is covered, and clear is reached at 1 s.
    if (group) fade_.Append(Engine::DOFade(group.Get(), 1.f, time / 2));
    fade_.AppendCallback([onFadeOut] {
        if (onFadeOut) onFadeOut();
    });
    if (group) fade_.Append(Engine::DOFade(group.Get(), 0.f, time / 2));
    fade_.AppendCallback([this, onFadeIn] {
        gameObject()->SetActive(false);
        if (onFadeIn) onFadeIn();
    });
    fade_.SetUpdate(true).SetTarget(this);
    return fade_;
}

// --- show-time hooks -----------------------------------------------------------------------

void UIFadeIn::OnUIShow(const UIShowArgs&) {
    if (!onlyOnResume && Black::Ins()) Black::Ins()->FadeIn(0.5f);
}

void UIFadeIn::OnUIResume(bool fromCover) {
    if (fromCover && Black::Ins()) Black::Ins()->FadeIn(0.5f);
}

void TweenOnUIShow::OnUIShow(const UIShowArgs&) {
    Engine::ReplayTweens(gameObject());
}

// --- WaitTip -------------------------------------------------------------------------------

void WaitTip::Awake() {
    if (!group) group = GetComponent<Engine::CanvasGroup>();
    if (group) group->SetAlpha(0);  // hidden means transparent
    gameObject()->SetActive(false);
}

void WaitTip::OnDisable() {
    if (wait_) StopCoroutine(wait_);
    wait_ = {};
    fade_.Kill();
    // Leaves the tip transparent, so the next Show starts hidden again instead of at the alpha the
    // last fade reached.
    if (group) group->SetAlpha(0);
}

void WaitTip::Show() {
    gameObject()->SetActive(true);
    // A repeated Show restarts the delay: calls at 0 s and 0.6 s start the fade at 1.6 s. The old
    // wait has to be stopped, or it would start the fade at 1 s.
    if (wait_) StopCoroutine(wait_);
    fade_.Kill();
    wait_ = StartCoroutine(Wait());
}

Engine::Routine WaitTip::Wait() {
    co_await Engine::WaitForSecondsRealtime(1);
    gameObject()->SetActive(true);
    if (group) fade_ = Engine::DOFade(group.Get(), 1.f, 0.1f).SetUpdate(true);
}

void WaitTip::Hide() {
    if (wait_) StopCoroutine(wait_);
    wait_ = {};
    fade_.Kill();
    gameObject()->SetActive(false);
}

// --- WaitingDialog -------------------------------------------------------------------------

void WaitingDialog::Show() {
    if (auto* menu = UI::ModMenu::Ins())
        menu->Overlay({kPath});
    else
        Engine::Log::Error("WaitingDialog: no ModMenu");
}

// --- CommonTip -----------------------------------------------------------------------------

void CommonTip::Show(const std::string& text) {
    if (!Ins()) {
        auto* tipRoot = UI::ModTip::Ins();
        if (!tipRoot) {
            Engine::Log::Error("CommonTip: no ModTip for \"{}\"", text);
            return;
        }
        tipRoot->Spawn(kPath);
    }
    // Looked up again because the spawn above may just have created the instance; if there is
    // still none, the text is dropped.
    if (Ins()) Ins()->ShowText(text);
}

void CommonTip::ShowText(const std::string& value) {
    gameObject()->SetActive(true);
    if (text) text->SetText(value);
    // A restarted tip begins from transparent even if the old one was fully visible. The whole run
    // is 0.2 + 1.2 + 0.6 = 2 s, or just the 1.2 s hold without a group.
    if (group) group->SetAlpha(0);
    sequence_.Kill();
    sequence_ = Engine::DOTween::Sequence();
    if (group) sequence_.Append(Engine::DOFade(group.Get(), 1.f, 0.2f));
    sequence_.AppendInterval(1.2f);
    if (group) sequence_.Append(Engine::DOFade(group.Get(), 0.f, 0.6f));
    sequence_.AppendCallback([this] { gameObject()->SetActive(false); });
    sequence_.SetUpdate(true).SetTarget(this);
}

// --- dialog pop-in -------------------------------------------------------------------------

Engine::Sequence UI_DialogAnimation_1(Engine::GameObject* content, std::function<void()> action) {
    // The screen's height in pixels, and never less than the layout's: above the screen either way.
    float height = Engine::Renderer::LayoutFrame().y;
    if (auto* r = Engine::Renderer::Ins()) height = std::max(height, r->ScreenSize().y);
    // These are absolute local positions, so the content ends at its parent's origin wherever it
    // was laid out before.
    content->SetLocalPosition({0, height, 0});
    auto seq = Engine::DOTween::Sequence()
                   .Append(Engine::DOLocalMove(content, {0, -100, 0}, 0.3f))
                   .Append(Engine::DOLocalMove(content, {0, 0, 0}, 0.1f));
    if (action) seq.AppendCallback(std::move(action));
    return seq.SetUpdate(true).SetTarget(content);
}

}  // namespace CoreUI
