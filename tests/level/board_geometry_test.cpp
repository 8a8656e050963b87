// Where a level's tiles land on the board, and what the level tool reports for one that does not
// fit. Expected figures are worked out by hand from the board's reference layout: cells of
// 110 px, the centre cell 550 px right of the grid's left reference, tiles 127.84 px wide, the
// area 540 px either side of the centre.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "level/board_geometry.h"

namespace {

using GameClient::BlockData;
using GameClient::FloorData;
using GameClient::LevelData;

struct Stack {
    std::vector<std::unique_ptr<FloorData>> floors;
    LevelData level;
    // One rectangle of cells per floor, lowest first: {row1, col1, row2, col2}.
    explicit Stack(const std::vector<std::array<int, 4>>& rects) {
        level.Level = 42;
        int f = 0;
        for (const auto& r : rects) {
            auto fd = std::make_unique<FloorData>();
            fd->Floor = ++f;
            for (int x = r[0]; x <= r[2]; ++x)
                for (int y = r[1]; y <= r[3]; ++y) fd->posBlock.push_back({x, y, f});
            level.Blocks.push_back(fd.get());
            floors.push_back(std::move(fd));
        }
    }
};

TEST(BoardGeometry, OverhangsNameTheTileAndHowFarItSticksOut) {
    const GameClient::BoardFrame frame = GameClient::ReferenceBoardFrame();
    struct Case {
        const char* what;
        std::vector<std::array<int, 4>> rects;
        size_t overhangs;
        const char* first;  // the first message, or "" when none
    };
    const Case cases[] = {
        {"full-width single floor fits", {{1, 1, 9, 9}}, 0, ""},
        // Column 9 of floor 2 stands at 440 + 55 = 495 px; its right edge at 558.9 px.
        {"upper floor reaches column 9",
         {{5, 1, 5, 9}, {5, 9, 5, 9}},
         1,
         "level 42, floor 2, cell (5,9): the tile sticks out of the board area: 18.9 px past the "
         "right edge"},
        // Centring the lowest floor (row 1 only) moves the stack 4 cells down; floor 3's row 9
        // then stands 4 + 4 + 1 cells below the centre, into the tray.
        {"deep stack runs into the tray",
         {{1, 5, 1, 5}, {1, 4, 1, 4}, {9, 4, 9, 4}},
         1,
         "level 42, floor 3, cell (9,4): the tile sticks out of the board area: 435.5 px into the "
         "tray"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stack s(c.rects);
        const auto found = GameClient::FindOverhangs(s.level, frame);
        ASSERT_EQ(found.size(), c.overhangs);
        if (!found.empty()) {
            EXPECT_EQ(found[0].Describe(42), c.first);
        }
    }
}

TEST(BoardGeometry, AStackIsDrawnAsDesignedOrScaledAboutTheAreasCentreUntilItFits) {
    const GameClient::BoardFrame frame = GameClient::ReferenceBoardFrame();
    const float cx = frame.CentreX(), cy = frame.CentreY();
    struct Case {
        const char* what;
        std::vector<std::array<int, 4>> rects;
        float scale;   // 0: below 1, no more than needed to fit
        bool touches;  // an edge of the stack reaches the area's
    };
    const Case cases[] = {
        // Half the area or more: as the level draws it.
        {"large stack", {{1, 1, 9, 9}, {1, 1, 8, 8}}, 1, false},
        // Twelve tiles in the middle: grown to the cap, well inside the area.
        {"small stack", {{4, 4, 6, 6}, {4, 4, 4, 6}}, GameClient::kMaxStackGrowth, false},
        // One row across the board: small in area, but it can only grow until it meets the sides.
        {"one wide row", {{5, 1, 5, 9}}, -1, true},
        {"too large", {{1, 1, 9, 9}, {1, 1, 9, 9}, {1, 1, 9, 9}, {1, 1, 9, 9}}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stack st(c.rects);
        const auto p = GameClient::PlaceStack(st.level, frame);
        if (c.scale > 0) {
            EXPECT_NEAR(p.scale, c.scale, 1e-4f);
        } else if (c.scale == 0) {
            EXPECT_LT(p.scale, 1);
        } else {
            EXPECT_GT(p.scale, 1);
            EXPECT_LT(p.scale, GameClient::kMaxStackGrowth);
        }
        // Every tile stays inside the area, and the stack is scaled about the area's centre:
        // the designed rectangle maps onto the tiles' rectangle.
        GameClient::BoardRect all = p.tiles.front().rect;
        for (const auto& t : p.tiles) {
            EXPECT_TRUE(frame.area.Contains(t.rect)) << t.block->Floor << " " << t.block->X;
            all = {std::min(all.left, t.rect.left), std::min(all.bottom, t.rect.bottom),
                   std::max(all.right, t.rect.right), std::max(all.top, t.rect.top)};
        }
        EXPECT_NEAR(all.left, cx + p.scale * (p.designed.left - cx), 0.01f);
        EXPECT_NEAR(all.top, cy + p.scale * (p.designed.top - cy), 0.01f);
        const float room = std::min({all.left - frame.area.left, frame.area.right - all.right,
                                     all.bottom - frame.area.bottom, frame.area.top - all.top});
        if (c.touches) {
            EXPECT_LT(room, 1.5f) << "scaled no more and no less than the area allows";
        } else {
            EXPECT_GT(room, 20.0f);
        }
    }
    // The designed placement of the small stack: floor 2's first tile, (4,4), one cell left of
    // and above the centre, half a cell right and down.
    Stack small({{4, 4, 6, 6}, {4, 4, 4, 6}});
    const auto a = GameClient::PlaceStack(small.level, frame);
    ASSERT_EQ(a.tiles.size(), 12u);
    EXPECT_FLOAT_EQ(a.tiles[9].x, -110 + 55);
    EXPECT_FLOAT_EQ(a.tiles[9].y, 110 - 55);
    EXPECT_NEAR(a.parentX, cx * (1 - a.scale), 1e-3f);
    EXPECT_NEAR(a.parentY, cy * (1 - a.scale), 1e-3f);
}

}  // namespace
