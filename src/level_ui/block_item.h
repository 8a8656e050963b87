#pragma once
// The on-screen tile: its kind's picture on the white body, covered (grey) or free, a lift
// under the pointer, the flight into the store, the clear, and the undo flight home. What a
// tap does to the game is decided by the level's tile flow; this view animates it.
//
// States: covered -> free -> hovered -> flying -> in the store -> clearing (destroyed), or
// in the store -> coming back (undo) -> free.
#include <functional>

#include "engine/image.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/pointer_events.h"
#include "engine/tween.h"
#include "level/block_item_command.h"

namespace UI {

class BlockItem : public Engine::Component,
                  public GameClient::BlockItemView,
                  public Engine::IPointerEnterHandler,
                  public Engine::IPointerExitHandler,
                  public Engine::IPointerClickHandler {
public:
    static constexpr float FLY_TIME = 0.5f;
    static constexpr float SCALE_TIME = 0.2f;
    static constexpr Engine::Color kCovered{0.5f, 0.5f, 0.5f, 1};
    // The kinds' icons share the tile body's page of the kit's atlas, so a whole board, covered
    // tiles too (a tint, not another texture), is drawn from one texture.
    static constexpr const char* kTileAtlas = "UI/Atlas/Common";

    // Wired by the tile template.
    Engine::Ref<Engine::Image> imgIcon;
    Engine::Ref<Engine::GameObject> trsImg;  // the body; hover, shrink and clear scale it
    Engine::Ref<Engine::Image> imgBody;

    Engine::Ref<Engine::GameObject> trsPreParent;
    Engine::Vec3 prePosition;
    GameClient::BlockData* blockData = nullptr;
    bool IsCanClick = true;
    Engine::Vec3 initItemScale = Engine::Vec3::One();

    void Init(GameClient::BlockData* data, Engine::GameObject* home);
    void SetState(bool isCanClick);
    void FlyShow(bool flag);
    void ShufflingRefresh();
    // Springs the body back to its first scale; the callback runs at once.
    void ReScaleItem(const std::function<void()>& callback);

    // Pointer notices; the board calls the plain forms itself (revoke and magic).
    void OnPointerEnter(const Engine::PointerEventData& e) override;
    void OnPointerExit(const Engine::PointerEventData& e) override;
    void OnPointerClick(const Engine::PointerEventData& e) override;
    void OnPointerEnter();
    void OnPointerExit();
    void OnPointerClick();

    // BlockItemView: the tile flow decides, these animate.
    [[nodiscard]] GameClient::BlockData* data() const override { return blockData; }
    [[nodiscard]] bool CanTap() const override { return IsCanClick; }
    void LeaveBoard() override;
    void FlyToStore(int cell) override;
    void RevokeToBoard() override;

    void OnDestroy() override;

    // The icon sprite name of a kind in kTileAtlas: "Icon_Block_" + its number.
    [[nodiscard]] static std::string IconName(GameClient::BlockType type);

private:
    void Landing();
    void LoadIcon();
    void SetColors(Engine::Color c);
    Engine::Tween hover_;
};

// A button that pops in after a delay, also while game time is stopped.
class ScaleItem : public Engine::Component {
public:
    Engine::Ref<Engine::GameObject> button;
    float cd = 0;
    void Start() override;
    void StartScale();

private:
    Engine::Routine PopIn(float wait);
    Engine::Sequence seq_;
};

// Makes an image's alpha breathe (15 yoyo loops of 0.5 s).
class ShineItem : public Engine::Component {
public:
    Engine::Ref<Engine::Image> image;
    void Start() override;
};

}  // namespace UI
