/*
 * Plays looping demonstrations on small mock boards, where tiles fly to a tray, vanish and come
 * back. The dialog builds four guides once its fields are bound, fills their floors with tiles and
 * has the tiles record their places. Showing a guide type stops all the guides and starts one
 * coroutine, which moves tiles by fixed index and resets the scene after each round. Those indices
 * count row by row, so the floor sizes, the table of kinds and the scripts have to be changed
 * together.
 */
#include "level_ui/guide.h"

#include <string>

#include "core/client.h"
#include "engine/layout_group.h"
#include "engine/rect_mask.h"
#include "engine/rect_transform.h"
#include "engine/sprite.h"
#include "engine/tween.h"
#include "level/level_module.h"
#include "level_ui/block_item.h"
#include "level_ui/game_board.h"
#include "level_ui/level_dialogs.h"
#include "level_ui/level_samples.h"
#include "ui/localized_dict.h"
#include "ui/screen_registry.h"
#include "ui/ui_helpers.h"
#include "ui/ui_kit.h"
#include "ui/ui_mod.h"

namespace UI {

using Engine::GameObject;
using Engine::Vec2;
using Engine::Vec3;

namespace {

// The tint of a covered tile, and the dark half of the blink when a prop is pressed.
constexpr Engine::Color kGrey = Engine::Color::Hex(0x9A9A9A);

}  // namespace

// Returns a key, which ShowGuide translates. FirstLevel has no case of its own and takes the
// default.
const char* GuideText(GuideType type) {
    switch (type) {
        case GuideType::Revoke:
            return "UI_GUIDEDIALOG_ONUISHOWARGS_1";
        case GuideType::Magic:
            return "UI_GUIDEDIALOG_ONUISHOWARGS_2";
        case GuideType::Shuffling:
            return "UI_GUIDEDIALOG_ONUISHOWARGS_3";
        default:
            return "UI_GUIDEDIALOG_ONUISHOWARGS";
    }
}

// ---- sample tiles -------------------------------------------------------------------------------

void GuideItem::Record() {
    // Must run once the tile stands in its final place under its floor, because Reset and
    // MovePrePos bring it back to exactly what is stored here.
    trsPreParent = gameObject()->Parent();
    PrePosition = gameObject()->localPosition();  // the dialog pops in: keep it local
    // The scale is the body's and not the node's, since Destroy shrinks the body.
    if (imgBG) PreScale = imgBG->gameObject()->localScale();
    index = gameObject()->SiblingIndex();
}

// Lights or greys the tile. While isFirst holds, the call also stores its state in flag, the state
// that Reset and MovePrePos return to; later calls change the tint alone.
void GuideItem::SetState(bool full) {
    if (isFirst) {
        flag = full;
        isFirst = false;
    }
    const Engine::Color c = full ? Engine::Color::White() : kGrey;
    if (imgBG) imgBG->SetColor(c);
    if (imgIcon) imgIcon->SetColor(c);
}

// Puts the tile back as recorded, whatever it was doing. The tweens are stopped first, or a flight
// still running would carry it off again.
void GuideItem::Reset() {
    Engine::DOKill(gameObject());
    if (imgBG) Engine::DOKill(imgBG->gameObject());
    // The parent comes before the position and the sibling index, as both are counted within that
    // parent.
    if (trsPreParent) gameObject()->SetParent(trsPreParent.Get(), true);
    gameObject()->SetLocalPosition(PrePosition);
    if (imgBG) imgBG->gameObject()->SetLocalScale(PreScale);
    const bool initial = flag;
    SetState(initial);
    gameObject()->SetSiblingIndex(index);
}

// Nothing is freed: the body shrinks to zero in 0.2 seconds and the tile stays for the next round,
// when Reset restores its scale.
void GuideItem::Destroy() {
    if (imgBG) Engine::DOScale(imgBG->gameObject(), 0.0f, 0.2f);
}

// Flies the tile home instead of setting it there. It goes back under its floor at once, keeping
// its place on screen, and takes its old drawing order and tint when it lands.
void GuideItem::MovePrePos() {
    // The callback holds a Ref and tests it, as the tile may be gone before the half second is
    // over.
    Engine::Ref<GuideItem> self(this);
    if (trsPreParent) gameObject()->SetParent(trsPreParent.Get(), true);
    Engine::DOLocalMove(gameObject(), PrePosition, 0.5f).OnComplete([self] {
        GuideItem* item = self.Get();
        if (!item) return;
        item->gameObject()->SetSiblingIndex(item->index);
        item->SetState(item->flag);
    });
}

// ---- one demonstration
// ----------------------------------------------------------------------------

GuideItem* Guide::F1(int i) const {
    // An index outside the floor gives null, which ToSlot and the scripts accept, so a smaller
    // floor drops a move instead of crashing.
    const auto& list = FloorBlocks[0];
    return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)].Get()
                                                       : nullptr;
}

GuideItem* Guide::F2(int i) const {
    const auto& list = FloorBlocks[1];
    return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)].Get()
                                                       : nullptr;
}

// Sends a tile to a tray cell in 0.5 seconds; the scripts wait that long after their last tile
// before they go on. A missing tile or store, or a slot past the end, does nothing. Slots below 0
// aren't tested, so callers pass 0 or more.
void Guide::ToSlot(GuideItem* item, int slot) {
    if (!item || !trsStoreParent || slot >= static_cast<int>(trsStore.size())) return;
    // In the store's own space: the dialog may still be sliding in.
    item->gameObject()->SetParent(trsStoreParent.Get(), true);
    Engine::DOLocalMove(item->gameObject(), trsStore[static_cast<size_t>(slot)]->localPosition(),
                        0.5f);
}

// Acts out a press: the blink and the swell run side by side, 0.2 seconds out and 0.2 back. The
// count is a fixed text from the script, and it is set even when there is no button.
void Guide::Press(GameObject* button, Engine::Text* counter, const char* count) {
    if (counter) counter->SetText(count);
    if (!button) return;
    if (auto* img = button->GetComponent<Engine::Image>()) {
        Engine::DOTween::Sequence()
            .Append(Engine::DOColor(img, kGrey, 0.2f))
            .Append(Engine::DOColor(img, Engine::Color::White(), 0.2f))
            .SetTarget(button);
    }
    Engine::DOTween::Sequence()
        .Append(Engine::DOScale(button, 1.1f, 0.2f))
        .Append(Engine::DOScale(button, 1.0f, 0.2f))
        .SetTarget(button);
}

// Shows the first cells and hides the rest: with 8 asked for, cells 0 to 7 are on and a ninth is
// off.
void Guide::ShowStoreCells(int cells) {
    for (size_t i = 0; i < trsStore.size(); ++i)
        if (trsStore[i]) trsStore[i]->SetActive(static_cast<int>(i) < cells);
    // Laid out at once, since ToSlot reads the cells' positions as soon as the script starts.
    if (GameObject* frame = trsStore.empty() || !trsStore[0] ? nullptr : trsStore[0]->Parent())
        if (auto* layout = frame->GetComponent<Engine::LayoutGroup>()) layout->Layout();
}

void Guide::StartGuide(GuideType type, bool isManual) {
    // Has to come first: Stop ends in Ship, which opens the way out, and the lines below would
    // otherwise be undone by it.
    Stop();
    manual_ = isManual;
    // The mock tray has the real one's cells: eight, or nine on an attempt with the extra cell.
    GameClient::Client* c = GameClient::Client::Ins();
    // The real tray size is taken when both a level and a board exist; otherwise the standard
    // count is used.
    const bool board = c && c->Level && GameBoard::Ins();
    ShowStoreCells(board ? static_cast<int>(c->Level->maxStoreNum)
                         : GameClient::LevelModule::STORE_CELL_NUM);
    // Opened by hand, the guide can be left from the start. Otherwise the mask stays up until the
    // script calls Ship.
    shipped = isManual;
    if (goMask) goMask->SetActive(!isManual);
    if (goClose) goClose->SetActive(isManual);
    if (goDes) goDes->SetActive(isManual);
    for (Engine::Text* t : {txt_Prop_Revoke.Get(), txt_Prop_Magic.Get(), txt_Prop_Shuffling.Get()})
        if (t) t->SetText("10");
    // Floors go in pairs of lower and upper: 0 and 2 are grey, 1 and 3 are lit. Guides with two
    // floors have empty lists for the last pair.
    for (int f = 0; f < 4; ++f)
        for (auto& item : FloorBlocks[static_cast<size_t>(f)])
            if (item) item->SetState(f % 2 == 1);
    switch (type) {
        case GuideType::FirstLevel:
            running_ = StartCoroutine(Guide_FirstLevel());
            break;
        case GuideType::Revoke:
            running_ = StartCoroutine(Guide_Revoke());
            break;
        case GuideType::Magic:
            running_ = StartCoroutine(Guide_Magic());
            break;
        case GuideType::Shuffling:
            running_ = StartCoroutine(Guide_Shuffling());
            break;
    }
}

// The scripts loop forever, so this is what ends them. It is also called before anything has
// started, to bring the scene to its opening state.
void Guide::Stop() {
    StopCoroutine(running_);
    running_ = {};
    Reset();
}

void Guide::PointAtProp(int pronType) const {
    // Only for a prop the player has just unlocked: the rules opened by hand walk through every
    // prop, and a pointer started there would loop over the board for no reason.
    if (manual_) return;
    if (GameBoard* board = GameBoard::Ins()) board->PlayPronGuide(pronType);
}

// Lets the player leave. The scripts call it again in each round, which changes nothing once the
// mask is gone.
void Guide::Ship() {
    shipped = true;
    if (goMask) goMask->SetActive(false);
    if (goClose) goClose->SetActive(true);
    if (goDes) goDes->SetActive(true);
}

void Guide::Reset() {
    Ship();
    for (Engine::Text* t : {txt_Prop_Revoke.Get(), txt_Prop_Magic.Get(), txt_Prop_Shuffling.Get()})
        if (t) t->SetText("10");
    // Floors is filled for the shuffle alone. There whole floors move, so they are put back; in
    // the other guides the tiles move and are reset one by one.
    if (Floors.empty()) {
        for (int f = 0; f < 2; ++f)
            for (auto& item : FloorBlocks[static_cast<size_t>(f)])
                if (item) item->Reset();
        return;
    }
    // The first pair stands in the window; the second waits one window's side (630) away, one
    // floor above and one to the right.
    const Vec3 places[4] = {{0, 0, 0}, {0, 0, 0}, {0, 630, 0}, {630, 0, 0}};
    for (size_t i = 0; i < Floors.size() && i < 4; ++i)
        if (GameObject* floor = Floors[i].Get()) {
            Engine::DOKill(floor);
            floor->SetLocalPosition(places[i]);
        }
}

Engine::Routine Guide::Guide_FirstLevel() {
    using Engine::WaitForSeconds;
    for (;;) {
        ToSlot(F2(6), 0);
        co_await WaitForSeconds(0.3f);
        ToSlot(F2(7), 1);
        co_await WaitForSeconds(0.3f);
        ToSlot(F2(8), 2);
        co_await WaitForSeconds(0.5f);
        for (int i : {6, 7, 8})
            if (GuideItem* it = F2(i)) it->Destroy();
        // Slightly longer than the 0.2 second shrink, so the tiles are gone before the script
        // moves on.
        co_await WaitForSeconds(0.25f);
        Ship();
        co_await WaitForSeconds(0.5f);
        ToSlot(F2(1), 0);
        co_await WaitForSeconds(0.3f);
        ToSlot(F2(3), 1);
        co_await WaitForSeconds(0.3f);
        ToSlot(F2(9), 2);
        co_await WaitForSeconds(0.5f);
        for (int i : {1, 3, 9})
            if (GuideItem* it = F2(i)) it->Destroy();
        co_await WaitForSeconds(0.5f);
        ToSlot(F2(0), 0);
        // Upper tile 0 sits half a tile right and down, over lower tiles 0, 1, 7 and 8 of the
        // seven-wide floor. Once it leaves, those four light up.
        for (int i : {0, 1, 7, 8})
            if (GuideItem* it = F1(i)) it->SetState(true);
        co_await WaitForSeconds(0.3f);
        ToSlot(F1(1), 1);
        co_await WaitForSeconds(0.3f);
        ToSlot(F1(7), 2);
        co_await WaitForSeconds(0.5f);
        for (GuideItem* it : {F2(0), F1(1), F1(7)})
            if (it) it->Destroy();
        co_await WaitForSeconds(0.5f);
        Reset();
    }
}

// One tile goes to the tray and the undo brings it home.
Engine::Routine Guide::Guide_Revoke() {
    using Engine::WaitForSeconds;
    for (;;) {
        ToSlot(F2(13), 0);
        co_await WaitForSeconds(0.5f);
        co_await WaitForSeconds(0.5f);
        Ship();
        Press(trs_Prop_Revoke.Get(), txt_Prop_Revoke.Get(), "9");
        if (GuideItem* it = F2(13)) it->MovePrePos();
        // Covers the 0.5 second flight home and leaves half a second to see the result before the
        // reset.
        co_await WaitForSeconds(1.0f);
        Reset();
    }
}

// Shows the prop twice. A tile waiting in slot 0 is joined by two of its kind (upper tiles 13, 11
// and 17 are kind 4), then a whole triple is fetched from the board (0, 2 and 14 are kind 3).
Engine::Routine Guide::Guide_Magic() {
    using Engine::WaitForSeconds;
    for (;;) {
        ToSlot(F2(13), 0);
        co_await WaitForSeconds(0.5f);
        co_await WaitForSeconds(0.5f);
        Ship();
        PointAtProp(2);
        Press(trs_Prop_Magic.Get(), txt_Prop_Magic.Get(), "9");
        ToSlot(F2(11), 1);
        ToSlot(F2(17), 2);
        // With upper tiles 11 and 17 gone, nothing lies over these two at the right edge. Their
        // neighbour 19 is still covered and stays grey.
        for (int i : {27, 20})
            if (GuideItem* it = F1(i)) it->SetState(true);
        co_await WaitForSeconds(0.5f);
        for (int i : {13, 11, 17})
            if (GuideItem* it = F2(i)) it->Destroy();
        co_await WaitForSeconds(0.5f);
        Press(trs_Prop_Magic.Get(), txt_Prop_Magic.Get(), "8");
        ToSlot(F2(0), 0);
        ToSlot(F2(2), 1);
        ToSlot(F2(14), 2);
        // Lower tile 0 was under upper tile 0; lower tile 23 was under 13 and 14, and both have
        // now left.
        for (int i : {0, 23})
            if (GuideItem* it = F1(i)) it->SetState(true);
        co_await WaitForSeconds(0.5f);
        for (int i : {0, 2, 14})
            if (GuideItem* it = F2(i)) it->Destroy();
        co_await WaitForSeconds(0.5f);
        Reset();
    }
}

// Swaps the two pairs of floors: the old pair slides out to the right and up, then the new pair
// comes in from above and from the right. The floors start 0.2 seconds apart within a pair.
Engine::Routine Guide::Guide_Shuffling() {
    using Engine::WaitForSeconds;
    auto floor = [this](size_t i) { return i < Floors.size() ? Floors[i].Get() : nullptr; };
    auto move = [](GameObject* f, Vec3 to) {
        if (f) Engine::DOLocalMove(f, to, 0.5f);
    };
    for (;;) {
        if (GameObject* f = floor(2)) f->SetLocalPosition({0, 630, 0});
        if (GameObject* f = floor(3)) f->SetLocalPosition({630, 0, 0});
        Press(trs_Prop_Shuffling.Get(), txt_Prop_Shuffling.Get(), "9");
        move(floor(1), {630, 0, 0});
        co_await WaitForSeconds(0.2f);
        move(floor(0), {0, 630, 0});
        co_await WaitForSeconds(0.5f);
        move(floor(2), {0, 0, 0});
        co_await WaitForSeconds(0.2f);
        Ship();
        PointAtProp(3);
        move(floor(3), {0, 0, 0});
        // The last floor lands in this half second; the second after it lets the new board be seen
        // before the reset.
        co_await WaitForSeconds(0.5f);
        co_await WaitForSeconds(1.0f);
        Reset();
    }
}

// ---- the dialog
// -------------------------------------------------------------------------------------

void GuideDialog::Show(GuideType type, bool isManual) {
    CoreUI::Show(kKey, type, isManual);
}

// One of the two masks is active, never both: the closing one for a guide shown by the game, the
// next one for the rules opened by hand. IsManual is set before ShowGuide, which hands it on.
void GuideDialog::OnUIShowArgs(GuideType type, bool isManual) {
    IsManual = isManual;
    index = 0;
    goCloseMask->SetActive(!isManual);
    goNextMask->SetActive(isManual);
    ShowGuide(type);
}

void GuideDialog::ShowGuide(GuideType type) {
    shown = type;
    for (auto& g : Guides)
        if (g) {
            g->Stop();
            g->gameObject()->SetActive(false);
        }
    txtDes->SetText(LocalizedUtil::T(GuideText(type)));
    // Guides are kept in the enum's order and its values start at 1, so Shuffling, the fourth, is
    // at index 3. A new type needs a guide in the matching place.
    Guide* g = Guides[static_cast<size_t>(static_cast<int>(type) - 1)].Get();
    if (!g) return;
    g->gameObject()->SetActive(true);
    g->StartGuide(type, IsManual);
}

// Steps through the three props after the opening guide: presses one to three show Revoke, Magic
// and Shuffling, and the fourth closes. The limit of 3 is the length of kWalk.
void GuideDialog::BtnNext() {
    static constexpr GuideType kWalk[] = {GuideType::Revoke, GuideType::Magic,
                                          GuideType::Shuffling};
    if (index >= 3) {
        BtnClose();
        return;
    }
    ShowGuide(kWalk[index]);
    ++index;
}

// Stops the guides so that no script runs on behind a closed dialog, then restarts the board's
// sequence if there is a board.
void GuideDialog::OnUIClose() {
    for (auto& g : Guides)
        if (g) g->Stop();
    if (GameBoard* board = GameBoard::Ins()) board->seq.Restart();
}

// ---- layout
// ---------------------------------------------------------------------------------------

namespace {

using namespace CoreUI::Kit;

constexpr float kCell = 86;
// Seven cells of 86 make 602, and a margin of 14 on both sides makes 630. The shuffle's script and
// Reset write this distance out as a number, so change them together.
constexpr float kWindow = 630;

// Kinds of the sample tiles: the demonstrations' triples share a kind.
constexpr int kUpperKinds[18] = {3, 2, 3, 2, 5, 6, 1, 1, 1, 2, 7, 4, 8, 4, 3, 9, 10, 4};
// Tiles 1 and 7 match upper tile 0 for the third triple of the first guide. The others get 5 to
// 13: tile 2 gives 5 + 10 % 9 = 6, and a 13 is wrapped to 1 in MakeFloor.
int LowerKind(int i) {
    if (i == 1 || i == 7) return 3;
    return 5 + (i * 5) % 9;
}

// The picture sits on a body below the tile's node, so it can shrink without touching the node's
// place. Body and icon ignore taps and leave them to the dialog.
GuideItem* MakeItem(GameObject* parent, int kind, Vec2 pos) {
    GameObject* go = Node(parent, "Item", pos, {kCell, kCell});
    auto* item = go->AddComponent<GuideItem>();
    GameObject* body = Node(go, "Body", {0, 0}, {kCell - 4, kCell - 4});
    item->imgBG = SpriteImage(body, "Tile_Body");
    item->imgBG->SetRaycastTarget(false);
    GameObject* icon = Node(body, "Icon", {0, 4}, {kCell * 0.62f, kCell * 0.62f});
    auto* img = icon->AddComponent<Engine::Image>(
        Engine::LoadSprite(BlockItem::kTileAtlas, "Icon_Block_" + std::to_string(kind)));
    img->SetRaycastTarget(false);
    if (!img->sprite()) img->SetColor(Palette::Blue);
    item->imgIcon = img;
    return item;
}

// One mock floor: `cols` × `rows` tiles, the upper floor half a tile right and down.
void MakeFloor(GameObject* floor, std::vector<Engine::Ref<GuideItem>>& out, int cols, int rows,
               bool upper, int kindShift) {
    // For the lower floor x0 is -315 + 43 + 14 = -258, so seven columns end at 258 and the floor
    // is centred. The upper one starts at -215 and 43 lower.
    const float x0 = -kWindow / 2 + kCell / 2 + 14 + (upper ? kCell / 2 : 0);
    const float y0 = 1.5f * kCell - (upper ? kCell / 2 : 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Counted row by row, as the scripts expect. An upper floor may have at most 18 tiles,
            // the length of kUpperKinds; 6 by 3 just fits.
            const int i = r * cols + c;
            const int kind = upper ? kUpperKinds[i] : LowerKind(i);
            // Wraps the shifted kind into 1 to 12: kind 10 with a shift of 5 gives 14 % 12 + 1 =
            // 3. Tiles of one kind stay alike, so triples survive the shift.
            out.emplace_back(
                MakeItem(floor, (kind + kindShift - 1) % 12 + 1, {x0 + c * kCell, y0 - r * kCell}));
        }
}

}  // namespace

void Guide::Bind(CoreUI::Bindings<Guide>& b) {
    b.Field("trsBoard", &Guide::trsBoard)
        .Field("trsStoreParent", &Guide::trsStoreParent)
        .Field("trsStore", &Guide::trsStore);
    b.Field("trs_Prop_Revoke", &Guide::trs_Prop_Revoke)
        .Field("trs_Prop_Magic", &Guide::trs_Prop_Magic)
        .Field("trs_Prop_Shuffling", &Guide::trs_Prop_Shuffling);
    b.Field("txt_Prop_Revoke", &Guide::txt_Prop_Revoke)
        .Field("txt_Prop_Magic", &Guide::txt_Prop_Magic)
        .Field("txt_Prop_Shuffling", &Guide::txt_Prop_Shuffling);
}

void GuideDialog::Bind(CoreUI::Bindings<GuideDialog>& b) {
    b.Field("txtDes", &GuideDialog::txtDes).Field("goDes", &GuideDialog::goDes);
    b.Field("goCloseMask", &GuideDialog::goCloseMask).Field("goNextMask", &GuideDialog::goNextMask);
    b.Field("goMask", &GuideDialog::goMask).Field("goClose", &GuideDialog::goClose);
    b.Field("Guides", &GuideDialog::guideSlots_);
    b.On("BtnClose", &GuideDialog::BtnClose).On("BtnNext", &GuideDialog::BtnNext);
    // Waits for the fields, as MakeGuides builds into guideSlots_ and passes on the mask and close
    // button.
    b.Then([](GuideDialog* d) { d->MakeGuides(); });
}

void GuideDialog::MakeGuides() {
    for (size_t t = 0; t < Guides.size(); ++t) {
        Guide* g = CoreUI::MakeFromFile<Guide>(Guide::kPath, guideSlots_[t].Get());
        g->gameObject()->SetName("Guide_" + std::to_string(t + 1));
        Guides[t] = g;
        // The guides share the dialog's own mask, close button and description, so Ship can open
        // the dialog from inside a script.
        g->goMask = goMask;
        g->goClose = goClose;
        g->goDes = goDes;
        // The shuffle's demonstration moves whole floors: it has four.
        const bool shuffle = t == 3;
        const int floors = shuffle ? 4 : 2;
        for (int f = 0; f < floors; ++f) {
            GameObject* floor =
                Node(g->trsBoard.Get(), "Floor_" + std::to_string(f + 1), {0, 0}, {kWindow, 440});
            const bool upper = f % 2 == 1;
            // The second pair of the shuffle shifts its kinds by 5, so the floors that slide in
            // look different from those that left.
            MakeFloor(floor, g->FloorBlocks[static_cast<size_t>(f)], upper ? 6 : 7, upper ? 3 : 4,
                      upper, f >= 2 ? 5 : 0);
            if (shuffle) g->Floors.emplace_back(floor);
        }
        // The items remember where they stand, to come back there after each round.
        for (auto& floor : g->FloorBlocks)
            for (auto& item : floor)
                if (item) item->Record();
    }
}

void RegisterGuideDialog() {
    CoreUI::RegisterPartFile<Guide>(Guide::kPath);
    // On the contact sheet over a dealt board, its demonstration under way.
    CoreUI::RegisterScreen<GuideDialog>(GuideDialog::kKey, {GuideType::FirstLevel, true},
                                        LevelSamples::OverBoard, 1.2f);
}

}  // namespace UI
