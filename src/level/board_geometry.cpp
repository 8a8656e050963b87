/*
 * Turns a level's cells and floors into tile rectangles and fits the stack into the free area
 * between top bar and tray. Designed does the layout at scale 1; PlaceStack runs it, asks
 * StackScale for a factor and rescales the result, while FindOverhangs runs it and measures what
 * sticks out before any shrinking. All of it works on the BoardFrame passed in and keeps no state
 * between calls, so another layout only needs another frame.
 */
#include "level/board_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace GameClient {

namespace {

// The board screen's reference layout (the screen file "UI/Menu/GameBoard"): cells of 110 px, the
// grid centred on the board node, which sits 120 px above the screen centre; the top bar's card
// ends 654 px above the centre and the tray starts 512 px below it; the tile body is 188 x 206 px
// drawn at 0.68 with its pivot at the face centre, 0.4466 of the height from the top.
constexpr float kCell = 110;
constexpr float kBoardY = 120;
constexpr float kTopBarBottom = 654;
constexpr float kTrayTop = -512;
constexpr float kTileW = 188 * 0.68f, kTileH = 206 * 0.68f;
constexpr float kTilePivotFromTop = 0.4466f;

}  // namespace

BoardFrame ReferenceBoardFrame() {
    BoardFrame f;
    // Rows and columns count from 1, so the origin lies one cell outside the grid: row 5, column 5
    // gives -550 + 5 * 110 = 0 and 550 - 5 * 110 = 0, the board node itself.
    f.squareLeft = -5 * kCell;
    f.squareBottom = 5 * kCell;
    f.squareSizeX = kCell;
    f.squareSizeY = kCell;
    f.tileLeft = kTileW / 2;
    f.tileRight = kTileW / 2;
    f.tileAbove = kTileH * kTilePivotFromTop;
    f.tileBelow = kTileH - f.tileAbove;
    // The bar and tray are measured from the screen centre, the area from the board node 120 px
    // higher, hence the subtraction: the area runs from -632 to 534 vertically.
    f.area = {-540, kTrayTop - kBoardY, 540, kTopBarBottom - kBoardY};
    return f;
}

std::pair<int, int> CentringOffset(const std::vector<const BlockData*>& lowest) {
    // The bounds start inverted, so the first tile sets both ends. With no tiles they stay at 9
    // and 1, and 10 - 9 - 1 gives an offset of 0.
    int minY = 9, maxY = 1, minX = 9, maxX = 1;
    for (const BlockData* b : lowest) {
        minY = std::min(minY, b->Y);
        maxY = std::max(maxY, b->Y);
        minX = std::min(minX, b->X);
        maxX = std::max(maxX, b->X);
    }
    // Doubled to stay whole: columns 1 to 4 give 10 - 1 - 4 = 5, which Designed halves into 2.5
    // cells, or 275 px to the right.
    return {10 - minY - maxY, 10 - minX - maxX};
}

namespace {

// The stack as the level draws it: positions in the floor containers and the centring move.
StackPlacement Designed(const LevelData& level, const BoardFrame& frame) {
    StackPlacement p;
    const FloorData* lowest = nullptr;
    // The Floor number decides, not the place in Blocks, and a floor without tiles can't be the
    // base. On a tie the earlier entry wins.
    for (const FloorData* f : level.Blocks)
        if (!f->posBlock.empty() && (!lowest || f->Floor < lowest->Floor)) lowest = f;
    std::vector<const BlockData*> low;
    if (lowest)
        for (const BlockData& b : lowest->posBlock) low.push_back(&b);
    const auto [ox, oy] = CentringOffset(low);
    p.parentX = static_cast<float>(ox) * frame.squareSizeX * 0.5f;
    // Rows count downward while y points up, so a positive row offset has to lower the stack.
    p.parentY = static_cast<float>(oy) * frame.squareSizeY * -0.5f;

    bool any = false;
    for (size_t f = 0; f < level.Blocks.size(); ++f) {
        const float fx = frame.squareSizeX * static_cast<float>(f) * 0.5f;
        const float fy = -frame.squareSizeY * static_cast<float>(f) * 0.5f;
        for (const BlockData& b : level.Blocks[f]->posBlock) {
            TilePlace t;
            t.block = &b;
            t.floorIndex = static_cast<int>(f);
            t.x = frame.squareLeft + frame.squareSizeX * static_cast<float>(b.Y) + fx;
            t.y = frame.squareBottom - frame.squareSizeY * static_cast<float>(b.X) + fy;
            // x and y stay local to the floor container; only the rectangle includes the centring
            // move.
            const float cx = p.parentX + t.x, cy = p.parentY + t.y;
            t.rect = {cx - frame.tileLeft, cy - frame.tileBelow, cx + frame.tileRight,
                      cy + frame.tileAbove};
            // The first tile seeds the bounds. Merging it into the all-zero default would stretch
            // them to the origin.
            if (!any) {
                p.designed = t.rect;
                any = true;
            } else {
                p.designed.left = std::min(p.designed.left, t.rect.left);
                p.designed.bottom = std::min(p.designed.bottom, t.rect.bottom);
                p.designed.right = std::max(p.designed.right, t.rect.right);
                p.designed.top = std::max(p.designed.top, t.rect.top);
            }
            p.tiles.push_back(t);
        }
    }
    return p;
}

// The largest scale that keeps `r`, scaled about c, within [lo, hi] on one axis.
float FitAxis(float lo, float hi, float c, float rlo, float rhi) {
    // Only an edge beyond c on its own side limits the scale: with c = 0 and hi = 540, an edge at
    // 600 allows 540 / 600 = 0.9. An axis without such an edge leaves the maximum float, so the
    // caller must cap the result.
    float s = std::numeric_limits<float>::max();
    if (rhi > c) s = std::min(s, (hi - c) / (rhi - c));
    if (rlo < c) s = std::min(s, (c - lo) / (c - rlo));
    return std::max(s, 0.0f);
}

}  // namespace

float StackScale(const BoardRect& designed, const BoardFrame& frame) {
    const BoardRect& a = frame.area;
    const float cx = frame.CentreX(), cy = frame.CentreY();
    const float fit = std::min(FitAxis(a.left, a.right, cx, designed.left, designed.right),
                               FitAxis(a.bottom, a.top, cy, designed.bottom, designed.top));
    // A hair under the exact ratio, so rounding never leaves an edge a fraction outside.
    if (!a.Contains(designed)) return std::min(1.0f, fit) * 0.999f;
    const float share = designed.Width() * designed.Height() / (a.Width() * a.Height());
    if (share >= kSmallStackShare) return 1;
    // A fit of 1.2 gives 1.1988, one of 2 stops at kMaxStackGrowth. A fit just above 1 would drop
    // below 1 through the 0.999, so the outer max holds it at 1.
    return std::max(1.0f, std::min(kMaxStackGrowth, fit * 0.999f));
}

StackPlacement PlaceStack(const LevelData& level, const BoardFrame& frame) {
    StackPlacement p = Designed(level, frame);
    if (p.tiles.empty()) return p;
    const float s = StackScale(p.designed, frame);
    // The exact comparison works because StackScale returns a plain 1 for a stack it leaves alone.
    if (s == 1) return p;
    const float cx = frame.CentreX(), cy = frame.CentreY();
    p.scale = s;
    // The container scales about its own origin, so it must also move for the stack to scale about
    // the area's centre. With cy = -49, s = 0.9 and parentY = 0 it goes to -4.9. The tiles' local
    // x and y stay as they are.
    p.parentX = cx + s * (p.parentX - cx);
    p.parentY = cy + s * (p.parentY - cy);
    auto map = [&](float x, float y) -> std::pair<float, float> {
        return {cx + s * (x - cx), cy + s * (y - cy)};
    };
    for (TilePlace& t : p.tiles) {
        const auto [l, b] = map(t.rect.left, t.rect.bottom);
        const auto [r, tp] = map(t.rect.right, t.rect.top);
        t.rect = {l, b, r, tp};
    }
    return p;
}

float Overhang::Most() const {
    return std::max({left, right, below, above});
}

std::string Overhang::Describe(int levelNo) const {
    std::string sides;
    auto add = [&](float v, const char* side) {
        if (v <= 0) return;
        if (!sides.empty()) sides += " and ";
        sides += fmt::format("{:.1f} px {}", v, side);
    };
    add(left, "past the left edge");
    add(right, "past the right edge");
    add(above, "into the top bar");
    add(below, "into the tray");
    return fmt::format(
        "level {}, floor {}, cell ({},{}): the tile sticks out of the board area: {}", levelNo,
        floor, x, y, sides);
}

std::vector<Overhang> FindOverhangs(const LevelData& level, const BoardFrame& frame) {
    std::vector<Overhang> out;
    // Uses the unscaled layout, since PlaceStack would already have shrunk the overhang away. In
    // the reference frame, an uncentred tile in column 9 on the second floor has its right edge at
    // 495 + 63.92 = 558.92, about 18.9 px past 540.
    const StackPlacement p = Designed(level, frame);
    const BoardRect& a = frame.area;
    for (const TilePlace& t : p.tiles) {
        if (a.Contains(t.rect)) continue;
        Overhang o;
        o.floor = t.block->Floor;
        o.x = t.block->X;
        o.y = t.block->Y;
        o.left = std::max(0.0f, a.left - t.rect.left);
        o.right = std::max(0.0f, t.rect.right - a.right);
        o.below = std::max(0.0f, a.bottom - t.rect.bottom);
        o.above = std::max(0.0f, t.rect.top - a.top);
        out.push_back(o);
    }
    return out;
}

}  // namespace GameClient
