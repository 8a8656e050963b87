// Wallpapers: the configured default, the player's choice across starts, buying with coins, and
// IDs that name no wallpaper.
#include <gtest/gtest.h>

#include <memory>

#include "core/client_config.h"
#include "meta/wallpaper_module.h"
#include "support/game_fixture.h"

namespace {

using namespace GameTest;

// 1001 free, 1002 at 500 coins, 1003 free, 1004 priced in diamonds, 1005 at 300 coins without an
// item row (the catalogue holds 1001 to 1004).
const std::string kPapers =
    R"(,"WallPaper":{"Columes":["ID","Order","CurrencyType","CurrencyAmount",
    "AtlasName","SpriteName","BigTexture","TryWallPaper"],"Values":[
    [1001,1,0,0,"UI/Atlas/Icon","Icon_WallPaper_1","WallPaper_1","Try_WallPaper_1"],
    [1002,2,1,500,"UI/Atlas/Icon","Icon_WallPaper_2","WallPaper_2","Try_WallPaper_2"],
    [1003,3,0,0,"UI/Atlas/Icon","Icon_WallPaper_3","WallPaper_3","Try_WallPaper_3"],
    [1004,4,2,50,"UI/Atlas/Icon","Icon_WallPaper_4","WallPaper_4","Try_WallPaper_4"],
    [1005,5,1,300,"UI/Atlas/Icon","Icon_WallPaper_5","WallPaper_5","Try_WallPaper_5"]]})";

class Papers : public GameFixture {
protected:
    void TearDown() override {
        client->WallPaper = nullptr;
        GameFixture::TearDown();
    }
    // A start of the wallpapers with `save` and the configured default `k` (the other modules
    // start once, on the first call, and keep their state).
    void StartWith(int k, const std::string& save = "{}") {
        client->Config->Background_number = k;
        if (!started_) Start(Tables({{1, 1, Rect(1, 1, 1, 3)}}, {{1, 3, "1", 1}}, kPapers), save);
        started_ = true;
        papers = std::make_unique<WallPaperModule>();
        client->WallPaper = papers.get();
        papers->Init(db, JObject::Parse(save), [] {});
    }
    // What the next start reads back.
    std::string Saved() {
        auto obj = JObject::New();
        obj->Add("ModWallPaper", papers->ToJsonValue());
        return obj->ToString();
    }
    void SetCoins(int n) {
        items.FindItemByType(ItemType::Gold)->SetAmount(n + 1);
        items.FindItemByType(ItemType::Gold)->ChangeAmount(-1);
    }
    int Coins() const { return items.FindItemByType(ItemType::Gold)->NowAmount(); }
    WallPaperInfo& Info(int id) { return *papers->GetWallPaperInfoByID(id); }
    int Warnings(std::string_view text) const {
        int n = 0;
        for (const auto& l : logLines) n += l.find(text) != std::string::npos;
        return n;
    }
    std::unique_ptr<WallPaperModule> papers;
    bool started_ = false;
};

TEST_F(Papers, TheConfiguredDefaultTakesTheFreeFirstPlaceUntilThePlayerChooses) {
    StartWith(1);
    EXPECT_EQ(papers->NowIndex(), 1002);
    EXPECT_EQ(papers->GetWallPaperList().front()->Data->ID, 1002);
    EXPECT_TRUE(Info(1002).IsUnlock());
    EXPECT_EQ(Info(1001).Data->CurrencyAmount, 500);
    EXPECT_FALSE(Info(1001).IsUnlock());
    EXPECT_FALSE(papers->IsChosen());

    // Another start with no choice made: the default again.
    std::string save = Saved();
    StartWith(1, save);
    EXPECT_EQ(papers->NowIndex(), 1002);

    // The player's choice survives every later start with the default still configured, and
    // with another default configured.
    ASSERT_TRUE(papers->UsePaper(1003));
    save = Saved();
    for (int k : {1, 2}) {
        StartWith(k, save);
        EXPECT_EQ(papers->NowIndex(), 1003) << "default " << k;
        EXPECT_TRUE(papers->IsChosen());
        save = Saved();
    }
}

TEST_F(Papers, BuyingChargesTheCoinsOnceAndOwnsForGood) {
    StartWith(0);
    SetCoins(499);
    EXPECT_FALSE(Info(1002).Unlock());
    EXPECT_EQ(Coins(), 499);
    EXPECT_FALSE(Info(1002).IsUnlock());
    EXPECT_FALSE(papers->UsePaper(1002)) << "a wallpaper not owned is never used";

    SetCoins(500);
    EXPECT_TRUE(Info(1002).Unlock());
    EXPECT_EQ(Coins(), 0);
    EXPECT_TRUE(Info(1002).IsUnlock());
    SetCoins(900);
    EXPECT_FALSE(Info(1002).Unlock()) << "owned already";
    EXPECT_EQ(Coins(), 900);

    EXPECT_TRUE(papers->UsePaper(1002));

    // Diamonds are not sold here; a row without an item can't be owned: nothing is charged.
    SetCoins(5000);
    EXPECT_FALSE(Info(1004).Unlock());
    EXPECT_FALSE(Info(1005).Unlock());
    EXPECT_EQ(Coins(), 5000);
    EXPECT_FALSE(Info(1005).IsUnlock());
    EXPECT_EQ(Warnings("wallpaper 1005 has no item"), 1);
}

TEST_F(Papers, AnIdThatNamesNoWallpaperGetsTheFirstFreeOneAndOneWarning) {
    StartWith(0, R"({"ModWallPaper": {"NowIndex": 4242}})");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(papers->NowIndex(), 1001);
    EXPECT_EQ(Warnings("wallpaper 4242 is not in the table"), 1);
    EXPECT_EQ(papers->GetNowUsePaper()->ID, 1001);

    EXPECT_FALSE(papers->UsePaper(4242));
    EXPECT_EQ(papers->NowIndex(), 1001);
    EXPECT_FALSE(papers->IsChosen());
    EXPECT_EQ(papers->GetWallPaperInfoByID(4242), nullptr);
    EXPECT_EQ(Warnings("获取壁纸对象为空"), 1);
}

}  // namespace
