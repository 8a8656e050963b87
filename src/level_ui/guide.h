#pragma once
// The tutorial: short looping demonstrations of the rules and the three props, each on its own
// mock board (Guide) with sample tiles (GuideItem), shown in GuideDialog over the board.
#include <array>
#include <vector>

#include "engine/image.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/text.h"
#include "ui/dialog.h"
#include "ui/screens.h"
#include "ui/ui_behaviour.h"

namespace UI {

enum class GuideType { FirstLevel = 1, Revoke = 2, Magic = 3, Shuffling = 4 };

class GuideItem final : public Engine::Component {
public:
    Engine::Ref<Engine::Image> imgBG, imgIcon;
    Engine::Ref<Engine::GameObject> trsPreParent;
    Engine::Vec3 PrePosition;
    Engine::Vec3 PreScale{1, 1, 1};
    int index = 0;
    bool flag = false;
    bool isFirst = true;

    // Records where it stands (called once the mock board is laid out).
    void Record();
    void SetState(bool full);
    void Reset();
    void Destroy();
    void MovePrePos();
};

class Guide final : public Engine::Component {
public:
    static constexpr const char* kPath = "UI/Menu/GuideDialog_Guide";
    static void Bind(CoreUI::Bindings<Guide>& b);
    // The mock board's window: its floors of sample tiles are laid out in code.
    Engine::Ref<Engine::GameObject> trsBoard;
    std::array<std::vector<Engine::Ref<GuideItem>>, 4> FloorBlocks;  // mock floors 1 … 4
    Engine::Ref<Engine::GameObject> trsStoreParent;
    std::vector<Engine::Ref<Engine::GameObject>> trsStore;
    Engine::Ref<Engine::GameObject> goMask, goClose, goDes;
    Engine::Ref<Engine::GameObject> trs_Prop_Revoke, trs_Prop_Magic, trs_Prop_Shuffling;
    Engine::Ref<Engine::Text> txt_Prop_Revoke, txt_Prop_Magic, txt_Prop_Shuffling;
    std::vector<Engine::Ref<Engine::GameObject>> Floors;  // whole mock floors (shuffle guide)
    // Whether Ship() has run in the current round (for the screen's own checks).
    bool shipped = false;

    void StartGuide(GuideType type, bool isManual);
    void Stop();
    // Shows the first `cells` slots of the mock tray.
    void ShowStoreCells(int cells);
    void Ship();
    void Reset();

private:
    GuideItem* F1(int i) const;
    GuideItem* F2(int i) const;
    void ToSlot(GuideItem* item, int slot);
    void Press(Engine::GameObject* button, Engine::Text* counter, const char* count);
    // Starts the board's prop pointer (PlayPronGuide) when the guide opened by itself.
    void PointAtProp(int pronType) const;
    Engine::Routine Guide_FirstLevel();
    Engine::Routine Guide_Revoke();
    Engine::Routine Guide_Magic();
    Engine::Routine Guide_Shuffling();
    Engine::RoutineHandle running_;
    bool manual_ = false;
};

class GuideDialog final : public CoreUI::Dialog<GuideDialog> {
public:
    static constexpr const char* kPath = "UI/Menu/GuideDialog";
    static constexpr CoreUI::ScreenKey<GuideType, bool> kKey{kPath};
    GuideDialog() {
        dialog.holdsLevelClock = true;
        BindShowArgs(&GuideDialog::OnUIShowArgs);
    }
    static void Show(GuideType type, bool isManual);
    static void Bind(CoreUI::Bindings<GuideDialog>& b);

    std::array<Engine::Ref<Guide>, 4> Guides;
    Engine::Ref<Engine::Text> txtDes;
    Engine::Ref<Engine::GameObject> goCloseMask, goNextMask;
    // The demonstrations' shared mask, close control and explanation.
    Engine::Ref<Engine::GameObject> goMask, goClose, goDes;
    bool IsManual = false;
    int index = 0;
    GuideType shown = GuideType::FirstLevel;

    void OnUIShowArgs(GuideType type, bool isManual);
    void OnUIClose() override;
    void BtnNext();
    void BtnClose() { Close(); }

private:
    void ShowGuide(GuideType type);
    // Makes the four demonstrations in their places and lays out their mock boards.
    void MakeGuides();
    std::array<Engine::Ref<Engine::GameObject>, 4> guideSlots_;
};

// The explanation text key of a guide.
[[nodiscard]] const char* GuideText(GuideType type);

void RegisterGuideDialog();

}  // namespace UI
