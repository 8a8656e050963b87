// The item catalogue, bag amounts, the bag's save value and the migration of older saves.
#include <gtest/gtest.h>

#include <any>
#include <tuple>

#include "support/game_fixture.h"

namespace {

using namespace GameTest;

// Starts the game from a small table and a chosen save, and records each announced amount change
// as item ID, amount before, amount after.
class Bag : public GameFixture {
protected:
    void StartWith(const std::string& save = "{}") {
        // The listener is registered after Start, so changes made while the save loads are not
        // recorded.
        Start(Tables({{1, 1, Rect(1, 1, 1, 3)}}, {{1, 3, "1", 1}}), save);
        ItemAmountChange().Register(Listener::Of(this, &Bag::OnChange));
    }
    static const ClientEvent& ItemAmountChange() { return BagModule::ItemAmountChange; }
    void OnChange(const ClientEvent&, const EventArgs& args) {
        changes.emplace_back(std::any_cast<int>(args[0]), std::any_cast<int>(args[1]),
                             std::any_cast<int>(args[2]));
    }
    // The catalogue returns null for an unknown ID, so this may only be called with IDs the table
    // holds.
    ItemData& Item(int id) { return *items[id]; }
    std::vector<std::tuple<int, int, int>> changes;
};

TEST_F(Bag, CatalogueReadsTheTable) {
    StartWith();
    ASSERT_NE(items[1], nullptr);
    EXPECT_EQ(items[1]->GetItemType(), ItemType::Gold);
    EXPECT_EQ(items[1]->InitAmount, 200);
    EXPECT_EQ(items[1]->Icon.SpriteName, "Icon_Coin_1");
    EXPECT_EQ(items.FindItemByType(ItemType::PropMagic)->ID, 3);
    const auto papers = items.GetItems(ItemType::WallPaper);
    ASSERT_EQ(papers.size(), 4u);
    EXPECT_EQ(papers[2]->ID, 1003);
    EXPECT_EQ(items[99], nullptr);
}

TEST_F(Bag, ChangeAmountRules) {
    StartWith();
    struct Case {
        int id;
        int start;  // set first (0 = leave the entry as it is)
        int delta;
        bool result;
        int after;
        bool event;
    };
    // The rows share one bag and run in order. The fifth starts from the 10 that the fourth left,
    // and the last adds 1000 to the 5 that item 2 got at the start.
    const Case cases[] = {
        {2, 0, 0, false, 5, false},      // zero changes nothing
        {1, 30, -50, false, 30, false},  // spending more than held
        {1, 30, -30, true, 0, true},
        {7, 8, 5, true, 10, true},       // capped at MaxAmount 10, still true
        {7, 0, 5, true, 10, false},      // capped again: nothing changed
        {2, 0, 1000, true, 1005, true},  // no cap
    };
    for (const Case& c : cases) {
        if (c.start) Item(c.id).SetAmount(c.start);
        // Drops the event of the SetAmount above, so that only ChangeAmount's own event is
        // counted.
        changes.clear();
        EXPECT_EQ(Item(c.id).ChangeAmount(c.delta), c.result) << c.id << " " << c.delta;
        EXPECT_EQ(Item(c.id).NowAmount(), c.after);
        // Checked apart from the result, because a change swallowed by the cap returns true yet
        // announces nothing.
        EXPECT_EQ(!changes.empty(), c.event) << c.id << " " << c.delta;
    }
}

TEST_F(Bag, SetAmountClampsAndAnnouncesRealChanges) {
    StartWith();
    Item(7).SetAmount(15);
    EXPECT_EQ(Item(7).NowAmount(), 10);
    Item(7).SetAmount(-3);
    EXPECT_EQ(Item(7).NowAmount(), 0);
    Item(7).SetAmount(0);  // unchanged: no event
    // Events carry the clamped amounts: 15 is announced as 10, and -3 as 0.
    EXPECT_EQ(changes, (std::vector<std::tuple<int, int, int>>{{7, 0, 10}, {7, 10, 0}}));
}

TEST_F(Bag, AmountsWithoutAnEntry) {
    // Explicit zeros in "ModGame" leave the props without bag entries, unlike an empty save, which
    // gives five of each.
    Start(Tables({{1, 1, Rect(1, 1, 1, 3)}}, {{1, 3, "1", 1}}),
          R"({"ModGame":{"Prop_RevokeNum":0,"Prop_MagicNum":0,"Prop_ShufflingNum":0}})");
    EXPECT_EQ(bag[3], nullptr);
    EXPECT_EQ(Item(3).NowAmount(), 0);    // a prop without an entry
    EXPECT_EQ(Item(1).NowAmount(), 200);  // coins read their InitAmount
    // The entry made here starts at InitAmount 5 and gains 1, although the amount read just before
    // was 0.
    EXPECT_TRUE(Item(3).ChangeAmount(1));
    EXPECT_EQ(Item(3).NowAmount(), 6);  // the entry starts from InitAmount
    Item(1004).SetAmount(0);
    EXPECT_EQ(bag[1004], nullptr);  // nothing to set, no entry made
    EXPECT_EQ(bag.AcquireItemInfo(99), nullptr);
    EXPECT_TRUE(Logged("Item 99 not exist !"));
}

TEST_F(Bag, FirstStartGivesFiveOfEachProp) {
    StartWith("{}");
    for (int id : {2, 3, 4}) EXPECT_EQ(Item(id).NowAmount(), 5);
    EXPECT_EQ(bag[1], nullptr);
    EXPECT_EQ(Item(1).NowAmount(), 200);
}

TEST_F(Bag, OlderSavesMoveIntoTheBagOnce) {
    // Item 3 is in both places: its old count is 0, so the bag's 4 stays. The other old counts
    // become the amounts of items 1, 2 and 4.
    StartWith(R"({"ModBag":{"3":{"ID":3,"Amount":4}},
                 "ModGame":{"Coin":250,"Prop_RevokeNum":2,"Prop_MagicNum":0,"Prop_ShufflingNum":7}})");
    EXPECT_EQ(Item(1).NowAmount(), 250);
    EXPECT_EQ(Item(2).NowAmount(), 2);
    EXPECT_EQ(Item(3).NowAmount(), 4);  // 0 leaves it as it was
    EXPECT_EQ(Item(4).NowAmount(), 7);
    // The next save writes zeros in "ModGame"; starting from it changes nothing.
    auto save = JObject::New();
    save->Add("ModGame", game.ToJsonValue());
    save->Add("ModBag", bag.ToJsonValue());
    BagModule again;
    again.Attach(&items);
    again.Init(db, save, [] {});
    // Items read their amounts through the bag set here, so the loop below sees the reloaded one.
    items.SetBag(&again);
    for (int id : {1, 2, 3, 4})
        EXPECT_EQ(items[id]->NowAmount(), (std::array{250, 2, 4, 7})[id - 1]);
    // The second bag is local to this test, so the catalogue must stop pointing at it before it is
    // destroyed.
    items.SetBag(&bag);
}

TEST_F(Bag, OlderWallpaperOwnershipByPosition) {
    // Positions count from 1, so "3" is the third wallpaper, ID 1003. Keys "0", "9" and "x" match
    // none, "4" is still locked, and "2" holds no object to read.
    StartWith(R"({"ModGame":{"WallpaperInfo":{"3":{"IsLock":false},"0":{"IsLock":false},
                 "4":{"IsLock":true},"9":{"IsLock":false},"x":{"IsLock":false},"2":true}}})");
    EXPECT_EQ(Item(1001).NowAmount(), 0);
    EXPECT_EQ(Item(1002).NowAmount(), 0);
    EXPECT_EQ(Item(1003).NowAmount(), 1);
    EXPECT_EQ(Item(1004).NowAmount(), 0);
}

TEST_F(Bag, SavedBagRestoresMemberByMember) {
    // Each entry is damaged or unusual in its own way, and one bad entry must not spoil the
    // others. 4294967796 is 2^32 + 500, so wrapping to 32 bits would give a believable 500. Item 4
    // has its ID as text and is still read. The zeros in "ModGame" keep the old prop counts from
    // changing the bag.
    StartWith(R"({"ModBag":{"7":{"ID":7,"Amount":40},"1":{"ID":1,"Amount":"x"},"2":[1],
                 "55":{"ID":55,"Amount":3,"Since":9},"4":{"ID":"4","Amount":9},
                 "3":{"ID":3,"Amount":4294967796},"1001":{"ID":1001,"Amount":-5},
                 "1002":{"ID":1002,"Amount":"3000000000"}},
                 "ModGame":{"Prop_RevokeNum":0,"Prop_MagicNum":0,"Prop_ShufflingNum":0}})");
    EXPECT_EQ(Item(7).NowAmount(), 40);   // above the cap: restored as saved
    EXPECT_EQ(Item(1).NowAmount(), 200);  // wrong kind: default
    EXPECT_EQ(bag[2], nullptr);
    EXPECT_EQ(Item(4).NowAmount(), 9);
    EXPECT_EQ(Item(3).NowAmount(), INT32_MAX) << "saturated, never wrapped";
    EXPECT_EQ(Item(1001).NowAmount(), 0) << "a negative count is none";
    EXPECT_EQ(Item(1002).NowAmount(), INT32_MAX) << "text saturates as numbers do";
    EXPECT_TRUE(Logged("Can not find item with ID: 55"));
    // Saving straight after loading shows what survives a round trip, including the entries that
    // could not be used.
    auto saved = bag.ToJsonValue();
    EXPECT_EQ(saved["7"]->ToJsonText(), R"({"ID":7,"Amount":40})");
    // An item the catalogue lacks (a newer version's) and an entry this version can't read go
    // back as they came, and saving goes on.
    EXPECT_EQ(saved["55"]->ToJsonText(), R"({"ID":55,"Amount":3,"Since":9})");
    EXPECT_EQ(saved["1"]->ToJsonText(), R"({"ID":1,"Amount":"x"})");
    EXPECT_EQ(client->SavingBlocked(), "");
}

TEST_F(Bag, RewardListsRoundTripThroughApplyItemAmount) {
    StartWith();
    // The numbers are the totals to hold after the reward, not the amounts gained.
    std::vector<RewardItemInfo> rewards = {RewardItemInfo(items[2], 9),
                                           RewardItemInfo(items[1], 321)};
    auto encoded = RewardItemInfo::EncodeListParam(rewards);
    EXPECT_EQ(encoded->ToJsonText(), "[[2,9],[1,321]]");
    // Applying sets the amounts and does not add them: item 2 goes from 5 to 9, not 14, and the
    // coins from 200 to 321.
    bag.ApplyItemAmount(encoded);
    EXPECT_EQ(Item(2).NowAmount(), 9);
    EXPECT_EQ(Item(1).NowAmount(), 321);
    bag.ApplyItemAmount(nullptr);  // nothing
    EXPECT_EQ(rewards[0].NowAmount(), 9);
}

}  // namespace
