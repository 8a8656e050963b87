#pragma once
// Parts that several dialogs place from their files, each with its own component and written
// once: the try-a-wallpaper offer and the free-coins video offer (side by side in the row
// "UI/Menu/LevelDialog_Offers" of the result and pause dialogs), and the shared video and shop
// steps of the coin and prop dialogs. A part is busy and closes with the dialog it lies in.
#include <string>

#include "engine/image.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/text.h"
#include "meta/iap_module.h"
#include "meta/item_data.h"
#include "ui/dialog.h"
#include "ui/screen_file.h"
#include "ui/ui_behaviour.h"

namespace UI {

using CorePlugin::Data::Json::JArrayPtr;
class CoinDiamond;

// Try a wallpaper not owned yet for a rewarded video ("UI/Menu/TrySkinOffer"): a random one is
// offered each time the dialog shows; once every wallpaper is owned, a note instead.
class TrySkinOffer final : public CoreUI::UIBehaviour {
public:
    static constexpr const char* kPath = "UI/Menu/TrySkinOffer";
    // How the dialog around it reports and ends a try (the analytics pipeline reads these).
    struct Report {
        const char* local = "";        // the dialog's name in the events
        const char* sceneMember = "";  // "scene" or "scenes" in the click and first finish
        float delay = 0;               // real seconds from the reward to the wallpaper
        bool closesDialog = false;     // the dialog closes as soon as the video was watched
        bool endsTry = false;          // showing, the dialog puts the player's own wallpaper back
    } report;

    Engine::Ref<Engine::Image> trySkinIMG;
    Engine::Ref<Engine::GameObject> allWallpaperUnlock, btnTrySkin;
    int trySkinRandomNum = 0;

    static void Bind(CoreUI::Bindings<TrySkinOffer>& b);
    void OnUIShow(const CoreUI::UIShowArgs& args) override;
    // Picks the wallpaper to offer (or none left).
    void Pick();
    void BtnTrySkin();
};

// Free coins for a rewarded video ("UI/Menu/CoinVideoOffer"). The button looks pressable only
// while the video can be watched; during the cool-down it is grey with the time left on it
// (ColdTime), and without a video ready grey with its label. A press then only shows the tip.
class CoinVideoOffer final : public CoreUI::UIBehaviour {
public:
    static constexpr const char* kPath = "UI/Menu/CoinVideoOffer";
    struct Report {
        const char* scenes = "";     // the "scenes" of the video events
        const char* pressedIn = "";  // when set: the press is also reported with this "local"
    } report;

    Engine::Ref<Engine::Text> ColdTime;
    // The grey face over the button and its label for "no video yet".
    Engine::Ref<Engine::GameObject> cooling, waitLabel, btnADs;
    // The coin picture the reward's coins fly from.
    Engine::Ref<Engine::GameObject> coin;

    static void Bind(CoreUI::Bindings<CoinVideoOffer>& b);
    void OnEnable() override;
    void Update() override;
    void BtnADs();

private:
    void ShowState();
    // Whether a video is ready: asked of the native side twice a second, not every frame.
    bool videoReady_ = false;
    float nextAsk_ = 0;
};

// The free-coins video for `owner` (a part or a dialog) with its events under `scenes`: when
// watched, the coins, the cool-down, their tip and their flight to the open bar, then `after`.
// The coins fly from `from` when it is given (the offer's coin picture).
void WatchCoinVideo(Engine::Component* owner, const char* scenes, std::function<void()> after,
                    Engine::GameObject* from = nullptr);
// One prop for a rewarded video (the prop purchase and free-prop dialogs): the prop, its tip,
// and the dialog closes.
void WatchPropVideo(Engine::Component* owner, GameClient::ItemType type);
// Where more coins come from: the shop where there is one, else the video-for-coins dialog; not
// a second copy of the dialog already on top.
void OpenCoinShop();

// Buys a store product for the dialog `owner` lies in, as every screen that sells does: the
// waiting dialog while the store and the service answer (the dialog is busy meanwhile, so a
// second tap starts nothing), then, while the dialog is still open, the tip
// "GAMEUI_SHOPITEM_BTNCONSUMABLE" when nothing was bought, else `bought(goods)`. The goods are
// granted by the store module before that, whatever became of the dialog.
void BuyProduct(Engine::Component* owner, const GameClient::IAPProduct& product,
                std::function<void(const JArrayPtr& goods)> bought);
// The coins among goods.
[[nodiscard]] int CoinsIn(const JArrayPtr& goods);
// The currency bar of the dialog `owner` lies in (or the open one), where rewards fly.
[[nodiscard]] CoinDiamond* BarOf(Engine::Component* owner);
// Coins fly from `from` (world) into the bar of the dialog `owner` lies in.
void FlyCoins(Engine::Component* owner, Engine::Vec3 from);
// Runs until the coins in flight have landed in the dialog's bar and a moment after, then closes
// the dialog (the player sees them arrive, and no coin is left behind on the tip layer).
Engine::Routine CloseAfterCoinsLand(CoreUI::DialogGuard* dialog, std::function<void()> done);

// The music and sound switches (the pause dialog's, the main menu's): whether a channel plays,
// and switching it, showing the switch's on or off picture.
enum class SoundChannel { Music, Effects };
[[nodiscard]] bool SoundOn(SoundChannel channel);
void SwitchSound(SoundChannel channel, bool on, Engine::GameObject& onPicture,
                 Engine::GameObject& offPicture);

// The prop table of the purchase dialogs: picture, name key, the name in the events.
struct PropSale {
    GameClient::ItemType type;
    const char* picture;
    const char* nameKey;
    const char* videoName;
};
[[nodiscard]] const PropSale* FindPropSale(GameClient::ItemType type);
// Shows a prop's name and picture (at twice its size).
void ShowProp(const PropSale& sale, Engine::Text& name, Engine::Image& picture);

// Registers the part files and their components.
void RegisterDialogParts();

}  // namespace UI
