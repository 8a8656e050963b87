// The shop, the piggy bank and the gift packs over the desktop native side and its test store,
// with the packaged catalogue (no service), driven as a player would: taps on the dialogs and on
// the store's Pay and Cancel through the pointer injection, videos through the desktop's advert.
#include <algorithm>
#include <chrono>

#include "engine/input.h"
#include "engine/rect_transform.h"
#include "engine/wall_clock.h"
#include "level_ui/coin_diamond.h"
#include "level_ui/gift_dialogs.h"
#include "level_ui/level_dialogs.h"
#include "level_ui/shop_dialog.h"
#include "meta/iap_module.h"
#include "meta/wallpaper_module.h"
#include "platform/desktop_dialog_fixture.h"
#include "services/stat_event.h"

namespace BoardTest {
namespace {

using GameClient::ItemType;
using UI::PiggyBankDialog;
using UI::ShopDialog;
using UI::ShopItem;

class StoreDialogTest : public DesktopDialogFixture {
public:
    void TearDown() override {
        Engine::WallClock::SetForTests(nullptr);
        DesktopDialogFixture::TearDown();
    }
    GameClient::GameModule& Game() const { return *Client::Ins()->Game; }
    Engine::GameObject* Store(const char* button = nullptr) {
        return app.Scenes().Persistent().Find(std::string("DesktopNative/TestStore") +
                                              (button ? std::string("/Store/") + button : ""));
    }
    // Pay or Cancel in the test store, then the frames its answer takes.
    void PressStore(const char* button) {
        Engine::GameObject* go = Store(button);
        ASSERT_NE(go, nullptr) << "no store open to press " << button;
        Engine::Input::InjectClick(Engine::RectTransform::Of(go)->WorldRect().Center());
        app.Advance(0.3f);
    }
    template <class T>
    T* Opened() {
        app.Advance(0.5f);  // the pop-in runs on real time
        return Open<T>();
    }
    // The shop's cell of a product (in view).
    ShopItem* CellOf(ShopDialog* shop, int productId) {
        for (size_t i = 0; i < shop->showProducts.size(); ++i)
            if (!shop->showProducts[i].ads && shop->showProducts[i].product.ID == productId)
                return shop->scroller.CellFor(static_cast<int>(i));
        return nullptr;
    }
    [[nodiscard]] long Count(const GameClient::StatEvent& event) const {
        const auto events = Events();
        return std::count(events.begin(), events.end(), event.id());
    }
    void ClearTip() {
        if (auto* tip = CoreUI::CommonTip::Ins(); tip && tip->text) tip->text->SetText("");
    }
    void SetNow(int64_t unixSeconds) {
        now = Engine::WallClock::time_point(std::chrono::seconds(unixSeconds));
        Engine::WallClock::SetForTests([this] { return now; });
    }
    Engine::WallClock::time_point now;
};

TEST_F(StoreDialogTest, ShopSellsAPackOnceForADoubleTapAndACancelChangesNothing) {
    OpenAndFlyIn(2);
    SetCoins(10);
    ShopDialog::Show();
    ShopDialog* shop = Opened<ShopDialog>();
    ASSERT_NE(shop, nullptr);
    ASSERT_TRUE(shop->showProducts.front().ads) << "the video for coins comes first";
    ShopItem* pack = CellOf(shop, 352);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->SimpleItemCountText->text(), "x1000");
    EXPECT_EQ(pack->txtPrice->text(), "$1.99");

    // Cancelled in the store: the tip, nothing else.
    Click(pack->BuyBtn.Get());
    app.Step();
    EXPECT_NE(CoreUI::WaitingDialog::Ins(), nullptr);
    PressStore("Cancel");
    EXPECT_EQ(TipText(), "Purchase failed.");
    EXPECT_EQ(Coins(), 10);
    EXPECT_EQ(CoreUI::WaitingDialog::Ins(), nullptr);
    EXPECT_FALSE(shop->IsBuy);

    // A double tap on Buy: one purchase, paid once; the coins fly to the shop's bar.
    Click(pack->BuyBtn.Get());
    Click(pack->BuyBtn.Get());
    app.Step();
    PressStore("Pay");
    EXPECT_EQ(Coins(), 1010);
    EXPECT_EQ(TipText(), "Purchase complete!");
    EXPECT_TRUE(shop->IsBuy);
    EXPECT_EQ(CoreUI::WaitingDialog::Ins(), nullptr);
    EXPECT_FALSE(Store()) << "no second purchase waits in the store";
    auto* bar = shop->gameObject()->GetComponentInChildren<UI::CoinDiamond>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->txtCoin->text(), "1010");
    EXPECT_GE(bar->Flying(), 3);
    EXPECT_EQ(CountLog("another purchase is still running"), 0);
    EXPECT_EQ(Count(GameClient::StatEvent::Gold1000BuyFinish), 1);

    // A gift pack's cell shows what it brings.
    ShopItem* gift = CellOf(shop, 346);
    ASSERT_NE(gift, nullptr);
    EXPECT_TRUE(gift->GiftPackageItem->activeSelf());
    EXPECT_FALSE(gift->SimpleItemCountText->gameObject()->activeSelf());
    EXPECT_EQ(gift->GiftPackageCoinText->text(), "2000");
    EXPECT_EQ(gift->GiftPackageItemMagicText->text(), "x3");
}

TEST_F(StoreDialogTest, TheStoresOwnPricesReachTheOpenShop) {
    OpenAndFlyIn(2);
    ShopDialog::Show();
    ShopDialog* shop = Opened<ShopDialog>();
    ASSERT_EQ(CellOf(shop, 352)->txtPrice->text(), "$1.99");
    // The store answers the game's list of store ids with its own price texts ("IAP.Update").
    std::ofstream(dir + "/" + Platform::DesktopNative::kConfigFile)
        << R"({"StorePrices": {"tiletrio.gold1000": "HK$15.00", "tiletrio.unknown": "1"}})";
    Client::Ins()->IAP->Ready();
    app.Step();
    EXPECT_EQ(CellOf(shop, 352)->txtPrice->text(), "HK$15.00");
    EXPECT_EQ(CellOf(shop, 351)->txtPrice->text(), "$0.99");
}

TEST_F(StoreDialogTest, PropsForCoinsAndTheLastOfferWhenAPurchaseWasLeftEmptyHanded) {
    OpenAndFlyIn(2);
    SetCoins(150);
    const int magic = Amount(ItemType::PropMagic);
    UI::BuyPropDialog::Show(ItemType::PropMagic);
    auto* propDialog = Opened<UI::BuyPropDialog>();
    Press(propDialog, "Content/Currency/BtnAddCoin");
    ShopDialog* shop = Opened<ShopDialog>();
    ASSERT_NE(shop, nullptr) << "the bar's plus leads to the shop";

    Press(shop, "Content/Tabs/CoinBtn");
    EXPECT_TRUE(shop->CoinPanel->activeSelf());
    EXPECT_FALSE(shop->ShopPanel->activeSelf());
    EXPECT_EQ(shop->magicItmeCost->text(), "100");
    Press(shop, "Content/CoinPanel/MagicRow/magicItemBuyBtn");
    EXPECT_EQ(Coins(), 50);
    EXPECT_EQ(Amount(ItemType::PropMagic), magic + 1);
    EXPECT_EQ(TipText(), "Purchase complete!");
    EXPECT_EQ(shop->magicItmeOwned->text(), "Owned: " + std::to_string(magic + 1));
    Press(shop, "Content/CoinPanel/MagicRow/magicItemBuyBtn");
    EXPECT_EQ(TipText(), "Not enough coins.");
    EXPECT_EQ(Coins(), 50);

    // Props bought for coins are no store purchase: leaving, the free prop is offered.
    Press(shop, "Content/BtnClose");
    auto* offer = Opened<UI::ItemTipDialog>();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->type, ItemType::PropMagic);
    Press(offer, "Content/BtnClose");
    app.Advance(0.5f);

    // After a store purchase in the shop it is not.
    Press(propDialog, "Content/Currency/BtnAddCoin");
    shop = Opened<ShopDialog>();
    ASSERT_NE(shop, nullptr);
    Click(CellOf(shop, 351)->BuyBtn.Get());
    app.Step();
    PressStore("Pay");
    EXPECT_EQ(Coins(), 550);
    app.Advance(1.5f);
    Press(shop, "Content/BtnClose");
    app.Advance(0.5f);
    EXPECT_EQ(Open<UI::ItemTipDialog>(), nullptr);
    EXPECT_EQ(Open<UI::BuyPropDialog>(), propDialog);
}

// The back key over the test store and the video is theirs, as a phone's payment sheet and
// advert keep it: the store cancels the order and the shop under it stays open (its waiting
// dialog ignored the back key, which did nothing at all), the video closes early and pays
// nothing.
TEST_F(StoreDialogTest, TheBackKeyCancelsTheStoreAndTheVideoNotTheShop) {
    OpenAndFlyIn(2);
    SetCoins(10);
    ShopDialog::Show();
    ShopDialog* shop = Opened<ShopDialog>();
    ASSERT_NE(shop, nullptr);
    auto overlay = [&](const char* name) {
        return app.Scenes().Persistent().Find(std::string("DesktopNative/") + name);
    };
    Click(CellOf(shop, 352)->BuyBtn.Get());
    app.Step();
    ASSERT_NE(overlay("TestStore"), nullptr);
    Engine::Input::InjectBackKey();
    app.Advance(0.5f);
    EXPECT_EQ(overlay("TestStore"), nullptr);
    EXPECT_EQ(TipText(), "Purchase failed.");
    EXPECT_EQ(CoreUI::WaitingDialog::Ins(), nullptr);
    EXPECT_EQ(Opened<ShopDialog>(), shop);
    EXPECT_EQ(Coins(), 10);

    Click(shop->scroller.CellFor(0)->AdsBtn.Get());
    app.Step();
    ASSERT_NE(VideoClose(), nullptr);
    Engine::Input::InjectBackKey();
    app.Advance(1.5f);
    EXPECT_EQ(VideoClose(), nullptr);
    EXPECT_EQ(Opened<ShopDialog>(), shop);
    EXPECT_EQ(Coins(), 10);
}

TEST_F(StoreDialogTest, TheShopsVideoGivesCoinsThenCoolsDown) {
    OpenAndFlyIn(2);
    SetCoins(0);
    ShopDialog::Show();
    ShopDialog* shop = Opened<ShopDialog>();
    ShopItem* ads = shop->scroller.CellFor(0);
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads->SimpleItemCountText->text(), "x100");
    EXPECT_TRUE(ads->AdsFree->activeSelf());
    Click(ads->AdsBtn.Get());
    app.Advance(1.5f);  // the desktop's advert runs 0.5 s
    EXPECT_EQ(Coins(), 100);
    EXPECT_EQ(TipText(), "Reward received!");
    app.Step();
    EXPECT_FALSE(ads->AdsFree->activeSelf());
    EXPECT_EQ(ads->txtColdTime->text().substr(0, 3), "01:") << ads->txtColdTime->text();
    Click(ads->AdsBtn.Get());
    app.Advance(1.5f);
    EXPECT_EQ(TipText(), "No video yet. Please try again later.");
    EXPECT_EQ(Coins(), 100);
}

TEST_F(StoreDialogTest, CoinsForDiamondsOnlyWithTheDiamonds) {
    OpenAndFlyIn(2);
    SetCoins(0);
    UI::AddCoinDialog::Show();
    auto* d = Opened<UI::AddCoinDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->packs.count(), 4) << "the store's coin packs";
    Press(d, "Content/Tabs/Cointoggle");
    EXPECT_TRUE(d->CoinPanel->activeSelf());
    app.Step();
    UI::DtoCItem* offer = d->offers.CellFor(1);
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->txtCoin->text(), "x110");
    EXPECT_EQ(offer->txtDiamond->text(), "10");
    Click(offer->btnOK->gameObject());
    app.Step();
    EXPECT_EQ(TipText(), "Not enough diamonds.");
    EXPECT_EQ(Coins(), 0);
    Client::Ins()->Player->Diamond = 10;
    Click(offer->btnOK->gameObject());
    app.Step();
    EXPECT_EQ(Coins(), 110);
    EXPECT_EQ(static_cast<int>(Client::Ins()->Player->Diamond), 0);
    EXPECT_EQ(d->txtDiamond->text(), "0");
}

TEST_F(StoreDialogTest, AnAnswerAfterTheShopClosedStillGrantsOnceAndOpensNothing) {
    OpenAndFlyIn(2);
    SetCoins(0);
    Client::Ins()->Config->UpdateNativeConfig(
        CorePlugin::Data::Json::JObject::Parse(R"({"IAPOrderTimeout": 1})"));
    ShopDialog::Show();
    ShopDialog* shop = Opened<ShopDialog>();
    Click(CellOf(shop, 351)->BuyBtn.Get());
    app.Step();
    // The store does not answer in time: the waiting ends with the tip, and the shop is no
    // longer busy: it closes (the store's own page still covers the screen, and keeps the back
    // key to itself, so the shop closes as a phone may close it behind that page).
    app.Advance(1.5f);
    EXPECT_EQ(CoreUI::WaitingDialog::Ins(), nullptr);
    EXPECT_EQ(TipText(), "Purchase failed.");
    shop->Close();
    app.Advance(0.5f);
    ASSERT_EQ(Open<ShopDialog>(), nullptr);
    // Paid after all: granted once, and nothing opens.
    PressStore("Pay");
    app.Advance(1.0f);
    EXPECT_EQ(Coins(), 500);
    EXPECT_EQ(Open<ShopDialog>(), nullptr);
    EXPECT_EQ(CoreUI::WaitingDialog::Ins(), nullptr);
    EXPECT_EQ(Count(GameClient::StatEvent::Gold1000BuyFinish), 0);
}

TEST_F(StoreDialogTest, PiggyBankOpensFromThousandCoinsForAPurchaseOrThreeVideos) {
    OpenAndFlyIn(2);
    SetCoins(0);
    auto openBank = [&](int bank) {
        Game().SetAddBankMoneyNum(bank);
        Click(board->gameObject()->Find("trsTopUI/Bank"));
        return Opened<PiggyBankDialog>();
    };
    // 999: every way out answers with the tip and nothing else happens.
    PiggyBankDialog* d = openBank(999);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->txtBank->text(), "999");
    for (const char* button : {"Content/Break1/btnBuy1", "Content/Break3/btnBuy3",
                               "Content/Break5/btnBuy5", "Content/btnAds"}) {
        ClearTip();
        Press(d, button);
        app.Advance(0.2f);
        EXPECT_EQ(TipText(), "Save 1000 coins to open the piggy bank.") << button;
        EXPECT_FALSE(Store()) << button;
        EXPECT_EQ(VideoClose(), nullptr) << button;
    }
    EXPECT_EQ(Coins(), 0);
    EXPECT_EQ(Game().AddBankMoneyNum(), 999);
    Press(d, "Content/BtnClose");
    app.Advance(0.5f);

    // 1200 broken three times over by a purchase: 3600 coins, the bank empty, the dialog gone.
    d = openBank(1200);
    EXPECT_EQ(d->txtCoin3->text(), "3600");
    EXPECT_EQ(d->txtPrice3->text(), "$1.99");
    Press(d, "Content/Break3/btnBuy3");
    // While the purchase waits, a tap on the videos starts none.
    Click(d->btnAds->gameObject());
    app.Step();
    EXPECT_EQ(VideoClose(), nullptr);
    PressStore("Pay");
    EXPECT_EQ(Coins(), 3600);
    EXPECT_EQ(Game().AddBankMoneyNum(), 0);
    app.Advance(1.5f);
    EXPECT_EQ(Open<PiggyBankDialog>(), nullptr);
    EXPECT_EQ(Count(GameClient::StatEvent::PiggyBank3BuyFinish), 1);

    // 1000 by three videos: the counter moves on, the third pays the bank once.
    d = openBank(1000);
    for (const char* after : {"1/3", "2/3"}) {
        Press(d, "Content/btnAds");
        app.Advance(1.0f);
        EXPECT_EQ(d->txtAdsTimes->text(), after);
    }
    Press(d, "Content/btnAds");
    app.Advance(1.0f);
    EXPECT_EQ(Coins(), 4600);
    EXPECT_EQ(Game().AddBankMoneyNum(), 0);
    EXPECT_EQ(Game().WatchAdsTimes(), 0);
    app.Advance(1.5f);
    EXPECT_EQ(Open<PiggyBankDialog>(), nullptr);
}

TEST_F(StoreDialogTest, TimeLimitedPackCountsDownFromItsFirstShowingAndSellsOnce) {
    level->UnlockMaxLevel = 6;  // the gift's clock runs from level 4 on
    OpenAndFlyIn(2);
    SetCoins(0);
    SetNow(1790000000);
    UI::TimeLimitGiftDialog::Show();
    auto* gift = Opened<UI::TimeLimitGiftDialog>();
    ASSERT_NE(gift, nullptr);
    EXPECT_EQ(gift->txtTime->text(), "Ends in 48:00:00");
    EXPECT_EQ(gift->txtCoin->text(), "x3000");
    SetNow(1790000001);
    app.Advance(1.5f);
    EXPECT_EQ(gift->txtTime->text(), "Ends in 47:59:59");
    const int revoke = Amount(ItemType::PropRevoke);
    Press(gift, "Content/btnBuy");
    PressStore("Pay");
    EXPECT_EQ(Coins(), 3000);
    EXPECT_EQ(Amount(ItemType::PropRevoke), revoke + 5);
    EXPECT_TRUE(Game().IsTimeLimitRewardShow());
    app.Advance(1.5f);
    EXPECT_EQ(Open<UI::TimeLimitGiftDialog>(), nullptr);
    EXPECT_EQ(Count(GameClient::StatEvent::TimePackBuyFinish), 1);

    // Sold: the clock shows 00:00:00 and Buy only says so.
    UI::TimeLimitGiftDialog::Show();
    gift = Opened<UI::TimeLimitGiftDialog>();
    EXPECT_EQ(gift->txtTime->text(), "00:00:00");
    Press(gift, "Content/btnBuy");
    EXPECT_EQ(TipText(), "This offer has ended.");
    EXPECT_FALSE(Store());
}

// Before the level the game flow ticks the sale's clock from, the open dialog's clock runs all
// the same (it stood still while the sale's time passed).
TEST_F(StoreDialogTest, TimeLimitedPacksClockRunsBeforeItsLevelToo) {
    level->UnlockMaxLevel = 2;
    OpenAndFlyIn(2);
    SetNow(1790000000);
    UI::TimeLimitGiftDialog::Show();
    auto* gift = Opened<UI::TimeLimitGiftDialog>();
    ASSERT_NE(gift, nullptr);
    EXPECT_EQ(gift->txtTime->text(), "Ends in 48:00:00");
    SetNow(1790000002);
    app.Advance(1.5f);
    EXPECT_EQ(gift->txtTime->text(), "Ends in 47:59:58");
}

TEST_F(StoreDialogTest, TimeLimitedPackCannotBeBoughtOnceItExpired) {
    OpenAndFlyIn(2);
    SetNow(1790000000);
    UI::TimeLimitGiftDialog::Show();
    auto* gift = Opened<UI::TimeLimitGiftDialog>();
    Press(gift, "Content/BtnClose");
    app.Advance(0.5f);
    // Two days and a second later, even with the game closed in between.
    SetNow(1790000000 + 172801);
    UI::TimeLimitGiftDialog::Show();
    gift = Opened<UI::TimeLimitGiftDialog>();
    Press(gift, "Content/btnBuy");
    EXPECT_EQ(TipText(), "This offer has ended.");
    EXPECT_FALSE(Store());
    EXPECT_TRUE(Game().IsTimeLimitRewardShow());
    EXPECT_EQ(gift->txtTime->text(), "00:00:00");
}

TEST_F(StoreDialogTest, NewPlayerPackOnceWithItsWallpaperOrItsPrice) {
    OpenAndFlyIn(2);
    auto* wallpaper = Client::Ins()->Item->operator[](GameClient::IAPModule::kNewPlayerWallpaper);
    ASSERT_NE(wallpaper, nullptr);
    const int price =
        Client::Ins()
            ->WallPaper->GetWallPaperInfoByID(GameClient::IAPModule::kNewPlayerWallpaper)
            ->Data->CurrencyAmount;
    struct Case {
        bool owned;  // the wallpaper before
        int coins;   // gained
    };
    for (Case c : {Case{false, 1500}, Case{true, 1500 + price}}) {
        SetCoins(0);
        Game().SetIsBuyNewPlayReward(false);
        wallpaper->SetAmount(c.owned ? 1 : 0);
        UI::NewPlayerRewardDialog::Show();
        auto* pack = Opened<UI::NewPlayerRewardDialog>();
        ASSERT_NE(pack, nullptr);
        EXPECT_EQ(pack->txtWallpaper->text(),
                  c.owned ? "Wallpaper owned: " + std::to_string(price) + " coins instead"
                          : "With a wallpaper");
        Press(pack, "Content/btnBuy");
        PressStore("Pay");
        EXPECT_EQ(Coins(), c.coins) << c.owned;
        EXPECT_EQ(wallpaper->NowAmount(), 1) << c.owned;
        EXPECT_TRUE(Game().IsBuyNewPlayReward());
        app.Advance(1.5f);
        EXPECT_EQ(Open<UI::NewPlayerRewardDialog>(), nullptr);
    }
    // Once only.
    UI::NewPlayerRewardDialog::Show();
    auto* pack = Opened<UI::NewPlayerRewardDialog>();
    Press(pack, "Content/btnBuy");
    EXPECT_EQ(TipText(), "You have this pack already.");
    EXPECT_FALSE(Store());
}

}  // namespace
}  // namespace BoardTest
