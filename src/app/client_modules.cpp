// The sixteen modules, in their fixed order: the order of Init, Ready, saving and Destroy.
// One line per module; fill a slot when its module lands.
#include "app/client_modules.h"

#include "core/client.h"
#include "core/event_bus.h"
#include "core/word_filter_module.h"
#include "level/level_module.h"
#include "meta/bag_module.h"
#include "meta/daily_sign_module.h"
#include "meta/game_module.h"
#include "meta/iap_module.h"
#include "meta/item_module.h"
#include "meta/lucky_turn_module.h"
#include "meta/player_module.h"
#include "meta/wallpaper_module.h"
#include "services/ads_module.h"
#include "services/analytcs_module.h"
#include "services/login_module.h"
#include "services/native_module.h"
#include "services/notification_module.h"

namespace App {

using namespace GameClient;

namespace {

void AddModules(Client& c) {
    c.AddModule(c.Native);        // 1 NativeModule
    c.AddModule(c.Event);         // 2 EventModule
    c.AddModule(c.Ads);           // 3 AdsModule
    c.AddModule(c.Analytcs);      // 4 AnalytcsModule
    c.AddModule(c.Login);         // 5 LoginModule
    c.AddModule(c.IAP);           // 6 IAPModule
    c.AddModule(c.Notification);  // 7 NotificationModule
    c.AddModule(c.WordFilter);    // 8 WordFilterModule
    c.AddModule(c.Player);        // 9 PlayerModule
    c.AddModule(c.Game);          // 10 GameModule
    c.AddModule(c.Level);         // 11 LevelModule
    c.AddModule(c.Sign);          // 12 DailySignModule
    c.AddModule(c.LuckyTurn);     // 13 LuckyTurnModule
    c.AddModule(c.Item);          // 14 ItemModule
    c.AddModule(c.Bag);           // 15 BagModule
    c.AddModule(c.WallPaper);     // 16 WallPaperModule
}

}  // namespace

void InstallClientModules() {
    Client::SetModuleList(AddModules);
}

}  // namespace App
