/*
 * Passes the level engine's questions and requests on to the client, testing first that the client
 * is there, so the engine also runs without one.
 */
#include "level/level_host.h"

#include "core/client.h"
#include "meta/game_module.h"
#include "meta/item_module.h"

namespace GameClient::LevelHost {

namespace {
const ClientConfig* Config() {
    Client* client = Client::Ins();
    return client && client->Config ? client->Config.get() : nullptr;
}
}  // namespace

int BackRuneUnlock() {
    const ClientConfig* c = Config();
    return c ? c->back_rune_unlock : 3;
}

int SeekRuneUnlock() {
    const ClientConfig* c = Config();
    return c ? c->seek_rune_unlock : 5;
}

int TransformRuneUnlock() {
    const ClientConfig* c = Config();
    return c ? c->transform_rune_unlock : 8;
}

void ConsumeProp(int itemType) {
    Client* client = Client::Ins();
    if (!client || !client->Item) return;
    // An item kind that is not found is passed over silently.
    if (ItemData* item = client->Item->FindItemByType(static_cast<ItemType>(itemType)))
        item->ChangeAmount(-1);
}

void SaveGame() {
    if (Client::IsInited()) Client::Ins()->SaveData();
}

void ClearCellFlag() {
    Client* client = Client::Ins();
    if (client && client->Game) client->Game->IsGetCell = false;
    // Triggered even without a client, so listeners learn of the reset in either case.
    GameModule::EventOnRefreshCellState.Trigger();
}

}  // namespace GameClient::LevelHost
