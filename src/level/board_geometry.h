#pragma once
// Where the tiles of a level stand on the board: the one place that turns cells, floors and the
// centring offset into positions, shared by the board screen and the level tool.
//
// Coordinates are reference pixels (the 1080 x 1920 portrait frame), y up, in the space of the
// board container: the parent of the stack's container (goBlockParent), with the floor containers
// at rest at (0, 0).
#include <string>
#include <utility>
#include <vector>

#include "level/block_data.h"

namespace GameClient {

struct BoardRect {
    float left = 0, bottom = 0, right = 0, top = 0;

    [[nodiscard]] float Width() const { return right - left; }
    [[nodiscard]] float Height() const { return top - bottom; }
    [[nodiscard]] bool Contains(const BoardRect& r) const {
        return r.left >= left && r.right <= right && r.bottom >= bottom && r.top <= top;
    }
    [[nodiscard]] bool Overlaps(const BoardRect& r) const {
        return r.left < right && r.right > left && r.bottom < top && r.top > bottom;
    }
};

// What the placement needs to know of the board's layout.
struct BoardFrame {
    // The grid: a tile at row X, column Y of the lowest floor stands at
    // (squareLeft + squareSizeX * Y, squareBottom - squareSizeY * X).
    float squareLeft = 0, squareBottom = 0;
    float squareSizeX = 0, squareSizeY = 0;
    // The tile picture's drawn rectangle about a tile's position (its shadow included).
    float tileLeft = 0, tileRight = 0, tileBelow = 0, tileAbove = 0;
    // The room the stack may use: between the top bar and the tray, screen edges at the sides.
    BoardRect area;

    [[nodiscard]] float CentreX() const { return (area.left + area.right) / 2; }
    [[nodiscard]] float CentreY() const { return (area.bottom + area.top) / 2; }
};

// The board screen's layout as shipped (the screen's tests hold the two together).
[[nodiscard]] BoardFrame ReferenceBoardFrame();

// The centring offset of a stack (see LevelModule::GetBlockParentOffset), from the tiles of its
// lowest floor: twice the distance in cells from their bounding box's centre to the grid centre,
// (columns, rows).
[[nodiscard]] std::pair<int, int> CentringOffset(const std::vector<const BlockData*>& lowest);

struct TilePlace {
    const BlockData* block = nullptr;
    int floorIndex = 0;  // index in the level's Blocks, 0 = lowest
    float x = 0, y = 0;  // local position in its floor's container
    // On screen, in the board container's space, with the stack's position and scale applied.
    BoardRect rect;
};

struct StackPlacement {
    std::vector<TilePlace> tiles;  // in the order of listBlockData: floor by floor, posBlock order
    // The stack container's local position and uniform scale (1 for most levels; above 1 for a
    // small stack, below 1 for one that had to shrink).
    float parentX = 0, parentY = 0;
    float scale = 1;
    // The rectangle all tiles would take at scale 1 (empty level: all zero).
    BoardRect designed;
    [[nodiscard]] bool Shrunk() const { return scale < 1; }
    [[nodiscard]] bool Grown() const { return scale > 1; }
};

// A stack covering less than this share of the board area is drawn larger, up to
// kMaxStackGrowth: a dozen tiles should not sit small in an empty board.
inline constexpr float kSmallStackShare = 0.5f;
inline constexpr float kMaxStackGrowth = 1.4f;

// The scale the stack with this designed rectangle is drawn at, about the area's centre: below 1
// when it would leave the area (just enough to fit), up to kMaxStackGrowth when it covers less
// than kSmallStackShare of the area (until it touches an edge), else 1.
[[nodiscard]] float StackScale(const BoardRect& designed, const BoardFrame& frame);

// Places every tile of `level` (its floors' positions; the kinds do not matter) as the level draws
// it: each floor half a cell right of and below the one under it, the whole stack moved by the
// centring offset of its lowest floor; then scaled about the area's centre by StackScale.
[[nodiscard]] StackPlacement PlaceStack(const LevelData& level, const BoardFrame& frame);

struct Overhang {
    int floor = 0, x = 0, y = 0;                      // the tile's Floor, row and column
    float left = 0, right = 0, below = 0, above = 0;  // reference pixels outside the area, ≥ 0
    [[nodiscard]] float Most() const;
    [[nodiscard]] std::string Describe(int levelNo) const;
};

// Every tile of `level` whose rectangle, placed as the level draws it (no shrinking), leaves the
// area.
[[nodiscard]] std::vector<Overhang> FindOverhangs(const LevelData& level, const BoardFrame& frame);

}  // namespace GameClient
