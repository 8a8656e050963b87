// Spending and granting coins and props.
#include <gtest/gtest.h>

#include <cstdint>

#include "services/service_ui.h"
#include "support/game_fixture.h"
#include "ui/localized_dict.h"

namespace {

using namespace GameTest;

// Counts the three kinds of event and collects the tip texts, so that a test can tell which of
// them a purchase or a grant sets off.
class Player : public GameFixture {
protected:
    // The game is started before the listeners are added, so that events from the start itself are
    // not counted. Each counter's address is its listener's key.
    void SetUp() override {
        GameFixture::SetUp();
        Start(Tables({{1, 1, Rect(1, 1, 1, 3)}}, {{1, 3, "1", 1}}));
        GameModule::EventOnRefreshCoinDiamond.Register(Listener::Of(
            &coinEvents, [this](const ClientEvent&, const EventArgs&) { ++coinEvents; }));
        GameModule::EventOnRefreshPropNum.Register(Listener::Of(
            &propEvents, [this](const ClientEvent&, const EventArgs&) { ++propEvents; }));
        BagModule::ItemAmountChange.Register(Listener::Of(
            &bagEvents, [this](const ClientEvent&, const EventArgs&) { ++bagEvents; }));
        // Fixed short texts in place of the shipped ones let the tests compare whole tips; {0} is
        // filled with the amount, as in "+5 coins".
        LocalizedDict::Ins().LoadText("test", R"({"UI_COIN_NOT_ENOUGH": "short",
            "GAMECLIENT_GAMEMODULE_ADDCOIN": "+{0} coins", "UI_LUCKEYDIALOG_ONUISHOWARGS_2": "+{0} magic"})");
        ServiceUI::tip = [this](const std::string& text) { tips.push_back(text); };
    }
    // The tip hook captures this fixture and is cleared before the fixture goes.
    void TearDown() override {
        ServiceUI::tip = nullptr;
        LocalizedDict::Ins().UnLoad();
        GameFixture::TearDown();
    }
    void SetCoins(int n) {
        // Through n + 1 so that 0 coins makes an entry too.
        items.FindItemByType(ItemType::Gold)->SetAmount(n + 1);
        items.FindItemByType(ItemType::Gold)->ChangeAmount(-1);
        // Cleared last, so that whatever setting the amount raised does not count towards the
        // test.
        coinEvents = propEvents = bagEvents = 0;
        tips.clear();
    }
    int Props(ItemType t) const { return items.FindItemByType(t)->NowAmount(); }
    int coinEvents = 0, propEvents = 0, bagEvents = 0;
    std::vector<std::string> tips;
};

// The cases fix the prices through their totals: 100 coins for one PropMagic, 300 for three
// PropShuffling, 600 for two Grid. One coin short refuses the whole purchase and takes nothing.
// With isCost false the props are given even at 0 coins.
TEST_F(Player, BuyPropPricesAndCoins) {
    struct Case {
        int coins;
        ItemType type;
        int num;
        bool isCost;
        bool result;
        int coinsAfter;
        int propsAdded;
    };
    const Case cases[] = {
        {100, ItemType::PropMagic, 1, true, true, 0, 1},
        {99, ItemType::PropMagic, 1, true, false, 99, 0},
        {300, ItemType::PropShuffling, 3, true, true, 0, 3},
        {599, ItemType::Grid, 2, true, false, 599, 0},
        {600, ItemType::Grid, 2, true, true, 0, 0},
        {0, ItemType::PropRevoke, 3, false, true, 0, 3},
    };
    for (const Case& c : cases) {
        SetCoins(c.coins);
        // Grid is not looked up in the bag; for it the coins and the events are checked instead.
        const int before = c.type == ItemType::Grid ? 0 : Props(c.type);
        EXPECT_EQ(player.BuyProp(c.type, c.num, c.isCost), c.result) << c.coins;
        EXPECT_EQ(player.Coin(), c.coinsAfter);
        if (c.type != ItemType::Grid) {
            EXPECT_EQ(Props(c.type) - before, c.propsAdded);
        }
        // One event for a purchase, not one for each prop: three PropShuffling still give 1.
        EXPECT_EQ(propEvents, c.result ? 1 : 0);
        EXPECT_TRUE(tips.empty()) << "no tip from BuyProp";
        if (c.type == ItemType::Grid && c.result) {
            EXPECT_EQ(bagEvents, 1);  // only the coins moved
        }
    }
}

// The first purchase uses up the 100 coins and the second is refused silently; BuyProp leaves the
// tip to its caller.
TEST_F(Player, SecondPurchaseWithoutCoinsFails) {
    SetCoins(100);
    EXPECT_TRUE(player.BuyProp(ItemType::PropMagic, 1, true));
    EXPECT_FALSE(player.BuyProp(ItemType::PropMagic, 1, true));
    EXPECT_TRUE(tips.empty());
}

// UseCoin, unlike BuyProp, shows the tip itself when coins are short, and then raises no coin
// event.
TEST_F(Player, UseCoinTipsWhenShort) {
    SetCoins(50);
    EXPECT_FALSE(player.UseCoin(51));
    EXPECT_EQ(tips, std::vector<std::string>{"short"});
    EXPECT_EQ(coinEvents, 0);
    EXPECT_TRUE(player.UseCoin(0));  // always succeeds, the bag reports nothing
    EXPECT_EQ(coinEvents, 1);
    EXPECT_EQ(bagEvents, 0);
    EXPECT_TRUE(player.UseCoin(50));
    EXPECT_EQ(player.Coin(), 0);
}

// The balance runs 10, 50, 55, 105. AddCoin shows its tip when the flag asks for it, while AddItem
// treats Gold quietly and shows a tip for PropMagic.
TEST_F(Player, GrantsAndTheirTips) {
    SetCoins(10);
    player.AddCoin(40, false);
    EXPECT_EQ(player.Coin(), 50);
    EXPECT_EQ(coinEvents, 1);
    EXPECT_TRUE(tips.empty());
    player.AddCoin(5, true);
    EXPECT_EQ(tips, std::vector<std::string>{"+5 coins"});
    coinEvents = 0;
    player.AddItem(ItemType::Gold, 50);  // no sound, tip or coin event
    EXPECT_EQ(player.Coin(), 105);
    EXPECT_EQ(coinEvents, 0);
    const int magic = Props(ItemType::PropMagic);
    player.AddItem(ItemType::PropMagic, 2);
    EXPECT_EQ(Props(ItemType::PropMagic), magic + 2);
    EXPECT_EQ(tips.back(), "+2 magic");
}

TEST_F(Player, CoinsSaturateNearTheTopInsteadOfWrapping) {
    // A wrapped sum would turn a rich player's coins negative and the bag would drop them.
    struct Case {
        int coins;
        int add;
        int expected;
    };
    // The first sum still fits and must stay exact; the second would pass the top by 90 and the
    // third starts at the top, so both are held at INT32_MAX.
    const Case cases[] = {
        {INT32_MAX - 10, 5, INT32_MAX - 5},
        {INT32_MAX - 10, 100, INT32_MAX},
        {INT32_MAX, GameModule::ADS_REWARD_COIN, INT32_MAX},
    };
    for (const Case& c : cases) {
        // Sets the amount directly, because SetCoins goes through n + 1 and that would overflow
        // for INT32_MAX.
        items.FindItemByType(ItemType::Gold)->SetAmount(c.coins);
        player.AddCoin(c.add, false);
        EXPECT_EQ(player.Coin(), c.expected) << c.coins << " + " << c.add;
        // Spending afterwards shows that a balance at the top is still an ordinary one that can be
        // used.
        EXPECT_TRUE(player.UseCoin(100));
        EXPECT_EQ(player.Coin(), c.expected - 100);
    }
}

}  // namespace
