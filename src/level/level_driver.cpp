/*
 * Plays a dealt level without a screen by giving each tile a View and counting flight time down
 * instead of animating. Begin has to follow a deal, since it builds the views and the list of
 * tappable tiles from what the module holds. A tap goes through the module's Flow(); the View
 * callbacks then take the tile off the tappable list and queue a flight, which Advance later ends
 * as a landing or a homecoming. The module's grid decides what is covered, and the views merely
 * cache the answer, so a change on the board needs a refresh of the tiles around it.
 */
#include "level/level_driver.h"

#include <algorithm>

#include "engine/time.h"

namespace GameClient {

// Holds a reference to its driver and a fixed tile record, so Begin may reuse a view only while
// the module deals into that same record.
class LevelDriver::View : public BlockItemView {
public:
    View(LevelDriver& owner, BlockData* d) : owner_(owner), data_(d) {}
    BlockData* data() const override { return data_; }
    bool CanTap() const override { return canClick; }
    void LeaveBoard() override {
        owner_.SetState(*this, false);
        onBoard = false;
    }
    // Neighbours are re-tested at take-off, not at landing; they come free here only if the tile
    // has already left the module's grid.
    void FlyToStore(int) override {
        owner_.RefreshAround(data_->index);
        flightLeft = owner_.options_.flightTime;
        owner_.flights_.push_back(this);
    }
    void RevokeToBoard() override { owner_.ReturnHome(*this); }

    // Changed through SetState during play, which keeps the driver's tappable list in step with
    // it.
    bool canClick = false;
    bool onBoard = true;
    bool destroyed = false;
    bool returning = false;   // flying back after an undo
    float flightLeft = 0.0f;  // > 0 while flying (either way)
    // Below zero means no shrink is pending; from zero up it counts down in Advance.
    float destroyLeft = -1.0f;

    // Clears canClick without SetState, which is correct only because Begin has emptied the
    // tappable list and its positions beforehand.
    void Reset() {
        canClick = destroyed = returning = false;
        onBoard = true;
        flightLeft = 0.0f;
        destroyLeft = -1.0f;
        ResetFlowState();
    }

private:
    LevelDriver& owner_;
    BlockData* data_;
};

// The two callbacks capture this, so the driver must stay where it was built. The counters run on
// over attempts, while Begin sets just the outcome back.
LevelDriver::LevelDriver(LevelModule& lvl, Options options)
    : level(lvl),
      options_(options),
      outcomes_{[this] {
                    outcome_ = Outcome::Lost;
                    ++loseCount_;
                },
                [this] {
                    outcome_ = Outcome::Won;
                    ++winCount_;
                }} {}

LevelDriver::~LevelDriver() {
    // Views go first; their commands must not outlive them in the module.
    for (auto& v : views_) level.Flow().Gone(*v);
}

// Runs the same cover probes as the module's own test, but records which tiles they hit, in both
// directions.
void LevelDriver::BuildLayout() {
    const auto& blocks = level.listBlockData;
    const int n = static_cast<int>(blocks.size());
    affects_.assign(n, {});
    coverers_.assign(n, {});
    // Which tile stands at (floor, x, y): the layout is the same for every deal.
    std::vector<int> at((LevelModule::MAX_FLOOR_NUM + 2) * 121, -1);
    // Unique while x and y stay within 0 to 10: floor 2, x 3, y 4 gives 242 + 33 + 4 = 279.
    auto key = [](int floor, int x, int y) { return floor * 121 + x * 11 + y; };
    for (int i = 0; i < n; ++i) at[key(blocks[i]->Floor, blocks[i]->X, blocks[i]->Y)] = i;
    const int maxFloor = level.CurrentLevelData ? level.CurrentLevelData->MaxFloor : 0;
    for (int i = 0; i < n; ++i) {
        const BlockData* b = blocks[i];
        LevelModule::ForEachCoverProbe(10 - b->Floor, b->X, b->Y, [&](int g, int x, int y) {
            // Probes count depth downwards, so floor 3 is g 7. The limits match IsHaveBlock, so a
            // place that test ignores is not recorded here.
            const int floor = 10 - g;
            if (floor < 0 || floor > maxFloor || floor > LevelModule::MAX_FLOOR_NUM) return false;
            if (x < 0 || x > 10 || y < 0 || y > 10) return false;
            const int j = at[key(floor, x, y)];
            // Several probes can hit one tile. It must be listed once, because LevelBot takes the
            // list's length as the number of tiles to remove.
            if (j >= 0 &&
                std::find(coverers_[i].begin(), coverers_[i].end(), j) == coverers_[i].end()) {
                coverers_[i].push_back(j);
                affects_[j].push_back(i);
            }
            // Answering false even after a hit lets the probing go on, so that further coverers
            // are found too.
            return false;
        });
    }
    layoutOf_ = level.CurrentLevelData;
}

// flights_ holds plain pointers to views, so it is emptied before views_ may be rebuilt.
void LevelDriver::Begin() {
    for (auto& v : views_) level.Flow().Gone(*v);
    flights_.clear();
    tappable_.clear();
    tappableKinds_.fill(0);
    outcome_ = Outcome::Playing;
    level.maxStoreNum = options_.storeCells;
    const auto& blocks = level.listBlockData;
    const bool sameLayout = layoutOf_ == level.CurrentLevelData && affects_.size() == blocks.size();
    if (!sameLayout) BuildLayout();
    tappablePos_.assign(blocks.size(), -1);
    // The same layout deals into the same tile records, so the views can be reused.
    bool reuse = sameLayout && views_.size() == blocks.size();
    // One differing record is enough to rebuild all views, as a view cannot be pointed at another
    // tile.
    for (size_t i = 0; reuse && i < blocks.size(); ++i) reuse = views_[i]->data() == blocks[i];
    if (reuse) {
        for (auto& v : views_) v->Reset();
    } else {
        views_.clear();
        views_.reserve(blocks.size());
        for (BlockData* b : blocks) views_.push_back(std::make_unique<View>(*this, b));
    }
    // Nothing is tappable at this point, so the list fills in listBlockData order.
    RefreshAll();
}

// Keeps canClick, the list, the positions and the count per kind in agreement. The early return
// stops a tile from being listed or counted twice.
void LevelDriver::SetState(View& v, bool canClick) {
    if (v.canClick == canClick) return;
    v.canClick = canClick;
    const int i = v.data()->index;
    const int kind = ToInt(v.data()->Type);
    if (kind >= 0 && kind <= LevelModule::MAX_BLOCKTYPE_NUM)
        tappableKinds_[kind] += canClick ? 1 : -1;
    if (canClick) {
        tappablePos_[i] = static_cast<int>(tappable_.size());
        tappable_.push_back(v.data());
    } else {
        // The last entry fills the gap, so removal takes constant time but loses the order: taking
        // B from A B C D leaves A D C. The tile's own position is set to -1 last, which also
        // covers the case where it was the last entry itself.
        const int pos = tappablePos_[i];
        BlockData* last = tappable_.back();
        tappable_[pos] = last;
        tappablePos_[last->index] = pos;
        tappable_.pop_back();
        tappablePos_[i] = -1;
    }
}

// Tiles off the board must be skipped: the cover test looks only at positions, so a tile in the
// tray could otherwise become tappable again.
void LevelDriver::Refresh(View& v) {
    if (!v.onBoard || v.returning || v.destroyed) return;
    const BlockData* d = v.data();
    SetState(v, !level.IsBeCovered(10 - d->Floor, d->X, d->Y));
}

void LevelDriver::RefreshAll() {
    for (auto& v : views_) Refresh(*v);
}

void LevelDriver::RefreshAround(int index) {
    if (!options_.incrementalRefresh) {
        RefreshAll();
        return;
    }
    for (int j : affects_[index]) Refresh(*views_[j]);
}

// ResetLevel sets index to -1, which the range test turns away before it is used on views_.
bool LevelDriver::IsCanClick(const BlockData* block) const {
    return block && block->index >= 0 && block->index < static_cast<int>(views_.size()) &&
           views_[block->index]->canClick;
}

int LevelDriver::Flying() const {
    return static_cast<int>(flights_.size());
}

// A negative result from the flow counts as an ignored tap.
bool LevelDriver::Tap(BlockData* block) {
    if (!IsCanClick(block)) return false;
    return level.Flow().Tap(*views_[block->index]) >= 0;
}

// The list may hold fewer tiles than a full group, in which case nothing goes. With no delay the
// views must go here, because Advance skips its shrink loop then.
void LevelDriver::Land(View& v) {
    const std::vector<BlockData*>& list = level.Flow().Land(v, outcomes_);
    if (static_cast<int>(list.size()) != LevelModule::DESTROY_NUM) return;
    for (BlockData* c : list) {
        View& cv = *views_[c->index];
        cv.destroyLeft = options_.destroyDelay;
        if (options_.destroyDelay <= 0.0f) DestroyView(cv);
    }
}

void LevelDriver::DestroyView(View& v) {
    if (v.destroyed) return;
    v.destroyed = true;
    v.destroyLeft = -1.0f;
    level.Flow().Gone(v);
}

// Neighbours are re-tested at once, so the tile covers them again during its flight, while the
// returning flag keeps the tile itself from being tapped.
void LevelDriver::ReturnHome(View& v) {
    // The flight back; the tile stays "arrived" until it is home.
    v.onBoard = true;
    v.returning = true;
    v.flightLeft = options_.flightTime;
    flights_.push_back(&v);
    RefreshAround(v.data()->index);
}

// The small tolerance ends a flight whose remainder is just rounding left by many short steps.
void LevelDriver::Advance(float dt) {
    // Landings and homecomings whose time is up, in the order they started.
    std::vector<View*>& done = done_;
    done.clear();
    for (View* v : flights_) {
        v->flightLeft -= dt;
        if (v->flightLeft <= 1e-6f) done.push_back(v);
    }
    if (!done.empty()) {
        // Finished flights leave the queue before their handlers run, so a handler can start a new
        // flight without disturbing the loops.
        flights_.erase(std::remove_if(flights_.begin(), flights_.end(),
                                      [](View* v) { return v->flightLeft <= 1e-6f; }),
                       flights_.end());
        for (View* v : done) {
            if (v->returning) {
                // Cleared first, since Refresh skips returning tiles and would leave this one
                // untappable.
                v->returning = false;
                level.Flow().Home(*v);
                Refresh(*v);
                RefreshAround(v->data()->index);
            } else {
                Land(*v);
            }
        }
    }
    // Runs after the landings, so a triple landing in this call already loses dt: a delay of 0.2
    // with dt 0.05 leaves 0.15.
    if (options_.destroyDelay > 0.0f) {
        for (auto& v : views_) {
            if (v->destroyLeft < 0.0f || v->destroyed) continue;
            v->destroyLeft -= dt;
            if (v->destroyLeft <= 1e-6f) DestroyView(*v);
        }
    }
}

// A step as long as the longer of the two times finishes whatever is pending when it starts; the
// guard bounds the loop.
void LevelDriver::Settle() {
    for (int guard = 0; guard < 100000; ++guard) {
        bool busy = !flights_.empty();
        for (auto& v : views_) busy = busy || (v->destroyLeft >= 0.0f && !v->destroyed);
        if (!busy) return;
        Advance(std::max(options_.flightTime, options_.destroyDelay));
    }
}

// Taking a move back reopens a lost attempt; the loss stays counted.
bool LevelDriver::Revoke(bool isUseProp) {
    if (!level.Flow().Revoke(isUseProp)) return false;
    if (outcome_ == Outcome::Lost) outcome_ = Outcome::Playing;
    return true;
}

int LevelDriver::Continue() {
    const int n = level.Flow().Continue();
    if (n > 0 && outcome_ == Outcome::Lost) outcome_ = Outcome::Playing;
    return n;
}

bool LevelDriver::Magic() {
    std::vector<BlockData*> picked;
    if (level.Flow().Magic(picked) != TileFlow::MagicPick::Picked) return false;
    for (BlockData* b : picked) {
        // The picked tiles may still be covered, and Tap refuses a tile that is not tappable, so
        // they are opened first.
        SetState(*views_[b->index], true);
        Tap(b);
    }
    return true;
}

void LevelDriver::Shuffle() {
    level.Prop_Shuffling();
    // Kinds change inside the tile records without passing SetState, so the counts are rebuilt;
    // the list stays valid because no tile moves.
    tappableKinds_.fill(0);
    for (const BlockData* b : tappable_) ++tappableKinds_[ToInt(b->Type)];
}

LevelDriverComponent::LevelDriverComponent(LevelModule& lvl)
    : driver(lvl, LevelDriver::Options{0.5f, 0.2f, 8, true}) {}

void LevelDriverComponent::Update() {
    // Landings come before the clock, so time won by a triple is added before this frame's share
    // is taken off.
    driver.Advance(Engine::Time::deltaTime());
    driver.level.FrameUpdate();
}

}  // namespace GameClient
