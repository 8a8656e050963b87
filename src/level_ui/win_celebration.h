#pragma once
// The win's celebration on the result dialog ("UI/Menu/WinCelebration", laid over the panel
// under everything the panel shows): a golden light burst opens behind the stars as the first
// one lands, each landing star throws a handful of confetti out from behind it and rings its
// bell, one step higher per star. The result's star routine says when.
#include <string>
#include <vector>

#include "engine/image.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/tween.h"
#include "ui/screen_file.h"
#include "ui/ui_behaviour.h"

namespace UI {

class WinCelebration final : public CoreUI::UIBehaviour {
public:
    static constexpr const char* kPath = "UI/Menu/WinCelebration";
    static constexpr const char* kRays = "Effect/Eff_Rays";
    static constexpr const char* kConfetti = "Effect/Eff_Confetti";
    // The bells of the first, second and third star.
    std::vector<std::string> StarSounds{"Audio/star_1", "Audio/star_2", "Audio/star_3"};
    int confettiPerStar = 14;

    Engine::Ref<Engine::Image> rays;
    Engine::Ref<Engine::GameObject> confetti;  // the pieces in flight live here

    static void Bind(CoreUI::Bindings<WinCelebration>& b);
    // Each showing starts dark: no burst, no confetti left from the last one.
    void OnUIShow(const CoreUI::UIShowArgs& args) override;

    // The burst opens behind `centre` (the middle star), once per showing.
    void Begin(Engine::GameObject* centre);
    // Star number `index` (0 = the first) has landed at `star`: its confetti and its bell.
    void StarLanded(Engine::GameObject* star, int index);

    [[nodiscard]] bool BurstShown() const { return rays && rays->gameObject()->activeSelf(); }
    // Confetti pieces still in flight (for the screen's own checks).
    [[nodiscard]] int Pieces() const;

private:
    // One piece: thrown out and up from `from`, falling, turning and fading (real time).
    Engine::Routine Piece(Engine::Ref<Engine::GameObject> piece, Engine::Vec3 from);
    void Clear();

    Engine::Sequence burst_;
};

// Registers the part file and its component.
void RegisterWinCelebration();

}  // namespace UI
