#pragma once
// Screen-wide helpers opened through or beside the stack.
//
//   Black          the full-screen black fade (FadeIn, FadeOutIn)
//   UIFadeIn       a screen component: fade in from black on show / on return from a cover
//   TweenOnUIShow  a screen component: replays the tween components of its object on show
//   WaitTip        the waiting indicator: blocks input at once, shows itself after 1 s
//   WaitingDialog  the full-screen blocking dialog while a purchase runs
//   CommonTip      the short tip text: fade in 0.2 s, hold 1.2 s, fade out 0.6 s (real time)
//   UI_DialogAnimation_1  the dialog pop-in
//
// Fades run on real time, so a dialog that stops the game clock never leaves the screen black.
#include <functional>
#include <string>

#include "engine/canvas_group.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/singleton.h"
#include "engine/text.h"
#include "engine/tween.h"
#include "ui/ui_behaviour.h"

namespace CoreUI {

class Black : public Engine::Singleton<Black> {
public:
    Engine::Ref<Engine::CanvasGroup> group;  // the object's own when empty

    void Awake() override;

    // Black at once, then clear over `time`; inactive afterwards.
    Engine::Sequence FadeIn(float time, std::function<void()> onFadeIn = nullptr);
    // Clear to black over time/2 (onFadeOut), then back to clear over time/2 (onFadeIn).
    Engine::Sequence FadeOutIn(float time, std::function<void()> onFadeOut = nullptr,
                               std::function<void()> onFadeIn = nullptr);

private:
    void Begin(float alpha);
    Engine::Sequence fade_;
};

class UIFadeIn : public UIBehaviour {
public:
    bool onlyOnResume = false;
    void OnUIShow(const UIShowArgs&) override;
    void OnUIResume(bool fromCover) override;
};

class TweenOnUIShow : public UIBehaviour {
public:
    void OnUIShow(const UIShowArgs&) override;
};

class WaitTip : public Engine::Singleton<WaitTip> {
public:
    Engine::Ref<Engine::CanvasGroup> group;

    void Awake() override;
    void OnDisable() override;

    void Show();
    void Hide();

private:
    Engine::Routine Wait();
    Engine::RoutineHandle wait_;
    Engine::Tween fade_;
};

class WaitingDialog : public SingleUiBehaviour<WaitingDialog> {
public:
    static constexpr const char* kPath = "UI/Menu/WaitingDialog";
    static void Show();
    // The back key waits too: what runs (a purchase) ends the waiting, not the player.
    bool OnBackKey() override { return true; }
};

class CommonTip : public Engine::Singleton<CommonTip> {
public:
    static constexpr const char* kPath = "UI/CommonTip";
    Engine::Ref<Engine::Text> text;
    Engine::Ref<Engine::CanvasGroup> group;

    // Spawns the tip on ModTip the first time, then shows `text` (restarting a running tip).
    static void Show(const std::string& text);
    void ShowText(const std::string& text);
    [[nodiscard]] const Engine::Sequence& sequence() const { return sequence_; }

private:
    Engine::Sequence sequence_;
};

// The dialog pop-in: from above the screen down to 100 px below its place in 0.3 s, then up to
// its place in 0.1 s (default easing, real time), then `action`. Stops with the content.
Engine::Sequence UI_DialogAnimation_1(Engine::GameObject* content,
                                      std::function<void()> action = nullptr);

}  // namespace CoreUI
