// Every shipped level fits the board: each tile view, as the scene holds it after the fly-in,
// lies inside the room between the top bar and the tray and clear of the prop buttons and the
// gift. A stack from elsewhere that would not fit is shrunk to fit, with a warning.
#include <memory>
#include <sstream>

#include "board_fixture.h"
#include "engine/rect_transform.h"
#include "engine/renderer.h"
#include "level/board_geometry.h"

namespace BoardTest {
namespace {

using Engine::GameObject;
using Engine::Rect;

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// The scene's own pieces the tiles must keep clear of.
struct Obstacles {
    Rect screen, topCard, tray;
    std::vector<Rect> buttons;  // prop buttons and the gift where it comes to rest
};

Obstacles Read(GameBoard* board) {
    Obstacles o;
    o.screen = WorldRect(board->gameObject());
    o.topCard = WorldRect(board->trsTopUI->Find("Card"));
    o.tray = WorldRect(board->trsTray.Get());
    for (GameObject* b : {board->trsRevoke.Get(), board->trsMagic.Get(), board->trsShuffling.Get()})
        o.buttons.push_back(WorldRect(b));
    // The gift's rectangle once it has drifted in.
    const Engine::Vec3 parked = board->gift->position();
    board->gift->SetPosition(board->giftPOS->position());
    o.buttons.push_back(WorldRect(board->gift.Get()));
    board->gift->SetPosition(parked);
    return o;
}

// What is wrong with one tile's drawn rectangle; empty when nothing.
std::string Misplaced(const Rect& r, const Obstacles& o) {
    std::ostringstream why;
    const float eps = 0.01f;
    if (r.x < o.screen.x - eps || r.x + r.width > o.screen.x + o.screen.width + eps)
        why << " off the screen's side";
    if (r.y + r.height > o.topCard.y + eps) why << " under the top bar";
    if (r.y < o.tray.y + o.tray.height - eps) why << " below the tray's top";
    for (const Rect& b : o.buttons)
        if (Overlap(r, b)) why << " over a button";
    return why.str();
}

class BoardFitTest : public BoardFixture {};

TEST_F(BoardFitTest, EveryShippedLevelLiesInsideTheBoardArea) {
    const int count = level->LevelCount();
    ASSERT_GE(count, 200);
    // Game time runs fast, so two hundred fly-ins take a few frames each.
    struct FastTime {
        FastTime() { Engine::Time::SetTimeScale(25); }
        ~FastTime() { Engine::Time::SetTimeScale(1); }
    } fast;
    Open(1);
    const Obstacles o = Read(board);
    ASSERT_GT(o.topCard.height, 0);
    ASSERT_GT(o.tray.height, 0);
    for (int lv = 1; lv <= count; ++lv) {
        SCOPED_TRACE("level " + std::to_string(lv));
        if (lv > 1) {
            level->ResetLevel("NextLevel");
            board->ResetData();
            ASSERT_TRUE(level->InitLevel(lv));
            board->InitData();
        }
        FlyIn();
        const float scale = board->goBlockParent->localScale().x;
        EXPECT_GE(scale, 1.0f) << "a shipped stack shrank";
        EXPECT_FLOAT_EQ(scale,
                        GameClient::PlaceStack(*level->CurrentLevelData, board->boardFrame).scale);
        int bad = 0;
        for (BlockItem* tile : board->listBlocks) {
            const std::string why = Misplaced(WorldRect(tile->trsImg.Get()), o);
            if (!why.empty() && ++bad <= 3)
                ADD_FAILURE() << "floor " << tile->blockData->Floor << ", cell ("
                              << tile->blockData->X << "," << tile->blockData->Y << "):" << why;
        }
        EXPECT_EQ(bad, 0);
    }
    EXPECT_EQ(CountLog("does not fit"), 0);
}

// On a tall phone and on a wide window the frame changes shape: the top bar keeps to the top
// edge, the tray and the props to the bottom one, the board stays in the middle, and the deepest
// and widest levels still lie clear of all of them.
struct Shape {
    int width, height;
};
void PrintTo(const Shape& s, std::ostream* os) {
    *os << s.width << " x " << s.height;
}
class BoardShapeTest : public BoardFixture, public ::testing::WithParamInterface<Shape> {
    [[nodiscard]] Engine::RendererOptions RenderOptions() const override {
        Engine::RendererOptions o = BoardFixture::RenderOptions();
        o.width = GetParam().width;
        o.height = GetParam().height;
        return o;
    }
};

TEST_P(BoardShapeTest, TheBarsKeepToTheEdgesAndTheDeepestLevelsFit) {
    const Engine::Vec2 frame = Engine::Renderer::LayoutFrame();
    ASSERT_NE(frame, Engine::Vec2(1080, 1920)) << "the shape should change the frame";
    for (int lv : {81, 188, 200}) {
        SCOPED_TRACE("level " + std::to_string(lv));
        if (lv == 81) {
            OpenAndFlyIn(lv);
        } else {
            level->ResetLevel("NextLevel");
            board->ResetData();
            ASSERT_TRUE(level->InitLevel(lv));
            board->InitData();
            FlyIn();
        }
        const Obstacles o = Read(board);
        EXPECT_NEAR(o.screen.width, frame.x, 0.01f);
        EXPECT_NEAR(o.screen.height, frame.y, 0.01f);
        // The same margins as on the 1080 x 1920 frame: 38 px above the card, 272 below the tray.
        EXPECT_NEAR(o.screen.y + o.screen.height - (o.topCard.y + o.topCard.height), 38, 0.01f);
        EXPECT_NEAR(o.tray.y - o.screen.y, 272, 0.01f);
        EXPECT_NEAR(board->goBlockParent->Parent()->position().y, frame.y / 2 + 120, 0.01f);
        for (const Rect& b : o.buttons) EXPECT_GE(b.y, o.screen.y) << "a button left the screen";
        int bad = 0;
        for (BlockItem* tile : board->listBlocks) {
            const std::string why = Misplaced(WorldRect(tile->trsImg.Get()), o);
            if (!why.empty() && ++bad <= 3) ADD_FAILURE() << "tile" << why;
        }
        EXPECT_EQ(bad, 0);
    }
    // The parked gift stays past the right edge until it drifts in.
    EXPECT_GE(WorldRect(board->gift.Get()).x, WorldRect(board->gameObject()).x + frame.x - 1);
}

INSTANTIATE_TEST_SUITE_P(Shapes, BoardShapeTest,
                         ::testing::Values(Shape{195, 422}, Shape{300, 300}), [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

TEST_F(BoardFitTest, TheLevelToolsBoardFrameIsTheScreensLayout) {
    // The level tool checks against the reference frame; the board screen comes from its file.
    // Both must describe the same board, or a level could pass the tool and leave the screen.
    OpenAndFlyIn(1);
    const GameClient::BoardFrame ref = GameClient::ReferenceBoardFrame();
    const Obstacles o = Read(board);
    // The board container's origin on screen (its space is the frame's).
    const Engine::Vec3 origin = board->goBlockParent->Parent()->position();
    EXPECT_NEAR(ref.area.left + origin.x, o.screen.x, 0.01f);
    EXPECT_NEAR(ref.area.right + origin.x, o.screen.x + o.screen.width, 0.01f);
    EXPECT_NEAR(ref.area.top + origin.y, o.topCard.y, 0.01f);
    EXPECT_NEAR(ref.area.bottom + origin.y, o.tray.y + o.tray.height, 0.01f);
    EXPECT_FLOAT_EQ(board->boardFrame.squareLeft, ref.squareLeft);
    EXPECT_FLOAT_EQ(board->boardFrame.squareBottom, ref.squareBottom);
    EXPECT_FLOAT_EQ(board->boardFrame.squareSizeX, ref.squareSizeX);
    EXPECT_FLOAT_EQ(board->boardFrame.squareSizeY, ref.squareSizeY);
    ASSERT_FALSE(board->listBlocks.empty());
    const BlockItem* tile = board->listBlocks.front();
    const Rect r = WorldRect(tile->trsImg.Get());
    const Engine::Vec3 at = tile->gameObject()->position();
    const float s = board->goBlockParent->localScale().x;
    EXPECT_NEAR(at.x - r.x, ref.tileLeft * s, 0.01f);
    EXPECT_NEAR(r.x + r.width - at.x, ref.tileRight * s, 0.01f);
    EXPECT_NEAR(at.y - r.y, ref.tileBelow * s, 0.01f);
    EXPECT_NEAR(r.y + r.height - at.y, ref.tileAbove * s, 0.01f);
}

TEST_F(BoardFitTest, ASmallStackIsDrawnLargerAboutTheAreasCentre) {
    // Level 1: floor 1 fills rows and columns 4-6, so its centring offset is zero; cells are
    // 110 px, the grid's centre cell (5,5) sits 120 px above the screen's centre, and each floor
    // lies half a cell right of and below the one under it. Twelve tiles cover a small part of
    // the board: the stack is drawn 1.4 times as large about the area's centre.
    OpenAndFlyIn(1);
    const float s = board->goBlockParent->localScale().x;
    EXPECT_FLOAT_EQ(s, GameClient::kMaxStackGrowth);
    const GameClient::BoardFrame& f = board->boardFrame;
    const Engine::Vec3 origin = board->goBlockParent->Parent()->position();
    int checked = 0;
    for (BlockItem* tile : board->listBlocks) {
        const auto* d = tile->blockData;
        const float fl = static_cast<float>(d->Floor - 1);
        const float x = 110 * (d->Y - 5) + 55 * fl, y = -110 * (d->X - 5) - 55 * fl;
        const Engine::Vec3 p = tile->gameObject()->position();
        EXPECT_NEAR(p.x, origin.x + f.CentreX() + s * (x - f.CentreX()), 0.01f);
        EXPECT_NEAR(p.y, origin.y + f.CentreY() + s * (y - f.CentreY()), 0.01f);
        // The tap area grows with the picture.
        EXPECT_NEAR(WorldRect(tile->trsImg.Get()).width, 188 * 0.68f * s, 0.01f);
        ++checked;
    }
    EXPECT_EQ(checked, 12);
    EXPECT_EQ(CountLog("does not fit"), 0);
}

TEST_F(BoardFitTest, AStackThatWouldLeaveTheAreaShrinksAboutItsCentreWithAWarning) {
    // Seven full 9 x 9 floors: the top one would stand three cells right of and below the
    // lowest, well past the screen's edge and into the tray.
    GameClient::LevelData* data = level->GetLevelData(7);
    ASSERT_NE(data, nullptr);
    const GameClient::LevelData saved = *data;
    std::vector<std::unique_ptr<GameClient::FloorData>> floors;
    data->Blocks.clear();
    for (int f = 1; f <= 7; ++f) {
        auto fd = std::make_unique<GameClient::FloorData>();
        fd->ID = 9000 + f;
        fd->Floor = f;
        for (int x = 1; x <= 9; ++x)
            for (int y = 1; y <= 9; ++y) fd->posBlock.push_back({x, y, f});
        fd->BlockNum = 81;
        data->Blocks.push_back(fd.get());
        floors.push_back(std::move(fd));
    }
    data->TotalNum = 7 * 81;
    data->MaxFloor = 7;
    data->BlockTypeNum = 28;

    Open(7);
    const Obstacles o = Read(board);
    FlyIn();
    const float scale = board->goBlockParent->localScale().x;
    EXPECT_LT(scale, 1.0f);
    EXPECT_GT(scale, 0.5f);
    EXPECT_EQ(CountLog("level 7 does not fit the board area"), 1);
    Rect all{};
    bool first = true;
    for (BlockItem* tile : board->listBlocks) {
        const Rect r = WorldRect(tile->trsImg.Get());
        EXPECT_EQ(Misplaced(r, o), "") << "floor " << tile->blockData->Floor;
        if (first) {
            all = r;
            first = false;
        }
        const float x1 = std::max(all.x + all.width, r.x + r.width);
        const float y1 = std::max(all.y + all.height, r.y + r.height);
        all.x = std::min(all.x, r.x);
        all.y = std::min(all.y, r.y);
        all.width = x1 - all.x;
        all.height = y1 - all.y;
    }
    // Shrunk no more than needed: the stack still reaches an edge of the area.
    const float room =
        std::min({all.x - o.screen.x, o.screen.x + o.screen.width - all.x - all.width,
                  o.topCard.y - all.y - all.height, all.y - o.tray.y - o.tray.height});
    EXPECT_LT(room, 3.0f);

    level->ResetLevel("MainBoard");
    board->ResetData();
    *data = saved;
}

}  // namespace
}  // namespace BoardTest
