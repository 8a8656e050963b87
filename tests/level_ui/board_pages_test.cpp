// What a level holds in memory: it draws from the Common atlas and the Icon atlas's Board page,
// and never decodes the menus' icon page (2.5 MiB held for as long as the game runs).
#include "board_fixture.h"

namespace BoardTest {
namespace {

using PagesTest = BoardFixture;

TEST_F(PagesTest, ALevelDrawsNoIconOfTheMenus) {
    OpenAndFlyIn(50);  // the props unlocked: their icons, badges and the lock's look
    auto* renderer = Engine::Renderer::Ins();
    renderer->DrawFrame();
    auto& textures = renderer->textures();
    EXPECT_TRUE(textures.Load("UI/Atlas/Common.png")->uploaded());
    EXPECT_TRUE(textures.Load("UI/Atlas/Icon_Board.png")->uploaded());
    EXPECT_FALSE(textures.Load("UI/Atlas/Icon.png")->uploaded())
        << "the level screen draws an icon that is not on the Board page (tools/art/icons.cpp)";
}

}  // namespace
}  // namespace BoardTest
