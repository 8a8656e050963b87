// What the player sees around the level's dialogs, on the real screens through the pointer
// injection: a tip over whatever dialog opens after it, the free-coins button in its cool-down,
// the top bar and the level-start card naming one level, the give-up result without empty
// bands, a win that celebrates, and the desktop side's overlays dimming a wide window whole.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "engine/resources.h"
#include "engine/ui_test_util.h"
#include "level_ui/shop_dialog.h"

namespace BoardTest {
namespace {

using Engine::Rect;

class ResultLookTest : public DialogTest {
public:
    // The output pixels of a reference rectangle, row by row.
    std::vector<Uint32> PixelsOf(const Rect& r) {
        auto* renderer = Engine::Renderer::Ins();
        renderer->DrawFrame();
        const auto all = UiTest::ReadPixels(*renderer);
        const int width = static_cast<int>(renderer->OutputSize().x);
        const Engine::Vec2 a = renderer->ReferenceToOutput({r.x, r.y + r.height});
        const Engine::Vec2 b = renderer->ReferenceToOutput({r.x + r.width, r.y});
        std::vector<Uint32> out;
        for (int y = static_cast<int>(std::ceil(a.y)); y < static_cast<int>(b.y); ++y)
            for (int x = static_cast<int>(std::ceil(a.x)); x < static_cast<int>(b.x); ++x)
                out.push_back(all[static_cast<size_t>(y * width + x)]);
        return out;
    }
    // The largest difference of one colour channel between two pictures of one size.
    static int Difference(const std::vector<Uint32>& a, const std::vector<Uint32>& b) {
        int most = 0;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            for (int ch = 0; ch < 3; ++ch)
                most = std::max(most, std::abs(static_cast<int>(a[i] >> (8 * ch) & 0xFF) -
                                               static_cast<int>(b[i] >> (8 * ch) & 0xFF)));
        return a.size() == b.size() ? most : 255;
    }
    // The tip's body, inside its rounded ends and its edges' soft pixels.
    static Rect TipBody() {
        const Rect r = WorldRect(CoreUI::CommonTip::Ins()->gameObject());
        return {r.x + 60, r.y + 16, r.width - 120, r.height - 32};
    }
};

// A tip stays on top of the dialog that opens after it, whatever that dialog is: what lies under
// the tip never shows through it. The store-full dialog's coin continue with too few coins is
// the player's way there: the tip "Not enough coins." and the video-for-coins dialog together.
TEST_F(ResultLookTest, ATipStaysOverTheDialogThatOpensAfterIt) {
    const int lv = ManyKindsLevel();
    ASSERT_GT(lv, 0);
    level->UnlockMaxLevel = lv;
    OpenAndFlyIn(lv);
    const std::string text = "Not enough coins.";

    // The tip over the bare board, for comparison.
    CoreUI::CommonTip::Show(text);
    app.Advance(0.6f);
    const Rect body = TipBody();
    const auto bare = PixelsOf(body);
    ASSERT_FALSE(bare.empty());
    app.Advance(2.0f);

    level->IsFreeContinue = false;
    desktop->SetVideoReady(false);
    SetCoins(50);
    GameFailedProDialog* d = FillTray();
    ASSERT_NE(d, nullptr);
    Press(d, "Content/extraBtnForCoin");
    ASSERT_EQ(TipText(), text);
    app.Advance(0.6f);
    // Coins short: the shop comes (the desktop has a store).
    ASSERT_NE(Open<UI::ShopDialog>(), nullptr);
    EXPECT_LE(Difference(PixelsOf(body), bare), 2) << "the shop shows through the tip";

    // Every dialog of the level, opened just after a tip.
    for (const NamedDialog& c : LevelDialogs()) {
        app.Advance(2.5f);
        CoreUI::CommonTip::Show(text);
        c.open();
        app.Advance(0.6f);
        EXPECT_LE(Difference(PixelsOf(body), bare), 2) << c.name << " shows through the tip";
        UI::ModMenu::Ins()->Back(true);
    }
}

// Next level from the result: the level-start card stands over the board before the new level
// flies in, and the top bar and the prop counts behind it are already the level's the card names.
TEST_F(ResultLookTest, TheTopBarNamesTheLevelTheStartCardDoes) {
    level->UnlockMaxLevel = 4;
    OpenAndFlyIn(3);
    GameWinDialog* win = PlayToWin(85);
    ASSERT_NE(win, nullptr);
    app.Advance(2.0f);
    Press(win, "Content/goNextLevel");
    app.Advance(0.5f);
    auto* card = Open<UI::CellAddDialog>();
    ASSERT_NE(card, nullptr) << "free cells are left and level 4 is reached: the card comes";
    EXPECT_EQ(card->title->text(), "Level 4");
    EXPECT_EQ(board->txtLevel->text(), card->title->text());
    // The props under the card are level 4's too: level 3's free undo ("∞") is over.
    EXPECT_EQ(board->txtRevokeNum->text(), std::to_string(Amount(ItemType::PropRevoke)));
}

// The free-coins button of the pause and result dialogs: after a watched video it is grey with
// the cool-down's time on it and a press only shows the tip; once the cool-down is over it is
// yellow and plays a video again. Without a video ready it is grey with its label.
TEST_F(ResultLookTest, TheFreeCoinsButtonShowsItsCoolDown) {
    OpenAndFlyIn(2);
    auto* game = Client::Ins()->Game;
    game->IsAlreadyPraise = true;  // no rating prompt over the result
    // How grey the button's face is: the mean spread of its pixels' channels (0 is grey).
    auto colourOf = [&](Engine::GameObject* button) {
        const auto px = PixelsOf(WorldRect(button));
        double spread = 0;
        for (Uint32 p : px) {
            const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
            spread += std::max({r, g, b}) - std::min({r, g, b});
        }
        return px.empty() ? 0.0 : spread / static_cast<double>(px.size());
    };
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"pause", [this] { Click(board->gameObject()->Find("trsTopUI/BtnPause")); }},
        {"result", [] { GameWinDialog::Show(true); }},
    };
    for (const Case& c : cases) {
        c.open();
        app.Advance(0.6f);
        auto* offer =
            UI::ModMenu::Ins()->gameObject()->GetComponentInChildren<UI::CoinVideoOffer>();
        ASSERT_NE(offer, nullptr) << c.name;
        Engine::GameObject* button = offer->gameObject()->Find("BtnADs");
        ASSERT_NE(button, nullptr) << c.name;
        const double yellow = colourOf(button);
        EXPECT_GT(yellow, 60) << c.name << ": the ready button is not yellow";

        const int coins = Coins();
        Click(button);
        for (int i = 0; i < 120 && Coins() == coins; ++i) app.Step();
        ASSERT_EQ(Coins(), coins + 100) << c.name;
        app.Advance(0.1f);
        EXPECT_LT(colourOf(button), yellow / 3) << c.name << ": the cooling button is not grey";
        const std::string left = offer->ColdTime->text();
        EXPECT_TRUE(left == "02:00" || left == "01:59") << c.name << " " << left;
        EXPECT_TRUE(offer->ColdTime->gameObject()->activeInHierarchy()) << c.name;
        EXPECT_EQ(offer->ColdTime->gameObject()->Parent()->Parent(), button)
            << c.name << ": the time is on the button";
        Click(button);
        app.Step(3);
        EXPECT_EQ(TipText(), "No video yet. Please try again later.") << c.name;
        EXPECT_EQ(VideoClose(), nullptr) << c.name << ": a video started in the cool-down";

        game->AdsColdTime = 0.5f;
        app.Advance(1.0f);
        EXPECT_GT(colourOf(button), 60) << c.name << ": still grey after the cool-down";
        desktop->SetVideoReady(false);
        app.Advance(0.6f);
        EXPECT_LT(colourOf(button), yellow / 3) << c.name << ": no video, yet not grey";
        Engine::GameObject* label = button->Find("cooling/waitLabel");
        EXPECT_TRUE(label && label->activeInHierarchy()) << c.name << ": no label on the grey face";
        desktop->SetVideoReady(true);
        UI::ModMenu::Ins()->Back(true);
        app.Advance(0.5f);
    }
}

// The result after a win and after a give-up: what the panel shows runs from its top to its
// bottom without an empty band (the give-up has no stars and no next level, and no hole where
// they stand on a win).
TEST_F(ResultLookTest, TheResultHasNoEmptyBands) {
    // The widest stretch of the panel's height that nothing drawn covers, and the margins above
    // and below what it shows.
    struct Bands {
        float inner = 0, top = 0, bottom = 0, height = 0;
    };
    auto bandsOf = [](GameWinDialog* win) {
        Engine::GameObject* content = win->gameObject()->Find("Content");
        const Rect bg = WorldRect(content->Find("Bg"));
        std::vector<std::pair<float, float>> spans;  // bottom, top
        std::vector<Engine::Graphic*> graphics;
        content->GetComponentsInChildren(graphics);
        for (Engine::Graphic* g : graphics) {
            Engine::GameObject* go = g->gameObject();
            if (go->name() == "Bg" || go->name() == "Shadow" || g->color().a <= 0) continue;
            if (go->GetComponentInParent<UI::WinCelebration>()) continue;  // the win's effects
            if (auto* t = dynamic_cast<Engine::Text*>(g); t && t->text().empty()) continue;
            const Rect r = WorldRect(go);
            spans.emplace_back(r.y, r.y + r.height);
        }
        std::sort(spans.begin(), spans.end(), [](auto& a, auto& b) { return a.second > b.second; });
        Bands b;
        b.height = bg.height;
        if (spans.empty()) return b;
        b.top = bg.y + bg.height - spans.front().second;
        float low = spans.front().first;
        for (auto& [bottom, top] : spans) {
            b.inner = std::max(b.inner, low - top);
            low = std::min(low, bottom);
        }
        b.bottom = low - bg.y;
        return b;
    };

    level->UnlockMaxLevel = 1;
    OpenAndFlyIn(1);
    GameWinDialog* win = PlayToWin(85);
    ASSERT_NE(win, nullptr);
    app.Advance(2.0f);
    const Bands won = bandsOf(win);
    EXPECT_LT(won.inner, 90) << "a win";
    level->ResetLevel("MainBoard");
    UI::ModMenu::Ins()->Back(true);
    app.Step();

    win = GiveUp();
    ASSERT_NE(win, nullptr);
    const Bands gaveUp = bandsOf(win);
    EXPECT_LT(gaveUp.inner, 90) << "the give-up has an empty band";
    EXPECT_LT(gaveUp.height, won.height - 300) << "the give-up's panel keeps the win's height";
    EXPECT_NEAR(gaveUp.top, won.top, 2);
    EXPECT_NEAR(gaveUp.bottom, won.bottom, 2);
}

// A win celebrates: as the first star lands (not before) a light burst opens behind the stars,
// each landing star throws confetti from behind it, everything settles (the burst stands still,
// the confetti is gone), and the free coins fly from the offer into the counter, which takes
// them in as they land. A win without stars still gets the burst but no confetti; a give-up
// gets neither.
TEST_F(ResultLookTest, AWinCelebrates) {
    Client::Ins()->Game->IsAlreadyPraise = true;  // no rating prompt over the result
    for (const WinCase c : kWinCases) {
        level->UnlockMaxLevel = 1;
        OpenAndFlyIn(1);
        GameWinDialog* win = PlayToWin(c.left, 0);
        ASSERT_NE(win, nullptr) << c.left;
        UI::WinCelebration* party = win->celebration.Get();
        ASSERT_NE(party, nullptr);
        EXPECT_FALSE(party->BurstShown()) << c.left << ": the burst before any star landed";
        Engine::GameObject* first = win->goStars[0].Get();
        Engine::GameObject* middle = win->goStars[1].Get();
        bool burst = false;
        int most = 0;
        for (int frame = 0; frame < 150; ++frame) {
            app.Step();
            if (!burst && party->BurstShown()) {
                burst = true;
                if (c.stars > 0) {
                    EXPECT_NEAR(first->localScale().x, 1.0f, 0.01f)
                        << "the burst opened before the first star had landed";
                }
                const Rect rays = WorldRect(party->rays->gameObject());
                const Rect star = WorldRect(middle);
                EXPECT_NEAR(MidX(rays), MidX(star), 2);
                EXPECT_NEAR(rays.y + rays.height / 2, star.y + star.height / 2, 2);
            }
            most = std::max(most, party->Pieces());
        }
        EXPECT_TRUE(burst) << c.left;
        EXPECT_EQ(win->shownStars, c.stars);
        if (c.stars > 0) {
            EXPECT_GE(most, party->confettiPerStar) << "no confetti flew";
        } else {
            EXPECT_EQ(most, 0) << "confetti without a star";
        }
        auto* renderer = Engine::Renderer::Ins();
        renderer->DrawFrame();
        // Under the stars' slots (a star lies on its slot).
        const auto* slot = first->Parent()->GetComponent<Engine::Image>();
        EXPECT_LT(party->rays->drawOrder(), slot->drawOrder())
            << "the burst is drawn over the stars";

        // Settled: the confetti gone, the burst standing still, nothing left to draw.
        app.Advance(5.0f);
        EXPECT_EQ(party->Pieces(), 0);
        EXPECT_TRUE(party->BurstShown());
        app.Step(2);
        EXPECT_FALSE(renderer->lastFrameChanged()) << "the result keeps drawing once settled";

        if (c.stars > 0) {
            // The free coins fly from the offer's coin into the counter and count there as they
            // land.
            UI::CoinDiamond* bar = UI::CoinDiamond::Ins();
            ASSERT_NE(bar, nullptr);
            const int coins = Coins();
            Press(win, "Content/Offers/coinVideo/BtnADs");
            for (int i = 0; i < 120 && Coins() == coins; ++i) app.Step();
            ASSERT_EQ(Coins(), coins + 100);
            EXPECT_GE(bar->Flying(), 3);
            EXPECT_EQ(bar->txtCoin->text(), std::to_string(coins)) << "counted before they land";
            const Engine::Vec3 from = win->coinVideo->coin->position();
            std::vector<Engine::GameObject*> copies;
            for (auto& child : UI::ModTip::Ins()->gameObject()->Children())
                if (child->name() == "Eff_Coin") copies.push_back(child.get());
            ASSERT_FALSE(copies.empty());
            for (Engine::GameObject* copy : copies)
                EXPECT_LT(std::hypot(copy->position().x - from.x, copy->position().y - from.y), 80)
                    << "a coin started away from the offer";
            for (int i = 0; i < 120 && bar->Flying() > 0; ++i) app.Step();
            EXPECT_EQ(bar->txtCoin->text(), std::to_string(coins + 100));
        }
        level->ResetLevel("MainBoard");
        UI::ModMenu::Ins()->Back(true);
        app.Step();
    }

    // The result of a give-up has nothing to celebrate.
    OpenAndFlyIn(2);
    GameWinDialog::Show(false);
    app.Advance(2.0f);
    auto* result = Open<GameWinDialog>();
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(result->celebration->BurstShown());
    EXPECT_EQ(result->celebration->Pieces(), 0);

    for (const std::string& sound : result->celebration->StarSounds)
        EXPECT_FALSE(Engine::Resources::Resolve(sound, {".wav", ".ogg"}).empty()) << sound;
}

}  // namespace
}  // namespace BoardTest

namespace BoardTest {
namespace {

// A window wider than the frame's widest shape (a desktop's 16:9 window): the desktop side's
// overlays (the rewarded video, the rating prompt, the test store) dim the whole window as a
// dialog's backdrop does, not the frame alone with bright bands beside it.
class ResultLookWideTest : public OnSurface<ResultLookTest, 480, 270> {
public:
    // The pixel in the window's left band, beside the frame, and in the frame's middle.
    std::pair<Uint32, Uint32> SideAndMiddle() {
        auto* renderer = Engine::Renderer::Ins();
        renderer->DrawFrame();
        const auto all = UiTest::ReadPixels(*renderer);
        const int width = static_cast<int>(renderer->OutputSize().x);
        const int y = static_cast<int>(renderer->OutputSize().y) / 2;
        return {all[static_cast<size_t>(y * width + 4)],
                all[static_cast<size_t>(y * width + width / 2)]};
    }
};

TEST_F(ResultLookWideTest, TheDesktopOverlaysDimTheWholeWindow) {
    OpenAndFlyIn(2);
    app.Advance(1.0f);
    const auto [side, middle] = SideAndMiddle();
    ASSERT_NE(side, 0u);
    struct Case {
        const char* name;
        std::function<void()> open;
    } cases[] = {
        {"VideoAd",
         [&] {
             desktop->Call("showVideoAds", {std::string(), int32_t{-1}, int32_t{1}});
         }},
        {"Review", [&] { desktop->Call("review", {}); }},
        {"TestStore",
         [&] {
             desktop->Call("order", {std::string(R"({"id":"1"})"), int32_t{2}});
         }},
    };
    for (const Case& c : cases) {
        c.open();
        app.Step(2);
        Engine::GameObject* overlay =
            app.Scenes().Persistent().Find(std::string("DesktopNative/") + c.name);
        ASSERT_NE(overlay, nullptr) << c.name;
        const auto [dimSide, dimMiddle] = SideAndMiddle();
        EXPECT_NE(dimMiddle, middle) << c.name << ": the frame is not dimmed";
        EXPECT_NE(dimSide, side) << c.name << ": the band beside the frame stays bright";
        Engine::GameObject::Destroy(overlay);
        app.Step(2);
    }
    // The black fade between scenes blacks out the whole window too.
    CoreUI::Black::Ins()->FadeOutIn(2.0f);
    app.Advance(1.0f);
    const auto [blackSide, blackMiddle] = SideAndMiddle();
    EXPECT_EQ(blackMiddle & 0xFFFFFF, 0u);
    EXPECT_EQ(blackSide & 0xFFFFFF, 0u) << "the fade leaves the band beside the frame";
}

}  // namespace
}  // namespace BoardTest
