/*
 * Moves the player between attempts by changing the level and game modules first and then asking
 * the screens, through the Screens hooks, to show the result. A level is dealt before its start
 * card appears; the card's buttons come back through StartFromCard, which brings the dealt level
 * in or replays it. The hooks and the modules may be absent, so they are tested before use, and
 * IsGetCell carries the choice of the extra tray cell from one step to the next.
 */
#include "level/level_flow.h"

#include "core/client.h"
#include "core/client_config.h"
#include "core/timers.h"
#include "engine/routine.h"
#include "level/level_module.h"
#include "meta/game_module.h"
#include "meta/player_module.h"
#include "services/native_module.h"

namespace GameClient::LevelFlow {

namespace {

LevelModule* Level() {
    Client* c = Client::Ins();
    return c ? c->Level : nullptr;
}
GameModule* Game() {
    Client* c = Client::Ins();
    return c ? c->Game : nullptr;
}
const ClientConfig* Config() {
    Client* c = Client::Ins();
    return c && c->Config ? c->Config.get() : nullptr;
}

// The dealt level comes in: on the open board, or on a board opened for it.
void BringIn(bool openBoard) {
    Screens& s = Screens::Get();
    // An open board takes the level itself; when it reports that none is open, this falls through
    // to opening one.
    if (!openBoard && s.bringIn && s.bringIn()) return;
    if (s.openBoard) s.openBoard();
}

// The start card before the attempt, when it is wanted; false when the attempt goes on at once.
bool OfferStartCard(bool openBoard, bool restart) {
    Screens& s = Screens::Get();
    // Without a startCard hook this returns false, so the caller carries on without a card instead
    // of waiting for one.
    if (!WantsStartCard() || !s.startCard) return false;
    s.startCard(openBoard, restart);
    return true;
}

}  // namespace

Screens& Screens::Get() {
    // Created on first use and kept by the App, so the code that fills the hooks and the code that
    // calls them share one instance.
    auto& app = Engine::App::Ins();
    auto* sys = app.GetSystem<Screens>();
    return sys ? *sys : *app.AddSystem<Screens>();
}

bool WantsStartCard() {
    GameModule* g = Game();
    LevelModule* lv = Level();
    return g && lv && g->FreeCellNums() > 0 && lv->UnlockMaxLevel >= 4;
}

bool Play(int level) {
    LevelModule* lv = Level();
    // A refused level returns here before the cell flag or a screen is touched.
    if (!lv || !lv->InitLevel(level)) return false;
    if (GameModule* g = Game()) g->IsGetCell = false;
    if (!OfferStartCard(true, false)) BringIn(true);
    return true;
}

void Replay(bool offerCard) {
    if (GameModule* g = Game()) g->IsGetCell = false;
    // When the card is shown nothing is reset yet; the replay itself runs from StartFromCard with
    // restart set.
    if (offerCard && OfferStartCard(false, true)) return;
    if (LevelModule* lv = Level()) lv->RePlayLevel();
}

void NextLevel() {
    LevelModule* lv = Level();
    if (!lv) return;
    if (GameModule* g = Game()) g->IsGetCell = false;
    // Read before ResetLevel, so the choice is made from the attempt that has just ended.
    const int next = lv->NextLevelIndex();
    // Fired after IsGetCell is cleared, so listeners that read the flag find it off.
    GameModule::EventOnRefreshCellState.Trigger();
    lv->ResetLevel("NextLevel");
    lv->InitLevel(next);
    if (Screens::Get().clearBoard) Screens::Get().clearBoard();
    if (!OfferStartCard(false, false)) BringIn(false);
}

void StartFromCard(bool openBoard, bool restart, bool takeCell) {
    GameModule* game = Game();
    // The free cells are counted again here, so a request made with none left doesn't take a cell.
    const bool cell = takeCell && game && game->FreeCellNums() > 0;
    if (!takeCell && game) game->IsGetCell = false;
    if (restart) {
        // The replay's reset gives the cell back first; it is taken again once the board has
        // started flying out.
        if (LevelModule* lv = Level()) lv->RePlayLevel();
        if (cell) {
            game->IsGetCell = true;
            if (auto* u = Utility::Ins())
                u->StartCoroutine([]() -> Engine::Routine {
                    co_await Engine::WaitForSecondsRealtime(0.3f);
                    GameModule::EventOnRefreshCellState.Trigger();
                }());
        }
        return;
    }
    if (cell) {
        game->IsGetCell = true;
        GameModule::EventOnRefreshCellState.Trigger();
    }
    BringIn(openBoard);
}

bool Continue(ContinueBy by) {
    LevelModule* lv = Level();
    if (!lv) return false;
    switch (by) {
        case ContinueBy::Free:
            if (!lv->IsFreeContinue) return false;
            lv->Flow().Continue();
            // Cleared only after the tiles were sent back; a second free request then fails at the
            // check above.
            lv->IsFreeContinue = false;
            return true;
        case ContinueBy::Video:
            // Tiles still on their way would be taken back half-flown.
            if (!lv->isAllBlocksFlyEnd()) return false;
            lv->Flow().Continue();
            return true;
        case ContinueBy::Coins: {
            const ClientConfig* config = Config();
            Client* c = Client::Ins();
            const int price = config ? config->extra_chance_coin : 100;
            // UseCoin stands last in the condition, so it is tried only once the client and player
            // are known to exist, and the tiles go back only after it succeeds.
            if (!c || !c->Player || !c->Player->UseCoin(price)) return false;
            lv->Flow().Continue();
            return true;
        }
    }
    return false;
}

void GiveUp() {
    if (Screens::Get().result) Screens::Get().result(false);
}

void Home() {
    Screens& s = Screens::Get();
    // Closed first: the dialogs give back what they held as they close, then the reset ends
    // the attempt for good.
    if (s.closeAll) s.closeAll();
    if (GameModule* g = Game()) g->IsGetCell = false;
    if (LevelModule* lv = Level()) lv->ResetLevel("MainBoard");
    if (s.openHome) s.openHome();
}

void Won() {
    if (Screens::Get().result) Screens::Get().result(true);
}

void Lost() {
    // A full tray opens the store-full dialog rather than the result, which leaves room for
    // Continue; the losing result is shown by GiveUp.
    if (Screens::Get().storeFull) Screens::Get().storeFull();
}

void AskForRatingIfDue() {
    GameModule* game = Game();
    LevelModule* lv = Level();
    const ClientConfig* config = Config();
    if (!game || !lv || !config) return;
    const int rate = config->rate_open;
    // The test for 0 must come before the modulo, which would otherwise divide by zero. A rate of
    // 5 asks on levels 5, 10 and so on, until the flags below rule it out.
    if (game->IsAlreadyPraise || !game->IsFirstPraise || rate == 0 ||
        lv->CurrentLevel % rate != 0 || !config->SupportReview)
        return;
    game->IsFirstPraise = false;
    if (Client* c = Client::Ins(); c && c->Native) c->Native->Review();
    // Set without waiting for an answer from the prompt, then saved straight away.
    game->IsAlreadyPraise = true;
    if (Client::IsInited()) Client::Ins()->SaveData();
}

void TripleCleared() {
    if (GameModule* g = Game()) g->AddBankMoney();
}

}  // namespace GameClient::LevelFlow
