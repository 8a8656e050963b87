// The sixteen modules, in their fixed order: the order of Init, Ready, saving and Destroy.
// One line per module; fill a slot when its module lands.
#include "core/client.h"
#include "core/event_bus.h"
#include "core/word_filter_module.h"
#include "level/level_module.h"
#include "meta/bag_module.h"
#include "meta/game_module.h"
#include "meta/item_module.h"
#include "meta/player_module.h"
#include "meta/wallpaper_module.h"
#include "services/ads_module.h"
#include "services/analytcs_module.h"
#include "services/native_module.h"
#include "services/notification_module.h"

namespace GameClient {

void Client::AddModules() {
    AddModule(Native);    // 1 NativeModule
    AddModule(Event);     // 2 EventModule
    AddModule(Ads);       // 3 AdsModule
    AddModule(Analytcs);  // 4 AnalytcsModule
    // 5 Login: LoginModule
    // 6 IAP: IAPModule
    AddModule(Notification);  // 7 NotificationModule
    AddModule(WordFilter);    // 8 WordFilterModule
    AddModule(Player);        // 9 PlayerModule
    AddModule(Game);          // 10 GameModule
    AddModule(Level);         // 11 LevelModule
    // 12 Sign: DailySignModule
    // 13 LuckyTurn: LuckyTurnModule
    AddModule(Item);       // 14 ItemModule
    AddModule(Bag);        // 15 BagModule
    AddModule(WallPaper);  // 16 WallPaperModule
}

}  // namespace GameClient
